// The fetch step of the commands that read a SIMS .net school's pupil recordset (Get
// Absent Students, Get Late Students, Recheck data).
#pragma once

class CParvistoPDoc;

namespace misimport {

// Asks SIMS for today's pupil recordset, holding nothing and writing nothing, and logs in
// again (at most three times) when it does not come or comes without a pupil. The answer
// is kept for the write step. False when SIMS never gave the pupils: the command stops
// before anything is changed, said in words by the fetch step.
bool FetchSimsNetPupils(CParvistoPDoc& doc);

}  // namespace misimport
