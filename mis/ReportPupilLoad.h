// The day's pupil list of the schools whose MIS exports report files, as the document's
// pupil loading runs it.
#pragma once

class CParvistoPDoc;

namespace mis {

// SEEMIS: the contact report, then NoParents.txt and the warning about pupils without a
// contact. 1. While the shared database is held (Recheck data's write step) the warning,
// a question, waits for AskAboutPupilsWithoutParents.
int LoadSEEMISPupils(CParvistoPDoc* doc);
// Asks the question about pupils without a contact that the last load kept back, if any.
void AskAboutPupilsWithoutParents(CParvistoPDoc* doc);
// Vadide Zuzuze: the pupil export, then (unless it was negative) the parent export; the
// pupil reader's result.
int LoadWSPupils(CParvistoPDoc* doc);

}  // namespace mis
