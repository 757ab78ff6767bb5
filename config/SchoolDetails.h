// The school's record on the service: read into a form, edited, sent back, and a few of
// its values kept in the settings. The Configure sheet's page and a window-less loader
// share the form; neither needs a window to load.
#pragma once

#include <string>

#include "config/XMLHTTPEventCallBack.h"

class CParvistoPDoc;

// The fields of the form, in the order of its data exchange, and the record's loading
// and sending.
class CSchoolDetailsForm {
 public:
  virtual ~CSchoolDetailsForm() = default;

  // The evening lists' items and the times they stand for.
  static const char* const kStartTimes[2];
  static const char* const kStopTimes[3];
  static const char* const kStartItems[2];
  static const char* const kStopItems[3];

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strSchoolName;
  std::string m_strIVRSchoolName;
  std::string m_strEmail;
  std::string m_strPhone;     // at most 10 characters on the form
  std::string m_strAreaCode;  // at most 6 characters on the form
  std::string m_strAddress1, m_strAddress2, m_strAddress3;
  std::string m_strCounty;
  std::string m_strFax;
  std::string m_strFaxAreaCode;
  std::string m_strFirstName;
  std::string m_strLastName;
  std::string m_strPosition;
  std::string m_strPostCode;
  std::string m_strTitle;
  // The evening lists' selections (-1: none) and the texts sent without a selection.
  int m_nEveStart = -1;
  int m_nEveStop = -1;
  std::string m_strEveStart;
  std::string m_strEveStop;
  // Not on the form; 0 until a reply sets them.
  int m_nTimezone = 0;
  int m_nCountryCode = 0;
  int m_nStateID = 0;
  // Set by the window that shows the form: the evening times are selected only then.
  bool m_bHasWindow = false;

  // Applies a GetSchoolDetails reply to the fields, the telephone and fax numbers split
  // after `areaLength` characters. False when the reply is not XML (nothing applied).
  bool ReadReply(const std::string& reply, size_t areaLength);
  // The SetSchoolDetails message; cleans the four number fields in place first.
  std::string BuildMessage();

 protected:
  // The loading both classes share; `pageAreaLength` gives an empty area code setting the
  // page's length of 4.
  int LoadDetails(CParvistoPDoc* pDoc, bool pageAreaLength);
  // The page's OK: sends the record and stores the settings (nothing when loading failed).
  void SendDetails();
};

// Page 7 of the Configure sheet.
class CSchoolPage : public CSchoolDetailsForm {
 public:
  CSchoolPage() = default;
  int SetDocument(CParvistoPDoc* pDoc) {
    m_pDoc = pDoc;
    return 0;
  }
  // 1 when the record was read, 0 when not; a null pointer keeps the document held.
  int GetSchoolDetails(CParvistoPDoc* pDoc);
  // Loads the record as the page is first shown; the window then puts the fields into
  // its controls when m_bLoaded is set.
  int OnInitDialog();
  // Run by the sheet on confirmation once the page has been shown.
  void OnOK();
  // The page's Help button.
  void OnHelp();
  // Every change of a field marks the page modified.
  void SetModified(bool modified = true) { m_bModified = modified; }

  bool m_bLoaded = false;
  bool m_bModified = false;
};

// The same form as a dialog, used only as a loader without a window.
class CSchoolDlg : public CSchoolDetailsForm, public CXMLHTTPEventCallBack {
 public:
  explicit CSchoolDlg(void* parent = nullptr) { (void)parent; }
  int GetSchoolDetails(CParvistoPDoc* pDoc);
  void OnXMLHTTPComplete(int code) override { m_nXMLHTTPResult = code; }

  int m_nXMLHTTPResult = 0;
};

// The help page of the form.
std::string SchoolDetailsHelpPage(const CParvistoPDoc& doc);

extern const char kSchoolEmailInvalid[];
// The e-mail check of the school details and the emergency contact: true when the
// address holds none of "<", ">" and "'" and holds "." and "@".
bool IsValidEmailAddress(const std::string& address);
