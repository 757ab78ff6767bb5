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
// Recheck data's fetch step: asks the out-of-date questions of the report files the
// load will read (SEEMIS, Vadide Zuzuze), while nothing is held; its write step takes
// the answers.
void AskReportQuestions(CParvistoPDoc* doc);
// Vadide Zuzuze: the pupil export, then (unless it was negative) the parent export; the
// pupil reader's result.
int LoadWSPupils(CParvistoPDoc* doc);

}  // namespace mis
