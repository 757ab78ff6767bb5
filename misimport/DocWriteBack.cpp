// The document's mark write-back into SIMS through its .net components and into CMIS.
#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "misimport/WriteBackDays.h"

void CParvistoPDoc::WriteBackMark(const std::string& pupilId, const std::string& mark,
                                  std::int64_t day, std::int64_t expected,
                                  const std::string& session) {
  ShowWait("Writing back mark", false, false);
  const std::string code = MarkCode(mark);
  const WriteBackRange range =
      WriteBackDays(static_cast<std::time_t>(day), static_cast<std::time_t>(expected));
  WriteLog("Writing back mark- StudID: " + pupilId + " Mark: " + code +
           " DateFrom: " + LocalDay(static_cast<std::time_t>(day)).Text() +
           " DateTo: " + range.end.Text() + " Session: " + session);
  if (code.empty()) {
    WriteLog("Request to writeback mark failed - mark empty");
    CloseWait();
    return;
  }
  std::string written = session;
  if (written == "LATE AM") written = "AM";
  if (written == "LATE PM") written = "PM";
  if (InterfaceType == 1) {
    WriteLog("WriteBackMarkSIMSNet not available");
  } else if (InterfaceType == 2) {
    CCMIS cmis;
    if (!m_strCMISPMRollCall.empty())
      cmis.WriteBackMark(pupilId, mark, day, expected, written, this);
    else
      cmis.WriteBackSingleSession(pupilId, mark, day, expected, written, this);
  }
  CloseWait();
}
