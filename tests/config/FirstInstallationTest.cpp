// A new workstation set up from nothing, headless: the scripted prompter answers the
// interface type, the choosers and the set-up form, the simulator confirms the school.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "config/InterfaceType.h"
#include "config/NewInstall.h"
#include "platform/PathMap.h"
#include "platform/ProfileStore.h"
#include "tests/config/SetupFixture.h"

namespace {

using Fields = std::map<std::string, std::string>;

// The start of both messages after a cancelled set-up: alone when no file was kept, and followed
// by the path of the copy in KeptMessage.
const char kSetupNotDone[] =
    "Setup has not been able to detect where your schools MIS datafiles are located\n\nPlease "
    "find out and try again";

TEST(EmptyDatabase, TheBuildMakesItBesideTheProgram) {
  const char* binary = std::getenv("PV_BINARY_DIR");
  // Must be a fatal check, since building a std::string from a null pointer below is undefined.
  ASSERT_NE(nullptr, binary);
  const std::string file = std::string(binary) + "/empty.mdb";
  sqlite3* db = nullptr;
  // Read-only mode makes a missing file an error. The default way of opening would create an empty
  // database and hide the fact that the build made none.
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)) << file;
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                          "SELECT count(*) FROM sqlite_master WHERE type = "
                                          "'table' AND name IN ('CurrentDay', 'Temp2', 'DbBusy')",
                                          -1, &st, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
  EXPECT_EQ(3, sqlite3_column_int(st, 0));
  // The statement is finalised before its pointer is used again, and the second one before the
  // close, because sqlite3_close refuses while a statement is open.
  sqlite3_finalize(st);
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT count(*) FROM CurrentDay", -1, &st, nullptr));
  ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
  EXPECT_EQ(0, sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
}

// Runs the set-up from the interface dialog to the confirmation with queued answers. The helpers
// push the answers for one dialog each, so they must be called in the order in which the dialogs
// appear.
class FirstInstallationTest : public SetupFixture {
 public:
  // Returns the real folder behind drive S:, which lets the tests add "/Parvisto/..." and open the
  // files directly.
  std::string SimsFolder() {
    fix.WriteDriveS("SIMS/Connect.INI", "[Connect]\r\n");
    return fix.DriveS("SIMS");
  }
  void PushSims(const std::string& folder) {
    Prompter().PushFields(
        {{"MISKind", "0"}, {"First", "simsuser"}, {"Second", "simspw"}, {"Path", folder}});
  }
  // The simulator confirms school 42; a test passes another number to get the unknown school.
  void PushSchool(const std::string& id = "42") {
    Prompter().PushFields({{"SchoolID", id}, {"AreaCode", "01632"}});
  }
  bool LocalSettingsExist() { return DocFixture::Exists(fix.Prog("PVLocalSettings.INI")); }
  // The local settings files set aside beside the program, by name.
  std::vector<std::string> SetAside() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(fix.Prog("")))
      if (e.path().filename().string().rfind("PVLocalSettings.INI.damaged-", 0) == 0)
        out.push_back(e.path().string());
    // A directory is listed in no fixed order, so the paths are sorted.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The message shown after a cancelled set-up that kept the settings file as `kept`.
  static std::string KeptMessage(const std::string& kept) {
    return std::string(kSetupNotDone) +
           "\n\nThe settings file of this workstation has been kept as:\n" + kept;
  }
};

TEST_F(FirstInstallationTest, TwoSimsWorkstationsAreSetUpAndConfirmed) {
  const std::string folder = SimsFolder();
  PushSims(folder);
  PushSchool();
  Prompter().Push(IDOK);  // "Yes" in the confirmation
  Prompter().Push(IDOK);  // "Setup complete!"
  ASSERT_EQ(1, Doc().FirstInstallation()) << Prompter().Calls().back().text;
  EXPECT_EQ(
      (std::vector<std::string>{"CInterfaceType", "CNewInstall", "CNewInstall2", "MessageBox"}),
      Dialogs());
  // The database is placed in a Parvisto folder below the path given in the dialog, and the data
  // source of this workstation is pointed at it.
  EXPECT_EQ(folder + "/Parvisto/PV_DATA_P.mdb", OdbcInstaller::ReadDataSourcePath("PV_DATA_P"));
  EXPECT_EQ("WSID=1", DocFixture::Read(folder + "/Parvisto/WSID.INI"));
  // The school's shared files are for the group of its workstations' users, not for all.
  struct stat st {};
  for (const char* file : {"/Parvisto/PV_DATA_P.mdb", "/Parvisto/PVCentralSettings42.INI"}) {
    ASSERT_EQ(0, stat((folder + file).c_str(), &st)) << file;
    // The mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(0660u, st.st_mode & 0777) << file;
  }
  EXPECT_EQ(1, Doc().WSID);
  EXPECT_EQ(42, Doc().SchID);
  EXPECT_EQ(1, Doc().InterfaceType);
  EXPECT_EQ("Demo Primary School", Doc().SchName);
  EXPECT_EQ("01632", Doc().SchSTD);
  EXPECT_EQ(1, Doc().Country);
  // The confirmation is the third call, as the list of dialogs checked above shows, so its index
  // is 2.
  const auto& confirm = Prompter().Calls()[2].fields;
  EXPECT_EQ("Demo Primary School", confirm.at("SchName"));
  EXPECT_EQ("960000", confirm.at("SchPhone"));
  // rfind with position 0 tests the beginning of the text and leaves the rest of the message open.
  EXPECT_EQ(0u, Shown().back().rfind("Setup complete!\nYour user id is : 42", 0));
  // The school's database is never overwritten by the second workstation's set-up.
  const auto before = DocFixture::Read(folder + "/Parvisto/PV_DATA_P.mdb");

  // A second document with the same program folder and the same school folder plays the second
  // workstation. It finds WSID=1 in the shared file and takes 2.
  CParvistoPDoc second;
  second.SetProgramFolder(Doc().GetAppPath());
  second.SetPrompter(&Prompter());
  second.BaseUrl = sim.HostPort();
  PushSims(folder);
  PushSchool();
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  ASSERT_EQ(1, second.FirstInstallation());
  EXPECT_EQ(2, second.WSID);
  EXPECT_EQ("WSID=2", DocFixture::Read(folder + "/Parvisto/WSID.INI"));
  EXPECT_EQ(before, DocFixture::Read(folder + "/Parvisto/PV_DATA_P.mdb"));
}

TEST_F(FirstInstallationTest, AnUnknownSchoolOffersOnlyNo) {
  PushSims(SimsFolder());
  PushSchool("77");
  Prompter().Push(IDOK);      // "Yes" is disabled: it does not count
  Prompter().Push(IDOK);      // "Setup failed to complete - please try again"
  Prompter().Push(IDCANCEL);  // the set-up again: its interface dialog cancelled
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().FirstInstallation());
  const auto& calls = Prompter().Calls();
  // The set-up runs again after the failure, so the confirmation is looked up by name rather than
  // by a fixed index.
  const auto confirm = std::find_if(calls.begin(), calls.end(),
                                    [](const auto& c) { return c.name == "CNewInstall2"; });
  ASSERT_NE(confirm, calls.end());
  for (const char* key : {"SchName", "SchSTD", "SchPhone", "SchEmail"})
    EXPECT_EQ("Error", confirm->fields.at(key)) << key;
  EXPECT_EQ("0", confirm->fields.at("YesEnabled"));
  EXPECT_TRUE(WasShown("Problem connecting to Parvisto\nPlease try again"));
  EXPECT_TRUE(WasShown("Setup failed to complete - please try again"));
  // The file holds only what the set-up wrote: it goes, and no copy is made of it.
  EXPECT_FALSE(LocalSettingsExist());
  EXPECT_TRUE(SetAside().empty());
  EXPECT_TRUE(WasShown(kSetupNotDone));
}

// A cancelled set-up keeps a copy of the local settings file only when the file is
// damaged (it may hold a school's settings that could not be read), and of those copies
// only the newest five.
TEST_F(FirstInstallationTest, ACancelledSetUpKeepsOnlyADamagedFile) {
  CNewInstall setup(nullptr);
  setup.m_pDoc = &Doc();
  const std::string sound = "[SETTINGS]\r\nSchID=0\r\nWSID=0\r\nDataFilePath=\r\n";
  // The case with binary bytes needs an explicit length, as the text would otherwise end at the
  // NUL. The header with its line end takes 12 bytes, "SchID=" 6 and the two odd bytes 2, which
  // makes 20. The tab case shows that a tab does not count as damage.
  const struct Case {
    const char* name;
    std::string content;
    bool kept;
  } cases[] = {
      {"the program's own defaults", sound, false},
      {"empty", "", false},
      {"a header cut short", "[SETTINGS\r\nSchID=42\r\nDataFilePath=S:\\Data\r\n", true},
      {"a tab in a value", "[SETTINGS]\r\nSchID=0\r\nDataFilePath=S:\\Data\tOld\r\n", false},
      {"binary bytes in a value", std::string("[SETTINGS]\r\nSchID=\0\x01\r\n", 20), true},
      {"keys above every header", "SchID=42\r\nDataFilePath=S:\\Data\r\n", true},
      {"a line that is no key", "[SETTINGS]\r\n\xFE\xFF garbage\r\nSchID=42\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copies from the case before are removed, so the count below belongs to this one.
    for (const std::string& file : SetAside()) std::filesystem::remove(file);
    fix.WriteProg("PVLocalSettings.INI", c.content);
    setup.OnCancel();
    // The settings file is gone in both outcomes; the cases differ in whether a copy was made
    // first.
    EXPECT_FALSE(LocalSettingsExist());
    const auto kept = SetAside();
    // Fatal, because kept[0] is read next.
    ASSERT_EQ(c.kept ? 1u : 0u, kept.size());
    if (c.kept) {
      EXPECT_EQ(c.content, DocFixture::Read(kept[0]));
      EXPECT_TRUE(WasShown(KeptMessage(kept[0])));
    }
  }
  // Seven damaged files in a row: the five newest copies stay.
  for (const std::string& file : SetAside()) std::filesystem::remove(file);
  // Each file carries its number as SchID, so a copy can be recognised by its content without
  // relying on its name. With seven made and five kept, 1 and 2 must be the ones to go.
  for (int i = 1; i <= 7; ++i) {
    fix.WriteProg("PVLocalSettings.INI", "[SETTINGS\r\nSchID=" + std::to_string(i) + "\r\n");
    setup.OnCancel();
  }
  const auto kept = SetAside();
  ASSERT_EQ(5u, kept.size());
  std::set<std::string> held;
  for (const std::string& file : kept) held.insert(DocFixture::Read(file));
  for (int i = 3; i <= 7; ++i)
    EXPECT_EQ(1u, held.count("[SETTINGS\r\nSchID=" + std::to_string(i) + "\r\n")) << i;
}

TEST_F(FirstInstallationTest, CountryTimeOutAndAdminProfileFromTheConfirmedSchool) {
  // Country code 61 gives two results, 3 with state 75 and 5 with state 76, so the state matters
  // there. The Admin entry is written as 1 where user accounts are on; otherwise the default of -1
  // comes back because nothing was stored.
  struct Case {
    const char* countryCode;
    const char* stateId;
    int country;
    int userAccounts;
    int adminProfile;
  } cases[] = {
      {"353", "75", 0, 0, -1}, {"64", "75", 2, 1, 1}, {"61", "75", 3, 0, -1},
      {"1", "75", 4, 0, -1},   {"44", "75", 1, 1, 1}, {"61", "76", 5, 0, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.countryCode) + " " + c.stateId);
    // A school of its own each time: the central settings of the first would be kept.
    const std::string school = "SIMS" + std::to_string(++n);
    fix.WriteDriveS(school + "/Connect.INI", "[Connect]\r\n");
    const std::string folder = fix.DriveS(school);
    ASSERT_TRUE(sim.SetSchoolDetails({{"countrycode", c.countryCode}, {"stateid", c.stateId}}));
    std::error_code ec;
    // The profile file is shared by the cases, so an Admin entry of the last one would be read
    // again. The error code absorbs the case where there is no file yet.
    std::filesystem::remove(pv::GetProfileFile(), ec);
    CParvistoPDoc doc;
    doc.SetProgramFolder(Doc().GetAppPath());
    // A prompter per case starts with an empty queue and cannot pass a left-over answer on to the
    // next school.
    pv::CScriptedPrompter prompter;
    doc.SetPrompter(&prompter);
    doc.BaseUrl = sim.HostPort();
    doc.UserAccounts = c.userAccounts;
    // Set to 5 beforehand so that the 20 found afterwards must come from the set-up.
    doc.Timeout = 5;
    prompter.PushFields(
        {{"MISKind", "0"}, {"First", "simsuser"}, {"Second", "simspw"}, {"Path", folder}});
    prompter.PushFields({{"SchoolID", "42"}, {"AreaCode", "01632"}});
    prompter.Push(IDOK);
    prompter.Push(IDOK);
    ASSERT_EQ(1, doc.FirstInstallation());
    EXPECT_EQ(c.country, doc.Country);
    EXPECT_EQ(20, doc.Timeout);
    EXPECT_EQ(pv::GetProfileInt("Settings", "Admin", -1), c.adminProfile);
  }
}

TEST_F(FirstInstallationTest, AnUnreachableDatabaseRunsTheSetUpAgain) {
  // The answers themselves are good; the connection fails because no data source has this name.
  Doc().DSNNAME = "NO_SUCH_SOURCE";
  PushSims(SimsFolder());
  PushSchool();
  Prompter().Push(IDOK);   // "Failed to connect to Parvisto's database ..."
  PushSims(SimsFolder());  // the set-up again shows what was typed, and is cancelled
  Prompter().Push(IDCANCEL);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().FirstInstallation());
  // Collects the fields with which each set-up form was opened. The first opening is the new form,
  // and the second must come back filled in and already marked valid.
  std::vector<std::map<std::string, std::string>> forms;
  for (const auto& c : Prompter().Calls())
    if (c.kind == "RunDialog" && c.name == "CNewInstall") forms.push_back(c.fields);
  ASSERT_EQ(2u, forms.size());
  EXPECT_EQ("42", forms[1].at("SchoolID"));
  EXPECT_EQ("01632", forms[1].at("AreaCode"));
  EXPECT_EQ("Valid", forms[1].at("SchoolIDState"));
  EXPECT_EQ("Valid", forms[1].at("AreaCodeState"));
  EXPECT_TRUE(
      WasShown("Failed to connect to Parvisto's database on your server\nPlease ensure the file "
               "'PV_DATA_P.mdb' exists in your \\Parvisto folder on your server"));
  const auto asked = Dialogs();
  EXPECT_EQ(2, std::count(asked.begin(), asked.end(), std::string("CInterfaceType")));
}

TEST_F(FirstInstallationTest, SetUpFormStatesProxyAndCancel) {
  CNewInstall setup;
  setup.m_pDoc = &Doc();
  // The rows leave one field short at a time, so OK is refused for either reason and allowed when
  // both fields are valid.
  struct Case {
    const char* schoolId;
    const char* areaCode;
    const char* schoolState;
    const char* areaState;
    bool ok;
  } cases[] = {
      {"4", "0", "Valid", "Config reqd", false},
      {"", "01", "Config reqd", "Valid", false},
      {"42", "01632", "Valid", "Valid", true},
  };
  // Before anything is typed the state reads "Enter valid", a different text from the "Config
  // reqd" that follows an unusable entry.
  EXPECT_FALSE(setup.UpdateOKButton());
  EXPECT_EQ("Enter valid", setup.m_strSchoolIDState);
  for (const Case& c : cases) {
    setup.OnChangeSchoolID(c.schoolId);
    setup.OnChangeAreaCode(c.areaCode);
    EXPECT_EQ(c.schoolState, setup.m_strSchoolIDState) << c.schoolId;
    EXPECT_EQ(c.areaState, setup.m_strAreaCodeState) << c.areaCode;
    EXPECT_EQ(c.ok, setup.UpdateOKButton());
  }
  // OK without the proxy dialog: type 1, 20 seconds, secure link on; a time-out of 5 from
  // the dialog becomes 10.
  setup.OnOK();
  EXPECT_EQ(1, Doc().ProxyType);
  EXPECT_EQ(20, Doc().Timeout);
  EXPECT_EQ(1, Doc().m_bSecureLink);
  Prompter().PushFields({{"ProxyType", "2"},
                         {"ProxyAddress", "proxy.school"},
                         {"ProxyPort", "8080"},
                         {"Timeout", "5"}});
  setup.OnProxySettings();
  setup.OnOK();
  EXPECT_EQ(10, Doc().Timeout);
  EXPECT_EQ("proxy.school", Doc().ProxyAddress);
  // Cancel never deletes a settings file: it goes aside under a name of its own, said in
  // the message and the log, and a second cancel in the same second keeps both. With no
  // file there, only the message.
  const std::string damaged =
      std::string("[SETTINGS\r\nSchID=\0\x01\r\nDataFilePath=S:\\Data\r\n", 35);
  // The content has a NUL byte inside and was built with its length given, so comparing the copies
  // also shows that the file is carried over byte for byte.
  for (int i = 0; i < 2; ++i) {
    fix.WriteProg("PVLocalSettings.INI", damaged);
    setup.OnCancel();
    EXPECT_FALSE(LocalSettingsExist());
  }
  const auto kept = SetAside();
  ASSERT_EQ(2u, kept.size());
  for (const std::string& file : kept) {
    EXPECT_EQ(damaged, DocFixture::Read(file));
    EXPECT_TRUE(WasShown(KeptMessage(file))) << file;
    EXPECT_TRUE(Logged("Setup cancelled - local settings kept as " + file)) << Log();
  }
  // The loop's last cancel has moved the file away, so this one finds none.
  setup.OnCancel();
  EXPECT_TRUE(WasShown(kSetupNotDone));
}

// What the set-up makes of each interface type's answers.
TEST_F(FirstInstallationTest, DataSourcesPerInterfaceType) {
  fix.WriteDriveS("Reports/contacts.txt", "report");
  fix.WriteDriveS("CMIS/ADMIN.MDB", "");
  SetupFixture::MakeEmptyDatabase(fix.DriveS("CMIS/admin.mdb"));
  fix.WriteDriveS("G2/readme.txt", "x");
  // The folder rules differ: for SEEMIS the file S:\Reports\contacts.txt makes S:\Reports\Parvisto
  // the data path itself, while for G2 the data path stays S:\G2 and the database goes into its
  // Parvisto folder. A wsidFolder of "prog" means the program's own folder.
  struct Case {
    const char* name;
    Fields answer;
    std::vector<int> prompts;  // IDYES.. for the SQL Server questions
    std::string cmisFile;      // the file chosen for CMIS in Access
    bool done;
    std::string dataPath, database, cmisSource, wsidFolder;
    std::string sheet;
    int parResp, userAccounts;
    std::string reasonCodes;
    int writeBack;
  } cases[] = {
      {"SEEMIS",
       {{"MISKind", "3"}, {"First", "S:\\Reports\\contacts.txt"}, {"AMTime", "9.15"}},
       {},
       "",
       true,
       "S:\\Reports\\Parvisto",
       "S:\\Reports\\Parvisto\\PV_DATA_P.mdb",
       "",
       "prog",
       "S:\\Reports\\contacts.txt",
       1,
       1,
       "SEL;",
       3},
      {"CMIS in Access (upper-case file name)",
       {{"MISKind", "1"}, {"AttendSelection", "0"}, {"First", "2025"}},
       {},
       "S:\\CMIS\\ADMIN.MDB",
       true,
       "S:\\CMIS",
       "S:\\CMIS\\Parvisto\\PV_DATA_P.mdb",
       "S:\\CMIS\\ADMIN.MDB",
       "S:\\CMIS\\Parvisto",
       "",
       0,
       0,
       "N;",
       2},
      {"Integris G2",
       {{"MISKind", "2"},
        {"First", "g2user"},
        {"Second", "g2pw"},
        {"Path", "S:\\G2"},
        {"ID", "https://g2.example"}},
       {},
       "",
       true,
       "S:\\G2",
       "S:\\G2\\Parvisto\\PV_DATA_P.mdb",
       "",
       "S:\\G2\\Parvisto",
       "S:\\G2",
       0,
       0,
       "N;",
       3},
      {"CMIS in SQL Server, data source cancelled, Yes",
       {{"MISKind", "1"}},
       {IDCANCEL, IDYES},
       "",
       false,
       "",
       "",
       "",
       "",
       "",
       0,
       0,
       "N;",
       2},
      {"CMIS in SQL Server, data source cancelled, No",
       {{"MISKind", "1"}},
       {IDCANCEL, IDNO},
       "",
       false,
       "",
       "",
       "",
       "",
       "",
       0,
       0,
       "N;",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CParvistoPDoc doc;
    doc.SetProgramFolder(Doc().GetAppPath());
    pv::CScriptedPrompter prompter;
    doc.SetPrompter(&prompter);
    // Data sources live outside the document and would survive into the next case, where an old
    // path could pass for a new one.
    OdbcInstaller::RemoveDataSource("PV_DATA_P");
    OdbcInstaller::RemoveDataSource("PV_CMIS");
    prompter.PushFields(c.answer);
    // The file chooser is reached after a message, so the OK is pushed before the path.
    if (!c.cmisFile.empty()) {
      prompter.Push(IDOK);  // where the CMIS database is kept
      prompter.PushPath(c.cmisFile);
    }
    for (int answer : c.prompts) prompter.Push(answer);
    CNewInstall setup;
    setup.m_pDoc = &doc;
    EXPECT_EQ(c.done ? 1 : 0, setup.ChooseInterface());
    // The write-back mode and reason codes are set from the chosen type even when the data source
    // is then cancelled, so they are checked ahead of the early exit.
    EXPECT_EQ(c.writeBack, doc.WriteBack);
    EXPECT_EQ(c.reasonCodes, doc.ReasonCodes);
    if (!c.done) {
      EXPECT_EQ("", doc.DataFilePath);
      continue;
    }
    EXPECT_EQ(c.dataPath, doc.DataFilePath);
    EXPECT_EQ(pv::MapPath(c.database), OdbcInstaller::ReadDataSourcePath("PV_DATA_P"));
    EXPECT_TRUE(DocFixture::Exists(pv::MapPath(c.database)));
    EXPECT_EQ(c.cmisSource.empty() ? "" : pv::MapPath(c.cmisSource),
              OdbcInstaller::ReadDataSourcePath("PV_CMIS"));
    const std::string wsid =
        c.wsidFolder == "prog" ? fix.Prog("WSID.INI") : pv::MapPath(c.wsidFolder + "\\WSID.INI");
    EXPECT_TRUE(DocFixture::Exists(wsid)) << wsid;
    EXPECT_EQ(c.sheet, doc.SheetFileName);
    EXPECT_EQ(c.parResp, doc.ParResp);
    EXPECT_EQ(c.userAccounts, doc.UserAccounts);
    std::error_code ec;
    // Removed so that a later case cannot find this file and pass without making its own.
    std::filesystem::remove(wsid, ec);
  }
}

TEST_F(FirstInstallationTest, SimsFormKeepsAskingUntilComplete) {
  CInterfaceType dlg;
  // The name and password are left out and the path is empty, so three entries are missing. The
  // three OKs answer the three messages, and the cancel closes the form when it comes back.
  Prompter().PushFields({{"MISKind", "0"}, {"Path", ""}});
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  Prompter().Push(IDCANCEL);
  EXPECT_EQ(IDCANCEL, dlg.DoModal(&Doc(), 0));
  EXPECT_EQ((std::vector<std::string>{"Please enter SIMS Database Login name",
                                      "Please enter SIMS Database Login password",
                                      "Please enter the path to your SIMS server"}),
            Shown());
}

TEST_F(FirstInstallationTest, WorkstationNumbers) {
  // The number is read from the digits after "=", or from the start when there is none: "41" gives
  // 42. For "WSID=abc" no number is found, so it is 1, and "WSID=1" is written over the first six
  // characters of the old text, which leaves "WSID=1bc".
  struct Case {
    const char* name;
    const char* before;  // nullptr: no file
    int number;
    const char* after;
  } cases[] = {
      {"new file", nullptr, 1, "WSID=1"},       {"empty file", "", 1, "WSID=1"},
      {"WSID=9", "WSID=9", 10, "WSID=10"},      {"no '='", "41", 42, "WSID=42"},
      {"no digits", "WSID=abc", 1, "WSID=1bc"},
  };
  CNewInstall setup;
  setup.m_pDoc = &Doc();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.before) folder.Write("WSID.INI", c.before);
    EXPECT_EQ(c.number, setup.AssignWorkstationID(folder.Path()));
    EXPECT_EQ(c.after, DocFixture::Read(folder.File("WSID.INI")));
  }
  // A folder where the file cannot be made: the message, and number 1.
  EXPECT_EQ(1, setup.AssignWorkstationID(fix.DriveS("missing/folder")));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(0u, Shown().back().rfind("An error occurred whilst assigning a Workstation ID\nOn "
                                     "the path: ",
                                     0));
}

// Uses processes instead of threads, because workstations share nothing but the file, and the
// numbering has to hold between separate programs.
TEST_F(FirstInstallationTest, TwentyWorkstationsAtOnceGetTwentyNumbers) {
  TempFolder folder;
  int out[2];
  ASSERT_EQ(0, pipe(out));
  std::vector<pid_t> children;
  for (int i = 0; i < 20; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child builds its own document and prompter, so no answer queue is shared with the
      // parent.
      CParvistoPDoc doc;
      pv::CScriptedPrompter prompter;
      doc.SetPrompter(&prompter);
      CNewInstall setup;
      setup.m_pDoc = &doc;
      const int number = setup.AssignWorkstationID(folder.Path());
      (void)!write(out[1], &number, sizeof number);
      // Ends the child here. Otherwise it would carry on with the loop, fork children of its own
      // and remove the shared folder at the end of the test.
      _exit(0);
    }
    children.push_back(pid);
  }
  // The parent must close its own writing end, or the read loop would wait for ever after the last
  // number.
  close(out[1]);
  // Waiting before reading is possible because twenty integers are far less than a pipe holds, so
  // no child blocks on its write.
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  std::set<int> numbers;
  int number = 0;
  while (read(out[0], &number, sizeof number) == sizeof number) numbers.insert(number);
  close(out[0]);
  // Twenty different values with 1 as the lowest and 20 as the highest can only be 1 to 20, with
  // no gap and no number given out twice.
  EXPECT_EQ(20u, numbers.size());
  EXPECT_EQ(1, *numbers.begin());
  EXPECT_EQ(20, *numbers.rbegin());
  EXPECT_EQ("WSID=20", DocFixture::Read(folder.File("WSID.INI")));
}

}  // namespace
