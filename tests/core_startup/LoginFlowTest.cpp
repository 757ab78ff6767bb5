#include <algorithm>
#include <cstdio>

#include "tests/core_startup/StartupFixture.h"

namespace {

using pv::testing::SimProcess;

// Start-ups whose log-in goes to the service simulator: school 42 with the administrator
// password "Secret1" and the user jsmith.
class CoreLoginFlow : public StartupFixture {
 public:
  void SetUp() override {
    SimProcess::ExportCaFile();
    ASSERT_TRUE(sim.Start());
    StartupFixture::SetUp();
    ResetService();
  }
  void ResetService() {
    ASSERT_TRUE(sim.Reset());
    ASSERT_TRUE(sim.Set("school_id", "42"));
    ASSERT_TRUE(sim.Set("admin_password", "Secret1"));
    ASSERT_TRUE(sim.AddUser("jsmith", "Pw0rd&x=1"));
    ASSERT_TRUE(sim.AddUser("tom", "0ld-pass", "98"));
    ASSERT_TRUE(sim.AddUser("kate", "pw", "7"));
  }
  void WriteServiceSchool(const std::string& central = "", const std::string& local = "") {
    WriteSettings(central + "BaseUrl=" + sim.HostPort() + "\r\n", local);
  }
  // The log-in requests the service received, by method name.
  std::vector<SimProcess::Request> LoginRequests() {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim.Requests())
      if (r.method == "CheckUserPWHash" || r.method == "CheckAdminUserPWHash") out.push_back(r);
    return out;
  }
  int DialogRuns(const std::string& name) {
    const auto& c = Prompter().Calls();
    return static_cast<int>(
        std::count_if(c.begin(), c.end(), [&](const auto& x) { return x.name == name; }));
  }

  SimProcess sim;
};

TEST_F(CoreLoginFlow, OrdinaryStartLogsInWithTheService) {
  WriteServiceSchool("Country=1\r\n");
  emergencyResult = 0;
  PushLogin("42", "SECRET1");
  Prompter().PushFields({{"Mobile", "07700 900123"}, {"Email", "office@hill.sch"}}, IDOK);
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();

  const auto requests = LoginRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "CheckAdminUserPWHash");
  EXPECT_EQ(requests[0].Form("SchoolID"), "42");
  EXPECT_EQ(requests[0].Form("Pass"), "secret1");
  EXPECT_GT(Doc().m_strSessionHash.size(), 10u);
  EXPECT_EQ(Doc().m_strUserName, "admin");
  EXPECT_TRUE(Logged("Login OK for admin"));
  // The emergency contact is asked for with the answer as the dialog's mode.
  EXPECT_EQ(Prompter().Calls().back().name, "CEmergencyDlg");
  EXPECT_EQ(Prompter().Calls().back().fields.at("Mode"), "0");
  EXPECT_NE(
      std::find(calls.begin(), calls.end(), "SetEmergencyContact 07700 900123 office@hill.sch"),
      calls.end());
  EXPECT_FALSE(Logged("SECRET1"));
}

TEST_F(CoreLoginFlow, CommandLineCredentialsAreCheckedAsTheDialogChecksThem) {
  struct Case {
    const char* name;
    std::string user, password, school;
    int userAccounts;
    int result;
    const char* method;  // the request made, or nullptr for none
    const char* loggedIn;
    int adminProfile;
  } cases[] = {
      {"user accepted", "JSmith", "Pw0rd&x=1", "42", 1, 1, "CheckUserPWHash", "jsmith", 0},
      {"user wrong password", "jsmith", "nope", "42", 1, 0, "CheckUserPWHash", nullptr, -1},
      {"user of another school", "jsmith", "Pw0rd&x=1", "43", 1, 0, nullptr, nullptr, -1},
      {"school code with a leading zero", "jsmith", "Pw0rd&x=1", "042", 1, 0, nullptr, nullptr, -1},
      {"admin in capitals", "ADMIN", "Secret1", "42", 1, 1, "CheckAdminUserPWHash", "admin", 1},
      {"no user accounts: always admin", "jsmith", "secret1", "42", 0, 1, "CheckAdminUserPWHash",
       "admin", 1},
      {"admin of another school", "admin", "Secret1", "43", 0, 0, "CheckAdminUserPWHash", nullptr,
       -1},
      {"forced change cancelled", "tom", "0ld-pass", "42", 1, 0, "CheckUserPWHash", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ResetService();
    WriteServiceSchool("", "UserAccounts=" + std::to_string(c.userAccounts) + "\r\n");
    CMyCommandLineInfo info;
    info.ParseCommandLine({"/un:" + c.user, "/pw:" + c.password, "/sc:" + c.school});
    Doc().SetCommandLine(info);
    EXPECT_EQ(Doc().OnOpenDocument("/prog/" + info.m_strFileName), c.result) << Trace();
    EXPECT_TRUE(Logged("*** PV Launch from SIDEBAR Version : 4.104000 ***"));
    const auto requests = LoginRequests();
    if (c.method) {
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, c.method);
    } else {
      EXPECT_TRUE(requests.empty());
    }
    if (c.result) {
      EXPECT_EQ(Doc().m_strUserName, c.loggedIn);
      EXPECT_TRUE(Logged("Password OK"));
      EXPECT_EQ(Doc().StartupSteps().back(), "SetDbBusy");
    } else {
      EXPECT_EQ(Doc().StartupSteps().back(), "CommandLineLogin");
    }
    EXPECT_EQ(pv::GetProfileInt("Settings", "Admin", -1), c.adminProfile);
    // The password of the command line never reaches the day log.
    EXPECT_FALSE(Logged(c.password));
    EXPECT_FALSE(Logged(info.m_strFileName));
  }
}

const char kUnreadable[] = "The Parvisto service's answer to this log-in could not be read";

// The service may answer the checks in its own element and namespace: every form the
// simulator knows gives the same verdicts, and error pages never log anyone in.
TEST_F(CoreLoginFlow, LogInTableHoldsForEveryReplyForm) {
  struct Case {
    const char* name;
    std::string user;  // "admin": the administrator check
    std::string password;
    std::string failure;  // a failure mode of the simulator, or "html" (a 200 HTML page)
    int result;
    const char* logLine;  // nullptr: no log line of the check
    const char* message;  // nullptr: no message
  } cases[] = {
      {"user hash", "jsmith", "Pw0rd&x=1", "", 1, "Login OK for jsmith", nullptr},
      {"admin hash", "admin", "Secret1", "", 1, "Login OK for admin", nullptr},
      {"code 1", "u1", "x", "", 0, "Invalid password for u1 tries: 1",
       "Invalid password\nPlease check and try again"},
      {"code 2", "u2", "x", "", 0, "Invalid password for u2 tries: 2", nullptr},
      {"code 3", "u3", "x", "", 0, "Invalid password for u3 tries: 3", nullptr},
      {"code 4", "u4", "x", "", 0, "Invalid password for u4 tries: 4", nullptr},
      {"code 5", "u5", "x", "", 0, "Invalid password for u5 tries: 5", nullptr},
      {"admin tries", "admin", "wrong", "", 0, "Invalid password for admin tries: 1",
       "Invalid password\nPlease check and try again"},
      {"code 10", "nobody", "x", "", 0, "Invalid username/password for nobody",
       "Invalid username/password\nPlease check and try again"},
      {"code 98", "tom", "0ld-pass", "", 0, "Password expired for tom",
       "Your password has expired, please change now"},
      {"code 99", "u99", "x", "", 0, "Password ok, but needs to be changed now for u99",
       "You have successfully logged in, but your password needs to be changed"},
      {"user code 0", "u0", "x", "", 0, "User locked u0", nullptr},
      {"admin code 0", "admin-other-school", "Secret1", "", 0, nullptr, nullptr},
      {"html page", "admin", "Secret1", "html", 0,
       "Log in of admin: the reply of the Parvisto service could not be read (a web page",
       kUnreadable},
      {"html page, user", "jsmith", "Pw0rd&x=1", "html", 0,
       "Log in of jsmith: the reply of the Parvisto service could not be read (a web page",
       kUnreadable},
      {"html served as text/html", "admin", "Secret1", "status", 0,
       "Log in of admin: the reply of the Parvisto service could not be read (a web page",
       kUnreadable},
      {"cut reply", "jsmith", "Pw0rd&x=1", "badxml", 0,
       "Log in of jsmith: the reply of the Parvisto service could not be read (not XML",
       kUnreadable},
      // The transport reads an empty body as "OK!", which is no code reply either.
      {"empty body", "admin", "Secret1", "empty", 0,
       "Log in of admin: the reply of the Parvisto service could not be read (not XML",
       kUnreadable},
  };
  for (const char* form : {"r", "string", "int", "bare"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form) + ": " + c.name);
      Fresh();
      ResetService();
      ASSERT_TRUE(sim.Set("login_reply_form", form));
      for (const char* code : {"1", "2", "3", "4", "5", "99", "0"})
        ASSERT_TRUE(sim.AddUser(std::string("u") + code, "pw", code));
      bool set = true;
      if (c.failure == "html") {
        set = sim.SetReply(c.user == "admin" ? "CheckAdminUserPWHash" : "CheckUserPWHash",
                           "<!DOCTYPE html>\r\n<html><body><p>Please sign in to the "
                           "network</p><p>s0000001abcdef0123456789</p></body></html>");
      } else if (c.failure == "status") {
        set = sim.SetFailure("status", 200);
      } else if (!c.failure.empty()) {
        set = sim.SetFailure(c.failure);
      }
      ASSERT_TRUE(set);
      WriteServiceSchool("", "UserAccounts=1\r\n");
      ASSERT_EQ(Doc().LoadSettings(1), 0);
      Doc().OpenLog();
      Prompter().Push(IDOK);      // a message of the check
      Prompter().Push(IDCANCEL);  // the forced change page, when asked
      const bool admin = c.user.rfind("admin", 0) == 0;
      const int result =
          admin ? Doc().CheckAdminUserPassword(c.user == "admin" ? "42" : "43", c.password, nullptr)
                : Doc().CheckUserPassword(c.user, "42", c.password, nullptr);
      EXPECT_EQ(result, c.result) << Trace();
      EXPECT_EQ(Doc().m_strSessionHash.size() > 10, c.result == 1);
      for (const char* line :
           {"Login OK", "Invalid", "Password expired", "Password ok", "locked"}) {
        if (!c.logLine || std::string(c.logLine).find(line) == std::string::npos) {
          EXPECT_FALSE(Logged(line)) << line;
        }
      }
      if (c.logLine) {
        EXPECT_TRUE(Logged(c.logLine)) << Trace();
      } else {
        EXPECT_TRUE(Prompter().Calls().empty());
      }
      if (c.message) {
        const auto asked = Asked();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const std::string& a) {
          return a.rfind(c.message, 0) == 0;
        })) << c.message;
      }
    }
  }
}

TEST_F(CoreLoginFlow, UnsetWorkstationRefusesTheCommandLine) {
  WriteServiceSchool();
  Doc().SchID = 0;
  EXPECT_EQ(Doc().CommandLineLogin("admin", "Secret1", "0"), 0);
  EXPECT_TRUE(LoginRequests().empty());
  EXPECT_TRUE(Prompter().Calls().empty());
}

TEST_F(CoreLoginFlow, DemonstrationSettings) {
  struct Case {
    const char* name;
    std::string central;
    std::string user, password;
    int result;
    bool asksService;
  } cases[] = {
      {"demo password", "Demo=3\r\nDemoPW=Show-Me\r\n", "admin", "Show-Me", 1, false},
      {"demo password is exact", "Demo=3\r\nDemoPW=Show-Me\r\n", "admin", "show-me", 0, false},
      {"empty demo password refuses", "Demo=3\r\n", "admin", "", 0, false},
      {"demo 1 refuses the administrator", "Demo=1\r\n", "admin", "Secret1", 0, false},
      {"demo 1 still checks users", "Demo=1\r\n", "jsmith", "Pw0rd&x=1", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ResetService();
    WriteServiceSchool(c.central, "UserAccounts=1\r\n");
    ASSERT_EQ(Doc().LoadSettings(1), 0);
    Doc().OpenLog();
    EXPECT_EQ(Doc().CommandLineLogin(c.user, c.password, "42"), c.result);
    EXPECT_EQ(!LoginRequests().empty(), c.asksService);
    if (!c.result && !c.asksService) {
      EXPECT_TRUE(WasAsked("Invalid username/password\nPlease check and try again"));
    }
  }
}

const char* const kTooManyLogins =
    "The School ID or password was wrong too many times: Parvisto closes now.\n\n"
    "Please check the School ID and password, then start Parvisto again.";

TEST_F(CoreLoginFlow, DialogAttempts) {
  struct Case {
    const char* name;
    int userAccounts;
    std::string user;
    int failures;  // failed attempts before the right password; -1: never right
    int dialogs;
    int result;
  } cases[] = {
      {"admin right at once", 0, "", 0, 1, 1},
      {"admin on the fourth try", 0, "", 3, 4, 1},
      {"admin: four failures end it", 0, "", -1, 4, 0},
      {"user on the sixth try", 1, "jsmith", 5, 6, 1},
      {"user: six failures end it", 1, "jsmith", -1, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ResetService();
    WriteServiceSchool("", "UserAccounts=" + std::to_string(c.userAccounts) + "\r\n");
    const std::string right = c.user.empty() ? "Secret1" : "Pw0rd&x=1";
    const int wrong = c.failures < 0 ? 8 : c.failures;
    for (int i = 0; i < wrong; ++i) {
      PushLogin("42", "wrong" + std::to_string(i), c.user);
      Prompter().Push(IDOK);  // the "Invalid password" message, for a user and the admin
    }
    if (c.failures >= 0) PushLogin("42", right, c.user);
    Prompter().Push(IDOK);  // the closing message after the last failure
    EXPECT_EQ(Doc().OnNewDocument(), c.result) << Trace();
    EXPECT_EQ(DialogRuns("CLogin"), c.dialogs);
    // After a failed attempt the dialog comes back with the School ID field to correct.
    bool sawFailureFocus = false;
    for (const auto& call : Prompter().Calls())
      sawFailureFocus =
          sawFailureFocus || (call.name == "CLogin" && call.fields.at("FailureCode") == "2");
    EXPECT_EQ(sawFailureFocus, c.dialogs > 1);
    // A wrong password is answered with the tries so far, for the admin as for a user.
    EXPECT_EQ(WasAsked("Invalid password\nPlease check and try again"), c.failures != 0);
    // The last failure says that the program closes, rather than vanishing.
    EXPECT_EQ(WasAsked(kTooManyLogins), c.result == 0);
  }
}

// Replies that cannot be read say nothing of the password: each is said and logged, the
// dialog comes back as it was, and the tries it took are not counted, so that the right
// password after more of them than the dialog allows for wrong ones still logs in.
TEST_F(CoreLoginFlow, UnreadableRepliesAreSaidAndCountNoTry) {
  for (const char* user : {"", "jsmith"}) {
    SCOPED_TRACE(*user ? user : "admin");
    Fresh();
    ResetService();
    WriteServiceSchool("", std::string("UserAccounts=") + (*user ? "1" : "0") + "\r\n");
    const char* method = *user ? "CheckUserPWHash" : "CheckAdminUserPWHash";
    ASSERT_TRUE(sim.SetFailure("badxml", 200, 0, method, 7));
    for (int i = 0; i < 7; ++i) {
      PushLogin("42", *user ? "Pw0rd&x=1" : "Secret1", user);
      Prompter().Push(IDOK);  // the unreadable reply's message
    }
    PushLogin("42", *user ? "Pw0rd&x=1" : "Secret1", user);
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(DialogRuns("CLogin"), 8);
    EXPECT_EQ(LoginRequests().size(), 8u);
    int said = 0;
    for (const auto& call : Prompter().Calls()) {
      said += call.kind == "MessageBox" && call.text.rfind(kUnreadable, 0) == 0;
      // The dialog comes back as it was: no wrong School ID to correct.
      if (call.name == "CLogin") {
        EXPECT_EQ(call.fields.at("FailureCode"), "0");
      }
    }
    EXPECT_EQ(said, 7);
    EXPECT_TRUE(Logged(std::string("Log in of ") + (*user ? user : "admin") +
                       ": the reply of the Parvisto service could not be read (not XML"));
    EXPECT_FALSE(Logged("locked"));
    EXPECT_FALSE(WasAsked("Invalid password\nPlease check and try again"));
    EXPECT_GT(Doc().m_strSessionHash.size(), 10u);
  }
}

TEST_F(CoreLoginFlow, LockedAccountClosesTheDialog) {
  WriteServiceSchool("", "UserAccounts=1\r\n");
  PushLogin("42", "pw", "kate");
  Prompter().Push(IDOK);
  PushLogin("42", "pw", "kate");
  EXPECT_EQ(Doc().OnNewDocument(), 0);
  EXPECT_EQ(DialogRuns("CLogin"), 1);
  EXPECT_TRUE(WasAsked("User name kate locked\n\nPlease refer to admin user to unblock"));
  EXPECT_TRUE(Logged("User locked kate"));
}

// The service's reply read from its element, whatever is written around it: what the office
// is told and how many tries the dialog gives, for the user and the administrator check.
TEST_F(CoreLoginFlow, ReplyShapesAreReadFromTheirElement) {
  const std::string token = "3f9a1c22b7e04d5f";
  const std::string ns = " xmlns=\"http://tempuri.org/\"";
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
  const char* const kLocked = "User name jsmith locked\n\nPlease refer to admin user to unblock";
  const char* const kWrong = "Invalid password\nPlease check and try again";
  const char* const kNoCode =
      "The Parvisto service's answer to this log-in could not be read, so the password was not "
      "checked. Nothing has been changed, and this try does not count.\n\nPlease try again in a "
      "few minutes. If this goes on, please contact Parvisto Support.";
  const std::string comment = "<!-- Served by node WEB03 in 12 ms -->";
  struct Case {
    const char* name;
    std::string reply;
    bool user;            // the user check (jsmith); else the administrator check
    int dialogs;          // log-in dialogs shown before it ends
    int result;           // 1: logged in
    const char* message;  // the first box of the check (nullptr: none)
    bool noCode = false;  // said and logged as a reply that could not be read
  } cases[] = {
      {"declaration, namespace", decl + "<string" + ns + ">" + token + "</string>", true, 1, 1,
       nullptr},
      {"no declaration", "<string" + ns + ">" + token + "</string>", true, 1, 1, nullptr},
      {"no namespace", "<string>" + token + "</string>", false, 1, 1, nullptr},
      {"comment after", "<string" + ns + ">" + token + "</string>" + comment, true, 1, 1, nullptr},
      {"comment after, admin", decl + "<string" + ns + ">" + token + "</string>\r\n" + comment,
       false, 1, 1, nullptr},
      {"token in CDATA", "<string" + ns + "><![CDATA[" + token + "]]></string>", true, 1, 1,
       nullptr},
      {"CDATA and a comment after", "<string" + ns + "><![CDATA[" + token + "]]></string><!--x-->",
       false, 1, 1, nullptr},
      {"white space and CRLF", decl + "<string" + ns + ">\r\n  " + token + "\r\n</string>\r\n\r\n",
       true, 1, 1, nullptr},
      {"comment inside", "<string" + ns + "><!-- t -->" + token + "</string>", true, 1, 1, nullptr},
      // Codes keep their meaning when something follows them.
      {"wrong password, comment after", "<int" + ns + ">3</int>" + comment, true, 6, 0, kWrong},
      {"wrong password in CDATA", "<int" + ns + "><![CDATA[2]]></int>\r\n", false, 4, 0, kWrong},
      {"locked, comment after", "<int" + ns + ">7</int>" + comment, true, 1, 0, kLocked},
      // No token and no code: in the user check a reply that says nothing of the password
      // (the try does not count, nobody is locked out), and a quiet refusal in the
      // administrator check, whichever way the empty element is written.
      {"empty element", "<string" + ns + "></string>", true, 8, 0, kNoCode, true},
      {"empty element, short form", "<string" + ns + "/>", true, 8, 0, kNoCode, true},
      {"empty element, short form, comment", "<string" + ns + " />" + comment, true, 8, 0, kNoCode,
       true},
      {"empty element, admin", decl + "<string" + ns + "></string>", false, 4, 0, kTooManyLogins},
      {"empty short form, admin", "<string" + ns + "/>", false, 4, 0, kTooManyLogins},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ResetService();
    WriteServiceSchool("", std::string("UserAccounts=") + (c.user ? "1" : "0") + "\r\n");
    ASSERT_TRUE(sim.SetReply(c.user ? "CheckUserPWHash" : "CheckAdminUserPWHash", c.reply));
    for (int i = 0; i < 7; ++i) {
      PushLogin("42", c.user ? "Pw0rd&x=1" : "Secret1", c.user ? "jsmith" : "");
      Prompter().Push(IDOK);  // a box of the check
    }
    EXPECT_EQ(Doc().OnNewDocument(), c.result) << Trace();
    EXPECT_EQ(DialogRuns("CLogin"), c.dialogs);
    EXPECT_EQ(Doc().m_strSessionHash, c.result == 1 ? token : "");
    const std::vector<std::string> asked = Asked();
    std::string first;
    for (const std::string& a : asked)
      if (a != "CLogin") {
        first = a;
        break;
      }
    std::printf("[ %s ] dialogs %d, logged in %d, told: %s\n", c.name, DialogRuns("CLogin"),
                Doc().m_strSessionHash.empty() ? 0 : 1,
                first.empty() ? "nothing" : first.substr(0, first.find('\n')).c_str());
    EXPECT_EQ(first, c.message ? c.message : "");
    EXPECT_EQ(Logged("could not be read"), c.noCode);
    EXPECT_EQ(Logged("User locked"), c.message == kLocked);
  }
}

TEST_F(CoreLoginFlow, ForcedPasswordChange) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> pages;  // result and ChangeNeeded of each run
    int result;
  } cases[] = {
      {"cancel refuses", {{IDCANCEL, "1"}}, 0},
      {"changed at once", {{IDOK, "0"}}, 1},
      {"refused change, then changed", {{IDOK, "1"}, {IDOK, "0"}}, 1},
      {"refused change, then cancel", {{IDOK, "1"}, {IDCANCEL, "1"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ResetService();
    WriteServiceSchool("", "UserAccounts=1\r\n");
    PushLogin("42", "0ld-pass", "tom");
    Prompter().Push(IDOK);  // "Your password has expired, please change now"
    for (const auto& page : c.pages)
      Prompter().PushFields({{"ChangeNeeded", page.second}, {"SessionHash", "h-new-0123456789"}},
                            page.first);
    if (c.result == 0) Prompter().Push(IDCANCEL);  // the log-in dialog again
    EXPECT_EQ(Doc().OnNewDocument(), c.result) << Trace();
    EXPECT_EQ(DialogRuns("CChangePasswordPage"), static_cast<int>(c.pages.size()));
    EXPECT_TRUE(Logged("Password expired for tom"));
    EXPECT_EQ(Doc().m_strSessionHash, c.result ? "h-new-0123456789" : "");
  }
}

TEST_F(CoreLoginFlow, ProxyChangesWaitForAnAcceptedLogIn) {
  for (bool accepted : {false, true}) {
    SCOPED_TRACE(accepted);
    Fresh();
    ResetService();
    WriteServiceSchool();
    Prompter().Push(1167);  // the dialog's Proxy Settings button
    Prompter().PushFields({{"ProxyAddress", "proxy.hill.sch"},
                           {"ProxyPort", "3128"},
                           {"ProxyUN", "pxuser"},
                           {"ProxyPW", "pxsecret"},
                           {"ProxyType", "1"},
                           {"Timeout", "30"}},
                          IDOK);
    if (accepted) PushLogin("42", "Secret1");
    const std::string central = F().DriveS("Data/Parvisto/PVCentralSettings42.INI");
    EXPECT_EQ(Doc().OnNewDocument(), accepted ? 1 : 0) << Trace();
    EXPECT_EQ(DialogRuns("CProxySettingsDlg"), 1);
    ASSERT_GE(Prompter().Calls().size(), 2u);
    EXPECT_EQ(Prompter().Calls()[1].fields.at("BeforeLogin"), "1");
    EXPECT_EQ(Doc().ProxyAddress, "proxy.hill.sch");
    EXPECT_EQ(DocFixture::Read(central).find("proxy.hill.sch") != std::string::npos, accepted);
    EXPECT_TRUE(Logged("Proxy settings saved un: pxuser"));
    EXPECT_TRUE(Logged("Proxy settings saved type: 1"));
    EXPECT_FALSE(Logged("pxsecret"));
  }
}

TEST_F(CoreLoginFlow, EmptyReplyAsksToCheckTheConnection) {
  WriteServiceSchool();
  ASSERT_TRUE(sim.SetFailure("status", 500));
  PushLogin("42", "Secret1");
  EXPECT_EQ(Doc().OnNewDocument(), 0);
  EXPECT_TRUE(WasAsked(
      "An error occurred checking your password\nThe problem may be related to your internet "
      "connection\n\nPlease check your proxy settings and try again"));
}

}  // namespace
