// The interface-type form per MIS, the emergency contact's checks, the news lines, the
// quick-start instructions and the no-sound warning, without a window.
#include <gtest/gtest.h>

#include "config/BrowserDialog.h"
#include "config/EmergencyDlg.h"
#include "config/InterfaceType.h"
#include "config/SchoolDetails.h"
#include "config/SetupHelpDialogs.h"
#include "platform/MachineFacts.h"
#include "platform/ProfileStore.h"
#include "tests/core/DocFixture.h"

namespace {

// Opens a log for each test on the S: drive that DocFixture maps to a real directory, so that
// tests can read back what was written. The prompter belongs to the fixture and collects calls for
// the whole test, so counts inside a loop must be taken as differences.
class SetupDialogsTest : public ::testing::Test {
 public:
  void SetUp() override {
    Doc().LogFilePath = "S:\\Logs";
    Doc().OpenLog();
  }
  CParvistoPDoc& Doc() { return fix.Doc(); }
  // The prompter records dialogs in the same list, so everything but message boxes is filtered
  // out.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& c : fix.Prompter().Calls())
      if (c.kind == "MessageBox") out.push_back(c.text);
    return out;
  }
  // Joins all files of the log directory. The order of directory entries is unspecified, so the
  // result is good for searching but not for checking which line came first.
  std::string Log() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(fix.DriveS("Logs")))
      all += DocFixture::Read(e.path());
    return all;
  }
  DocFixture fix;
};

// misKind is the choice made in the form and interfaceType the number it leads to, for example 0
// gives 1, 3 gives 8 and 7 gives 17. An empty label is an expectation too: that kind must leave
// the label blank.
TEST_F(SetupDialogsTest, InterfaceTypeLabelsPerMIS) {
  using T = CInterfaceType;
  struct Case {
    int misKind;
    int interfaceType;
    std::string login, first, second, path, attend, am;
    // Controls picked out for each kind. One that appears in neither list is simply not checked.
    std::vector<int> shown, hidden;
  } cases[] = {
      {0,
       1,
       "Login to SIMS .net using",
       "Login name",
       "Password",
       "Path to SIMS Server",
       "Attendance type",
       "",
       {T::kBrowsePath, T::kUseSIMS7, T::kAttendBox},
       {T::kIDField}},
      {1,
       2,
       "",
       "Set ID",
       "",
       "Path to CMIS (or shared area)",
       "Database type",
       "",
       {T::kSQLLogin, T::kTableOwner, T::kSQLPassword, T::kUseRepublic},
       {T::kSecondField, T::kUseOtherPhone}},
      {2,
       12,
       "Please enter your Integris G2 credentials",
       "G2 Username",
       "G2 Password",
       "Path to shared folder",
       "G2 URL",
       "G2 Scope",
       {T::kIDField, T::kScopeField},
       {}},
      {3,
       8,
       "Paths to report files",
       "Contacts Report",
       "Attendance Report",
       "",
       "",
       "                       AM Rollcall time",
       {T::kBrowseContacts, T::kBrowseAttendance, T::kPMTime},
       {T::kPathField, T::kBrowsePath}},
      {4,
       11,
       "",
       "Paths to report files:",
       "Q:\\WSDataLive\\ParvistoExport",
       "",
       "",
       "",
       {T::kBrowseContacts},
       {T::kSecondField}},
      {5, 16, "", "Progresso ID", "", "Path to shared folder", "", "", {T::kBrowsePath}, {}},
      {6, 18, "", "Username", "Password", "Path to shared folder", "", "", {}, {T::kIDField}},
      {7,
       17,
       "",
       "Username",
       "Password",
       "Path to shared folder",
       "Scholarpack School ID",
       "Scholarpack URL",
       {T::kIDField, T::kScopeField},
       {}},
      {8,
       19,
       "",
       "Username",
       "Password",
       "Path to shared folder",
       "TeacherCenter School ID",
       "",
       {T::kIDField},
       {T::kScopeField}},
      {9,
       20,
       "",
       "",
       "",
       "Path to shared folder",
       "Integris DataShare ID",
       "",
       {T::kIDField},
       {T::kFirstField, T::kSecondField}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misKind);
    // A new form for each kind, so that no label or visible control is left over from the previous
    // one.
    CInterfaceType dlg;
    dlg.m_pDoc = &Doc();
    dlg.OnInitDialog();
    dlg.SelectMISKind(c.misKind);
    EXPECT_EQ(c.interfaceType, dlg.m_nInterfaceType);
    EXPECT_EQ(c.login, dlg.Label(T::kLoginLabel));
    EXPECT_EQ(c.first, dlg.Label(T::kFirstLabel));
    EXPECT_EQ(c.second, dlg.Label(T::kSecondLabel));
    EXPECT_EQ(c.path, dlg.Label(T::kPathLabel));
    EXPECT_EQ(c.attend, dlg.Label(T::kAttendLabel));
    EXPECT_EQ(c.am, dlg.Label(T::kAMLabel));
    for (int id : c.shown) EXPECT_TRUE(dlg.IsShown(id)) << id;
    for (int id : c.hidden) EXPECT_FALSE(dlg.IsShown(id)) << id;
  }
}

// The steps share one form and build on each other: the kind selected last, Progresso REST, is the
// one that OK stores at the end.
TEST_F(SetupDialogsTest, InterfaceTypeChoicesThatActAtOnce) {
  CInterfaceType dlg;
  dlg.m_pDoc = &Doc();
  dlg.OnInitDialog();
  // SIMS with nothing typed ticks SIMS 7.
  dlg.OnSelectSIMS();
  EXPECT_TRUE(dlg.IsChecked(CInterfaceType::kUseSIMS7));
  // CMIS selects SQL Server; Microsoft Access keeps only the SQL password.
  dlg.OnSelectCMIS();
  EXPECT_EQ(1, dlg.m_nAttendSelection);
  // Position 0 is Microsoft Access; position 1, which choosing CMIS has just set, is SQL Server.
  dlg.OnSelectAttendType(0);
  EXPECT_TRUE(dlg.IsShown(CInterfaceType::kSQLPassword));
  EXPECT_FALSE(dlg.IsShown(CInterfaceType::kSQLLogin));
  EXPECT_FALSE(dlg.IsShown(CInterfaceType::kPathField));
  // Typing into the first field alone does not count as a change.
  dlg.m_bChanged = 0;
  // Each call passes a single field, so the flag shows the effect of that field alone: First
  // leaves it at 0, Path sets it to 1.
  dlg.FromFields({{"First", "2025"}});
  EXPECT_EQ(0, dlg.m_bChanged);
  dlg.FromFields({{"Path", "S:\\Admin"}});
  EXPECT_EQ(1, dlg.m_bChanged);
  // Progresso REST removes the old helper's files at once, cancelled or not.
  for (const char* name : {"Progresso/SercoProgresso.dll", "Progresso/Fennimor.exe"}) {
    // The files have to exist before the selection, or their absence afterwards would prove
    // nothing.
    std::filesystem::create_directories(fix.Prog("Progresso"));
    fix.WriteProg(name, "x");
  }
  dlg.OnSelectProgressoREST();
  EXPECT_FALSE(DocFixture::Exists(fix.Prog("Progresso/SercoProgresso.dll")));
  EXPECT_FALSE(DocFixture::Exists(fix.Prog("Progresso/Fennimor.exe")));
  // The immediate check boxes write into the document.
  dlg.OnUseOtherPhone(true);
  EXPECT_EQ(1, Doc().UseROIOther);
  // OK of a non-SIMS kind closes and stores PhoenixName 0.
  Doc().PhoenixName = 1;
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(0, Doc().PhoenixName);
  // 18 is the interface type of Progresso REST, so OK has stored the current selection in the
  // document along with PhoenixName.
  EXPECT_EQ(18, Doc().InterfaceType);
}

// Ticking SIMS 7 brings up one message for a user without administrator rights, and one for an
// administrator when a SIMS SQL login and password are filled in. An administrator without them
// sees none.
TEST_F(SetupDialogsTest, InterfaceTypeSims7WarnsByRights) {
  struct Case {
    bool admin;
    bool simsNet;
    const char* log;
    int problems;
  } cases[] = {{false, false, "NON-Administrator user logged in -warning given", 1},
               {true, true, "Administrator user logged in", 1},
               {true, false, "Administrator user logged in", 0}};
  for (const Case& c : cases) {
    // Uses its own fixture instead of the class's, so that each case starts with an empty list of
    // calls and an untouched document.
    DocFixture f;
    CParvistoPDoc& doc = f.Doc();
    // Stands in for the real machine so that the rights can be chosen per case; the other answers
    // are fixed. The document is given a pointer to it, so it has to stay alive while the form is
    // in use.
    struct Facts : pv::IMachineFacts {
      bool admin = false;
      bool HasSoundDevice() override { return true; }
      bool IsAdministrator() override { return admin; }
      std::string OsText() override { return ""; }
      std::string MediaPlayerVersion() override { return ""; }
      int LocaleId() override { return 2057; }
      std::string ComputerName() override { return ""; }
    } facts;
    facts.admin = c.admin;
    doc.SetMachineFacts(&facts);
    if (c.simsNet) doc.SIMSQLLogin = doc.SIMSQLPassword = "x";
    CInterfaceType dlg;
    dlg.m_pDoc = &doc;
    dlg.OnInitDialog();
    dlg.OnSelectSIMS();
    dlg.OnUseSIMS7(true);
    size_t shown = 0;
    // Adds 1 for each matching call, as true converts to 1. Calls are told apart by name here, not
    // by kind as in Shown().
    for (const auto& call : f.Prompter().Calls()) shown += call.name == "CMessageBox";
    EXPECT_EQ(static_cast<size_t>(c.problems), shown) << c.log;
  }
}

// A mobile number passes with 10 or 12 digits and fails with 9 or 13; 0112345678 has the right
// length but fails on how it begins. Either contact alone is enough. m_nFailedField is 1 for the
// mobile number, also when both are empty, and 2 for the e-mail address. The last case has both
// wrong and reports only the mobile number, which is therefore checked first.
TEST_F(SetupDialogsTest, EmergencyContactChecks) {
  const char* const kBoth = "Please enter either a mobile number or an email address";
  const char* const kMobile = "Please enter a valid mobile phone number";
  struct Case {
    const char* mobile;
    const char* email;
    const char* message;  // nullptr: saved
    int failed;
  } cases[] = {
      {"", "", kBoth, 1},
      {"0712345678", "", nullptr, 0},
      {"071234567890", "", nullptr, 0},
      {"071234567", "", kMobile, 1},
      {"0712345678901", "", kMobile, 1},
      {"0112345678", "", kMobile, 1},
      {"", "head@hill.sch", nullptr, 0},
      {"0712345678", "head-hill.sch", kSchoolEmailInvalid, 2},
      {"0712345678", "head@hill", kSchoolEmailInvalid, 2},
      {"0712345678", "<head>@hill.sch", kSchoolEmailInvalid, 2},
      {"0712345678", "o'head@hill.sch", kSchoolEmailInvalid, 2},
      {"01", "bad", kMobile, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mobile) + " / " + c.email);
    // Messages pile up over the loop, so each case compares with the count taken before it.
    const size_t before = Shown().size();
    CEmergencyDlg dlg;
    dlg.m_pDoc = &Doc();
    dlg.m_strMobile = c.mobile;
    dlg.m_strEmail = c.email;
    EXPECT_EQ(c.failed == 0, dlg.OnOK());
    EXPECT_EQ(c.failed, dlg.m_nFailedField);
    const auto shown = Shown();
    // Stops the test on a wrong count, because back() below must not be called on an empty vector.
    ASSERT_EQ(before + (c.message ? 1 : 0), shown.size());
    if (c.message) {
      EXPECT_EQ(c.message, shown.back());
    }
  }
  // Mode 2 shows the reminder; Skip logs and sends nothing.
  CEmergencyDlg dlg;
  // The answer has to be queued before DoModal asks for it; IDCANCEL is what Skip returns.
  fix.Prompter().Push(IDCANCEL);
  EXPECT_EQ(IDCANCEL, dlg.DoModal(&Doc(), 2));
  EXPECT_EQ(CEmergencyDlg::kOverNinetyDays, fix.Prompter().Calls().back().fields.at("Reminder"));
  EXPECT_NE(std::string::npos, Log().find("Skipped emergency info dlg"));
}

// Versions are compared part by part, not as decimals: 4.105 is newer than 4.104, but 4.2 is not,
// since 2 is less than 104. An empty latest version counts as up to date. With automatic updates
// off, the line about a new release gets an extra remark.
TEST_F(SetupDialogsTest, NewsVersionLineAndPage) {
  struct Case {
    const char* latest;
    int autoUpdate;
    int misKind;
    std::string versionLine, interfaceName;
  } cases[] = {
      {"4.105", 1, 0, "Parvisto version number: V4.104 (An updated release is now available)",
       "SIMS"},
      {"4.2", 1, 1, "Parvisto version number: V4.104 (Your software is up to date)", "CMIS"},
      {"4.104", 1, 3, "Parvisto version number: V4.104 (Your software is up to date)",
       "SEEMIS Click n Go"},
      {"", 1, 8, "Parvisto version number: V4.104 (Your software is up to date)", "Teacher Centre"},
      {"5.0", 0, 9,
       "Parvisto version number: V4.104 (An updated release is now available - Automatic "
       "software updates are disabled)",
       "-"},
  };
  Doc().m_strSchID = "42";
  // The "&" is there on purpose, to show that the hash is encoded when it goes into the page
  // address.
  Doc().m_strSessionHash = "a1b2&c";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latest);
    Doc().AutoUpdate = c.autoUpdate;
    Doc().m_nMISKind = c.misKind;
    CBrowserDialog dlg;
    dlg.DoModal(&Doc(), "4.104", c.latest, 1);
    EXPECT_EQ(c.versionLine, dlg.m_strVersionLine);
    EXPECT_EQ("Parvisto is interfaced with: " + c.interfaceName, dlg.m_strInterfaceLine);
  }
  CBrowserDialog longer;
  longer.DoModal(&Doc(), "4.104000", "5.0", 1);
  // The version is cut to six characters, so 4.104000 is shown as 4.1040.
  EXPECT_EQ(0u, longer.m_strVersionLine.rfind("Parvisto version number: V4.1040 (", 0));
  // Without the encoding to %26, the HID parameter would end after "a1b2" and the "c" would be
  // read as a parameter of its own.
  EXPECT_EQ("https://www.parvisto.net/redesign2/help/quick-start.cfm?v=true&HIDSID=42&HID=a1b2%26c",
            longer.m_strPage);
  // The page address carries the session hash, so it must not reach the log in that form.
  EXPECT_EQ(std::string::npos, Log().find("a1b2"));
}

TEST_F(SetupDialogsTest, QuickStartAndNoSound) {
  struct Case {
    int admin;
    bool button;
    const char* text;
  } cases[] = {{1, true, CToolTipsDlg::kAdminText}, {0, false, CToolTipsDlg::kQuickStartText}};
  for (const Case& c : cases) {
    // The stored Admin value decides both the text and whether the button is offered, so it must
    // be written before the dialog opens.
    pv::WriteProfileInt("Settings", "Admin", c.admin);
    CToolTipsDlg dlg(&Doc());
    // Queues what the user leaves in the dialog. The recorded call holds what the dialog opened
    // with, which is why ShowAtStart is expected as "1" there and as 0 in the profile afterwards.
    fix.Prompter().PushFields({{"ShowAtStart", "0"}});
    EXPECT_EQ(IDOK, dlg.DoModal());
    const auto& fields = fix.Prompter().Calls().back().fields;
    EXPECT_EQ(c.button ? "1" : "0", fields.at("Admin"));
    EXPECT_EQ(c.text, fields.at("Text"));
    EXPECT_EQ("1", fields.at("ShowAtStart")) << "absent profile value starts ticked";
    EXPECT_EQ(0, pv::GetProfileInt("Settings", "QuickStartGuide", 1));
    // Removes the stored 0; otherwise the next case would open with the box cleared instead of
    // starting from an absent value.
    std::filesystem::remove(pv::GetProfileFile());
  }
  // Closing through the title bar stores nothing.
  pv::WriteProfileInt("Settings", "QuickStartGuide", 1);
  CToolTipsDlg closed(&Doc());
  // Same cleared box as above, but closed with IDCANCEL, so the stored 1 has to survive.
  fix.Prompter().PushFields({{"ShowAtStart", "0"}}, IDCANCEL);
  closed.DoModal();
  EXPECT_EQ(1, pv::GetProfileInt("Settings", "QuickStartGuide", 1));

  // No sound: OK with the box ticked stores 1; ticked and cleared logs twice and stores 0.
  CNoSoundDialog sound;
  fix.Prompter().PushFields({{"DontWarnNoSound", "1"}});
  sound.DoModal(&Doc());
  EXPECT_EQ(1, Doc().DontWarnNoSound);
  // Clicks gives the states the box goes through, ticked and then cleared, while DontWarnNoSound
  // gives the state it ends in. The document still holds 1 from the dialog before, so a 0
  // afterwards must have been written by this one.
  fix.Prompter().PushFields({{"DontWarnNoSound", "0"}, {"Clicks", "10"}});
  CNoSoundDialog twice;
  twice.DoModal(&Doc());
  EXPECT_EQ(0, Doc().DontWarnNoSound);
  // The search is case-sensitive, so the capital "Warn" cannot be found inside the "Dont warn"
  // line, and both lines must be present.
  EXPECT_NE(std::string::npos, Log().find("Warn about no soundcard setting selected"));
  EXPECT_NE(std::string::npos, Log().find("Dont warn about no soundcard setting selected"));
}

}  // namespace
