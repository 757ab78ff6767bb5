// The interface-type dialog without its window: which MIS the school uses and the
// connection data it needs, the layout of the form for each MIS, and what OK checks and
// writes. The window shows the layout (the shown controls and their labels) and hands
// each click to the handler of the same name.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class CParvistoPDoc;

class CInterfaceType {
 public:
  // Control ids of the form.
  enum {
    kFirstField = 1078,
    kSecondField = 1002,
    kPathField = 1056,
    kSQLLogin = 1079,
    kSQLPassword = 1080,
    kTableOwner = 1081,
    kIDField = 1158,
    kAMTime = 1160,
    kPMTime = 1159,
    kScopeField = 1511,
    kAttendBox = 1026,
    kAttendLabel = 1122,
    kLoginLabel = 1059,
    kFirstLabel = 1060,
    kSecondLabel = 1061,
    kPathLabel = 1062,
    kPathExample = 1072,
    kBrowsePath = 1153,
    kBrowseContacts = 1155,
    kBrowseAttendance = 1154,
    kSQLLoginLabel = 1082,
    kSQLPasswordLabel = 1083,
    kTableOwnerLabel = 1084,
    kAMLabel = 1161,
    kPMLabel = 1162,
    kUseSIMS7 = 1453,
    kUseRepublic = 1185,
    kAppendAreaCode = 1498,
    kUseOtherPhone = 1462,
    kUseMotherHome = 1509,
    kHelp = 1132,
  };

  struct RadioButton {
    int control;
    const char* caption;
    int interfaceType;
    int misKind;
  };
  // The ten MIS in the order of the form.
  static const std::vector<RadioButton>& RadioButtons();

  explicit CInterfaceType(void* parent = nullptr) { (void)parent; }

  // Runs the dialog: IDOK or IDCANCEL. Without a window of the program's the prompter's
  // "CInterfaceType" answers with the form's fields (ToFields' names).
  int DoModal(CParvistoPDoc* pDoc, int nFromSettings);
  void OnInitDialog();
  // False when a check failed and the dialog stays open.
  bool OnOK();

  void LoadFromDocument(int interfaceType);
  void HideAllFields();
  void UpdateFieldsForMIS();
  // The attendance-type box's selection changed.
  void OnSelectAttendType(int entry);
  std::string BrowseForFolder();

  void OnSelectSIMS();
  void OnSelectCMIS();
  void OnSelectIntegrisG2();
  void OnSelectSEEMIS();
  void OnSelectWautonSamuel();
  void OnSelectProgresso();
  void OnSelectProgressoREST();
  void OnSelectScholarpack();
  void OnSelectTeacherCentre();
  void OnSelectDataShare();
  // The radio button of that MIS kind.
  void SelectMISKind(int misKind);
  void OnBrowsePath();
  void OnBrowseContactsReport();
  void OnBrowseAttendanceReport();
  void OnUseSIMS7(bool ticked);
  void OnUseRepublic(bool ticked);
  void OnUseOtherPhone(bool ticked);
  void OnUseMotherHome(bool ticked);
  void OnFieldChanged();
  void OnHelp();
  void DeleteProgressoHelperFiles();

  // The form as the prompter's fields, and an answer taken back into it (the MIS chosen
  // and the box entry as the radio buttons and the box would set them, then the texts).
  std::map<std::string, std::string> ToFields() const;
  void FromFields(const std::map<std::string, std::string>& fields);
  // The form as ToFields left it, without any handler's side effect: for a window that
  // shows a form the dialog has already filled.
  void Restore(const std::map<std::string, std::string>& fields);

  bool IsShown(int control) const { return m_Shown.count(control) != 0; }
  std::string Label(int control) const;
  bool IsChecked(int control) const;

  CParvistoPDoc* m_pDoc = nullptr;
  int m_nFromSettings = 0;
  int m_nInterfaceType = 0;
  int m_nMISKind = 10;
  int m_nAttendType = 0;
  int m_nDisableRefresh = 0;
  int m_nReadCodes = 0;
  int m_nSIMS7 = 0;
  int m_bChanged = 0;
  std::string m_strFirst, m_strSecond, m_strPath, m_strSQLLogin, m_strSQLPassword, m_strTableOwner,
      m_strID, m_strAMTime, m_strPMTime, m_strScope;
  // Box 1026: its entries and the selected one (-1: none).
  std::vector<std::string> m_AttendEntries;
  int m_nAttendSelection = -1;
  // The check boxes.
  bool m_bUseSIMS7 = false, m_bUseRepublic = false, m_bAppendAreaCode = false,
       m_bUseOtherPhone = false, m_bUseMotherHome = false;
  // The second field shows its text (SEEMIS) rather than '*'s.
  bool m_bSecondPlain = false;
  std::set<int> m_Shown;
  std::map<int, std::string> m_Labels;

 private:
  void Show(int control, const std::string& label = std::string());
  void ClearEntryFields();
  void SetAttendEntries(const std::vector<std::string>& entries, int selected);
  std::string ChooseReportFile();
};
