// The write-back of an attendance mark that the stop-call dialog and the Amend Report page
// ask for, routed by the school's MIS: the write-back question and the service each route
// takes.
#pragma once

#include <cstdint>
#include <string>

class CParvistoPDoc;

namespace pupildialogs {

// The code of a reason "code - description": the text before its first " - ", else before
// its first "-"; "" when the reason holds no "-".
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
};
// Writes the mark through the route of the school's MIS: the SIMS 7 bridge, Progresso
// REST (only when `allowProgresso`), or the document's SIMS .net / CMIS writer.
void WriteBackByRoute(CParvistoPDoc& doc, const MarkWriteBack& w, bool allowProgresso);

}  // namespace pupildialogs
