/*
 * Lists the school's user accounts and lets them be added, edited, deleted and given a new
 * password through posts to the service. The list dialog parses an XML reply into rows of text,
 * and its edit, delete and reset actions work on the selected row. Adding and editing share a
 * second dialog, which is filled from that row when editing and builds the request itself. Replies
 * to changes are reduced to one integer, where a value above zero means success. Afterwards the
 * list is fetched again, except after a deletion, which removes the row locally.
 */
#include "config/UserAccounts.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <map>

#include "core/ParvistoPDoc.h"
#include "platform/IniFile.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/ReplyReader.h"

const char* const CEditUserDlg::kHeadings =
    "User Name,110;UserPermissions,0;Status,80;Failed Attempts,100; Password Expiry "
    "Interval,0;Password expires,120;Change Next Login,0;Last Logon,120;";

namespace {

constexpr unsigned kAddUserName = 30, kShowAllUsers = 31, kDeleteUserName = 32, kEditUserName = 33,
                   kResetUserPW = 34;

std::string Upper(std::string text) {
  // toupper is undefined for negative values, which a plain char may hold, hence the step through
  // unsigned char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A value of a request body: form-encoded, so that a name holding "&" or "=" reaches the
// service as typed and cannot add keys of its own.
std::string Form(const CParvistoPDoc& doc, const std::string& value) {
  return doc.CleanString(value, 1);
}

std::string LocalTimeText(std::int64_t when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm tm{};
  // localtime_r fills the caller's own tm instead of a shared static one. The text needs 19
  // characters and its terminator, so 32 bytes are enough.
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%d-%m-%Y %H:%M:%S", &tm);
  return text;
}

// A service date-time as "%d-%m-%Y %H:%M:%S", `days` days later.
std::string ShownTime(CParvistoPDoc& doc, const std::string& text, int days) {
  const TwoStringRecord parts = doc.SplitXMLDateTime(text);
  const std::int64_t when = doc.ParseDateText(parts.One, parts.Two);
  // A parsed time of 0 is treated as no date and shown as an empty cell, not as a day in 1970.
  if (when == 0) return std::string();
  // The days are widened to 64 bits before multiplying, since a 32-bit product would overflow
  // above 24,855 days. An interval of 30 adds 2,592,000 seconds.
  return LocalTimeText(when + static_cast<std::int64_t>(days) * 24 * 60 * 60);
}

}  // namespace

// The password the service gives a reset account: a central setting, stored scrambled like
// the other passwords.
std::string ResetPassword(CParvistoPDoc& doc) {
  // Scrambled bytes are no text: read as they stand.
  const std::string stored =
      pv::GetPrivateProfileString("SETTINGS", "ResetPW", "", doc.GetCentralSettingsPath(), 255);
  return doc.Enc > 0 ? doc.UnscramblePassword(stored) : stored;
}

// The result comes from the reply's text; the separate code is read and dropped. Text that does
// not start with a number gives 0, which the callers treat as failure.
int ReadUserReplyCode(const std::string& reply) {
  int code = 0;
  std::string text;
  ReadReplyCode(reply, &code, &text);
  return std::atoi(text.c_str());
}

int CEditUserDlg::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  std::map<std::string, std::string> fields;
  return doc->Prompter().RunDialog("CEditUserDlg", fields);
}

void CEditUserDlg::OnInitDialog() {
  m_bButtonsEnabled = false;
  m_nSelected = -1;
  LoadUsers();
}

// The rows are cleared first, so a false return leaves the list empty. Valid XML without any
// accounts is still a success with no rows.
bool CEditUserDlg::ParseUsers(CParvistoPDoc& doc, const std::string& reply,
                              std::vector<Row>* rows) {
  rows->clear();
  if (reply.empty()) return false;
  CXmlDocument xml = doc.CreateXMLDocument();
  if (!xml.LoadXML(reply)) return false;
  for (const CXmlNode& account : xml.GetElementsByTagName("UserAccounts")) {
    Row row;
    // Becomes true once PWExpiryInterval has been read. With an interval of 30 read first, a
    // password last changed at noon on 1 March is shown as expiring on 31 March.
    bool intervalFirst = false;
    int interval = 0;
    for (const CXmlNode& child : account.Children()) {
      if (!child.IsElement()) continue;
      const std::string name = child.Name();
      const std::string text = child.Text();
      if (name == "UserName") {
        row[kUserName] = text;
      } else if (name == "UserPermissions") {
        row[kPermissions] = text;
      } else if (name == "Locked") {
        // Only the exact text "0" counts as unlocked; an empty value also shows as locked out.
        row[kStatus] = text == "0" ? "OK" : "LOCKED OUT";
      } else if (name == "FailedAttempts") {
        row[kFailed] = text;
      } else if (name == "PWExpiryInterval") {
        row[kInterval] = text;
        interval = std::atoi(text.c_str());
        intervalFirst = true;
      } else if (name == "PWLastChanged") {
        // The interval counts only when it came before the date in the record.
        row[kExpires] = ShownTime(doc, text, intervalFirst ? interval : 0);
      } else if (name == "ChangeNextLogin") {
        row[kChange] = text;
      } else if (name == "UserLastLogin") {
        row[kLogon] = ShownTime(doc, text, 0);
      }
    }
    rows->push_back(row);
  }
  return true;
}

void CEditUserDlg::LoadUsers() {
  CParvistoPDoc& doc = *m_pDoc;
  m_Rows.clear();
  doc.ShowWait("Obtaining list of users");
  const std::string reply = doc.PostXMLData(doc.GetServerURL(kShowAllUsers),
                                            "SchoolID=" + Form(doc, doc.m_strSchID), "POST", 0);
  // ParseUsers returns false for an empty reply too, and the second test keeps that case from
  // being logged as bad XML.
  if (!ParseUsers(doc, reply, &m_Rows) && !reply.empty())
    doc.WriteLog("User list could not be read: the reply is not XML");
  doc.DeleteInternetSession();
  doc.CloseWait();
}

// A click outside the rows sets the selection to -1, which the edit, delete and reset handlers
// refuse.
void CEditUserDlg::OnListClick(int row) {
  if (row < 0 || static_cast<size_t>(row) >= m_Rows.size()) {
    m_nSelected = -1;
    return;
  }
  m_nSelected = row;
  m_bButtonsEnabled = true;
}

int CEditUserDlg::RunAddDialog(bool add, const Row* row) {
  CAddNewUserDlg dlg;
  dlg.m_bAddMode = add ? 1 : 0;
  if (row) {
    dlg.m_strUserName = (*row)[kUserName];
    dlg.m_nExpiry = std::atoi((*row)[kInterval].c_str());
    const std::string& permissions = (*row)[kPermissions];
    // Only a string of ten characters, the length BuildPermissions produces, is decoded:
    // "1010000000" ticks add calls and get absent. With another length the boxes keep their
    // defaults.
    if (permissions.size() == 10) {
      dlg.m_bAddCalls = permissions[0] != '0';
      dlg.m_bSelectStudents = permissions[1] != '0';
      dlg.m_bGetAbsent = permissions[2] != '0';
    }
  }
  return dlg.DoModal(m_pDoc);
}

void CEditUserDlg::OnAddUser() {
  RunAddDialog(true, nullptr);
  // The dialog's result is not used: the list is fetched again even after a cancel, so it shows
  // what the service now holds.
  LoadUsers();
}

void CEditUserDlg::OnEditUser() {
  // The index is checked against the current rows because a reload since the click may have
  // shortened the list.
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Rows.size()) return;
  // This is a copy, so the dialog's starting values do not depend on m_Rows staying unchanged
  // while it is open.
  const Row row = m_Rows[static_cast<size_t>(m_nSelected)];
  RunAddDialog(false, &row);
  LoadUsers();
}

void CEditUserDlg::OnDeleteUser() {
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Rows.size()) return;
  CParvistoPDoc& doc = *m_pDoc;
  const std::string name = m_Rows[static_cast<size_t>(m_nSelected)][kUserName];
  if (doc.MessageBox("Are you sure you want to delete user " + name + "?", "Parvisto",
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  const std::string reply = doc.PostXMLData(
      doc.GetServerURL(kDeleteUserName),
      "SchoolID=" + std::to_string(doc.SchID) + "&UserName=" + Form(doc, name), "POST", 0);
  doc.DeleteInternetSession();
  if (reply.empty()) return;
  if (ReadUserReplyCode(reply) > 0) {
    doc.MessageBox("Deleted user OK", "Parvisto", MB_OK | MB_ICONINFORMATION);
    doc.WriteLog("Deleted user ok");
    // The list is not fetched again here. Later rows move up by one, so the selection must be
    // cleared or it would point at the next user.
    m_Rows.erase(m_Rows.begin() + m_nSelected);
    m_nSelected = -1;
  } else {
    doc.MessageBox("Deleted user did not delete\nPlease exit this screen, and then try again",
                   "Parvisto", MB_OK | MB_ICONINFORMATION);
    doc.WriteLog("User " + name + " failed to delete");
  }
}

void CEditUserDlg::OnResetPassword() {
  if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_Rows.size()) return;
  CParvistoPDoc& doc = *m_pDoc;
  const std::string name = m_Rows[static_cast<size_t>(m_nSelected)][kUserName];
  // Only a result code is read from the reply. The password shown below comes from the central
  // settings through ResetPassword, so that setting has to match what the service assigns.
  const std::string reply = doc.PostXMLData(
      doc.GetServerURL(kResetUserPW),
      "SchoolID=" + std::to_string(doc.SchID) + "&UserName=" + Form(doc, name) + "&NewPass=",
      "POST", 0);
  doc.DeleteInternetSession();
  if (reply.empty()) return;
  if (ReadUserReplyCode(reply) > 0) {
    doc.MessageBox("Password reset OK for User: " + name + "\n\nThe new password is '" +
                       ResetPassword(doc) + "'\nThe user will need to change this at next log on",
                   "Parvisto", MB_OK | MB_ICONINFORMATION);
    doc.WriteLog("User password user ok");
  } else {
    doc.MessageBox("User password failed to reset\nPlease exit this screen, and then try again",
                   "Parvisto", MB_OK | MB_ICONERROR);
  }
  LoadUsers();
}

void CEditUserDlg::OnHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost +
                        "/2006/help/logged_in/logintoPV.cfm#usr_view");
}

int CAddNewUserDlg::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  // The members are copied into the map as starting values, so the caller must set the mode, name,
  // expiry and boxes before this call.
  std::map<std::string, std::string> fields = {
      {"AddMode", std::to_string(m_bAddMode)},
      {"UserName", m_strUserName},
      {"Expiry", std::to_string(m_nExpiry)},
      {"AddCalls", std::to_string(m_bAddCalls)},
      {"SelectStudents", std::to_string(m_bSelectStudents)},
      {"GetAbsent", std::to_string(m_bGetAbsent)}};
  return doc->Prompter().RunDialog("CAddNewUserDlg", fields);
}

void CAddNewUserDlg::OnInitDialog() {
  m_strCaption = m_bAddMode ? "Add new user" : "Edit user";
  m_strButton = m_bAddMode ? "Add User" : "Edit User";
}

void CAddNewUserDlg::OnExpiryDeltaPos(int step) { m_nExpiry += step; }

// The result is three flags followed by seven zeros, ten characters in all; with only select
// students ticked it is "0100000000". RunAddDialog depends on both the length and the order of the
// flags.
std::string CAddNewUserDlg::BuildPermissions() {
  m_strPermissions = std::string(m_bAddCalls ? "1" : "0") + (m_bSelectStudents ? "1" : "0") +
                     (m_bGetAbsent ? "1" : "0") + "0000000";
  return m_strPermissions;
}

void CAddNewUserDlg::OnAddUser() {
  CParvistoPDoc& doc = *m_pDoc;
  // The field shows capitals only: the name goes to the service as it shows.
  const std::string name = Upper(m_strUserName);
  // This test comes before ShowWait, so the early return leaves no wait message on screen.
  if (name.empty()) {
    doc.MessageBox("Please enter a username", "Parvisto", MB_OK);
    return;
  }
  doc.ShowWait("Adding New User");
  const bool add = m_bAddMode != 0;
  const std::string body =
      "SchoolID=" + Form(doc, doc.m_strSchID) + "&UserName=" + Form(doc, name) +
      "&PassExpInt=" + std::to_string(m_nExpiry) + "&Permissions=" + BuildPermissions();
  const std::string reply =
      doc.PostXMLData(doc.GetServerURL(add ? kAddUserName : kEditUserName), body, "POST", 0);
  if (reply.empty()) {
    doc.MessageBox("Error adding user - please try again", "Parvisto", MB_OK);
  } else {
    const int code = ReadUserReplyCode(reply);
    // Zero also covers a reply whose text holds no number, because of how ReadUserReplyCode
    // converts it.
    if (code == 0) {
      doc.WriteLog((add ? "Failed to add user " : "Failed to edit user ") + name);
      doc.MessageBox(add ? "Failed to add user\nPlease check and try again"
                         : "Failed to edit user\nPlease check and try again",
                     add ? "Add new user" : "Edit user", MB_OK | MB_ICONWARNING);
    } else if (code > 0) {
      doc.WriteLog((add ? "User Added OK: " : "User edited OK: ") + name);
      doc.MessageBox(add ? "New user added OK" : "User details edited OK",
                     add ? "Add new user" : "Edit user", MB_OK | MB_ICONINFORMATION);
      // With the name emptied, pressing the button again stops at the empty-name check instead of
      // sending the same account twice. After a failure the name stays for another try.
      m_strUserName.clear();
    }
  }
  // An empty reply, a failure and a success all arrive here, so the session and the wait message
  // are ended in each case.
  doc.DeleteInternetSession();
  doc.CloseWait();
}

void CAddNewUserDlg::OnHelp() {
  m_pDoc->Opener().Open("https://" + m_pDoc->m_strWebHost + "/2006/help/logged_in/login_to_pv.cfm" +
                        (m_bAddMode ? "#usr_add" : "#usr_edit"));
}
