// The configuration, set-up and administration dialogs that the document opens. Each is
// run modally with the document and leaves what the caller reads in its members. The
// log-in and proxy dialogs are windows of their own (config/ui/).
#pragma once

#include <string>

class CParvistoPDoc;

class CNewInstall {
 public:
  int DoModal(CParvistoPDoc* pDoc);
  // The folder of the running program, without a trailing separator.
  static std::string GetProgramFolder();
  // The full path of the file in `folder` alone (no other folder is searched), its name
  // matched without regard to case; `extension` is added only to a name that has none.
  // Empty when the folder does not hold it.
  static std::string SearchFile(const std::string& folder, const std::string& fileName,
                                const std::string& extension);
  std::string m_strSchoolID, m_strAreaCode, m_strDataFolder;
  int m_nDatabaseType = 0;
  int m_nWorkstation = 0;
};

class CNewInstall2 {
 public:
  int DoModal(CParvistoPDoc* pDoc);
  std::string m_strSchoolName, m_strAreaCode, m_strPhone, m_strEmail, m_strDialCode;
  int m_nTimezone = 0;
  int m_nStateID = 0;
};

class CSchoolDlg {
 public:
  // Fills the fields from the service's school details; non-zero when they were read.
  int GetSchoolDetails(CParvistoPDoc* pDoc);
  int m_nTimezone = 0;
};

class CNoSoundDialog {
 public:
  int DoModal(CParvistoPDoc* pDoc);
};

class CEmergencyDlg {
 public:
  int DoModal(CParvistoPDoc* pDoc, int mode);
  std::string m_strMobile, m_strEmail;
};

class CBrowserDialog {
 public:
  int DoModal(CParvistoPDoc* pDoc, const std::string& thisVersion, const std::string& latestVersion,
              int mode);
};
