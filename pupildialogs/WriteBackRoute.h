// The write-back of an attendance mark that the stop-call dialog and the Amend Report page
// ask for, routed by the school's MIS: the write-back question and the service each route
// takes.
#pragma once

#include <cstdint>
#include <string>

class CParvistoPDoc;

namespace pupildialogs {

// The code in front of " - " of a reason "code - description": the characters before the
// first "-", less the blank before it; "" when there is none.
std::string MarkOfReason(const std::string& reason);

// WriteBack 1 goes on, 2 asks "Do you want to writeback mark?", any other value writes
// nothing; true when the write-back is to run.
bool AskWriteBack(CParvistoPDoc& doc);

struct MarkWriteBack {
  std::string studentId;
  std::string mark;
  std::int64_t firstDay = 0;
  std::int64_t lastDay = 0;  // 0: the first day only
  std::string session;
  std::string comment;  // SIMS 7 only
  int minsLate = 0;     // SIMS 7 only
  std::string pupilName;
  std::string marks;  // the pupil's marks, for the SIMS .net and CMIS routes
};
// Writes the mark through the route of the school's MIS: the SIMS 7 bridge, Progresso
// REST (only when `allowProgresso`), or the SIMS .net / CMIS route.
void WriteBackByRoute(CParvistoPDoc& doc, const MarkWriteBack& w, bool allowProgresso);

}  // namespace pupildialogs
