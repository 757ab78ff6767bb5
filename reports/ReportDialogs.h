// The report, export and text-message services that the document calls.
#pragma once

#include <string>

#include "core/SharedRecords.h"

class CParvistoPDoc;

// Incoming text messages that matched no pupil.
class CUnallolcatedSMSDlg {
 public:
  int DoModal(CParvistoPDoc* pDoc, int startUp);
  // The school's dedicated text-message number from the service, into the document.
  int CheckForLongnumber(CParvistoPDoc* pDoc);
};

// The reply to a parent's text message.
class CSMSReplyDlg {
 public:
  int DoModal(CParvistoPDoc* pDoc, const CallResultRecord* call);
};

// One CSV export of the views.
class CExcel {
 public:
  explicit CExcel(CParvistoPDoc* pDoc) : m_pDoc(pDoc) {}
  // 0 Simple, 1 Full; negative when the options dialog was cancelled.
  int AskReportType();
  std::string ChooseExportFile();
  bool OpenFile(const std::string& path);
  std::string BuildQuery(int type);
  std::string GetHeaderLine(int type);
  void WriteLine(const std::string& text);
  int Export(const std::string& query, int type);
  void CloseFile();

 private:
  CParvistoPDoc* m_pDoc;
};
