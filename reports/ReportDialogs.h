// The report, export and text-message services that the document calls.
#pragma once

#include <string>

#include "core/SharedRecords.h"
#include "reports/Excel.h"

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
