/*
 * Runs the document's whole start-up, OnNewDocument, against a made-up workstation and checks
 * which steps ran, what was logged, what the user was asked and what is left in the settings files
 * and the database. A test first writes the settings, then bends the database, machine facts or
 * hook results, queues the prompter's answers in the order the start will ask for them, and only
 * then starts the document. A return of 1 means the start went through, 0 that a step ended it.
 * Table-driven tests call Fresh for each case, which replaces the document, database, prompter and
 * hook results, so the arranging has to come after it.
 */
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "core/SettingsKeys.h"
#include "platform/OdbcInstaller.h"
#include "platform/ProfileProblems.h"
#include "platform/TextCodec.h"
#include "tests/core_startup/StartupFixture.h"

namespace {

using Steps = std::vector<std::string>;

// Compares whole entries, so a hook recorded with its arguments is not found by its bare name:
// "GetVersionXML 3" does not match "GetVersionXML". Step names carry no arguments and can be
// looked up as they are.
bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Gives the tests their suite name and a type that the arrange functions of a case table can take
// by reference to reach the fixture's public members.
class CoreStartup : public StartupFixture {};

TEST_F(CoreStartup, OrdinaryStartRunsEveryStepInOrder) {
  // These lines land above the fixture's own Filtersetup=0, and the first of two equal keys
  // counts, so the start sees Filtersetup=2.
  WriteDemoSchool("InterfaceType=2\r\nFiltersetup=2\r\n");
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();

  // The list is compared as a whole, so a step that is added, dropped or moved fails here.
  // FirstTimeRunToday and AutoUpdate are listed although the day has already been started and
  // automatic updates are off: a step is recorded when it is reached, even if it finds nothing to
  // do.
  EXPECT_EQ(
      Doc().StartupSteps(),
      (Steps{
          "ShowWait",           "LoadSettings",          "OpenLog",           "LogAppDataFolder",
          "CheckMFCRuntime",    "WriteCentralSettings",  "LogVersion",        "LogLocale",
          "LogDiagnostics",     "DeleteOldFiles",        "PrepareMIS",        "CloseWait",
          "CheckSound",         "InstallOrLogin",        "OpenCurrentDay",    "CheckTables",
          "CountFilters",       "OpenOtherTables",       "LoadLanguages",     "OpenADOConnection",
          "CreateAttCodeArray", "FirstTimeRunToday",     "FillFilterList",    "GetCMISSessionTimes",
          "CountTemp2",         "CountPreviousDay",      "GetLastUsedReport", "GetVersionXML",
          "AutoUpdate",         "DeleteInternetSession", "ValidateData",      "SetDbBusy"}));
  // No filters yet: Filtersetup becomes 1, so the second list is by class.
  EXPECT_EQ(calls, (Steps{"CheckMFCRuntime", "LogDotNetVersions", "LogODBCPaths", "CountFilters",
                          "CreateAttCodeArray", "FillFilterList Yr", "FillFilterList Reg",
                          "GetCMISSessionTimes", "CountTemp2", "GetLastUsedReport",
                          "GetVersionXML 3", "ValidateData"}));
  EXPECT_EQ(Doc().Filtersetup, 1);
  EXPECT_EQ(Doc().m_strVersion, "4.104");
  EXPECT_EQ(Doc().m_nPupilCount, 1);
  EXPECT_EQ(Doc().m_nDisplayMode, kModeCurrentDay);
  // PushLogin left the user name empty, so this is the name the log-in gives a user who typed
  // none.
  EXPECT_EQ(Doc().m_strUserName, "admin");
  // The default of -1 tells a key that was never written from one stored with another value.
  EXPECT_EQ(pv::GetProfileInt("Settings", "Admin", -1), 1);
  EXPECT_EQ(pv::GetProfileInt("Settings", "InterfaceType", -1), 2);
  EXPECT_FALSE(Doc().IsWaitOpen());
  for (const char* line : {"*** PV Version : 4.104000 ***", "English (United Kingdom) locale set",
                           "OS Version: Linux 6.1.0 x86_64", "WMP version : 12,0,0,0",
                           "User logged on WITHOUT Administrator access rights",
                           "PV - CMIS application startup", "Priority Log in procedure accepted",
                           "Password OK", "School ID = 42", "Automatic updates are DISABLED"})
    EXPECT_TRUE(Logged(line)) << line;
  // The log-in was the only question. A second prompt, or one with no queued answer, would mean
  // that an ordinary start disturbs the user.
  EXPECT_TRUE(Prompter().Calls().size() == 1 && !Prompter().RanDry());
}

// A header line that lost its "]" (a hand edit, a bad copy) opens no section: the keys
// below it are read at the start and are still there, with their values, after a save.
TEST_F(CoreStartup, BrokenSectionLineKeepsTheKeysBelowIt) {
  // The noted problems are held outside the document, so a new fixture does not clear them.
  // Forgetting them first ties the log lines expected below to this start.
  pv::ForgetProfileProblems();
  WriteDemoSchool(
      "[SETTINGS copied from the old server\r\nSchPhone=01632 960777\r\n"
      "Filtersetup=abc\r\nUnknownKey=\x01\x7F\xFE" +
      std::string(5000, 'z') + "\r\n");
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
  EXPECT_EQ(Doc().SchPhone, "01632 960777");
  EXPECT_EQ(Doc().Country, 2);
  // The checks after this read the file back from disk, so they cover what the save wrote and not
  // only what the start held in memory.
  Doc().SaveSettings(0);
  const std::string central = F().DriveS("Data/Parvisto/PVCentralSettings42.INI");
  const std::string text = DocFixture::Read(central);
  for (const char* key : {"SchPhone=01632 960777\r\n", "Demo=3\r\n", "Country=2\r\n"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  EXPECT_NE(text.find("UnknownKey=\x01\x7F\xFE" + std::string(5000, 'z') + "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("[SETTINGS copied from the old server\r\n"), std::string::npos);
  EXPECT_TRUE(Logged("line 2 \"[SETTINGS copied from the old server\" has no \"]\"")) << LogText();
  EXPECT_TRUE(Logged("[SETTINGS] Filtersetup=abc is not a number")) << LogText();
  // The settings file holds a 0xFE byte, which can never occur in UTF-8, so copying its raw bytes
  // into the log would fail this check.
  EXPECT_TRUE(pv::IsValidUtf8(LogText())) << LogText();
}

// A local settings file damaged at its header, by binary bytes or cut short still starts
// the workstation with every key that can be read: no first installation, no file lost.
TEST_F(CoreStartup, DamagedLocalSettingsKeepEveryReadableKey) {
  const std::string keys =
      "SchID=42\r\nWSID=3\r\nDataFilePath=S:\\Data\r\nLogFilePath=S:\\Data\\Parvisto\\Logs\r\n";
  // The contents with zero bytes are built with an explicit length, 15 and 13 bytes, because a
  // plain literal would end at the first zero. Change the length together with the text. In the
  // binary-line case keys.substr(10) skips "SchID=42\r\n", which is 10 bytes long and has already
  // been written above the damage.
  const struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"first header cut", "[SETTINGS\r\n" + keys},
      {"header behind binary bytes", std::string("\0\0\xFE[SETTINGS]\r\n", 15) + keys},
      {"header without \"[\"", "SETTINGS]\r\n" + keys},
      {"binary line among the keys",
       "[SETTINGS]\r\nSchID=42\r\n" + std::string("\x01\0\xFF garbage\r\n", 13) + keys.substr(10)},
      {"cut after the keys", "[SETTINGS]\r\n" + keys + "AudioPath=S:\\Da"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    pv::ForgetProfileProblems();
    WriteDemoSchool();
    // Replaces only the local file that WriteDemoSchool has just written, so it must follow that
    // call. The central settings and the database file beside them stay sound.
    F().WriteProg("PVLocalSettings.INI", c.content);
    PushLogin("42", "letmein");
    ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(42, Doc().SchID);
    EXPECT_EQ(3, Doc().WSID);
    EXPECT_EQ("S:\\Data", Doc().DataFilePath);
    // These two dialogs belong to a first installation. Being asked for either would mean that the
    // damaged file was taken for a missing one.
    EXPECT_FALSE(Has(Asked(), "CNewInstall")) << Trace();
    EXPECT_FALSE(Has(Asked(), "CInterfaceType")) << Trace();
    const std::string after = DocFixture::Read(F().Prog("PVLocalSettings.INI"));
    // Twelve bytes are the length of "[SETTINGS]\r\n", so this compares the place where most of
    // the cases are damaged and shows that the start did not rewrite the header.
    EXPECT_EQ(c.content.substr(0, 12), after.substr(0, 12));
    EXPECT_NE(after.find("SchID=42\r\n"), std::string::npos);
    // The damage is quoted in the day log as text: the log stays UTF-8 throughout.
    EXPECT_TRUE(pv::IsValidUtf8(LogText())) << LogText();
  }
}

// With the table empty, as in the ordinary start, GetLastUsedReport follows CountPreviousDay. One
// row for school 42 is enough to leave it out.
TEST_F(CoreStartup, PreviousDayRowsSkipTheLastUsedReport) {
  WriteDemoSchool();
  Exec("INSERT INTO PreviousDay (SchoolID, RecID) VALUES (42, 'P1')");
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
  EXPECT_TRUE(Has(Doc().StartupSteps(), "CountPreviousDay"));
  EXPECT_FALSE(Has(Doc().StartupSteps(), "GetLastUsedReport"));
}

// A workstation that crashed while uploading leaves the upload lock taken. Another
// workstation's start clears it when the start itself (a new day's pupil import, the
// validation of the list) saw the lock stand still for the quiet period, its
// heartbeat or, for a program without one, the longest upload; the holder's times are
// never compared with this clock, however far apart the clocks are. Afterwards the start
// holds the lock as it is then, so that the commands that wait for uploads run.
TEST_F(CoreStartup, AnotherWorkstationsStaleUploadLockIsClearedAtStart) {
  struct Case {
    const char* name;
    std::string since, beat;  // as the holder wrote them (its clock); "NULL" for none
    int startTakes;           // seconds, on this clock, between the start's two looks
    bool beatsMeanwhile;      // the holder moved its heartbeat on during the start
    int timeout;
    const char* busyAfter;
    // The time passes in a new day's pupil import instead of the validation of the list.
    bool inImport;
  };
  const std::string now = std::to_string(kNow);
  const std::string ahead35 = std::to_string(kNow + 35 * 60);
  const std::string behind61 = std::to_string(kNow - 61 * 60);
  // The cases sit on both sides of each limit. With a heartbeat, 180 seconds of stillness clear
  // the lock and 179 do not. Without one, at a Timeout of 60, 40 * 60 = 2400 seconds clear it and
  // 39 * 60 = 2340 do not. At a Timeout of 20, 1800 seconds are well past 40 * 20 = 800. The cases
  // with shifted clocks change only the holder's times, and the result still follows from the time
  // that passes here.
  const Case cases[] = {
      {"heartbeat still for the quiet period", now, now, 180, false, 20, "0", false},
      {"heartbeat still for less", now, now, 179, false, 20, "7", false},
      {"heartbeat moving", now, now, 600, true, 20, "7", false},
      {"a live lock taken on a clock 61 minutes behind", behind61, behind61, 5, false, 20, "7",
       false},
      {"a live lock taken on a clock 35 minutes ahead", ahead35, ahead35, 5, false, 20, "7", false},
      {"a crashed lock on a clock 35 minutes ahead", ahead35, ahead35, 180, false, 20, "0", false},
      // A program without the heartbeat: the longest upload at the Timeout, 40 of them.
      {"no heartbeat, still for 40 time-outs", now, "NULL", 2400, false, 60, "0", false},
      {"no heartbeat, still for 39 time-outs", now, "NULL", 2340, false, 60, "7", false},
      {"no heartbeat, still for half an hour at a short Timeout", now, "NULL", 1800, false, 20, "0",
       false},
      // An older program's lock says neither when nor whether it works: never cleared.
      {"an older program's, without its time", "NULL", "NULL", 86400, false, 20, "7", false},
      {"heartbeat still for the quiet period during the pupil import", now, now, 180, false, 20,
       "0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteDemoSchool("Timeout=" + std::to_string(c.timeout) + "\r\n");
    // The times are pasted into the statement as text, so that "NULL" becomes an SQL NULL and not
    // a string. Workstation 7 holds the lock, while the one being started is WSID 3.
    Exec("UPDATE DbBusy SET Busy = 7, BusySince = " + c.since + ", BusyBeat = " + c.beat);
    // Runs inside a hook, so the fixed clock moves on while the start is under way, between its
    // first and second look at the lock. The heartbeat moves by only 20 while the clock moves by
    // 600: what keeps the lock is that the value changed, not by how much.
    const auto startTakes = [&] {
      clock.Advance(c.startTakes);
      if (c.beatsMeanwhile) Exec("UPDATE DbBusy SET BusyBeat = BusyBeat + 20");
    };
    if (c.inImport) {
      // An empty Temp2 makes the first run of the day fetch the pupils, which calls
      // GetStudentData. The replacement has to put the row back itself, as a real import would
      // fill the table.
      Exec("DELETE FROM Temp2");
      Doc().m_DayServices.GetStudentData = [&] {
        startTakes();
        Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('P1', 'Ann', 'Hill')");
        return 1;
      };
    } else {
      // Takes the place of the recording hook, so ValidateData does not appear in calls in this
      // test.
      Doc().m_StartupHooks.ValidateData = startTakes;
    }
    PushLogin("42", "letmein");
    ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(std::string(c.busyAfter) + "\n", Dump("SELECT Busy FROM DbBusy"));
    const bool cleared = std::string(c.busyAfter) == "0";
    EXPECT_EQ(cleared, Logged("Upload lock cleared: Workstation 7 has held the upload lock"))
        << Trace();
    // A cleared lock reads as 0, free. A lock left alone reads as 1, whatever the number of the
    // workstation that holds it.
    EXPECT_EQ(cleared ? 0 : 1, Doc().m_nLastDbBusy);
    // Nothing changed the lock during the start: a lock judged stale is one it clears.
    EXPECT_FALSE(Logged("Upload lock not cleared")) << Trace();
    // Fresh installs the same clock object again but does not set its time, so without this the
    // next case would start at the time this one reached.
    clock.Set(kNow);
  }
}

TEST_F(CoreStartup, UnsetHooksAreSkippedAndLogged) {
  WriteDemoSchool();
  // Empties the start-up hooks only. The day services that RecordHooks set, such as
  // GetStudentData, still answer.
  Doc().m_StartupHooks = CStartupHooks();
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
  for (const char* line : {"CheckMFCRuntime not available", "CreateAttCodeArray not available",
                           "GetVersionXML not available", "ValidateData not available"})
    EXPECT_TRUE(Logged(line)) << line;
  // A hook that is not set must not end the start, which still gets to its last step.
  EXPECT_EQ(Doc().StartupSteps().back(), "SetDbBusy");
}

// Where each step that ends the start-up ends it: nothing after it runs.
TEST_F(CoreStartup, EachEndingStepEndsTheStart) {
  // central and local are extra lines for the two settings files. arrange changes the workstation
  // after they are written, lastStep is the step that must end the start, and logLine is null
  // where no log line is checked.
  struct Case {
    const char* name;
    std::string central, local;
    std::function<void(CoreStartup&)> arrange;
    const char* lastStep;
    const char* logLine;
  } cases[] = {
      {"settings cannot be read", "", "",
       [](CoreStartup& t) { std::filesystem::remove(t.F().DriveS("Data/Parvisto/PV_DATA_P.mdb")); },
       "LoadSettings", nullptr},
      {"run-time missing", "", "", [](CoreStartup& t) { t.runtimeResult = 1; }, "CheckMFCRuntime",
       nullptr},
      {"SIMS update check fails", "InterfaceType=1\r\n", "",
       [](CoreStartup& t) { t.updatesResult = 0; }, "CheckForUpdates", nullptr},
      {"G2 component replaced", "InterfaceType=12\r\n", "",
       [](CoreStartup& t) { t.componentResult = 99; }, "PrepareMIS",
       "App closing down due to dll update"},
      {"SIMS 7 bridge replaced", "InterfaceType=1\r\n", "SIMSDOTNETDLL=1\r\n",
       [](CoreStartup& t) { t.componentResult = 99; }, "PrepareMIS",
       "PV - Capita SIMS 7 application startup"},
      {"SIMS 7 upgrade accepted", "InterfaceType=1\r\nSIMSAttendance7=1\r\n", "",
       [](CoreStartup& t) { t.Prompter().Push(IDYES); }, "PrepareMIS",
       "Upgrade complete - app closing"},
      {"log-in cancelled", "", "", [](CoreStartup&) {}, "InstallOrLogin", nullptr},
      {"data source fails", "", "DSNNAME=NO_SUCH_SOURCE\r\n",
       [](CoreStartup& t) { t.PushLogin("42", "letmein"); }, "OpenCurrentDay",
       "Failed to open PV_DATA_P.mdb - check dsn"},
      {"first run of the day fails", "", "",
       [](CoreStartup& t) {
         // Without pupils the first run of the day has to import them, and the import then fails
         // because GetStudentData answers 0. The hooks read these members when they are called, so
         // setting them after RecordHooks still takes effect.
         t.Exec("DELETE FROM Temp2");
         t.studentDataResult = 0;
         t.PushLogin("42", "letmein");
       },
       "FirstTimeRunToday", "FirstTimeRunToday failed - deleting Date"},
      {"first run fails after calls were sent", "", "",
       [](CoreStartup& t) {
         t.Exec("DELETE FROM Temp2");
         t.studentDataResult = 0;
         // The same failure, but with calls already sent today. The step ends the start all the
         // same, and only the handling of the day's row differs.
         t.sentCalls = 2;
         t.PushLogin("42", "letmein");
       },
       "FirstTimeRunToday", "FirstTimeRunToday failed - NOT deleting Date as calls sent today"},
      {"program update accepted", "AutoUpdate=1\r\n", "",
       [](CoreStartup& t) {
         // The offer needs both the updater in the program folder and an announced version above
         // the program's own 4.104. The log-in is queued before the Yes because AutoUpdate comes
         // after InstallOrLogin; the SIMS 7 upgrade is asked earlier, in PrepareMIS, so its case
         // queues no log-in at all.
         t.F().WriteProg("PVUpdate5", "x");
         t.announcedVersion = "4.105";
         t.PushLogin("42", "letmein");
         t.Prompter().Push(IDYES);
       },
       "AutoUpdate", "PVUpdate5 present"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteDemoSchool(c.central, c.local);
    // Has to follow Fresh and WriteDemoSchool: one case removes a file the latter writes, and
    // others set results or queue answers that Fresh would throw away.
    c.arrange(*this);
    EXPECT_EQ(Doc().OnNewDocument(), 0);
    // Stops here if no step was recorded, because back() on an empty vector is undefined.
    ASSERT_FALSE(Doc().StartupSteps().empty());
    EXPECT_EQ(Doc().StartupSteps().back(), c.lastStep);
    EXPECT_FALSE(Has(calls, "ValidateData"));
    if (c.logLine) {
      EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
    }
  }
}

// The row in [Date] marks the day as started. Deleting it after a failure lets the next start run
// the day again, but once calls have gone out the row must stay.
TEST_F(CoreStartup, FailedFirstRunDeletesTheDayOnlyWithoutSentCalls) {
  for (int sent : {0, 3}) {
    SCOPED_TRACE(sent);
    Fresh();
    WriteDemoSchool();
    Exec("DELETE FROM Temp2");
    studentDataResult = 0;
    sentCalls = sent;
    PushLogin("42", "letmein");
    EXPECT_EQ(Doc().OnNewDocument(), 0);
    // Closes the document's own connection before the test reads the same database file through
    // the test environment.
    Doc().CloseDatabase();
    // Fresh inserted exactly one row, so the count is 0 when it was deleted (no calls sent) and 1
    // when it was kept (3 sent).
    EXPECT_EQ(Dump("SELECT COUNT(*) FROM [Date]"), sent == 0 ? "0\n" : "1\n");
  }
}

TEST_F(CoreStartup, GeneralDatabaseFailureShowsProblem195WithoutUpgrade) {
  WriteDemoSchool("", "DSNNAME=NO_SUCH_SOURCE\r\n");
  PushLogin("42", "letmein");
  EXPECT_EQ(Doc().OnNewDocument(), 0);
  // A data source that does not exist is not a matter of an old schema, so the upgrade must not be
  // tried, unlike with a missing column.
  EXPECT_FALSE(Has(Doc().StartupSteps(), "UpdateDatabaseSchema"));
  const auto& asked = Prompter().Calls().back();
  EXPECT_EQ(asked.name, "CMessageBox");
  EXPECT_EQ(asked.fields.at("title"), "Database needs to be repaired");
}

// A database that still cannot be reached after the upgrade: the Connection page runs
// alone, and the start-up ends whatever the user does there.
TEST_F(CoreStartup, UnreachableDatabaseOpensTheConnectionPageAlone) {
  struct Case {
    int answer;
    const char* message;
    bool amended;
  } cases[] = {{IDOK, "Settings changed - please restart application", true},
               {IDCANCEL, "Settings not changed - Unable to connect to local PV database", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Fresh();
    WriteDemoSchool();
    // The data source still points at this file, so the connection is found but SQLite cannot read
    // the contents. That leads to the upgrade, where an unknown data source name does not. The
    // temporary stream is closed at the end of the statement, before the start opens the file.
    std::ofstream(Env().File("PV_DATA_P.db"), std::ios::trunc)
        << "this is not a database file, only some text that is long enough";
    PushLogin("42", "letmein");
    // Queued after the log-in because the Connection page comes up only when the database has
    // failed to open a second time.
    Prompter().PushFields({}, c.answer);
    EXPECT_EQ(Doc().OnNewDocument(), 0);
    const Steps& steps = Doc().StartupSteps();
    // Guards the iterator arithmetic below, which needs at least three steps.
    ASSERT_GE(steps.size(), 3u);
    // The upgrade is tried once, the database is opened once more, and then the page is the last
    // step: neither OK nor Cancel leads to another attempt.
    EXPECT_EQ(Steps(steps.end() - 3, steps.end()),
              (Steps{"UpdateDatabaseSchema", "OpenCurrentDay", "CSettingsPage"}));
    const auto& asked = Prompter().Calls();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[asked.size() - 2].name, "CSettingsPage");
    EXPECT_EQ(asked[asked.size() - 2].fields.at("Mode"), "1");
    EXPECT_EQ(asked.back().text, c.message);
    EXPECT_TRUE(Logged("Could not open local PV database"));
    EXPECT_EQ(Logged("Settings amended - restart to try again"), c.amended);
    EXPECT_FALSE(
        WasAsked("Database updates have failed - please ensure\nAll other users of "
                 "Parvisto are logged out, and restart program\n\nIf the problem "
                 "persists please run this program while logged on as an "
                 "administrator\nor view Knowledgebase entry KB195"));
    EXPECT_FALSE(Has(calls, "ValidateData"));
  }
}

TEST_F(CoreStartup, MissingColumnRunsTheSchemaUpgradeAndOpensAgain) {
  WriteDemoSchool();
  // Makes the new database look like one from before the column was added, which the schema
  // upgrade must be able to repair.
  Exec("ALTER TABLE CurrentDay DROP COLUMN MinsLate");
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
  const Steps& steps = Doc().StartupSteps();
  const auto open = std::find(steps.begin(), steps.end(), "OpenCurrentDay");
  // If the step is missing, find returns end() and the distance is 0, so this one check covers
  // both a missing step and a list too short for open + 2.
  ASSERT_TRUE(steps.end() - open >= 3);
  EXPECT_EQ(*(open + 1), "UpdateDatabaseSchema");
  EXPECT_EQ(*(open + 2), "OpenCurrentDay");
  EXPECT_TRUE(Logged("Failed to open PV_DATA_P.mdb"));
}

// Both failing results skip the first run and the filter lists, and the start resumes at
// CountTemp2. Result 1 also shows the user a message, while 2 is only logged.
TEST_F(CoreStartup, AttendanceCodeFailureSkipsTheFirstRunButGoesOn) {
  struct Case {
    int result;
    bool message;
  } cases[] = {{2, false}, {1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Fresh();
    WriteDemoSchool();
    attCodeResult = c.result;
    PushLogin("42", "letmein");
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_FALSE(Has(Doc().StartupSteps(), "FirstTimeRunToday"));
    EXPECT_FALSE(Has(Doc().StartupSteps(), "FillFilterList"));
    EXPECT_TRUE(Has(Doc().StartupSteps(), "CountTemp2"));
    EXPECT_TRUE(Logged("Error attempting to create reason code array"));
    EXPECT_EQ(WasAsked("An error has occured when trying to connect to your schools database:\n"),
              c.message);
  }
}

// Each interface type has its own start-up line and kind, and some also have a hook. A type the
// program does not know, here 5, gets kind 10 and a log line but does not stop the start. Type 1
// without SIMSAttendance7 counts as an older SIMS school, with kind 0.
TEST_F(CoreStartup, MisPreparationByInterfaceType) {
  struct Case {
    int interfaceType;
    int misKind;
    const char* line;
    const char* hook;
  } cases[] = {
      {2, 1, "PV - CMIS application startup", nullptr},
      {12, 2, "PV - Integris G2 application startup", "CheckG2LinkVersion"},
      {8, 3, "PV - SEEMIS startup", nullptr},
      {11, 4, "PV - Vadide Zuzuze startup", nullptr},
      {16, 5, "PV - Progresso startup", "CheckProgressoFiles"},
      {18, 6, "PV - Progresso REST Api startup", "CheckProgressoFiles"},
      {17, 7, "PV - Scholarpack startup", "CheckScholarpackFiles"},
      {19, 8, "PV - TeacherCenter startup", "CheckTeacherCentreFiles"},
      {20, 9, "PV - Integis DataShare startup", "CheckDataShareFiles"},
      {5, 10, "Interface type not set : 5", nullptr},
      {1, 0, "School using non SIMS7 interface", "FindSIMSConnectINI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interfaceType);
    Fresh();
    WriteDemoSchool("InterfaceType=" + std::to_string(c.interfaceType) + "\r\n");
    PushLogin("42", "letmein");
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(c.misKind, Doc().m_nMISKind);
    EXPECT_TRUE(Logged(c.line));
    if (c.hook) {
      EXPECT_TRUE(Has(calls, c.hook));
    }
    // The SEEMIS-type schools check their parent table, the others do not.
    EXPECT_EQ(Has(Doc().StartupSteps(), "CheckSEEMISParentTable"), c.interfaceType == 8);
  }
}

TEST_F(CoreStartup, DeclinedSims7UpgradeWarnsAndGoesOn) {
  WriteDemoSchool("InterfaceType=1\r\nSIMSAttendance7=1\r\n");
  // PrepareMIS asks before the log-in: this No declines the offer and the OK after it closes the
  // warning. Both must be queued ahead of PushLogin.
  Prompter().Push(IDNO);
  Prompter().Push(IDOK);
  PushLogin("42", "letmein");
  EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
  EXPECT_TRUE(Logged("User declined SIMS7 upgrade"));
  EXPECT_TRUE(WasAsked(
      "Warning: You have chosen not to upgrade Parvisto to work with SIMS Attendance 7\n\nThis "
      "may cause problems using Parvisto"));
  // Declining skips only the replacement of the bridge. The rest of the SIMS 7 preparation still
  // runs, as the two hooks below show.
  EXPECT_FALSE(Has(calls, "UpdateSIMSBridge"));
  EXPECT_TRUE(Has(calls, "InstallSIMSBridgeDLL"));
  EXPECT_TRUE(Has(calls, "AdvisePVOfWriteBackSetting"));
}

TEST_F(CoreStartup, SoundCardWarning) {
  struct Case {
    bool sound;
    int optedOut;
    bool dialog;
    const char* line;
  } cases[] = {
      {true, 0, false, nullptr},
      {false, 0, true, "No soundcard detected - warning given"},
      {false, 1, false, "No soundcard detected - user has opted out of warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "sound");
    Fresh();
    WriteDemoSchool("DontWarnNoSound=" + std::to_string(c.optedOut) + "\r\n");
    // The document holds a pointer to facts, so a change made here is seen by the start. Fresh
    // resets the facts, so it has to come after that call.
    facts.soundDevice = c.sound;
    // CheckSound runs before InstallOrLogin, so the dialog's answer goes ahead of the log-in.
    // Ticking the box there must end up in the setting, as checked below.
    if (c.dialog) Prompter().PushFields({{"DontWarnNoSound", "1"}}, IDOK);
    PushLogin("42", "letmein");
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(WasAsked("CNoSoundDialog"), c.dialog);
    if (c.line) {
      EXPECT_TRUE(Logged(c.line));
    }
    if (c.dialog) {
      EXPECT_EQ(Doc().DontWarnNoSound, 1);
    }
  }
}

// Problem 327 depends on the system and the player together: version 8,0,0,4477 raises it on
// Windows 2000 but not on XP, and an empty version raises it on Windows 7. Problem 461 needs a
// .NET result of -1 and interface type 12; the same result with type 2 raises nothing. The locale
// changes only the log line.
TEST_F(CoreStartup, DiagnosticsRaiseTheirProblems) {
  struct Case {
    std::string os, player;
    int interfaceType, dotNet;
    bool problem327, problem461;
    int locale;
    const char* localeLine;
  } cases[] = {
      {"Linux 6.1.0 x86_64", "12,0,0,0", 2, 0, false, false, 2057,
       "English (United Kingdom) locale set"},
      {"Windows 2000 With Service Pack 4", "8,0,0,4477", 2, 0, true, false, 1033,
       "English (United States) locale set"},
      {"Windows XP Service Pack 3", "8,0,0,4477", 2, 0, false, false, 3081,
       "English (Australian) locale set"},
      {"Windows 7", "9,0,0,0", 2, 0, false, false, 6153, "English (Ireland) locale set"},
      {"Windows 7", "", 2, 0, true, false, 5129, "Unknown locale"},
      {"Linux", "12,0,0,0", 12, -1, false, true, 2057, "English (United Kingdom) locale set"},
      {"Linux", "12,0,0,0", 2, -1, false, false, 2057, "English (United Kingdom) locale set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.os + " " + c.player);
    Fresh();
    WriteDemoSchool("InterfaceType=" + std::to_string(c.interfaceType) + "\r\n");
    facts.osText = c.os;
    facts.mediaPlayerVersion = c.player;
    facts.localeId = c.locale;
    dotNetResult = c.dotNet;
    // LogDiagnostics comes before the log-in, so the OK for its message box has to be the first
    // answer in the queue.
    if (c.problem327) Prompter().Push(IDOK);
    PushLogin("42", "letmein");
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    // The name is tested first because fields.at throws when a dialog has no title field, as may
    // be the case with the log-in.
    bool saw327 = false;
    for (const auto& call : Prompter().Calls())
      saw327 = saw327 || (call.name == "CMessageBox" &&
                          call.fields.at("title") == "Problem with Windows Media Player");
    EXPECT_EQ(saw327, c.problem327);
    // Problem 461 has no text of its own; it is raised into the day log.
    EXPECT_EQ(Logged("KB461"), c.problem461);
    EXPECT_TRUE(Logged(c.localeLine));
  }
}

// Versions are compared part by part as numbers: 4.2 is older than 4.104 because 2 is less than
// 104, although as a decimal it would be larger, and 10.0 is newer because 10 is more than 4.
// Without the updater the start fetches PVUpdate5 and asks nothing. A No to the offer fetches
// ParvistoP instead, and the start goes on.
TEST_F(CoreStartup, ProgramUpdateOffer) {
  struct Case {
    const char* name;
    std::string central;
    bool updaterPresent;
    std::string announced;
    int answer;  // 0: no question expected
    std::vector<std::string> expected;
  } cases[] = {
      {"updater missing",
       "AutoUpdate=1\r\n",
       false,
       "4.105",
       0,
       {"CheckProgramFiles PVUpdate5 exe exe 1"}},
      {"newer, No",
       "AutoUpdate=1\r\n",
       true,
       "4.105",
       IDNO,
       {"CheckProgramFiles ParvistoP exe doc 0"}},
      {"10.0 is newer",
       "AutoUpdate=1\r\n",
       true,
       "10.0",
       IDNO,
       {"CheckProgramFiles ParvistoP exe doc 0"}},
      {"4.2 is older", "AutoUpdate=1\r\n", true, "4.2", 0, {}},
      {"same version", "AutoUpdate=1\r\n", true, "4.104", 0, {}},
      {"request failed", "AutoUpdate=1\r\n", true, "", 0, {}},
      {"SIMS Attendance 7 updates itself",
       "AutoUpdate=1\r\nSIMSAttendance7=1\r\nInterfaceType=2\r\n",
       true,
       "4.105",
       0,
       {}},
      {"setting 2", "AutoUpdate=2\r\n", true, "4.105", 0, {}},
  };
  const std::string question =
      "Please Note : There is an updated version of Parvisto now available\n\nPlease click Yes to "
      "update to the "
      "latest version";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    WriteDemoSchool(c.central);
    if (c.updaterPresent) F().WriteProg("PVUpdate5", "x");
    announcedVersion = c.announced;
    PushLogin("42", "letmein");
    if (c.answer) Prompter().Push(c.answer);
    EXPECT_EQ(Doc().OnNewDocument(), 1) << Trace();
    EXPECT_EQ(WasAsked(question), c.answer != 0);
    // Keeps only the file requests, with their arguments, so that the other hooks recorded during
    // the start do not matter and an empty list means nothing was fetched.
    std::vector<std::string> fetched;
    for (const std::string& call : calls)
      if (call.rfind("CheckProgramFiles", 0) == 0) fetched.push_back(call);
    EXPECT_EQ(fetched, c.expected);
    EXPECT_FALSE(Has(calls, "RunPVUpdate3"));
  }
}

// The program's own start: the hooks bound to the document's services.
TEST_F(CoreStartup, ConnectedServicesRunInTheirSteps) {
  WriteDemoSchool("InterfaceType=2\r\n");
  F().WriteProg("PVUpdate4", "x");
  F().WriteProg("mfc80.dll", "x");
  // The recording hooks are dropped first, so a hook that ConnectStartupServices leaves unset
  // shows up as a "not available" line instead of being answered by the fixture.
  Doc().m_StartupHooks = CStartupHooks();
  Doc().ConnectStartupServices();
  // Reads the path from the ODBC configuration itself, so the log line is checked against what is
  // registered and not against a path built by the test.
  const std::string dbFile = OdbcInstaller::ReadDataSourcePath("PV_DATA_P");
  ASSERT_FALSE(dbFile.empty());
  std::string error;
  ASSERT_TRUE(OdbcInstaller::WriteDataSource("PV_CMIS", "/srv/cmis/cmis.db", &error)) << error;
  PushLogin("42", "letmein");
  ASSERT_EQ(Doc().OnNewDocument(), 1) << Trace();
  EXPECT_TRUE(Logged("Path to PV_DATA_P.mdb : " + dbFile)) << LogText();
  EXPECT_TRUE(Logged("CMIS database path : /srv/cmis/cmis.db")) << LogText();
  EXPECT_FALSE(Logged("LogODBCPaths not available"));
  EXPECT_TRUE(Logged("mfc80.dll"));
  EXPECT_TRUE(Logged("Microsoft .Net v2.0"));
  EXPECT_FALSE(Logged("CheckMFCRuntime not available"));
  EXPECT_FALSE(Logged("ValidateData not available"));
  // A CMIS school's codes come through the CMIS connection, which this machine lacks.
  EXPECT_FALSE(Logged("CreateAttCodeArray not available"));
  // The failed CMIS connection is logged but does not end the start, which has already returned 1
  // above.
  EXPECT_TRUE(Logged("Could not open CMIS database - check datasource"));
}

}  // namespace
