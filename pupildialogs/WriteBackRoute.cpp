#include "pupildialogs/WriteBackRoute.h"

#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace pupildialogs {

std::string MarkOfReason(const std::string& reason) {
  const size_t dash = reason.find('-');
  if (dash == std::string::npos || dash == 0) return "";
  return reason.substr(0, dash - 1);
}

bool AskWriteBack(CParvistoPDoc& doc) {
  if (doc.WriteBack == 1) return true;
  if (doc.WriteBack != 2) return false;
  return doc.MessageBox("Do you want to writeback mark?", "Parvisto", MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

void WriteBackByRoute(CParvistoPDoc& doc, const MarkWriteBack& w, bool allowProgresso) {
  // The write-back services of each MIS are the MIS subsystem's; until a route is built
  // the request is logged with what it would have written.
  std::string route;
  if (doc.InterfaceType == 1 && doc.SIMSAttendance7 != 0)
    route = "WriteBackMarkSIMS7";
  else if (allowProgresso && doc.InterfaceType == 18)
    route = "CProgresso::WriteBackMark";
  else
    route = "WriteBackMark";
  doc.WriteLog(route + " not available - mark: " + w.mark + " StudID: " + w.studentId +
               " Session: " + w.session);
}

}  // namespace pupildialogs
