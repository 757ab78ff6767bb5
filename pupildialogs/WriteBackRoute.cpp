#include "pupildialogs/WriteBackRoute.h"

#include "core/ParvistoPDoc.h"
#include "mis/HelperReaders.h"
#include "misimport/WriteBackDays.h"
#include "platform/Prompter.h"

namespace pupildialogs {

std::string MarkOfReason(const std::string& reason) {
  // Cut as every write-back cuts, so that a code holding "-" ("A-1 - Late") stays whole.
  if (reason.find('-') == std::string::npos) return "";
  return MarkCode(reason);
}

bool AskWriteBack(CParvistoPDoc& doc) {
  if (doc.WriteBack == 1) return true;
  if (doc.WriteBack != 2) return false;
  return doc.MessageBox("Do you want to writeback mark?", "Parvisto", MB_YESNO | MB_ICONQUESTION) ==
         IDYES;
}

void WriteBackByRoute(CParvistoPDoc& doc, const MarkWriteBack& w, bool allowProgresso) {
  if (doc.InterfaceType == 1 && doc.SIMSAttendance7 != 0) {
    doc.WriteBackMarkSIMS7(w.studentId, w.mark, w.firstDay, w.lastDay, w.session, w.comment,
                           w.minsLate, w.pupilName);
  } else if (allowProgresso && doc.InterfaceType == 18) {
    CProgresso progresso(&doc);
    progresso.WriteBackMark(w.studentId, w.mark, w.firstDay, w.lastDay, w.session, w.pupilName);
  } else {
    // SIMS .net and CMIS; the document's writer writes nothing for any other MIS.
    doc.WriteBackMark(w.studentId, w.mark, w.firstDay, w.lastDay, w.session, w.pupilName);
  }
}

}  // namespace pupildialogs
