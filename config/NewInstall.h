// The set-up of a new workstation: the school's MIS, its data sources, the shared local
// database, a workstation number, then the school ID and area code. The window of the
// "Initial Setup Information" form gathers only the two fields; everything else is here.
#pragma once

#include <string>

class CParvistoPDoc;

class CNewInstall {
 public:
  // The form's "Proxy Settings" button ends its window with this id.
  static constexpr int kProxySettingsId = 1001;
  static const char kEnterValid[];
  static const char kConfigRequired[];
  static const char kValid[];
  static const char kAccessDriver[];

  explicit CNewInstall(void* parent = nullptr) { (void)parent; }

  // IDOK or IDCANCEL; after IDOK the start-up reads the school ID and area code texts,
  // the database type, the workstation number and the data folder.
  int DoModal(CParvistoPDoc* pDoc);
  // False when the interface could not be chosen: the set-up has then been cancelled.
  bool OnInitDialog();
  void OnOK();
  void OnCancel();

  int ChooseInterface();
  // True when the data sources and the local database are in place. A non-null document
  // replaces the one held.
  bool SetupDataSources(std::string dataPath, CParvistoPDoc* pDoc, void* parent);
  // (Re)creates one data source; non-zero on success.
  int CreateDataSource(const std::string& driver, const std::string& dsnAttribute,
                       const std::string& descriptionAttribute, const std::string& databaseFile,
                       const std::string& filAttribute);
  // The next workstation number of WSID.INI in the folder, handed out under an exclusive
  // lock of the file so that workstations set up at once get different numbers.
  int AssignWorkstationID(const std::string& folder);
  // The file chosen for the MIS's file type; empty when cancelled or for a type without one.
  std::string BrowseForFile(int fileType);

  // The folder of the running program, without a trailing separator.
  static std::string GetProgramFolder();
  // The full path of the file in `folder` alone (no other folder is searched), its name
  // matched without regard to case; `extension` is added only to a name that has none.
  // Empty when the folder does not hold it.
  static std::string SearchFile(const std::string& folder, const std::string& fileName,
                                const std::string& extension);

  void OnChangeSchoolID(const std::string& text);
  void OnChangeAreaCode(const std::string& text);
  void OnProxySettings();
  // The "?" buttons: topic 1 beside the school ID, 2 beside the area code.
  void OnHelp(int topic);
  // Whether OK is enabled: both states read "Valid".
  bool UpdateOKButton();

  CParvistoPDoc* m_pDoc = nullptr;
  std::string m_strSchoolID;
  std::string m_strAreaCode;
  std::string m_strSchoolIDState = kEnterValid;
  std::string m_strAreaCodeState = kEnterValid;
  bool m_bOKEnabled = false;
  // Proxy values of the proxy settings dialog.
  std::string m_strProxyAddress, m_strProxyPort, m_strProxyAddressSec, m_strProxyPortSec,
      m_strProxyUN, m_strProxyPW;
  int m_nProxyType = 1;
  int m_nTimeout = 20;
  int m_nSecureLink = 1;
  int m_nDatabaseType = 0;
  std::string m_strDataFolder;
  int m_nWorkstation = 0;
};

// The ODBC installer's create-data-source dialog for a CMIS database kept in SQL Server:
// the program's own small dialog ("SQLCreateDataSource") writes the data source. True when
// it was written.
bool CreateSQLServerDataSource(CParvistoPDoc& doc, const std::string& dsn);
