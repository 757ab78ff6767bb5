// The pupil and call dialogs that the document opens or asks.
#pragma once

#include <string>

class CParvistoPDoc;

// The contact attempts of one call, run modally.
class CContactAttemptsDlg {
 public:
  int DoModal(CParvistoPDoc* pDoc, const std::string& callID, const std::string& pupilName,
              const std::string& date);
};

// The workstation filters page; built without a window for the counts and the log.
class CFilterClassIDPage {
 public:
  int CountFilters(CParvistoPDoc* pDoc);
  void LogFilters(CParvistoPDoc* pDoc);
};

// The blocked second parents of the school, from the service into Temp2.
class CSelectBlockedParentsDlg {
 public:
  int GetBlockList(CParvistoPDoc* pDoc);
};
