// The log-in of the start-up: the log-in dialog's attempts and the service's check of
// them, the command-line log-in, and the first installation of a workstation.
#include <cctype>
#include <cstdlib>
#include <map>

#include "config/NewInstall.h"
#include "config/NewInstall2.h"
#include "config/ProxySettingsRules.h"
#include "core/LoginCheck.h"
#include "core/SettingsPaths.h"
#include "core/ParvistoPDoc.h"
#include "server/ServerState.h"
#include "platform/ProfileStore.h"
#include "platform/Prompter.h"

namespace {

// The log-in dialog ends with the id of its "Proxy Settings" button when that is pressed;
// the document then runs the proxy dialog and shows the log-in again.
constexpr int kLoginProxyButton = 1167;

std::string Lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// Leading decimal digits as a number; text that is not a number gives 0.
int ToInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

const char kInvalidLogin[] = "Invalid username/password\nPlease check and try again";

// What follows an accepted log-in, on either route.
void FinishLogin(CParvistoPDoc& doc) {
  doc.m_strUserName = Lower(doc.m_strUserName);
  pv::WriteProfileInt("Settings", "Admin", doc.m_strUserName == "admin" ? 1 : 0);
  doc.WriteLog("Password OK");
  doc.m_strSchID = std::to_string(doc.SchID);
  doc.WriteLog("School ID = " + doc.m_strSchID);
  if (doc.m_bSettingsPendingLogin) {
    doc.SaveSettings(0);
    doc.m_bSettingsPendingLogin = 0;
  }
}

}  // namespace

int CParvistoPDoc::InstallOrLogin() {
  if (SchID == 0) return FirstInstallation();
  if (!RunLoginDialog()) return 0;
  FinishLogin(*this);
  return 1;
}

// The dialog gathers the typed values; every check and the count of attempts are made
// here. It stays open after a failed attempt while attempts remain (3 without user
// accounts, 5 with, each failure taking one until below 0) and keeps what was typed.
int CParvistoPDoc::RunLoginDialog() {
  std::map<std::string, std::string> fields = {{"SchoolID", ""},
                                               {"Password", ""},
                                               {"UserName", ""},
                                               {"UserAccounts", UserAccounts ? "1" : "0"},
                                               {"FailureCode", "0"}};
  int remaining = UserAccounts ? 5 : 3;
  for (;;) {
    const int answer = Prompter().RunDialog("CLogin", fields);
    if (answer == kLoginProxyButton) {
      std::map<std::string, std::string> proxy = ProxyFieldsFromDocument(*this);
      proxy["BeforeLogin"] = "1";
      if (Prompter().RunDialog("CProxySettingsDlg", proxy) == IDOK) {
        StoreProxyFields(*this, proxy);
        XMLMode = ToInt(Field(proxy, "XMLMode"));
        // Written once a log-in has been accepted, so that no one can change the
        // school's shared settings from the log-in screen without logging in.
        m_bSettingsPendingLogin = 1;
      }
      continue;
    }
    if (answer != IDOK) return 0;
    LoginVerdict verdict = LoginVerdict::Refused;
    if (LoginAttempt(Field(fields, "SchoolID"), Field(fields, "UserName"),
                     Field(fields, "Password"), &verdict)) {
      fields["FailureCode"] = "0";
      return 1;
    }
    // A reply that could not be read said nothing of the password: the try is not counted.
    if (verdict == LoginVerdict::Unreadable) continue;
    if (verdict == LoginVerdict::Locked) remaining = 0;
    --remaining;
    fields["FailureCode"] = "2";
    if (remaining < 0) {
      WriteLog("Log in failed too many times - closing");
      MessageBox(
          "The School ID or password was wrong too many times: Parvisto closes now.\n\n"
          "Please check the School ID and password, then start Parvisto again.",
          "User Log in", MB_OK | MB_ICONWARNING);
      return 0;
    }
  }
}

int CParvistoPDoc::LoginAttempt(const std::string& typedSchoolId, const std::string& userName,
                                const std::string& password, LoginVerdict* verdict) {
  const std::string configured = std::to_string(SchID);
  const std::string user = Lower(UserAccounts == 0 ? std::string("ADMIN") : userName);
  m_strUserName = user;
  if (user == "admin") WriteLog("Admin User Login");

  if (UserAccounts != 0 && user != "admin") {
    WriteLog("User Login");
    if (typedSchoolId != configured) {
      MessageBox("Username and/or password invalid", "Parvisto", MB_OK);
      return 0;
    }
    return CheckUserPassword(user, configured, password, verdict);
  }

  if (Demo == 0) {
    const int checked = CheckAdminUserPassword(typedSchoolId, password, verdict);
    return checked == 1 && typedSchoolId == configured ? 1 : 0;
  }
  if (Demo == 3) {
    const std::string& demoPassword = DemoPW;
    if (!demoPassword.empty() && password == demoPassword && typedSchoolId == configured) {
      WriteLog("Priority Log in procedure accepted");
      return 1;
    }
  }
  MessageBox(kInvalidLogin, "User Log in", MB_OK | MB_ICONWARNING);
  return 0;
}

namespace {

// What both checks do with a reply once it has been read.
int ApplyLoginReply(CParvistoPDoc& doc, const LoginReplyAction& action, LoginVerdict* verdict) {
  if (!action.logLine.empty()) doc.WriteLog(action.logLine);
  if (!action.message.empty()) doc.MessageBox(action.message, action.caption, action.style);
  if (verdict) *verdict = action.verdict;
  if (action.verdict == LoginVerdict::Accepted) {
    doc.m_strSessionHash = action.sessionHash;
    return 1;
  }
  if (action.forcedChange) return doc.RunForcedPasswordChange();
  return 0;
}

}  // namespace

int CParvistoPDoc::CheckUserPassword(const std::string& userName, const std::string& schoolIdText,
                                     const std::string& password, LoginVerdict* verdict) {
  ShowWait("Checking User Password");
  const std::string reply =
      PostXMLData(GetServerURL(61), UserLoginBody(schoolIdText, userName, password), "POST", 1);
  int result = 0;
  if (reply.empty()) {
    MessageBox(
        "An error occurred checking your password\nThe problem may be related to your internet "
        "connection\n\nPlease check your proxy settings and try again",
        "User Log in", MB_OK | MB_ICONWARNING);
  } else {
    result = ApplyLoginReply(
        *this,
        ReadLoginReply(reply, LoginCheckKind::User, Lower(userName), Server().lastContentType),
        verdict);
  }
  DeleteInternetSession();
  CloseWait();
  return result;
}

int CParvistoPDoc::CheckAdminUserPassword(const std::string& schoolIdText,
                                          const std::string& password, LoginVerdict* verdict) {
  ShowWait("Checking Admin User Password");
  const std::string reply =
      PostXMLData(GetServerURL(60), AdminLoginBody(schoolIdText, password), "POST", 1);
  int result = 0;
  if (reply.empty()) {
    MessageBox(
        "An error occurred checking your password\nThe problem may be related to your internet "
        "connection\n\nPlease check your proxy settings and try again",
        "User Log in", MB_OK | MB_ICONWARNING);
  } else {
    result = ApplyLoginReply(
        *this, ReadLoginReply(reply, LoginCheckKind::Admin, "admin", Server().lastContentType),
        verdict);
  }
  DeleteInternetSession();
  CloseWait();
  return result;
}

// The change page comes back with ChangeNeeded "0" once the service took the new
// password (and with the new session hash); a refused change shows it again. Cancel
// refuses the log-in: a password the service wants changed is not good for a session.
int CParvistoPDoc::RunForcedPasswordChange() {
  std::map<std::string, std::string> fields = {{"RunAlone", "1"}};
  for (;;) {
    fields["ChangeNeeded"] = "1";
    fields["SessionHash"].clear();
    if (Prompter().RunDialog("CChangePasswordPage", fields) != IDOK) {
      WriteLog("Password change cancelled - log in refused");
      return 0;
    }
    if (Field(fields, "ChangeNeeded") == "0") {
      if (!Field(fields, "SessionHash").empty()) m_strSessionHash = Field(fields, "SessionHash");
      return 1;
    }
  }
}

int CParvistoPDoc::CommandLineLogin(const std::string& userName, const std::string& password,
                                    const std::string& schoolCode) {
  // A workstation that was never set up has no school to log in to, and no first
  // installation runs on this path.
  if (SchID == 0) {
    WriteLog("Command line log in refused - workstation not set up");
    return 0;
  }
  if (!LoginAttempt(schoolCode, userName, password)) {
    WriteLog("Command line log in refused");
    return 0;
  }
  FinishLogin(*this);
  return 1;
}

int CParvistoPDoc::FirstInstallation() {
  // A second run of the set-up shows again what was typed in the first.
  std::string typedSchool, typedAreaCode;
  for (;;) {
    CNewInstall setup(nullptr);
    if (!typedSchool.empty()) setup.OnChangeSchoolID(typedSchool);
    if (!typedAreaCode.empty()) setup.OnChangeAreaCode(typedAreaCode);
    if (setup.DoModal(this) != IDOK) return 0;
    typedSchool = setup.m_strSchoolID;
    typedAreaCode = setup.m_strAreaCode;
    const std::string schoolText = setup.m_strSchoolID;
    SchID = ToInt(schoolText);
    m_strSchID = schoolText;
    SchSTD = setup.m_strAreaCode;
    DBType = setup.m_nDatabaseType;
    WSID = setup.m_nWorkstation;
    m_strWSID = std::to_string(WSID);
    DataFilePath = setup.m_strDataFolder;

    LogFilePath = SettingsJoin(SettingsJoin(DataFilePath, "Parvisto"), "Logs");
    AudioPath = SettingsJoin(SettingsJoin(DataFilePath, "Parvisto"), "Audio");
    OpenLog();
    WriteLog("Installing PV");
    if (Timeout < 10) Timeout = 20;

    WriteLog("Opening PV database");
    const int opened = OpenCurrentDay(DSNNAME);
    m_CurrentDayTable.Close();
    // The database layer reports a data source that is missing or cannot be reached as
    // -3; 0 is any other failure to reach it.
    if (opened == 0 || opened == -3) {
      WriteLog(
          "Cannot connect to the PV database - check the PV_DATA_P datasource in ODBC "
          "Administator");
      MessageBox(
          "Failed to connect to Parvisto's database on your server\nPlease ensure the file "
          "'PV_DATA_P.mdb' exists in your \\Parvisto folder on your server",
          "Parvisto", MB_OK);
      continue;
    }

    CNewInstall2 confirm(nullptr);
    if (confirm.DoModal(this) != IDOK) {
      MessageBox("Setup failed to complete - please try again", "Parvisto", MB_OK);
      continue;
    }
    SchName = confirm.m_strSchoolName;
    SchSTD = confirm.m_strAreaCode;
    SchPhone = confirm.m_strPhone;
    SchEmail = confirm.m_strEmail;
    Timezone = confirm.m_nTimezone;
    StateID = confirm.m_nStateID;
    switch (confirm.m_nCountryCode) {
      case 353: Country = 0; break;
      case 64: Country = 2; break;
      case 61: Country = 3; break;
      case 1: Country = 4; break;
      default: Country = 1; break;
    }
    if (StateID == 76) Country = 5;

    SaveSettings(1);
    if (m_StartupHooks.AdvInstallOK)
      m_StartupHooks.AdvInstallOK();
    else
      WriteLog("AdvInstallOK not available");
    if (UserAccounts != 0) pv::WriteProfileInt("Settings", "Admin", 1);

    MessageBox("Setup complete!\nYour user id is : " + schoolText +
                   "\n\nYour password should have been advised to you separately",
               "Setup complete", MB_OK | MB_ICONINFORMATION);
    WriteLog("Setup complete");

    DataFilePath.clear();
    LoadSettings(1);

    if (InterfaceType == 1) {
      if (m_StartupHooks.CheckForUpdates) {
        if (m_StartupHooks.CheckForUpdates() == 0) return 0;
      } else {
        WriteLog("CheckForUpdates not available");
      }
    }
    if (InterfaceType == 12) {
      if (m_StartupHooks.CheckG2LinkVersion) {
        if (m_StartupHooks.CheckG2LinkVersion() == 99) {
          WriteLog("App closing down due to dll update");
          return 0;
        }
      } else {
        WriteLog("CheckG2LinkVersion not available");
      }
    }
    return 1;
  }
}
