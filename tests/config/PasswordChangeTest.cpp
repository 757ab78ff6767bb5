/*
 * Checks the password change logic without its dialog, against the service simulator. Submit first
 * checks the typed texts, then sends ChangeUserPW for an ordinary user or ChangePassword for the
 * administrator, and after a reply of 0 asks for a new session hash with the new password. The
 * tests follow this through the simulator's recorded requests, the prompter's messages, the log
 * files and the document's hash. The simulator's replies and users must be set, and a prompter
 * answer queued, before Submit is called.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "config/PasswordChange.h"
#include "core/ParvistoPDoc.h"
#include "tests/core/DocFixture.h"
#include "testing/servicesim/SimProcess.h"

namespace {

using pv::testing::SimProcess;

// Wraps the code as the text of a single root element. The code is inserted unescaped, so it must
// not contain markup.
std::string CodeReply(const std::string& code) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
         "<r xmlns=\"urn:parvisto-service:reply:code-value-of-the-request\">" +
         code + "</r>";
}

// School 42 on the simulator; the page is run by the logged-in user `user`.
class PasswordChangeTest : public ::testing::Test {
 public:
  void SetUp() override {
    SimProcess::ExportCaFile();
    ASSERT_TRUE(sim.Start());
    ASSERT_TRUE(sim.Set("school_id", "42"));
    CParvistoPDoc& doc = Doc();
    doc.BaseUrl = sim.HostPort();
    doc.SchID = 42;
    doc.m_strSchID = "42";
    // The log is opened on the scratch drive so that Log() can read back what a change wrote.
    doc.LogFilePath = "S:\\Logs";
    doc.OpenLog();
  }
  CParvistoPDoc& Doc() { return fix.Doc(); }
  // Sets the document's fields and sends no login request. The name decides between the user and
  // the administrator path.
  void LogInAs(const std::string& user, int userAccounts) {
    Doc().m_strUserName = user;
    Doc().UserAccounts = userAccounts;
  }
  // The simulator records requests for the whole test, so the result covers every Submit made so
  // far with this method.
  std::vector<SimProcess::Request> Requests(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim.Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& c : fix.Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.caption + ": " + c.text);
    return out;
  }
  // Joins the files in whatever order the directory gives them, so search the result for text and
  // do not rely on its order. A folder that does not exist gives an empty string.
  std::string Log() {
    std::string all;
    const std::string folder = fix.DriveS("Logs");
    if (!std::filesystem::exists(folder)) return all;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      all += DocFixture::Read(e.path());
    return all;
  }

  DocFixture fix;
  SimProcess sim;
};

TEST_F(PasswordChangeTest, TypedPasswordsAreCheckedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::string oldPw, newPw, confirm;
    std::string shown;  // "" for no message
  } cases[] = {
      {"empty new password", "old-pass1", "", "", ""},
      {"confirm differs in case", "old-pass1", "NewPass12", "newpass12",
       "Password change: New Password & Confirm Password do not match - please try again"},
      {"same as old", "Same-pass1", "Same-pass1", "Same-pass1",
       "Password change: New password is the same as old password - please try again"},
      {"seven characters", "old-pass1", "abc4567", "abc4567",
       "Password change: Please create a longer password - minimum length is 8 characters"},
      // Characters count, not the bytes they take.
      {"four letters of two bytes", "old-pass1", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "Password change: Please create a longer password - minimum length is 8 characters"},
  };
  for (int accounts : {0, 1}) {
    LogInAs(accounts ? "jsmith" : "admin", accounts);
    for (const Case& c : cases) {
      pv::CScriptedPrompter& p = fix.Prompter();
      // Earlier cases leave their calls in the prompter, so a new message is recognised by the
      // count going up.
      const size_t before = p.Calls().size();
      p.Push(IDOK);
      CPasswordChange change(Doc(), true);
      EXPECT_FALSE(change.Submit(c.oldPw, c.newPw, c.confirm)) << c.name;
      const bool asked = p.Calls().size() > before;
      EXPECT_EQ(!c.shown.empty(), asked) << c.name;
      if (asked) {
        EXPECT_EQ(c.shown, Shown().back()) << c.name;
      } else {
        // The empty password shows no box and leaves its queued answer unused. A fresh prompter
        // keeps that answer from reaching the next case.
        fix.Prompter() = pv::CScriptedPrompter();
      }
    }
  }
  EXPECT_TRUE(Requests("ChangeUserPW").empty());
  EXPECT_TRUE(Requests("ChangePassword").empty());
}

TEST_F(PasswordChangeTest, UserChangeSendsTheTypedPasswordsAndFetchesANewHash) {
  LogInAs("jsmith", 1);
  // The user is stored with the new password, which the hash request sends after the change. The &
  // and = in it would break the form fields if they were not encoded.
  ASSERT_TRUE(sim.AddUser("jsmith", "N3w&pass=x"));
  fix.Prompter().Push(IDOK);
  CPasswordChange change(Doc(), true);
  ASSERT_TRUE(change.Submit("Old&pw", "N3w&pass=x", "N3w&pass=x"));

  const auto changes = Requests("ChangeUserPW");
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ("42", changes[0].Form("SchoolID"));
  EXPECT_EQ("jsmith", changes[0].Form("UserName"));
  EXPECT_EQ("Old&pw", changes[0].Form("OldPass"));
  EXPECT_EQ("N3w&pass=x", changes[0].Form("NewPass"));
  const auto hashes = Requests("CheckUserPWHash");
  ASSERT_EQ(1u, hashes.size());
  // A user's password goes into the hash request with its case unchanged, unlike the
  // administrator's.
  EXPECT_EQ("N3w&pass=x", hashes[0].Form("Pass"));
  EXPECT_GT(Doc().m_strSessionHash.size(), 10u);
  EXPECT_EQ(std::vector<std::string>{"User Log in: Password changed OK - Thank you"}, Shown());
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Password change OK for jsmith"));
  EXPECT_NE(std::string::npos, log.find("Retrieved PW hash for JSMITH"));
  // Neither password may appear in the log, whatever else is written there.
  EXPECT_EQ(std::string::npos, log.find("N3w&pass"));
  EXPECT_EQ(std::string::npos, log.find("Old&pw"));
}

TEST_F(PasswordChangeTest, RepliesOtherThanZeroLeaveThePasswordToChange) {
  // The administrator cases use "admin" and "ADMIN" with user accounts on and off, and each goes
  // to ChangePassword. A reply whose code cannot be read counts as -1: the user sees the usual
  // refusal, the administrator sees the code.
  struct Case {
    const char* name;
    std::string user;
    int accounts;
    std::string method, reply;
    std::string shown;
  } cases[] = {
      {"user refused", "jsmith", 1, "ChangeUserPW", CodeReply("3"),
       "User Log in: Old Password did not agree with our records\nPlease check and try again"},
      {"user, reply without a code", "jsmith", 1, "ChangeUserPW", "<html>0</html>",
       "User Log in: Old Password did not agree with our records\nPlease check and try again"},
      {"administrator refused", "admin", 1, "ChangePassword", CodeReply("2"),
       "Password Change: Invalid password"},
      {"administrator, other code", "ADMIN", 0, "ChangePassword", CodeReply("9"),
       "Password Change: An error occured while updating password\nError Code: 9"},
      {"administrator, reply without a code", "admin", 0, "ChangePassword", "0",
       "Password Change: An error occured while updating password\nError Code: -1"},
  };
  for (const Case& c : cases) {
    fix.Prompter() = pv::CScriptedPrompter();
    // A marker value: a failed change must leave the session hash as it was.
    Doc().m_strSessionHash = "kept";
    LogInAs(c.user, c.accounts);
    ASSERT_TRUE(sim.SetReply(c.method, c.reply));
    fix.Prompter().Push(IDOK);
    CPasswordChange change(Doc(), true);
    EXPECT_FALSE(change.Submit("old-pass1", "new-pass1", "new-pass1")) << c.name;
    ASSERT_EQ(1u, Shown().size()) << c.name;
    EXPECT_EQ(c.shown, Shown()[0]) << c.name;
    EXPECT_EQ("kept", Doc().m_strSessionHash) << c.name;
    // A set reply stays in force until it is cleared, so it is removed before the next case.
    ASSERT_TRUE(sim.ClearReply(c.method));
  }
  EXPECT_NE(std::string::npos, Log().find("Password change error for JSMITH retcode: 3"));
  // No hash may be requested when the change itself was refused.
  EXPECT_TRUE(Requests("CheckUserPWHash").empty());
  EXPECT_TRUE(Requests("CheckAdminUserPWHash").empty());
}

TEST_F(PasswordChangeTest, AdministratorWithUserAccountsChangesTheSchoolPassword) {
  LogInAs("Admin", 1);
  // Eight characters are enough.
  ASSERT_TRUE(sim.Set("admin_password", "NewSecr9"));
  fix.Prompter().Push(IDOK);
  CPasswordChange change(Doc(), true);
  ASSERT_TRUE(change.Submit("OldSecret", "NewSecr9", "NewSecr9"));
  // The name outranks the UserAccounts setting: "Admin" with accounts on still changes the
  // school's password.
  EXPECT_TRUE(Requests("ChangeUserPW").empty());
  const auto changes = Requests("ChangePassword");
  ASSERT_EQ(1u, changes.size());
  EXPECT_EQ("OldSecret", changes[0].Form("Old"));
  EXPECT_EQ("NewSecr9", changes[0].Form("New"));
  EXPECT_EQ("42", changes[0].Form("SchoolID"));
  const auto hashes = Requests("CheckAdminUserPWHash");
  ASSERT_EQ(1u, hashes.size());
  // The administrator's new password is sent in lower case for the hash, although the change
  // itself sent it as typed.
  EXPECT_EQ("newsecr9", hashes[0].Form("Pass"));
  EXPECT_GT(Doc().m_strSessionHash.size(), 10u);
  EXPECT_EQ(std::vector<std::string>{"Password Change: Password Changed OK"}, Shown());
  // The administrator's log entry names the school number, where a user's names the user.
  EXPECT_NE(std::string::npos, Log().find("Retrieved PW hash for 42"));
}

TEST_F(PasswordChangeTest, NoReplyShowsTheRetryMessage) {
  struct Case {
    const char* user;
    int accounts;
    const char* shown;
  } cases[] = {
      {"jsmith", 1, "Password change: Error changing password - please try again"},
      {"admin", 0, "Password Change: Error updating password - please try again"},
  };
  // Status 500 applies to both cases, so neither change gets a usable reply.
  ASSERT_TRUE(sim.SetFailure("status", 500));
  for (const Case& c : cases) {
    fix.Prompter() = pv::CScriptedPrompter();
    LogInAs(c.user, c.accounts);
    fix.Prompter().Push(IDOK);
    CPasswordChange change(Doc(), true);
    EXPECT_FALSE(change.Submit("old-pass1", "new-pass1", "new-pass1")) << c.user;
    // Stops here if nothing was shown, because back() on an empty vector is undefined.
    ASSERT_FALSE(Shown().empty()) << c.user;
    EXPECT_EQ(c.shown, Shown().back()) << c.user;
  }
}

TEST(PasswordChangeReply, CodesAreReadOnlyFromAWellFormedReply) {
  // The code is read from the front of the root element's text: " 2 " gives 2 and "17x" gives 17,
  // while "x" and empty text give -1. The namespace does not matter, but an html root, a code in a
  // nested element or text without markup also gives -1, so an error page holding a 0 is not taken
  // for success.
  struct Case {
    std::string reply;
    int code;
  } cases[] = {
      {CodeReply("0"), 0},
      {CodeReply(" 2 "), 2},
      {CodeReply("17x"), 17},
      {CodeReply("x"), -1},
      {CodeReply(""), -1},
      {"<int xmlns=\"http://tempuri.org/\">2</int>", 2},
      {"<r>0</r>", 0},
      {"<html>0</html>", -1},
      {"<r><b>0</b></r>", -1},
      {"plain 0", -1},
      {"", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, ReadChangeReplyCode(c.reply)) << c.reply;
}

}  // namespace
