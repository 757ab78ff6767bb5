/*
 * Tests the Configure property sheet, its pages and the column width dialog by calling their
 * handlers directly. Values go from the document into a page in OnInitDialog and, for most
 * settings, back to the document and the settings files in OnOK; a few handlers change the
 * document or the database at once. Several tests hang on that difference, as Cancel or an
 * unvisited page must leave the first kind alone and cannot undo the second. Where the whole sheet
 * is run through OnConfigure, a runner function takes the place of the user.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "config/ColumnWidths.h"
#include "config/ConfigureSheet.h"
#include "platform/OdbcInstaller.h"
#include "platform/Opener.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

class ConfigureSheetTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().SetOpener(&opener);
    Doc().m_strSchID = "5";
  }
  // The runner is a static setting of the sheet class and outlives the test. Left in place, it
  // would be called by the next test's sheet, with references to local variables that are gone.
  void TearDown() override {
    CMyPropertySheet2::SetRunner(nullptr);
    CallListFixture::TearDown();
  }
  std::string Central(const std::string& key) {
    return Doc().ReadINIString(key, "<none>", Doc().GetCentralSettingsPath());
  }
  std::string Local(const std::string& key) {
    return Doc().ReadINIString(key, "<none>", Doc().GetLocalSettingsPath());
  }
  pv::CRecordingOpener opener;
};

// A page that counts what the sheet asks of it.
class CountingPage : public CPropertyPage {
 public:
  // The page keeps the pointer and writes through it, so the string must outlive the page.
  explicit CountingPage(std::string name, std::string* order)
      : CPropertyPage(std::move(name)), m_order(order) {}
  void OnInitDialog() override { ++inits; }
  // Appending the caption records both which pages were applied and in what sequence.
  void OnOK() override { *m_order += Caption(); }
  int inits = 0;
  std::string* m_order;
};

TEST(PropertySheetRule, OkAndApplyRunVisitedPagesInOrderCancelRunsNone) {
  std::string order;
  CountingPage a("a", &order), b("b", &order), c("c", &order);
  CPropertySheet sheet("Sheet");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  // c is visited before a, and b not at all. The later "ac" thus shows that pages are applied in
  // sheet order, not in order of visit, and that b is skipped.
  sheet.SetActivePage(2);
  sheet.SetActivePage(0);
  sheet.SetActivePage(2);
  EXPECT_EQ(1, c.inits);  // a second visit does not initialise again
  EXPECT_FALSE(sheet.IsApplyEnabled());
  // One modified page is enough to enable Apply, and applying clears that state again.
  c.SetModified();
  EXPECT_TRUE(sheet.IsApplyEnabled());
  sheet.OnApply();
  EXPECT_EQ("ac", order);
  EXPECT_FALSE(sheet.IsApplyEnabled());
  EXPECT_EQ(IDCANCEL, sheet.OnCancel());
  EXPECT_EQ("ac", order);
  EXPECT_EQ(IDOK, sheet.OnOK());
  // OK applies the visited pages once more, although Apply has already done so: "ac" becomes
  // "acac".
  EXPECT_EQ("acac", order);
  // A page that ends the sheet makes OK answer as Cancel, applying nothing.
  b.EndSheetAsCancel();
  // b was never shown, and its request still decides the answer of the whole sheet.
  EXPECT_EQ(IDCANCEL, sheet.OnOK());
  EXPECT_EQ("acac", order);
}

// Splitting takes the codes that are closed by ";" into five fields, and joining writes the filled
// fields back.
TEST(ConnectionCodeLists, SplitAndJoin) {
  struct Case {
    std::string list;
    std::array<std::string, 5> fields;
  };
  // In "N;;L;" the split stores N, meets the empty code and stops, so L is not reached. In the
  // list of six, F is dropped because there are five fields.
  const Case cases[] = {
      {"N;", {"N", "", "", "", ""}},
      {"N;L", {"N", "", "", "", ""}},  // a code after the last ";" is not taken
      {"A;B;C;D;E;F;", {"A", "B", "C", "D", "E"}},
      {";N;", {"", "", "", "", ""}},  // an empty code ends the split
      {"N;;L;", {"N", "", "", "", ""}},
      {"", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Each case needs fresh fields, since the split leaves those it does not reach untouched.
    std::array<std::string, 5> fields{};
    CSettingsPage::SplitCodeList(c.list, fields);
    EXPECT_EQ(c.fields, fields) << c.list;
  }
  struct Join {
    std::array<std::string, 5> fields;
    std::string list;
  };
  // Joining skips blank fields and ends each code with ";", which the split needs. A gap closes on
  // the way: B in the third field gives "A;B;" and would come back in the second.
  const Join joins[] = {{{"A", "", "B", "", ""}, "A;B;"},
                        {{"", "", "", "", ""}, ""},
                        {{"N", "L", "", "", ""}, "N;L;"}};
  for (const Join& j : joins) EXPECT_EQ(j.list, CSettingsPage::JoinCodeList(j.fields));
  // Fields the list does not reach keep their text.
  std::array<std::string, 5> kept = {"x", "y", "z", "", ""};
  CSettingsPage::SplitCodeList("N;", kept);
  EXPECT_EQ("y", kept[1]);
}

TEST(ConnectionStatusTexts, ByValue) {
  EXPECT_EQ("Secure connection enabled", CSettingsPage::ConnectionText(1));
  EXPECT_EQ("Standard connection - please try to enable 'Secure' connection",
            CSettingsPage::ConnectionText(0));
  // The value 6 has no text of its own here and shows what the function falls back to: the
  // caution.
  const std::pair<int, const char*> interfaces[] = {
      {1, "Parvisto is currently interfaced with Capita SIMS"},
      {12, "Parvisto is currently interfaced with Integris G2 / S2"},
      {18, "Parvisto is currently interfaced with Progresso REST API"},
      {20, "Parvisto is currently interfaced with Integris DataShare"},
      {6, "** CAUTION PARVISTO NOT interfaced to any system **"}};
  for (const auto& i : interfaces) EXPECT_EQ(i.second, CSettingsPage::InterfaceText(i.first));
  EXPECT_EQ("Automatic updates are enabled (recommended) Setting 2)", CSettingsPage::UpdateText(2));
  EXPECT_EQ("Automatic updates are disabled", CSettingsPage::UpdateText(0));
}

TEST_F(ConfigureSheetTest, VisitingOnlyConnectionStoresItsCodesAndLeavesCallingAlone) {
  Doc().CallMode = 2;
  Doc().IgnoreHomNos = 1;
  Doc().ReasonCodes = "X;";
  // Storing "X;" first makes sure that the "N;L;" found later was written by the sheet.
  Doc().SaveSettings(0);
  // OnConfigure hands its sheet to this function and takes the returned value as the way the user
  // closed it.
  CMyPropertySheet2::SetRunner([](CMyPropertySheet2& sheet) {
    sheet.SetActivePage(CMyPropertySheet2::kConnection);
    auto& fields = sheet.Connection().m_Fields[CSettingsPage::kAbsence];
    // The blank second field is dropped on saving, which gives "N;L;".
    fields = {"N", "", "L", "", ""};
    // The test writes the fields directly, so it has to report the change itself, as typing would.
    sheet.Connection().OnFieldChanged();
    // The calling settings change in the document, but the page was never shown.
    sheet.Document()->CallMode = 3;
    return sheet.OnOK();
  });
  Doc().OnConfigure();
  // The codes go to the central settings and to this workstation's local ones, so both files are
  // read.
  EXPECT_EQ("N;L;", Central("ReasonCodes"));
  EXPECT_EQ("N;L;", Local("ReasonCodes"));
  EXPECT_EQ("1", Central("IgnoreHomNos"));
  EXPECT_NE(std::string::npos, DayLog().find("Absence codes: N;L;"));
}

TEST_F(ConfigureSheetTest, ApplyThenCancelKeepsWhatApplyStored) {
  CMyPropertySheet2 sheet;
  sheet.SetPageDocument(&Doc());
  sheet.SetActivePage(CMyPropertySheet2::kDisplay);
  // Setting the member alone does not tell the sheet. OnFieldChanged marks the page modified and
  // so enables Apply.
  sheet.Display().m_nReportPoints = 7;
  sheet.Display().OnFieldChanged();
  EXPECT_TRUE(sheet.IsApplyEnabled());
  sheet.OnApply();
  EXPECT_FALSE(sheet.IsApplyEnabled());
  // The 9 stays in the page's member. Cancel copies nothing, so the document and the file keep the
  // 7 that Apply stored.
  sheet.Display().m_nReportPoints = 9;
  EXPECT_EQ(IDCANCEL, sheet.OnCancel());
  EXPECT_EQ(7, Doc().ReportPoints);
  EXPECT_EQ("7", Local("ReportPoints"));
}

// Changing the MIS ends the sheet at once, and the pending edits on other pages are dropped.
// OnConfigure then goes on to Force New Day, which asks for the closing message.
TEST_F(ConfigureSheetTest, MisChangeEndsTheSheetAsCancelThenForceNewDayRuns) {
  std::string reachedOk;
  CMyPropertySheet2::SetRunner([&](CMyPropertySheet2& sheet) {
    sheet.SetActivePage(CMyPropertySheet2::kCalling);
    // This choice is held by the Calling page alone. It would reach the document in OnOK, which
    // must not run after the change of interface.
    sheet.Calling().OnCallModeClicked(3);
    sheet.SetActivePage(CMyPropertySheet2::kConnection);
    sheet.Connection().OnChangeInterface();
    reachedOk = sheet.EndRequested() ? "ended" : "open";
    // Once a page has asked for the end, the user has no OK left to press, so the runner answers
    // with Cancel.
    return sheet.EndRequested() ? sheet.OnCancel() : sheet.OnOK();
  });
  // The interface type dialog: Progresso REST chosen with its connection fields.
  WriteProg("empty.mdb", "empty database");
  std::filesystem::create_directories(DriveS("Data"));
  // These fields have general names and land in members that depend on the MIS: with choice 6, ID
  // goes to G2Url, First to SIMSQLLogin and Second to G2Pw, and the interface type becomes 18.
  Prompter().PushFields({{"MISKind", "6"},
                         {"ID", "https://rest"},
                         {"First", "login"},
                         {"Second", "secret"},
                         {"Scope", "SC1"},
                         {"Path", "S:\\Data"}});
  Prompter().Push(IDOK);  // Force New Day's closing message
  Doc().OnConfigure();
  EXPECT_EQ("ended", reachedOk);
  EXPECT_EQ(1, Doc().CallMode);  // the Calling page was not applied
  EXPECT_EQ(18, Doc().InterfaceType);
  EXPECT_EQ(6, Doc().m_nMISKind);
  EXPECT_EQ("https://rest", Doc().G2Url);
  EXPECT_EQ("login", Doc().SIMSQLLogin);
  EXPECT_EQ("secret", Doc().G2Pw);
  EXPECT_EQ(3, Doc().WriteBack);
  EXPECT_EQ(1, Doc().m_bNewDayRequested);
  // The data sources of the new MIS are set up: the empty database placed beside the
  // data and the local data source on it.
  EXPECT_EQ("empty database", Read(DriveS("Data/Parvisto/PV_DATA_P.mdb")));
  EXPECT_NE(std::string::npos, DayLog().find("Workstation ID assigned: 1"));
  EXPECT_NE(std::string::npos,
            OdbcInstaller::ReadDataSourcePath("PV_DATA_P").find("Data/Parvisto/PV_DATA_P.mdb"));
  EXPECT_EQ(std::string::npos, DayLog().find("not available"));
  ASSERT_FALSE(Prompter().Calls().empty());
  EXPECT_NE(std::string::npos, Prompter().Calls().back().text.find("program will now shutdown"));
}

// What the Change button copies from the interface type dialog by the MIS chosen; OK
// without a new choice keeps the sheet open and the data sources as they are.
TEST_F(ConfigureSheetTest, InterfaceChangeCopiesTheDialogsFieldsByMis) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> answer;
    int interfaceType;
    // Maps a printable name to a pointer to the document's member, so that one loop can check
    // different members per case. Each name used here must also be a key of `expected`, because
    // at() throws when it is missing.
    std::map<std::string, std::string CParvistoPDoc::*> texts;
    std::map<std::string, std::string> expected;  // member name -> value
    bool ends;
  };
  using D = CParvistoPDoc;
  // The cases show the conversions: "9.15" is stored as "9:15", and a chosen file gives its folder
  // as DataFilePath, whether the path is written with backslashes or slashes.
  const Case cases[] = {
      {"SEEMIS",
       {{"MISKind", "3"},
        {"First", "S:\\Reports\\contacts.txt"},
        {"Second", "S:\\Reports\\attend.txt"},
        {"AMTime", "9.15"},
        {"PMTime", "13.30"}},
       8,
       {{"SEEMISAttendPath", &D::SEEMISAttendPath},
        {"AMrollcall", &D::AMrollcall},
        {"PMrollcall", &D::PMrollcall},
        {"SIMSQLLogin", &D::SIMSQLLogin},
        {"SheetFileName", &D::SheetFileName}},
       {{"SEEMISAttendPath", "S:\\Reports\\attend.txt"},
        {"AMrollcall", "9:15"},
        {"PMrollcall", "13:30"},
        {"SIMSQLLogin", "<kept>"},
        {"SheetFileName", "S:\\Reports\\contacts.txt"}},
       true},
      {"Vadide Zuzuze",
       {{"MISKind", "4"}, {"First", "Q:\\WSDataLive\\Export\\pupils.csv"}},
       11,
       {{"DataFilePath", &D::DataFilePath}, {"SIMSQLLogin", &D::SIMSQLLogin}},
       {{"DataFilePath", "Q:\\WSDataLive\\Export"},
        {"SIMSQLLogin", "Q:\\WSDataLive\\Export\\pupils.csv"}},
       true},
      // A file chosen on this system: its folder, not an empty one.
      {"Vadide Zuzuze, a folder chosen here",
       {{"MISKind", "4"}, {"First", "/srv/wsdata/export/pupils.csv"}},
       11,
       {{"DataFilePath", &D::DataFilePath}},
       {{"DataFilePath", "/srv/wsdata/export"}},
       true},
      {"no new choice",
       {},
       2,
       {{"SetID", &D::SetID}, {"DataFilePath", &D::DataFilePath}},
       {{"SetID", "SET1"}, {"DataFilePath", "S:\\"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One document serves the whole loop, so the members that a case may change are put back
    // first. The text "<kept>" shows when a case leaves the login alone.
    Doc().InterfaceType = 2;
    Doc().m_nMISKind = 1;
    Doc().AttendType = 1;
    Doc().SetID = "SET1";
    Doc().SIMSServer = "S:\\";
    Doc().SIMSQLLogin = "<kept>";
    Doc().DataFilePath = "S:\\";
    Doc().m_bNewDayRequested = 0;
    CMyPropertySheet2 sheet;
    sheet.SetPageDocument(&Doc());
    sheet.SetActivePage(CMyPropertySheet2::kConnection);
    // For the last case this is an empty set of fields: the dialog is closed with OK and no new
    // choice.
    Prompter().PushFields(c.answer);
    sheet.Connection().OnChangeInterface();
    EXPECT_EQ(c.interfaceType, Doc().InterfaceType);
    for (const auto& [member, pointer] : c.texts)
      EXPECT_EQ(c.expected.at(member), Doc().*pointer) << member;
    EXPECT_EQ(c.ends, sheet.EndRequested());
    // The request for a new day goes together with the end of the sheet; a dialog without a new
    // choice causes neither.
    EXPECT_EQ(c.ends ? 1 : 0, Doc().m_bNewDayRequested);
  }
}

TEST_F(ConfigureSheetTest, ConnectionOkWarnsAfterSavingAndStepsAutoUpdate) {
  CSettingsPage page;
  page.SetDocument(&Doc());
  // Starting from 2, the edit switches automatic updates off, so the box shown first is the one
  // that advises keeping them on.
  Doc().AutoUpdate = 2;
  page.OnInitDialog();
  page.m_Fields[CSettingsPage::kAbsence] = {"", "", "", "", ""};
  Prompter().Push(IDOK);  // keep-enabled message
  page.OnEditAutoUpdate();
  EXPECT_EQ("Automatic updates are disabled", page.m_strUpdate);
  Prompter().Push(IDOK);  // absence warning
  page.OnOK();
  EXPECT_EQ("", Central("ReasonCodes"));
  EXPECT_EQ("0", Central("AutoUpdate"));
  // The fixed count matters for the next check, which takes the warning as the second call.
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ(
      "Warning: No absence codes have been selected to search on\n\nPlease add a code or "
      "untick the selection",
      Prompter().Calls()[1].text);
  EXPECT_NE(std::string::npos, DayLog().find("No absence codes selected - warning given"));
}

// The lesson box depends on two pairs of values: interface type 1 needs SIMSAttendance7, and type
// 2 needs school 9999.
TEST_F(ConfigureSheetTest, LessonBoxesOnlyForSims7OrTheDemoCmisSchool) {
  struct Case {
    int type, sims7;
    std::string school;
    bool offered;
  };
  const Case cases[] = {
      {1, 1, "5", true}, {1, 0, "5", false}, {2, 0, "9999", true}, {2, 0, "5", false}};
  for (const Case& c : cases) {
    Doc().InterfaceType = c.type;
    Doc().SIMSAttendance7 = c.sims7;
    Doc().m_strSchID = c.school;
    // The setting is on in each case, so an empty box below comes from the page not offering it
    // and not from the stored value.
    Doc().LESSON = 1;
    CSettingsPage page;
    page.SetDocument(&Doc());
    page.OnInitDialog();
    EXPECT_EQ(c.offered, page.m_bLessonOffered) << c.type << c.sims7 << c.school;
    EXPECT_EQ(c.offered ? 1 : 0, page.m_Boxes[CSettingsPage::kLesson]);
  }
}

TEST_F(ConfigureSheetTest, ProxySaveWritesSevenLinesWithoutThePassword) {
  CSettingsPage page;
  page.SetDocument(&Doc());
  page.OnInitDialog();
  Prompter().PushFields({{"HTTPS", "1"},
                         {"ProxyAddress", "proxy.school"},
                         {"ProxyPort", "8080"},
                         {"ProxyUN", "office"},
                         {"ProxyPW", "Sw0rdfish!"},
                         {"ProxyAddress_sec", "secure.school"},
                         {"ProxyPort_sec", "8443"},
                         {"ProxyType", "2"},
                         {"Timeout", "30"}});
  // Takes the pushed fields and saves at once; OnOK of the page is not called in this test.
  page.OnProxySettings();
  const std::string log = DayLog();
  size_t lines = 0;
  // Each search starts one character after the last hit, so a line is counted once and the loop
  // ends when nothing more is found.
  for (size_t at = log.find("Proxy settings saved"); at != std::string::npos;
       at = log.find("Proxy settings saved", at + 1))
    ++lines;
  EXPECT_EQ(7u, lines);
  EXPECT_EQ(std::string::npos, log.find("Sw0rdfish!"));
  EXPECT_EQ("proxy.school", Central("ProxyAddress"));
  EXPECT_EQ(30, Doc().Timeout);
}

TEST_F(ConfigureSheetTest, CallingRadiosAndIgnoreBoxes) {
  CCallSettingsPage page;
  page.SetDocument(&Doc());
  // A stored mode above 3 has no radio button of its own; 7 is shown as the third one.
  Doc().CallMode = 7;
  page.OnInitDialog();
  EXPECT_EQ(3, page.m_nCallMode);
  // Mode 3 ticks the work and home boxes by itself, and going back to mode 1 clears them again.
  // That is why the file later holds 0 for IgnoreHomNos.
  page.OnCallModeClicked(3);
  EXPECT_TRUE(page.m_bIgnoreWork && page.m_bIgnoreHome);
  page.OnCallModeClicked(1);
  EXPECT_FALSE(page.m_bIgnoreWork || page.m_bIgnoreHome);
  page.m_bIgnoreMobile = true;
  page.OnIgnoreClicked();
  page.OnContactClicked(1);
  EXPECT_EQ(1, Doc().ParResp);  // at once, whatever OK or Cancel
  Doc().m_nListedPupils = 0;    // an empty list asks no question
  page.OnOK();
  EXPECT_EQ("1", Central("CallMode"));
  EXPECT_EQ("1", Central("IgnoreMobNos"));
  EXPECT_EQ("0", Central("IgnoreHomNos"));
  EXPECT_TRUE(Prompter().Calls().empty());

  // New Zealand cannot text; a stored mode of 3 stays 3 on OK.
  Doc().Country = 2;
  CCallSettingsPage nz;
  nz.SetDocument(&Doc());
  nz.OnInitDialog();
  EXPECT_FALSE(nz.m_bTextModesEnabled);

  // A changed page with calls on the list asks to re-check.
  Doc().m_nListedPupils = 3;
  CCallSettingsPage asks;
  asks.SetDocument(&Doc());
  asks.OnInitDialog();
  asks.OnIgnoreClicked();
  Prompter().Push(IDNO);
  asks.OnOK();
  ASSERT_FALSE(Prompter().Calls().empty());
  EXPECT_EQ("Do you want to re-check parent contacts?", Prompter().Calls().back().text);
}

TEST_F(ConfigureSheetTest, EnglishOnlyRemovesTheSchoolsLanguagesAtOnce) {
  Exec(
      "INSERT INTO Languages (LanguageID, Description, SchoolID) VALUES (1, 'Polish', 5), "
      "(2, 'Urdu', 6)");
  CCallSettingsPage page;
  page.SetDocument(&Doc());
  page.OnInitDialog();
  page.OnEnglishOnly();
  EXPECT_FALSE(page.m_bManageVisible);
  // The row of school 6 stays because the deletion is limited to the document's school, which the
  // fixture sets to 5. No OK is needed for it.
  EXPECT_EQ("6\n", Dump("SELECT SchoolID FROM Languages"));
}

TEST_F(ConfigureSheetTest, PrintSizeIsKeptWithinSixAndTwelve) {
  const std::pair<int, int> cases[] = {{3, 6}, {20, 12}, {9, 9}};
  for (const auto& c : cases) {
    CDisplayandReportPage page;
    page.SetDocument(&Doc());
    page.OnInitDialog();
    // Written past the spin control, so the limits have to be applied in OnOK: 3 becomes 6, 20
    // becomes 12 and 9 is kept.
    page.m_nReportPoints = c.first;
    page.OnOK();
    EXPECT_EQ(c.second, Doc().ReportPoints) << c.first;
  }
  CDisplayandReportPage page;
  page.SetDocument(&Doc());
  page.OnInitDialog();
  // Ten steps are more than the six between the limits, so each end is reached from any starting
  // size and further steps have no effect.
  for (int i = 0; i < 10; ++i) page.OnSpin(-1);
  EXPECT_EQ(6, page.m_nReportPoints);
  for (int i = 0; i < 10; ++i) page.OnSpin(1);
  EXPECT_EQ(12, page.m_nReportPoints);
}

TEST_F(ConfigureSheetTest, IconBoxesChangeTheDocumentAtOnce) {
  CMyPropertySheet2 sheet;
  sheet.SetPageDocument(&Doc());
  sheet.SetActivePage(CMyPropertySheet2::kDisplay);
  sheet.Display().OnIcon(1, false);
  sheet.Display().OnBackground(false);
  // Cancel does not bring the icons back, because the handlers have already written to the
  // document.
  sheet.OnCancel();
  EXPECT_EQ(0, Doc().ShowTV);
  EXPECT_EQ(0, Doc().ShowBG);
}

TEST_F(ConfigureSheetTest, ColumnWidthsApplySpinAndReset) {
  CColumnWidths dlg;
  dlg.SetDocument(&Doc());
  dlg.OnInitDialog();
  std::array<std::string, CColumnWidths::kRows> fields;
  // Row r of the dialog belongs to C[r + 1] in the document, so the 300 in fields[0] is looked for
  // in C[1] and under the key C1.
  for (int r = 0; r < CColumnWidths::kRows; ++r) fields[static_cast<size_t>(r)] = "60";
  fields[0] = "300";
  fields[1] = "";  // an empty field is applied as 0
  dlg.OnApply(fields);
  EXPECT_EQ(300, Doc().C[1]);
  EXPECT_EQ(0, Doc().C[2]);
  EXPECT_EQ("300", Local("C1"));
  // The empty field in row 1 is enough to make the set not whole, although OnApply accepts it.
  EXPECT_FALSE(CColumnWidths::AllWhole(fields));
  // The spin works from the text in the field and keeps within 0 and 255. The 300 applied above
  // shows that a typed width is not held to that range.
  dlg.OnWidthSpin(0, 1, "255");
  EXPECT_EQ(255, dlg.m_Widths[0]);
  dlg.OnWidthSpin(0, -1, "0");
  EXPECT_EQ(0, dlg.m_Widths[0]);
  // Column 8 gets a width of 70 when Language is set and 0 when it is not. Reset also brings the
  // display back from the previous day to the current one.
  for (int language : {0, 1}) {
    Doc().Language = language;
    Doc().m_nDisplayMode = kModePreviousDay;
    dlg.OnReset();
    EXPECT_EQ(language ? 70 : 0, Doc().C[8]);
    EXPECT_EQ(100, Doc().C[1]);
    EXPECT_EQ(kModeCurrentDay, Doc().m_nDisplayMode);
  }
  EXPECT_EQ("300", Local("C1"));  // Reset does not save
}

TEST_F(ConfigureSheetTest, HelpAddressesPerPageAndUser) {
  CMyPropertySheet2 sheet;
  sheet.SetPageDocument(&Doc());
  sheet.DoModal(&Doc());  // without a runner: asked through the prompter
  // The "&" must be encoded as %26, or it would end the HID parameter early in the address.
  Doc().m_strSessionHash = "h&sh";
  Doc().m_strUserName = "jsmith";
  const std::string base = "https://" + Doc().m_strWebHost + "/redesign2/help/";
  EXPECT_EQ(base + "Blocking.cfm?HIDSID=5&HID=h%26sh&product=1&system=1&username=jsmith#global",
            sheet.HelpAddress(9));
  // For Admin the address carries no username parameter, unlike the one for jsmith above.
  Doc().m_strUserName = "Admin";
  EXPECT_EQ(base + "connection.cfm?HIDSID=5&HID=h%26sh&product=1&system=1", sheet.HelpAddress(0));
  // In this mode schoolid=9999 takes the place of the school's own id and the session hash.
  Doc().Demo = 3;
  EXPECT_EQ(base + "Templates.cfm?schoolid=9999&product=1&system=1", sheet.HelpAddress(10));
  sheet.SetActivePage(CMyPropertySheet2::kLogFile);
  // The page comes from the sheet's active page, and the finished address goes to the document's
  // opener, which records it here instead of starting a browser.
  sheet.OnHelp();
  ASSERT_EQ(1u, opener.Targets().size());
  EXPECT_EQ(base + "logs.cfm?schoolid=9999&product=1&system=1", opener.Targets()[0]);
  EXPECT_EQ(std::string::npos, DayLog().find("h%26sh"));
}

}  // namespace
