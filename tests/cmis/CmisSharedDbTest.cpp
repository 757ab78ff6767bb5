// The call-list commands on a database that another workstation or program holds: the
// command waits behind a please-wait window that keeps being pumped and offers Cancel,
// then lists each pupil once; a cancel or a wait that runs out keeps nothing and says so
// in words, with no message before it that reads as success.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "cmis/CMIS.h"
#include "core/CommandWriteLock.h"
#include "core/FetchStep.h"
#include "core/MainFrameModel.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/WaitWindow.h"
#include "pupildialogs/PickerQueries.h"
#include "pupildialogs/SelectPupils.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/cmis/CmisDay.h"
#include "tests/core/OtherWorkstation.h"

namespace {

using pv::testing::SimProcess;

// The main window as the document pumps it: each pump runs the test's step.
class PumpingFrame : public IMainFrame {
 public:
  void ToggleSideBar() override {}
  void SetViewModeCombo(int) override {}
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override {
    ++pumps;
    if (onPump) onPump(pumps);
    return true;
  }
  int pumps = 0;
  std::function<void(int)> onPump;
};

// Another program's connection to the shared file, holding it the given way.
class Holder {
 public:
  Holder(const std::string& file, const char* begin) {
    sqlite3_open(file.c_str(), &db_);
    Exec(begin);
    // A read transaction holds its lock only once it has read.
    Exec("SELECT COUNT(*) FROM CurrentDay");
  }
  ~Holder() {
    Release();
    sqlite3_close(db_);
  }
  void Release() {
    if (held_) Exec("COMMIT");
    held_ = false;
  }
  bool Held() const { return held_; }

 private:
  void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
  sqlite3* db_ = nullptr;
  bool held_ = true;
};

class CmisSharedDbTest : public CmisDb {
 protected:
  void SetUp() override {
    CmisDb::SetUp();
    if (HasFatalFailure()) return;
    setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    SetUpDay(Doc());
    OpenCmis(Day(0, today), "", 0);
    ASSERT_EQ(0, Doc().CreateAttCodeArray());
    CCMIS cmis;
    cmis.GetSessionTimes(&Doc());
    cmis.GetRelationCodes(&Doc());
    ASSERT_EQ(1, Doc().GetTempStudentDataCMIS());
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start());
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    Doc().m_bSecureLink = 1;
    Doc().ProxyType = 0;
    Doc().Timeout = 10;
    Doc().SetWaitWindow(&wait);
    Doc().SetMainFrame(&frame);
  }
  void TearDown() override {
    Doc().SetMainFrame(nullptr);
    Doc().SetWaitWindow(nullptr);
    Doc().DeleteInternetSession();
    CmisDb::TearDown();
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& call : Prompter().Calls())
      if (call.kind == "MessageBox") texts.push_back(call.text);
    return texts;
  }
  std::string DbFile() { return env.File("PV_DATA_P.db"); }

  std::unique_ptr<SimProcess> sim;
  CRecordingWaitWindow wait;
  PumpingFrame frame;
};

const char* const kListed = "SELECT RecID, Session, Status FROM CurrentDay ORDER BY RecID, Session";

TEST_F(CmisSharedDbTest, GetAbsentWaitsForAHeldDatabaseThenListsEachPupilOnce) {
  // The list Get Absent makes on a free database.
  Doc().OnGetAbsentStudents();
  const std::string listed = Dump(kListed);
  ASSERT_EQ("10\n", Dump("SELECT COUNT(*) FROM CurrentDay"));
  ASSERT_TRUE(Messages().empty());
  struct Case {
    const char* hold;  // how the other program holds the file
    bool cancel;       // the office presses Cancel at the second pump; else the hold ends then
  } const cases[] = {
      // Held for writing: nothing is read or written before the hold ends.
      {"BEGIN EXCLUSIVE", false},
      {"BEGIN IMMEDIATE", false},
      // Read for a long time: the rows are written, then their commit waits.
      {"BEGIN", false},
      {"BEGIN EXCLUSIVE", true},
      {"BEGIN IMMEDIATE", true},
      // The rows written before the cancel are undone with their marks.
      {"BEGIN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hold) + (c.cancel ? " cancelled" : " released"));
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    const size_t asked = Prompter().Calls().size();
    frame.pumps = 0;
    Holder holder(DbFile(), c.hold);
    bool cancelOffered = false, waitSaid = false;
    frame.onPump = [&](int pump) {
      cancelOffered = cancelOffered || wait.cancelVisible;
      waitSaid = waitSaid || wait.second.find("Waiting for the database") != std::string::npos;
      if (pump < 2) return;
      if (c.cancel)
        wait.cancelled = true;
      else
        holder.Release();
    };
    Doc().OnGetAbsentStudents();
    holder.Release();
    EXPECT_GE(frame.pumps, 2);
    EXPECT_TRUE(cancelOffered);
    EXPECT_TRUE(waitSaid);
    std::vector<std::string> shown = Messages();
    shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
    if (c.cancel) {
      EXPECT_EQ("", Dump("SELECT RecID FROM CurrentDay"));
      EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected <> 0"));
      ASSERT_EQ(1u, shown.size());
      EXPECT_NE(std::string::npos, shown[0].find("Get Absent Students was cancelled")) << shown[0];
      EXPECT_NE(std::string::npos, shown[0].find("another workstation or another program"))
          << shown[0];
    } else {
      EXPECT_EQ(listed, Dump(kListed));
      EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 t JOIN CurrentDay c ON c.RecID = "
                            "t.RecID WHERE t.Selected = 0 OR t.Selected IS NULL"));
      EXPECT_TRUE(shown.empty()) << shown[0];
    }
    EXPECT_FALSE(wait.exists);
  }
}

// Recheck data while another program holds the database: CMIS is read while nothing is
// written, so that the wait for the database is offered with Cancel at once rather than
// after minutes of a window that does not answer, and the office's Cancel leaves the pupil
// list exactly as the morning read it (here with names CMIS has changed since), each pupil
// once.
TEST_F(CmisSharedDbTest, RecheckDataCancelledInItsWaitLeavesThePupilListAsItWas) {
  const char* const kPupils =
      "SELECT RecID, Forename, Surname, Yr_Reg, Selected FROM Temp2 ORDER BY RecID, DOSRecID";
  Exec("UPDATE Temp2 SET Forename = 'Morning'");
  const std::string morning = Dump(kPupils);
  ASSERT_NE("", morning);
  ASSERT_EQ("0\n", Dump("SELECT COUNT(*) FROM (SELECT RecID FROM Temp2 GROUP BY RecID HAVING "
                        "COUNT(*) > 1)"));
  const size_t asked = Prompter().Calls().size();
  frame.pumps = 0;
  Holder holder(DbFile(), "BEGIN IMMEDIATE");
  bool cancelOffered = false;
  const auto pressed = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration offered{};
  frame.onPump = [&](int pump) {
    if (!cancelOffered && wait.cancelVisible) offered = std::chrono::steady_clock::now() - pressed;
    cancelOffered = cancelOffered || wait.cancelVisible;
    if (pump >= 2) wait.cancelled = true;
  };
  Doc().RecheckData();
  frame.onPump = nullptr;
  holder.Release();
  ASSERT_TRUE(cancelOffered);
  // A loaded machine offers it within seconds; a write in the fetch step would first wait
  // out the data source's own wait of minutes.
  EXPECT_LT(offered, std::chrono::seconds(60))
      << std::chrono::duration_cast<std::chrono::seconds>(offered).count() << " s";
  EXPECT_EQ(morning, Dump(kPupils));
  std::vector<std::string> shown = Messages();
  shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::string::npos, shown[0].find("Recheck data was cancelled")) << shown[0];
  EXPECT_FALSE(wait.exists);
}

TEST_F(CmisSharedDbTest, ACommandThatWaitsOutItsLimitKeepsNothingAndSaysWhy) {
  Holder holder(DbFile(), "BEGIN EXCLUSIVE");
  {
    CCommandWriteLock lock(Doc(), "Get Absent Students", std::chrono::milliseconds(1500));
    EXPECT_FALSE(lock.Take("Searching Attendance Data"));
  }
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].find("kept it busy")) << shown[0];
  EXPECT_NE(std::string::npos, shown[0].find("Nothing has been changed")) << shown[0];
  EXPECT_GT(frame.pumps, 0);
  EXPECT_TRUE(
      Logged("Get Absent Students: the database could not be changed: another connection "
             "held it for 1 s"));
}

// A database file this workstation may only read (opened read-only, as a file without
// write permission opens, which binds the superuser too): Get Absent Students is refused
// before it searches, in words that say the file cannot be changed, without waiting.
TEST_F(CmisSharedDbTest, ACommandOnADatabaseThatCanOnlyBeReadIsRefusedAtOnce) {
  Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
  Doc().CloseDatabase();
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_DATA_P", OdbcInstaller::kDriverName,
      {{"Database", "file:" + DbFile() + "?mode=ro"}, {"NoCreat", "1"}}, nullptr));
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().OnGetAbsentStudents();
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::string::npos, shown[0].find("can only be read, not changed")) << shown[0];
  EXPECT_EQ(std::string::npos, shown[0].find("Nothing from this run")) << shown[0];
  EXPECT_FALSE(Logged("Get Absent Students: the database is in use elsewhere - waiting"));
  EXPECT_TRUE(
      Logged("Get Absent Students: the database could not be changed: it refused the write lock "))
      << DayLog();
  EXPECT_TRUE(Logged("attempt to write a readonly database")) << DayLog();
  EXPECT_EQ("", Dump("SELECT RecID FROM CurrentDay"));
}

// One pupil's row refused part way through the search (a file turned read-only, say): the
// list and the pupils' marks stay as they were, and the office is told nothing was kept.
TEST_F(CmisSharedDbTest, AChangeRefusedPartWayKeepsNothingOfTheCommand) {
  Exec(
      "DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;"
      "CREATE TRIGGER refuse BEFORE INSERT ON CurrentDay WHEN NEW.RecID = 'P05' BEGIN "
      "SELECT RAISE(ABORT, 'attempt to write a readonly database'); END;");
  Doc().OnGetAbsentStudents();
  Exec("DROP TRIGGER refuse");
  EXPECT_EQ("", Dump("SELECT RecID FROM CurrentDay"));
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected <> 0"));
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::string::npos,
            shown[0].find("Nothing from this run of Get Absent Students has been kept"))
      << shown[0];
}

// The disk that holds the shared database fills part way through a search: the day stays
// exactly as it was (the list and every pupil's mark), the office reads in words that the
// disk is full and that the command can be pressed again, and pressing it again once
// there is room lists every pupil.
TEST_F(CmisSharedDbTest, ADiskThatFillsDuringASearchLeavesTheDayAsItWas) {
  const char* const kDay =
      "SELECT 'C', RecID, Session, Status FROM CurrentDay UNION ALL "
      "SELECT 'T', RecID, Selected, '' FROM Temp2 ORDER BY 1, 2, 3";
  // Get Late runs the same command with another search; its list is too short to fill a
  // disk here for sure, so the whole program's test fills one under it.
  const std::string command = "Get Absent Students";
  OdbcSession& session = *Doc().GetLocalSession();
  // Pages the file may still grow by: a few rows' worth, or none.
  for (const int room : {2, 0}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " pages");
    const auto dayStart = [&] { Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0"); };
    // The full list on a disk with room, then the same day from its start.
    dayStart();
    Doc().OnGetAbsentStudents();
    const std::string listed = Dump(kListed);
    ASSERT_NE("", listed);
    dayStart();
    // Small pages, packed, so that a new row of the list needs pages of its own.
    Exec("PRAGMA page_size = 512; VACUUM");
    const std::string before = Dump(kDay);
    const size_t asked = Prompter().Calls().size();
    const int pages = std::atoi(Dump("PRAGMA page_count").c_str());
    ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = " + std::to_string(pages + room)));
    Doc().OnGetAbsentStudents();
    EXPECT_EQ(before, Dump(kDay));
    std::vector<std::string> shown = Messages();
    shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
    EXPECT_NE(std::string::npos, shown[0].find("the disk that holds its database is full"))
        << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find("press " + command + " again")) << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find("Nothing from this run of " + command)) << shown[0];
    EXPECT_EQ(std::string::npos, shown[0].find("no transaction")) << shown[0];
    EXPECT_FALSE(session.InTransaction());

    ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = 1073741823"));
    Doc().OnGetAbsentStudents();
    EXPECT_EQ(listed, Dump(kListed));
    EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 t JOIN CurrentDay c ON c.RecID = "
                          "t.RecID WHERE t.Selected = 0 OR t.Selected IS NULL"));
  }
}

TEST_F(CmisSharedDbTest, APupilListedMeanwhileIsLeftOut) {
  // Another workstation listed these pupils after this one read the pupil list, which
  // still shows them free.
  struct Case {
    const char* listed;  // RecID and session of the other workstation's row
    const char* rows;    // P01's rows afterwards
    const char* found;   // the search's count of new absences, in the log
  } const cases[] = {
      {"('P01', 'AM')", "AM\n", "\t9 new absences found"},
      {"('P01', 'PM')", "AM\nPM\n", "\t10 new absences found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    Exec(
        std::string("INSERT INTO CurrentDay (SchoolID, RecID, Session) SELECT 5, * FROM (VALUES ") +
        c.listed + ")");
    const size_t from = DayLog().size();
    Doc().OnGetAbsentStudents();
    EXPECT_EQ(c.rows, Dump("SELECT Session FROM CurrentDay WHERE RecID = 'P01' ORDER BY Session"));
    EXPECT_EQ("10\n", Dump("SELECT COUNT(DISTINCT RecID) FROM CurrentDay"));
    EXPECT_EQ("-1\n", Dump("SELECT Selected FROM Temp2 WHERE RecID = 'P01'"));
    EXPECT_NE(std::string::npos, DayLog().find(c.found, from)) << DayLog().substr(from);
  }
}

TEST_F(CmisSharedDbTest, SendReceiveWaitsForAHeldDatabaseInsteadOfStallingOnItsSteps) {
  Holder holder(DbFile(), "BEGIN EXCLUSIVE");
  frame.onPump = [&](int pump) {
    if (pump >= 3) wait.cancelled = true;
  };
  Doc().OnSendReceive();
  EXPECT_TRUE(sim->Requests().empty());
  const std::vector<std::string> shown = Messages();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::string::npos, shown[0].find("Send/Receive was cancelled")) << shown[0];
  EXPECT_FALSE(wait.exists);
}

// The CMIS server busy, its database held in turns (as a loaded server answers each
// question late): while it is held, and the command is waiting for its answer, another
// workstation writes to the shared database at once (no busy wait). Nothing of the
// command holds that database while CMIS is asked: the start's pupil load, Get Absent,
// Get Late and Re-check read CMIS first and write after. The lists are as on a free CMIS.
TEST_F(CmisSharedDbTest, AnotherWorkstationWritesWhileCMISIsSlow) {
  const char* const commands[] = {"First start", "Get Absent Students", "Get Late Students",
                                  "Re-check parent contacts"};
  const char* const kRows =
      "SELECT RecID, Session, Status, ContactFirstName, DayPhone FROM CurrentDay ORDER BY RecID, "
      "Session";
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    const std::string name = command;
    auto prepare = [&] {
      Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
      if (name == "First start") Exec("DELETE FROM Temp2");
      if (name == "Re-check parent contacts") {
        Doc().OnGetAbsentStudents();
        Exec("UPDATE CurrentDay SET ContactFirstName = 'stale', Status = 'UNABLE to Call'");
      }
    };
    auto press = [&] {
      if (name == "First start") return Doc().GetStudentData() != 0;
      if (name == "Get Absent Students")
        Doc().OnGetAbsentStudents();
      else if (name == "Get Late Students")
        Doc().OnGetLateStudents();
      else
        Doc().OnRecheckParentContacts();
      return true;
    };
    auto state = [&] {
      return Dump(kRows) + "--\n" +
             Dump(
                 "SELECT RecID, Forename, Surname, Yr_Reg, Yr, Reg, House, Language, Selected "
                 "FROM Temp2 ORDER BY RecID");
    };
    prepare();
    ASSERT_TRUE(press());
    const std::string free = state();
    prepare();
    std::atomic<bool> done{false};
    std::atomic<int> holds{0};
    int writes = 0, refused = 0, longest = 0, holdsRefused = 0;
    std::string refusal;
    std::thread server([&] {
      sqlite3* cmis = nullptr;
      sqlite3* local = nullptr;
      sqlite3_open(env.File("cmis.db").c_str(), &cmis);
      sqlite3_open(DbFile().c_str(), &local);
      int run = 0;
      while (!done) {
        if (sqlite3_exec(cmis, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
          ++holds;
          // While it is held the command waits for its answer; meanwhile the other
          // workstation writes every 25 ms.
          const int refusedBefore = refused;
          for (int i = 0; i < 12; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            char* error = nullptr;
            const std::string sql =
                "BEGIN IMMEDIATE; INSERT INTO CurrentDay (SchoolID, RecID, Session) VALUES (" +
                std::to_string(Doc().SchID + 1) + ", 'Q" + std::to_string(writes) +
                "', 'AM'); COMMIT";
            ++writes;
            if (sqlite3_exec(local, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
              ++refused;
              longest = std::max(longest, ++run);
              if (error) refusal = error;
              sqlite3_exec(local, "ROLLBACK", nullptr, nullptr, nullptr);
            } else {
              run = 0;
            }
            sqlite3_free(error);
          }
          if (refused > refusedBefore) ++holdsRefused;
          sqlite3_exec(cmis, "COMMIT", nullptr, nullptr, nullptr);
        }
        // The server takes the database again as soon as the statement it let through is
        // done.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      sqlite3_close(local);
      sqlite3_close(cmis);
    });
    const size_t asked = Prompter().Calls().size();
    // The command starts while the server holds its database.
    while (holds == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool loaded = press();
    done = true;
    server.join();
    std::printf(
        "[ %s ] CMIS held %d times, %d of them with a write refused; other workstation's "
        "writes refused %d of %d, longest run %d\n",
        command, holds.load(), holdsRefused, refused, writes, longest);
    EXPECT_LT(0, writes);
    // The command's one short write step may meet a hold or two (it asks CMIS nothing);
    // no wait for CMIS meets a refusal.
    EXPECT_LE(holdsRefused, 2) << refusal;
    EXPECT_EQ(
        std::to_string(writes - refused) + "\n",
        Dump("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID)));
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
    std::string said;
    for (size_t i = asked; i < Prompter().Calls().size(); ++i)
      if (Prompter().Calls()[i].kind == "MessageBox") said += Prompter().Calls()[i].text + "\n";
    // A CMIS that refuses a question outright now and then (SQLite's "database is locked"
    // without a wait) is said: a pupil's contacts left out and named, or the pupil list not
    // loaded. The next press, as the office is asked to, takes it in.
    if (!said.empty() || !loaded) {
      std::printf("[ %s ] said: %s\n", command, said.c_str());
      EXPECT_TRUE(press());
    }
    EXPECT_EQ(free, state()) << said;
  }
}

// Each statement to CMIS and each box or dialog for the office meets another workstation's
// write to the shared database, refused at once if this workstation held it: no question
// to CMIS and no box waits inside a write of the shared database, on the paths that read
// CMIS (the relation codes of the day's first start included).
TEST_F(CmisSharedDbTest, NoCMISStatementOrBoxWaitsInsideAWrite) {
  struct Path {
    const char* name;
    std::function<void()> run;
    bool asks = true;  // the path asks CMIS or the office something
  } const paths[] = {
      {"relation codes at the first start of a day with none stored",
       [&] {
         Exec("DELETE FROM CMISRelations");
         Doc().ParResp = 1;
         Doc().ConnectStartupServices();
         Doc().m_DayServices.GetCMISRelationCodes();
       }},
      {"Get Absent Students", [&] { Doc().OnGetAbsentStudents(); }},
      {"Get Late Students", [&] { Doc().OnGetLateStudents(); }},
      {"Re-check parent contacts",
       [&] {
         Doc().OnGetAbsentStudents();
         Exec("UPDATE CurrentDay SET ContactFirstName = 'stale'");
         Doc().OnRecheckParentContacts();
       }},
      {"Recheck data", [&] { Doc().RecheckData(); }},
      // A write step whose reader asks what its fetch step did not: not asked, and the
      // reader hears that CMIS did not answer.
      {"a question the fetch step did not ask, in a write step",
       [&] {
         CFetchStep fetch;
         ASSERT_TRUE(fetch.End(Doc(), "Get Absent Students"));
         CCommandWriteLock lock(Doc(), "Get Absent Students");
         ASSERT_TRUE(lock.Take("Searching Attendance Data"));
         EXPECT_EQ(-1, CCMIS::ForEachCMISRow(&Doc(), "SELECT ClassId FROM CLASSIFICATIONS",
                                             [](const CCMIS::Row&) {}));
         lock.Release();
       },
       false},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    OtherWorkstation other(DbFile(), Doc().SchID + 1);
    PrompterWithOtherWorkstation shown(Prompter(), other);
    Doc().SetPrompter(&shown);
    Doc().GetCMISDatabase().m_pSession->SetStatementObserver(
        [&](const std::string& sql) { other.Write("CMIS: " + sql); });
    path.run();
    Doc().GetCMISDatabase().m_pSession->SetStatementObserver(nullptr);
    Doc().SetPrompter(&Prompter());
    std::printf("[ %s ] other workstation's writes refused %d of %d\n", path.name, other.Refused(),
                other.writes);
    if (path.asks) {
      EXPECT_LT(0, other.writes);
    }
    EXPECT_EQ(0, other.Refused()) << other.Where();
    EXPECT_EQ(
        std::to_string(other.writes - other.Refused()) + "\n",
        Dump("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID)));
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
  }
  // The codes were stored as CMIS gave them.
  EXPECT_NE("0\n", Dump("SELECT COUNT(*) FROM CMISRelations"));
}

}  // namespace

// Get Absent and Get Late on a CMIS that does not answer, or answers only in part: a row a
// failure. The command says in one box what CMIS did not answer and that nothing was
// changed, never that no pupil was found; the list and the pupils' marks stay as they
// were; and the next press, CMIS mended, lists the day's pupils. Codes the start could not
// read are read again; a pupil whose contacts alone did not come is left out by name; a
// day without marks says that none was found.
TEST_F(CmisSharedDbTest, ACMISThatDoesNotAnswerIsSaidAndTheNextPressListsEveryone) {
  const char* const kDay =
      "SELECT 'C', RecID, Session, Status, ContactFirstName FROM CurrentDay UNION ALL "
      "SELECT 'T', RecID, Selected, '', '' FROM Temp2 ORDER BY 1, 2, 3";
  // A value CMIS cannot give: SQLite's abs() of the smallest integer is an error.
  const std::string fails = "abs(0 * Day17 - 9223372036854775807 - 1)";
  const std::string marksBreakOff =
      "ALTER TABLE NSTUATTDATA RENAME TO AttRows; CREATE VIEW NSTUATTDATA AS SELECT CASE WHEN "
      "Day17 = 6 THEN " +
      fails + " ELSE StudentId END AS StudentId, RollCallId, SetId, CalYear, CalMonth, Day17 FROM "
              "AttRows";
  const std::string marksMended = "DROP VIEW NSTUATTDATA; ALTER TABLE AttRows RENAME TO NSTUATTDATA";
  const std::string p16Relations =
      "ALTER TABLE NSTURELCONTACTS RENAME TO RelRows; CREATE VIEW NSTURELCONTACTS AS SELECT "
      "StudentId, SetId, ContactID, CASE WHEN StudentId = 'P16' THEN abs(0 * ContactID - "
      "9223372036854775807 - 1) ELSE ConPriority END AS ConPriority, ConRelat, ParentalResp FROM "
      "RelRows";
  const std::string relationsMended =
      "DROP VIEW NSTURELCONTACTS; ALTER TABLE RelRows RENAME TO NSTURELCONTACTS";
  const std::string emptyDay =
      "ALTER TABLE NSTUATTDATA RENAME TO AttRows; CREATE TABLE NSTUATTDATA AS SELECT * FROM "
      "AttRows WHERE 0";
  const std::string emptyDayMended =
      "DROP TABLE NSTUATTDATA; ALTER TABLE AttRows RENAME TO NSTUATTDATA";
  struct Case {
    const char* what;
    int mode;              // 0 Get Absent, 1 Get Late
    int useRepublic;       // contacts from the related contacts (0) or the pupil record (1)
    std::string atStart;   // broken while the start reads the codes and roll calls
    std::string fault;     // broken for the press ("" with `atStart`: mended before it)
    std::string mend;      // after the press
    bool held;             // CMIS's database held throughout the press
    const char* said;      // what the box says CMIS did not answer; "" for none
    const char* leftOut;   // the one box that names a pupil left out; "" for none
    bool listsAll;         // the press itself lists the day's pupils
    bool lessons = false;  // the demonstration school, whose lesson marks are searched too
  } const cases[] = {
      {"CMIS held throughout", 0, 0, "", "", "", true, "CMIS did not answer for ", "", false},
      {"CMIS held throughout", 1, 0, "", "", "", true, "CMIS did not answer for ", "", false},
      {"the marks question refused", 0, 0, "", "ALTER TABLE NSTUATTDATA RENAME TO AttRows",
       "ALTER TABLE AttRows RENAME TO NSTUATTDATA", false,
       "CMIS did not answer for the day's absence marks", "", false},
      {"the marks question refused", 1, 0, "", "ALTER TABLE NSTUATTDATA RENAME TO AttRows",
       "ALTER TABLE AttRows RENAME TO NSTUATTDATA", false,
       "CMIS did not answer for the day's late marks", "", false},
      // The pupils of the first code are read, and asked about, before the second breaks
      // off: none of them is listed, whichever form their contacts come in.
      {"the marks broken off part way", 0, 0, "", marksBreakOff, marksMended, false,
       "CMIS did not answer for the day's absence marks", "", false},
      {"the marks broken off part way", 0, 1, "", marksBreakOff, marksMended, false,
       "CMIS did not answer for the day's absence marks", "", false},
      {"codes not read at the start", 0, 0, "ALTER TABLE ATTCATAGORY RENAME TO Cats", "",
       "", false, "", "", true},
      {"codes not read at the start", 1, 0, "ALTER TABLE ATTCATAGORY RENAME TO Cats", "",
       "", false, "", "", true},
      {"roll calls not read at the start", 0, 0, "ALTER TABLE ATTROLLCALL RENAME TO Calls", "",
       "", false, "", "", true},
      {"codes not read at the start nor now", 0, 0, "ALTER TABLE ATTCATAGORY RENAME TO Cats",
       "(still broken)", "ALTER TABLE Cats RENAME TO ATTCATAGORY", false,
       "CMIS did not answer for the attendance codes and session times", "", false},
      {"codes not read at the start nor now", 1, 0, "ALTER TABLE ATTCATAGORY RENAME TO Cats",
       "(still broken)", "ALTER TABLE Cats RENAME TO ATTCATAGORY", false,
       "CMIS did not answer for the attendance codes and session times", "", false},
      {"one pupil's contacts not given", 1, 0, "", p16Relations, relationsMended, false, "",
       "Get Late Students could not get the contacts of this pupil from the MIS:\n  Pip Page",
       false},
      {"the lesson marks question refused", 0, 0, "", "ALTER TABLE BETTDemo RENAME TO Lessons",
       "ALTER TABLE Lessons RENAME TO BETTDemo", false,
       "CMIS did not answer for the day's lesson marks", "", false, true},
      // A day without marks is the one day that says none was found.
      {"real empty day", 0, 0, "", emptyDay, emptyDayMended, false, "", "", false},
      {"real empty day", 1, 0, "", emptyDay, emptyDayMended, false, "", "", false},
  };
  for (const Case& c : cases) {
    const std::string command = c.mode == 0 ? "Get Absent Students" : "Get Late Students";
    SCOPED_TRACE(command + ", " + c.what + (c.useRepublic != 0 ? ", pupil record" : ""));
    Doc().UseRepublic = c.useRepublic;
    // The school as it was, whichever way the row ends.
    struct School {
      CParvistoPDoc& doc;
      int id = doc.SchID;
      ~School() {
        doc.SchID = id;
        doc.LESSON = 0;
      }
    } school{Doc()};
    if (c.lessons) {
      Doc().SchID = 16086;
      Doc().LESSON = 1;
      Doc().LessonCodes = "1;";
      ASSERT_TRUE(env.Exec("cmis.db", "DELETE FROM BETTDemo; INSERT INTO BETTDemo VALUES ('P15', "
                                      "'1', 'N')"));
    }
    auto press = [&] { c.mode == 0 ? Doc().OnGetAbsentStudents() : Doc().OnGetLateStudents(); };
    // The day's start on a CMIS that answers, and its list.
    for (AttendanceCodeEntry& entry : Doc().m_AttCodes) entry = AttendanceCodeEntry();
    Doc().CreateAttCodeArray();
    CCMIS().GetSessionTimes(&Doc());
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    press();
    const std::string everyone = Dump(kDay);
    ASSERT_NE(std::string::npos, everyone.find(c.lessons  ? "C|P15|LESSON 1"
                                               : c.mode == 0 ? "C|P01|AM"
                                                             : "C|P16|LATE AM"))
        << everyone;
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    if (!c.atStart.empty()) {
      // The start of the day's reads, CMIS failing for them.
      for (AttendanceCodeEntry& entry : Doc().m_AttCodes) entry = AttendanceCodeEntry();
      Doc().m_strCMISAMRollCall.clear();
      Doc().m_strCMISPMRollCall.clear();
      ASSERT_TRUE(env.Exec("cmis.db", c.atStart));
      Doc().CreateAttCodeArray();
      CCMIS().GetSessionTimes(&Doc());
      // Mended before the press, or still broken for it.
      const std::string start = c.atStart;
      const std::string undo = "ALTER TABLE " + start.substr(start.rfind(' ') + 1) +
                               " RENAME TO " + start.substr(12, start.find(' ', 12) - 12);
      if (c.fault.empty()) {
        ASSERT_TRUE(env.Exec("cmis.db", undo));
      }
    } else if (!c.fault.empty()) {
      ASSERT_TRUE(env.Exec("cmis.db", c.fault));
    }
    const std::string before = Dump(kDay);
    const size_t asked = Prompter().Calls().size();
    {
      std::unique_ptr<Holder> holder;
      if (c.held) holder = std::make_unique<Holder>(env.File("cmis.db"), "BEGIN EXCLUSIVE");
      press();
    }
    if (!c.mend.empty()) {
      ASSERT_TRUE(env.Exec("cmis.db", c.mend));
    }
    std::vector<std::string> shown = Messages();
    shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
    std::string told;
    for (const std::string& box : shown) told += "[" + box.substr(0, box.find('\n')) + "] ";
    std::string listed = Dump("SELECT COUNT(*) FROM CurrentDay");
    listed.pop_back();
    std::printf("[ row ] %s | %s | told: %s| listed: %s | changed: %s\n", command.c_str(), c.what,
                told.c_str(), listed.c_str(), Dump(kDay) == before ? "no" : "yes");
    if (c.listsAll) {
      EXPECT_EQ(everyone, Dump(kDay));
      EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
      continue;
    }
    EXPECT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
    if (shown.empty()) continue;
    if (*c.said == '\0' && *c.leftOut == '\0') {
      EXPECT_EQ(c.mode == 0 ? "No new absent pupils found" : "No new late pupils found", shown[0]);
    } else {
      EXPECT_EQ(std::string::npos, shown[0].find("No new")) << shown[0];
    }
    if (*c.said != '\0') {
      EXPECT_NE(std::string::npos,
                shown[0].find(command + " could not read the school's data from the MIS: " +
                              c.said))
          << shown[0];
      EXPECT_NE(std::string::npos, shown[0].find("Nothing has been changed")) << shown[0];
      EXPECT_NE(std::string::npos, shown[0].find("Please run " + command + " again")) << shown[0];
    } else if (*c.leftOut != '\0') {
      EXPECT_NE(std::string::npos, shown[0].find(c.leftOut)) << shown[0];
    }
    EXPECT_EQ(before, Dump(kDay));
    press();
    EXPECT_EQ(everyone, Dump(kDay));
  }
  Doc().UseRepublic = 0;
}

// The attendance categories as an SQL Server keeps them: codes padded with blanks to the
// column's width, a category without a code (empty or NULL), which sorts first. The day's
// pupils are listed as from a clean set; a list of codes none of which the set carries is
// said in words with nothing changed, never taken for a day without absences.
TEST_F(CmisSharedDbTest, TheSetsAttendanceCodesAsCMISStoresThemFindTheDaysPupils) {
  const char* const kDay = "SELECT RecID, Session, Status FROM CurrentDay ORDER BY RecID, Session";
  struct Case {
    const char* what;
    int mode;             // 0 Get Absent, 1 Get Late
    const char* shape;    // done to the categories before the day's start reads them
    const char* codes;    // the school's codes searched ("" leaves the day's own)
    const char* said;     // what the one box says; "" when the day's pupils are listed
  } const cases[] = {
      {"codes padded with blanks", 0,
       "UPDATE ATTCATAGORY SET Code = substr(Code || '          ', 1, 10), DType = "
       "substr(DType || '          ', 1, 10), Expl = substr(Expl || '          ', 1, 10)",
       "", ""},
      {"codes padded with blanks", 1,
       "UPDATE ATTCATAGORY SET Code = substr(Code || '          ', 1, 10), DType = "
       "substr(DType || '          ', 1, 10), Expl = substr(Expl || '          ', 1, 10)",
       "", ""},
      {"a category with an empty code", 0,
       "INSERT INTO ATTCATAGORY VALUES ('', 'Blank', 3, '', 'ABS', '', '2026')", "", ""},
      {"a category with a NULL code", 1,
       "INSERT INTO ATTCATAGORY VALUES (NULL, 'Blank', 3, '', 'ABS', '', '2026')", "", ""},
      {"a code padded with blanks in front", 0, "UPDATE ATTCATAGORY SET Code = '  ' || Code",
       "", ""},
      {"none of the school's codes in the set", 0, "", "Q;Z;",
       "none of the school's absence codes (Q;Z;) is an attendance code of CMIS for the set "
       "2026"},
      {"none of the school's codes in the set", 1, "", "Q;",
       "none of the school's late codes (Q;) is an attendance code of CMIS for the set 2026"},
  };
  const std::string reasons = Doc().ReasonCodes, lates = Doc().LateCodes;
  auto start = [&] {
    for (AttendanceCodeEntry& entry : Doc().m_AttCodes) entry = AttendanceCodeEntry();
    Doc().CreateAttCodeArray();
    CCMIS().GetSessionTimes(&Doc());
  };
  ASSERT_TRUE(env.Exec("cmis.db", "CREATE TABLE CatsKept AS SELECT * FROM ATTCATAGORY"));
  for (const Case& c : cases) {
    const std::string command = c.mode == 0 ? "Get Absent Students" : "Get Late Students";
    SCOPED_TRACE(command + ", " + c.what);
    auto press = [&] { c.mode == 0 ? Doc().OnGetAbsentStudents() : Doc().OnGetLateStudents(); };
    start();
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    press();
    const std::string everyone = Dump(kDay);
    ASSERT_NE(std::string::npos, everyone.find(c.mode == 0 ? "P01|AM|" : "P16|LATE AM|"))
        << everyone;
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
    if (*c.shape != '\0') {
      ASSERT_TRUE(env.Exec("cmis.db", c.shape));
    }
    if (*c.codes != '\0') (c.mode == 0 ? Doc().ReasonCodes : Doc().LateCodes) = c.codes;
    start();
    const std::string before = Dump(kDay);
    const size_t asked = Prompter().Calls().size();
    press();
    std::vector<std::string> shown = Messages();
    shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
    Doc().ReasonCodes = reasons;
    Doc().LateCodes = lates;
    ASSERT_TRUE(env.Exec("cmis.db",
                         "DELETE FROM ATTCATAGORY; INSERT INTO ATTCATAGORY SELECT * FROM CatsKept"));
    std::string listed = Dump("SELECT COUNT(*) FROM CurrentDay");
    listed.pop_back();
    std::printf("[ row ] %s | %s | told: %s | listed: %s\n", command.c_str(), c.what,
                shown.empty() ? "-" : shown[0].substr(0, shown[0].find('\n')).c_str(),
                listed.c_str());
    if (*c.said == '\0') {
      EXPECT_EQ(everyone, Dump(kDay));
      EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
      continue;
    }
    EXPECT_EQ(before, Dump(kDay));
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
    EXPECT_NE(std::string::npos, shown[0].find(c.said)) << shown[0];
    EXPECT_EQ(std::string::npos, shown[0].find("No new")) << shown[0];
    EXPECT_NE(std::string::npos, shown[0].find("Nothing has been changed")) << shown[0];
  }
}

// Select Students on CMIS asks CMIS for the chosen pupils' contacts before it takes the
// shared database (its write step asks CMIS nothing). A pupil whose contacts cannot be
// read is left out by name; the others are added, as Get Absent adds them.
TEST_F(CmisSharedDbTest, SelectStudentsAsksCMISFirstAndLeavesOutAPupilWhoseContactsDoNotCome) {
  const char* const kRows =
      "SELECT RecID, Session, ContactFirstName, DayPhone FROM CurrentDay ORDER BY RecID";
  auto choose = [&] {
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    dlg.OnAddAll();
    EXPECT_EQ(IDOK, dlg.OnOK());
  };
  Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
  choose();
  const std::string everyone = Dump(kRows);
  ASSERT_NE(std::string::npos, everyone.find("P03|AM|")) << everyone;
  Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
  ASSERT_TRUE(env.Exec(
      "cmis.db",
      "ALTER TABLE NSTURELCONTACTS RENAME TO RelRows; CREATE VIEW NSTURELCONTACTS AS SELECT "
      "StudentId, SetId, ContactID, CASE WHEN StudentId = 'P03' THEN abs(0 * ContactID - "
      "9223372036854775807 - 1) ELSE ConPriority END AS ConPriority, ConRelat, ParentalResp FROM "
      "RelRows"));
  const size_t asked = Prompter().Calls().size();
  choose();
  ASSERT_TRUE(env.Exec("cmis.db",
                       "DROP VIEW NSTURELCONTACTS; ALTER TABLE RelRows RENAME TO NSTURELCONTACTS"));
  std::string withoutP03;
  for (size_t from = 0, end; from < everyone.size(); from = end + 1) {
    end = everyone.find('\n', from);
    if (everyone.compare(from, 4, "P03|") != 0) withoutP03 += everyone.substr(from, end + 1 - from);
  }
  EXPECT_EQ(withoutP03, Dump(kRows));
  std::vector<std::string> shown = Messages();
  shown.erase(shown.begin(), shown.begin() + static_cast<long>(asked));
  ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
  EXPECT_NE(std::string::npos,
            shown[0].find("Select Students could not get the contacts of this pupil from the "
                          "MIS:\n  Cy Clark"))
      << shown[0];
  EXPECT_NE(std::string::npos, shown[0].find("The other pupils have been added.")) << shown[0];
  // Chosen again, CMIS mended, the pupil is added.
  choose();
  const std::string p03 = everyone.substr(everyone.find("P03|"));
  EXPECT_EQ(p03.substr(0, p03.find('\n') + 1),
            Dump("SELECT RecID, Session, ContactFirstName, DayPhone FROM CurrentDay WHERE RecID = "
                 "'P03'"));
}

// Each press of Select Students validates the rows listed before it again: a short number
// the first press gave the school's dialling code keeps it once when the office chooses
// more pupils later.
TEST_F(CmisSharedDbTest, SelectStudentsAgainLeavesTheListedNumbersAsTheyWere) {
  Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0");
  // First press: the whole school but the last pupil offered; second press: that pupil.
  std::string later;
  {
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    ASSERT_GT(dlg.m_Candidates.size(), 1u);
    later = dlg.m_Candidates.back()[pupildialogs::CPupilPicker::kColRecID];
    std::vector<int> rows;
    for (int i = 0; i + 1 < static_cast<int>(dlg.m_Candidates.size()); ++i) rows.push_back(i);
    dlg.OnAddSelected(rows);
    EXPECT_EQ(IDOK, dlg.OnOK());
  }
  ASSERT_NE("P10", later);
  const std::string earlier =
      "SELECT RecID, Session, DayPhone, Phone2, Phone3, Phone4, Phone5 FROM CurrentDay WHERE "
      "RecID <> '" +
      later + "' ORDER BY RecID, Session";
  const std::string first = Dump(earlier);
  const size_t p10 = first.find("P10|");
  ASSERT_NE(std::string::npos, p10) << first;
  EXPECT_NE(std::string::npos, first.substr(p10, first.find('\n', p10) - p10).find("|01632999|"))
      << first;
  {
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    dlg.OnAddAll();
    ASSERT_EQ(1u, dlg.m_Chosen.size());
    EXPECT_EQ(IDOK, dlg.OnOK());
  }
  EXPECT_EQ(first, Dump(earlier));
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM CurrentDay WHERE RecID = '" + later + "'"));
}
