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
