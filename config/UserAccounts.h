// The user accounts that the service keeps for the school, as the administrator manages
// them: the list ("View Users") with delete and password reset, and the add or edit
// dialog. Both are models the windows show; each request goes through the document.
#pragma once

#include <array>
#include <string>
#include <vector>

class CParvistoPDoc;

class CEditUserDlg {
 public:
  using Row = std::array<std::string, 8>;
  enum Column { kUserName, kPermissions, kStatus, kFailed, kInterval, kExpires, kChange, kLogon };
  static const char* const kHeadings;

  explicit CEditUserDlg(void* parent = nullptr) { (void)parent; }
  // Runs the window (the prompter's "CEditUserDlg").
  int DoModal(CParvistoPDoc* doc);
  void SetDocument(CParvistoPDoc* doc) { m_pDoc = doc; }

  void OnInitDialog();
  void LoadUsers();
  // A click in the list that leaves row `row` selected (-1: none).
  void OnListClick(int row);
  void OnAddUser();
  void OnEditUser();
  void OnDeleteUser();
  void OnResetPassword();
  void OnHelp();

  // The rows of a ShowAllUsers reply; false when it is empty or not XML.
  static bool ParseUsers(CParvistoPDoc& doc, const std::string& reply, std::vector<Row>* rows);

  std::vector<Row> m_Rows;
  int m_nSelected = -1;
  bool m_bButtonsEnabled = false;

 private:
  int RunAddDialog(bool add, const Row* row);
  CParvistoPDoc* m_pDoc = nullptr;
};

class CAddNewUserDlg {
 public:
  explicit CAddNewUserDlg(void* parent = nullptr) { (void)parent; }
  // Runs the window (the prompter's "CAddNewUserDlg" with the fields AddMode, UserName,
  // Expiry, AddCalls, SelectStudents, GetAbsent).
  int DoModal(CParvistoPDoc* doc);
  void SetDocument(CParvistoPDoc* doc) { m_pDoc = doc; }

  void OnInitDialog();
  // Button 1149: the add or edit request with the fields as they are.
  void OnAddUser();
  // One step of the up-down control.
  void OnExpiryDeltaPos(int step);
  void OnHelp();
  std::string BuildPermissions();

  std::string m_strUserName;
  int m_nExpiry = 30;
  int m_bAddCalls = 1, m_bSelectStudents = 1, m_bGetAbsent = 1;
  int m_bAddMode = 1;
  std::string m_strPermissions;
  std::string m_strCaption = "Add new user";
  std::string m_strButton = "Add User";

 private:
  CParvistoPDoc* m_pDoc = nullptr;
};

// The code of an add, edit, delete or reset reply: the text between the first ">" of its
// last 10 characters and the next "<", read as a decimal number (no digits: 0).
int ReadUserReplyCode(const std::string& reply);
// ResetPW of the central settings, unscrambled.
std::string ResetPassword(CParvistoPDoc& doc);
