// The SIMS 7 pupil list's questions to the bridge, each with its rule of logging in again,
// and the fetch step of Recheck data on a SIMS 7 school.
#pragma once

#include <string>

#include "mis/MisResults.h"

class CParvistoPDoc;

namespace misimport {

// The number of pupils SIMS holds; asked again after logging in when the bridge answers
// with less than none.
long AskSims7StudentCount(CParvistoPDoc& doc);

// The pupil document; asked again after logging in when the bridge answers that it is
// not logged in. A failure of the bridge is logged, and given in `failure` when asked for.
std::string AskSims7StudentsXml(CParvistoPDoc& doc, MisFailure* failure);

// Recheck data's fetch step: asks for everything the pupil list reads (the count, the
// document, each pupil's home language when languages are on), holding nothing and
// writing nothing; the write step's reader then reads the answers kept. A document that
// did not come or cannot be read stops the command, said in words.
void FetchSims7Pupils(CParvistoPDoc& doc);

}  // namespace misimport
