#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <utime.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "core/CommandWriteLock.h"
#include "core/SharedClock.h"
#include "core/UploadLockBeat.h"
#include "core/UploadLockHolder.h"
#include "core/UploadLockNote.h"
#include "platform/AppPaths.h"
#include "platform/ProcessIdentity.h"
#include "platform/OdbcInstaller.h"
#include "tests/core_db/DbFixture.h"

namespace {

class UploadLockTest : public DbTest {};

TEST_F(UploadLockTest, OnlyTheHolderReleasesTheLock) {
  // Another workstation on its own connection.
  CParvistoPDoc other;
  other.DSNNAME = "PV_DATA_P";
  other.WSID = 4;
  ASSERT_EQ(1, other.OpenCurrentDay("PV_DATA_P"));
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));

  ASSERT_TRUE(Exec("DELETE FROM DbBusy;"));
  EXPECT_EQ(0, Doc().IsDbBusy());  // an empty table reads free and gets its row
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));

  EXPECT_EQ(1, Doc().SetDbBusy(1));
  // Who took it and when.
  EXPECT_EQ("3|" + std::to_string(clock.Now()) + "\n", Dump("SELECT Busy, BusySince FROM DbBusy"));
  EXPECT_EQ(1, other.IsDbBusy());
  // Greyed only on the holder: a press elsewhere says who holds it.
  EXPECT_TRUE(other.OnUpdateSendReceive());
  EXPECT_EQ(1, other.m_nLastDbBusy);
  EXPECT_FALSE(Doc().OnUpdateSendReceive());
  EXPECT_EQ(0, other.SetDbBusy(1));  // taken: the other workstation does not get it
  EXPECT_EQ(0, other.SetDbBusy(0));  // and cannot clear it
  EXPECT_EQ("3\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ(1, Doc().SetDbBusy(0));
  EXPECT_TRUE(other.OnUpdateSendReceive());
  EXPECT_EQ(1, other.SetDbBusy(1));
  EXPECT_EQ("4\n", Dump("SELECT Busy FROM DbBusy"));

  // The un-grey command clears anyone's lock, and only after the user's Yes.
  docs.Prompter().Push(IDNO);
  Doc().OnUngreySendReceive();
  EXPECT_TRUE(Logged("User selected UnGreySendRec, but pressed No"));
  EXPECT_EQ(1, Doc().IsDbBusy());
  docs.Prompter().Push(IDYES);
  Doc().OnUngreySendReceive();
  EXPECT_TRUE(Logged("User has reset db busy to false"));
  EXPECT_EQ(0, Doc().IsDbBusy());
  // The question names workstation 4, whose upload this workstation sees at work.
  EXPECT_EQ(0u, docs.Prompter().Calls().back().text.rfind(
                    "Workstation 4 is sending calls to Parvisto now: it has held the upload lock "
                    "since ",
                    0))
      << docs.Prompter().Calls().back().text;

  // A lock taken into an empty table is stored, not lost.
  ASSERT_TRUE(Exec("DELETE FROM DbBusy;"));
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ(1, other.IsDbBusy());

  Doc().CloseDatabase();
  EXPECT_EQ(0, Doc().IsDbBusy());  // no database: free
  EXPECT_TRUE(Doc().OnUpdateSendReceive());
}

// The toolbar's look at the lock on every idle pass, while another program holds the file
// (an exclusive transaction, which stops reads too): it returns at once, where a read of
// the data source waits its 5 s, keeps the lock as last seen, and sees it anew once the
// file is free.
TEST_F(UploadLockTest, TheIdleLookNeverWaitsForAHeldFile) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 2"));  // another workstation's upload
  EXPECT_TRUE(Doc().OnUpdateSendReceive());
  EXPECT_EQ(1, Doc().m_nLastDbBusy);

  sqlite3* holder = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &holder));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE DbBusy SET Busy = 0;", nullptr,
                                    nullptr, nullptr));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Doc().OnUpdateSendReceive());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(1, Doc().m_nLastDbBusy) << "the lock as last seen stands";

  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(holder);
  EXPECT_TRUE(Doc().OnUpdateSendReceive());
  EXPECT_EQ(0, Doc().m_nLastDbBusy);
}

// Each child is one workstation with its own connection. It answers every 'T' (take) and
// 'R' (release) byte from the parent with '1' or '0', and ends at 'Q'.
[[noreturn]] void Workstation(int wsid, int in, int out) {
  CParvistoPDoc doc;
  doc.DSNNAME = "PV_DATA_P";
  doc.WSID = wsid;
  char ok = doc.OpenCurrentDay("PV_DATA_P") == 1 ? '1' : '0';
  if (write(out, &ok, 1) != 1) _exit(2);
  char command = 0;
  while (read(in, &command, 1) == 1 && command != 'Q') {
    const int result = command == 'T' ? doc.SetDbBusy(1) : doc.SetDbBusy(0);
    char reply = result == 1 ? '1' : '0';
    if (write(out, &reply, 1) != 1) _exit(2);
  }
  doc.CloseDatabase();
  _exit(0);
}

TEST_F(UploadLockTest, TwoWorkstationsRacingNeverBothWin) {
  struct Child {
    int wsid;
    pid_t pid;
    int to, from;
  } children[2] = {{7, 0, -1, -1}, {8, 0, -1, -1}};
  for (Child& c : children) {
    int down[2], up[2];
    ASSERT_EQ(0, pipe(down));
    ASSERT_EQ(0, pipe(up));
    c.pid = fork();
    ASSERT_GE(c.pid, 0);
    if (c.pid == 0) {
      close(down[1]);
      close(up[0]);
      Workstation(c.wsid, down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    c.to = down[1];
    c.from = up[0];
  }
  auto ask = [](const Child& c, char command) {
    if (write(c.to, &command, 1) != 1) return 'x';
    return command;
  };
  auto answer = [](const Child& c) {
    char reply = 'x';
    return read(c.from, &reply, 1) == 1 ? reply : 'x';
  };
  for (const Child& c : children)
    ASSERT_EQ('1', answer(c)) << "workstation " << c.wsid << " did not open";

  const int rounds = 200;
  int wins[2] = {0, 0};
  for (int round = 0; round < rounds; ++round) {
    for (const Child& c : children) ask(c, 'T');  // both race for the lock
    const char a = answer(children[0]), b = answer(children[1]);
    ASSERT_TRUE((a == '1') != (b == '1')) << "round " << round << ": " << a << b;
    const int winner = a == '1' ? 0 : 1;
    ++wins[winner];
    ASSERT_EQ(std::to_string(children[winner].wsid) + "\n", Dump("SELECT Busy FROM DbBusy"))
        << round;
    // The loser's release must leave the winner's lock alone.
    ask(children[1 - winner], 'R');
    ASSERT_EQ('0', answer(children[1 - winner])) << round;
    ASSERT_EQ(std::to_string(children[winner].wsid) + "\n", Dump("SELECT Busy FROM DbBusy"))
        << round;
    ask(children[winner], 'R');
    ASSERT_EQ('1', answer(children[winner])) << round;
  }
  for (const Child& c : children) {
    ask(c, 'Q');
    int status = 0;
    waitpid(c.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(c.to);
    close(c.from);
  }
  EXPECT_EQ(rounds, wins[0] + wins[1]);
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
}

// A workstation (8) that takes the lock and keeps it, its heartbeat every 30 ms, until it
// is killed; it says '1' once it holds the lock. With `holdDatabase` its own connection
// then also holds the database's write lock (a change under way) the whole time.
[[noreturn]] void Holder(int out, bool holdDatabase = false) {
  CParvistoPDoc doc;
  doc.DSNNAME = "PV_DATA_P";
  doc.WSID = 8;
  doc.m_nLockBeatMs = 30;
  bool ok = doc.OpenCurrentDay("PV_DATA_P") == 1 && doc.SetDbBusy(1) == 1;
  // Its beat thread names the hold in the beat file a moment after the lock is taken (on
  // a loaded machine, long after): it is ready once the file does, as a copy of the
  // program that has run for a while would be.
  std::string named;
  for (int i = 0;
       ok && i < 6000 &&
       !CUploadLockBeat::ReadBeatHolder(LockBeatFile(doc), 8, doc.m_OwnUploadLock.since, &named);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ok = ok && !named.empty();
  if (ok && holdDatabase) ok = SUCCEEDED(doc.GetLocalSession()->BeginTransaction(true));
  const char said = ok ? '1' : '0';
  if (write(out, &said, 1) != 1) _exit(2);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A holder process running Holder; ends it on the way out.
class HolderProcess {
 public:
  explicit HolderProcess(bool holdDatabase) {
    int up[2];
    if (pipe(up) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      Holder(up[1], holdDatabase);
    }
    close(up[1]);
    char said = 'x';
    ok_ = pid_ > 0 && read(up[0], &said, 1) == 1 && said == '1';
    close(up[0]);
  }
  ~HolderProcess() {
    if (pid_ > 0) kill(pid_, SIGCONT);
    Kill();
  }
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;
  bool Ok() const { return ok_; }
  // Kills it (kill -9) and waits for its end.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Hangs it as a debugger or a frozen machine would; true once it has stopped.
  bool Hang() {
    int status = 0;
    return kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ &&
           WIFSTOPPED(status);
  }
  // Hangs it between two of its beats: a stop that lands while a beat is being written
  // leaves the database held, which is the other case, not this one.
  bool HangBetweenBeats(const std::string& dbFile) {
    for (int tries = 0; tries < 200; ++tries) {
      if (!Hang()) return false;
      if (DatabaseFree(dbFile)) return true;
      kill(pid_, SIGCONT);
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    return false;
  }

 private:
  static bool DatabaseFree(const std::string& dbFile) {
    sqlite3* probe = nullptr;
    bool free = sqlite3_open(dbFile.c_str(), &probe) == SQLITE_OK &&
                sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(probe);
    return free;
  }

  pid_t pid_ = -1;
  bool ok_ = false;
};

// Waits (up to a minute on a loaded machine) until this workstation sees the lock move on
// from `before`; the clock stands still meanwhile.
bool SeesItMove(CParvistoPDoc& doc, const UploadLockState before) {
  for (int i = 0; i < 6000; ++i) {
    doc.IsDbBusy();
    if (doc.m_UploadLockWatch.Seen() != before) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The holder's heartbeat keeps its lock while it lives, however long it holds it; killed
// -9 in the middle, its lock is taken over once this workstation has seen the heartbeat
// stand still for the quiet period on its own clock, and not before.
TEST_F(UploadLockTest, AKilledHolderIsTakenOverOnceItsHeartbeatStoodStill) {
  HolderProcess holder(false);
  ASSERT_TRUE(holder.Ok());
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  // The heartbeat as this workstation reads it (the clock stands still meanwhile).
  const auto beat = [&] {
    Doc().IsDbBusy();
    return Doc().m_UploadLockWatch.Seen().beat;
  };
  // Each look 10 minutes apart on this clock; the holder beats meanwhile.
  for (int look = 0; look < 3; ++look) {
    const std::int64_t before = beat();
    clock.Advance(600);
    for (int i = 0; i < 6000 && beat() == before; ++i)  // up to a minute on a loaded machine
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(1, Doc().IsDbBusy());
    EXPECT_EQ(UploadLockVerdict::kWorking, Doc().m_UploadLockWatch.Judge(3, clock.Now(), 20));
    EXPECT_EQ(0, Doc().ClearStaleDbBusy());
  }
  EXPECT_EQ(0, Doc().SetDbBusy(1));

  holder.Kill();
  EXPECT_EQ("8\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ(1, Doc().IsDbBusy());
  clock.Advance(kUploadLockQuietSeconds - 1);
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(0, Doc().ClearStaleDbBusy());
  clock.Advance(1);
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(1, Doc().ClearStaleDbBusy());
  EXPECT_TRUE(Logged("Upload lock cleared: Workstation 8 has held the upload lock")) << Log();
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ("3\n", Dump("SELECT Busy FROM DbBusy"));
}

// A holder that stopped (hung or dead, no process here) is taken over after the same
// quiet time whether this workstation stays open or is started afresh for each press, and
// whatever else lies beside the database: a beat file of an earlier hold still being
// written, a beat file removed or spoilt, a clock set back during the hold. A beat file
// that shows the holder stopped long before this workstation first looked counts from
// then, on the clock of the folder, and is named, unless the database shows a beat that
// much later (one written there alone, right before a request). An older program's lock
// with its time but no heartbeat waits for the longest upload.
TEST_F(UploadLockTest, AStoppedHolderIsTakenOverAfterTheQuietTimeHoweverItIsWatched) {
  struct Case {
    const char* name;
    bool fresh;            // a new process for each look
    const char* beatFile;  // "": none; "hold": this hold's; "earlier": an earlier hold's
    int fileAge;           // seconds since the beat file was last written, on its folder's clock
    int fileBehind;        // seconds the file's beat lags the row's (a beat the holder wrote to
                           // the database alone, right before a request)
    bool fileSpoilt;       // removed after the first look, and spoilt before the last
    int clockBack;         // seconds the clock is set back after the first look
    bool hasBeat;          // the row has a heartbeat (an older program writes none)
    int quiet;             // seconds this workstation must watch it before it is taken over
    const char* said;      // in the message of a press at the first look ("" none)
  };
  const Case cases[] = {
      {"open", false, "hold", 0, 0, false, 0, true, kUploadLockQuietSeconds, ""},
      {"started for each press", true, "hold", 0, 0, false, 0, true, kUploadLockQuietSeconds, ""},
      {"an earlier hold's beat file still written", true, "earlier", 0, 0, false, 0, true,
       kUploadLockQuietSeconds, ""},
      {"its beat file removed, then spoilt", true, "hold", 0, 0, true, 0, true,
       kUploadLockQuietSeconds, ""},
      {"the clock set back an hour", true, "hold", 0, 0, false, 3600, true, kUploadLockQuietSeconds,
       ""},
      {"stopped 10 minutes before the first look", true, "hold", 600, 0, false, 0, true, 0,
       "Upload lock cleared: Workstation 8 has held the upload lock since 11:46 and has shown "
       "no sign of work since 11:50 (10 minutes): its upload is taken over."},
      {"its beat file 200 s old, a beat 190 s later in the database", true, "hold", 200, 190, false,
       0, true, kUploadLockQuietSeconds, ""},
      {"stopped 10 minutes before, no beat file", true, "", 0, 0, false, 0, true,
       kUploadLockQuietSeconds, ""},
      {"an older program's, with its time but no heartbeat", true, "", 0, 0, false, 0, false,
       LongestUploadSeconds(20), ""},
  };
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  const std::string beatFile = dbFile + ".lockbeat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set(Noon(2026, 12, 17));
    Doc().m_UploadLockWatch.Forget();
    const std::int64_t since = clock.Now() - 900;
    const std::int64_t beat = clock.Now() - 700;
    ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 8, BusySince = " + std::to_string(since) +
                     ", BusyBeat = " + (c.hasBeat ? std::to_string(beat) : "NULL") + ";"));
    // The earlier hold was another workstation's, whose clock ran ahead of this holder's.
    std::int64_t earlierBeat = beat + 100;
    const auto writeBeatFile = [&] {
      char line[80];
      if (std::string(c.beatFile) == "earlier")
        std::snprintf(line, sizeof line, "%11d %20lld %20lld\n", 8,
                      static_cast<long long>(since - 3600), static_cast<long long>(++earlierBeat));
      else
        std::snprintf(line, sizeof line, "%11d %20lld %20lld\n", 8, static_cast<long long>(since),
                      static_cast<long long>(beat - c.fileBehind));
      std::ofstream(beatFile, std::ios::trunc) << line;
      if (c.fileAge > 0) {
        const std::time_t then = std::time(nullptr) - c.fileAge;
        struct utimbuf times = {then, then};
        ASSERT_EQ(0, utime(beatFile.c_str(), &times));
      }
    };
    std::remove(beatFile.c_str());
    if (*c.beatFile) writeBeatFile();
    // One look: an idle pass, in a new process when the case says so.
    const auto look = [&] {
      if (c.fresh) Doc().m_UploadLockWatch = CUploadLockWatch();
      if (std::string(c.beatFile) == "earlier") writeBeatFile();
      return Doc().IsDbBusy();
    };
    EXPECT_EQ(1, look());
    EXPECT_EQ(c.quiet == 0, Doc().UploadLockLetsSendReceiveRun());
    if (c.fileSpoilt) std::remove(beatFile.c_str());
    if (c.clockBack > 0) {
      clock.Advance(-c.clockBack);
      look();
    }
    if (c.quiet > 0) {
      clock.Advance(c.quiet - 1);
      if (c.fileSpoilt) std::ofstream(beatFile, std::ios::trunc) << "\x01garbage";
      EXPECT_EQ(1, look());
      EXPECT_EQ(0, Doc().ClearStaleDbBusy());
      clock.Advance(1);
      EXPECT_EQ(1, look());
    }
    EXPECT_EQ(1, Doc().ClearStaleDbBusy());
    EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
    if (*c.said) {
      EXPECT_TRUE(Logged(c.said)) << Log();
    }
  }
  std::remove(beatFile.c_str());
}

// A holder whose own connection holds the database's write lock the whole time (a long
// change of its own) still shows every beat: the others never judge it stopped.
TEST_F(UploadLockTest, TheHeartbeatMovesWhileItsHolderHoldsTheDatabase) {
  HolderProcess holder(true);
  ASSERT_TRUE(holder.Ok());
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  EXPECT_EQ(1, Doc().IsDbBusy());
  for (int look = 0; look < 3; ++look) {
    const UploadLockState before = Doc().m_UploadLockWatch.Seen();
    clock.Advance(kUploadLockQuietSeconds);
    ASSERT_TRUE(SeesItMove(Doc(), before)) << "look " << look;
    EXPECT_EQ(UploadLockVerdict::kWorking, Doc().m_UploadLockWatch.Judge(3, clock.Now(), 20));
    EXPECT_EQ(0, Doc().ClearStaleDbBusy());
  }
  EXPECT_EQ("8\n", Dump("SELECT Busy FROM DbBusy"));
}

// A holder that hangs (stopped, not killed) is named to the office with how long it has
// been quiet: when another Send/Receive is pressed, and when its hang also holds the
// database so that the other workstation's command waits for it in vain.
TEST_F(UploadLockTest, AHungHolderIsNamedWithHowLongItHasBeenQuiet) {
  struct Case {
    const char* name;
    bool holdsDatabase;
    int quietSeconds;
    const char* said;
  };
  const Case cases[] = {
      {"between its requests", false, 120,
       ", but has shown no sign of work since 12:00 (2 minutes): it may have stopped."},
      {"in the middle of a change", true, 300,
       "Workstation 8 holds the upload lock, but has shown no sign of work for 5 minutes (since "
       "12:00): it may have stopped."},
  };
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().m_UploadLockWatch.Forget();
    clock.Set(Noon(2026, 12, 17));
    // The last case's holder, killed, left its lock: a process of its own takes a new one.
    Doc().ForceClearDbBusy();
    HolderProcess holder(c.holdsDatabase);
    ASSERT_TRUE(holder.Ok());
    // Seen at work by the idle passes, then hung.
    EXPECT_EQ(1, Doc().IsDbBusy());
    ASSERT_TRUE(SeesItMove(Doc(), Doc().m_UploadLockWatch.Seen()));
    ASSERT_TRUE(c.holdsDatabase ? holder.Hang() : holder.HangBetweenBeats(dbFile));
    Doc().IsDbBusy();
    clock.Advance(c.quietSeconds);
    Doc().IsDbBusy();
    const size_t shown = docs.Prompter().Calls().size();
    if (c.holdsDatabase) {
      CCommandWriteLock lock(Doc(), "Send/Receive", std::chrono::milliseconds(1500));
      EXPECT_FALSE(lock.Take("Connecting - please wait.."));
    } else {
      EXPECT_FALSE(Doc().UploadLockLetsSendReceiveRun());
    }
    ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
    const std::string message = docs.Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, message.find(c.said)) << message;
    EXPECT_NE(std::string::npos, message.find("Workstation 8 ")) << message;
  }
}

// A lock with this workstation's number is this process's own only when this process
// took it. Another copy of the program with the number (here a process of its own on
// this computer, then one on another computer) keeps its lock while it runs: not taken,
// released or cleared here, and said. Once that copy has ended, a start clears its lock at
// once and holds the calls it had marked, as its last request may still be in flight.
TEST_F(UploadLockTest, ALockWithThisNumberIsOwnOnlyToTheProcessThatTookIt) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().WSID = 8;
  ASSERT_TRUE(Exec("DELETE FROM CallsBeingSent"));
  ASSERT_TRUE(
      Exec("INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) "
           "VALUES (41, 1, 8, 0, '2026-12-17')"));
  {
    HolderProcess holder(false);
    ASSERT_TRUE(holder.Ok());
    for (const char* computer : {"", "CLONED-PC"}) {
      SCOPED_TRACE(computer);
      const pv::ComputerIdentity here = pv::ThisComputer();
      Doc().m_LockComputer = pv::ComputerIdentity();
      if (*computer) Doc().m_LockComputer = {computer, here.machineId, here.bootId};
      EXPECT_EQ(1, Doc().IsDbBusy());
      EXPECT_EQ(0, Doc().m_bLastDbBusyOwn);
      EXPECT_NE(UploadLockVerdict::kOwn, Doc().m_UploadLockWatch.Judge(8, clock.Now(), 20));
      EXPECT_EQ(0, Doc().SetDbBusy(1));
      EXPECT_EQ(0, Doc().SetDbBusy(0));
      EXPECT_EQ(0, Doc().ClearStaleDbBusy());
      EXPECT_EQ("8\n", Dump("SELECT Busy FROM DbBusy"));
      const std::string said = SameNumberHolderWords(Doc());
      EXPECT_NE(std::string::npos,
                said.find(computer[0] == '\0' ? "Parvisto is already running on this computer"
                                              : "has this computer's workstation number (8)"))
          << said;
    }
    Doc().m_LockComputer = pv::ComputerIdentity();
  }
  // Ended (killed): cleared at the next look, with no quiet time, and its call held.
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(1, Doc().ClearStaleDbBusy());
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ("1\n", Dump("SELECT AskAfter IS NOT NULL FROM CallsBeingSent WHERE DOSRecID = 41"));
  EXPECT_TRUE(Logged("The calls it was sending are held until")) << Log();
  EXPECT_EQ("", SameNumberHolderWords(Doc()));
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(1, Doc().m_bLastDbBusyOwn);
  EXPECT_EQ(1, Doc().SetDbBusy(0));
}

// The start of process `pid` as the system counts it (field 22 of its stat line).
unsigned long long StartOfProcess(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field; ++i) {
  }
  unsigned long long started = 0;
  fields >> started;
  return started;
}

// A lock with this workstation's number whose beat file names a process of this computer
// that is no longer the copy that took it: one that has ended but that its parent has not
// collected yet, and a process number that another program now has, since the copy ended.
// Send/Receive runs at once, without waiting for the quiet time or telling the office of
// another copy, and a start clears the lock; while the copy runs it keeps its lock.
TEST_F(UploadLockTest, ALockWithThisNumberWhoseCopyHasEndedIsClearedAtOnce) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().WSID = 8;
  const pv::ComputerIdentity here = pv::ThisComputer();
  ASSERT_FALSE(here.bootId.empty());
  // Ended, not collected: a child left unwaited for until the end of the test.
  const pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  struct Collect {
    pid_t pid;
    ~Collect() { waitpid(pid, nullptr, 0); }
  } collect{ended};
  const auto state = [](pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
  };
  for (int i = 0; i < 6000 && state(ended) != 'Z'; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ('Z', state(ended));
  const pv::ProcessIdentity self = pv::ThisProcess();
  struct Case {
    const char* name;
    pv::ProcessIdentity holder;
    bool runs;  // Send/Receive runs and a start clears the lock
  };
  const Case cases[] = {
      {"the copy runs", self, false},
      {"ended, not yet collected by its parent", {ended, StartOfProcess(ended)}, true},
      {"its process number now another program's", {self.pid, self.started + 1000}, true},
  };
  const std::string beatFile = LockBeatFile(Doc());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(0u, c.holder.started);
    Doc().m_UploadLockWatch.Forget();
    const std::int64_t since = clock.Now() - 100;
    ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 8, BusySince = " + std::to_string(since) +
                     ", BusyBeat = " + std::to_string(since + 95) + ";"));
    char line[80];
    std::snprintf(line, sizeof line, "%11d %20lld %20lld ", 8, static_cast<long long>(since),
                  static_cast<long long>(since + 95));
    std::ofstream(beatFile, std::ios::trunc)
        << line << UploadLockHolderText(here, c.holder) << "\n";
    const size_t shown = docs.Prompter().Calls().size();
    EXPECT_EQ(c.runs, Doc().UploadLockLetsSendReceiveRun());
    EXPECT_EQ(shown + (c.runs ? 0 : 1), docs.Prompter().Calls().size());
    if (!c.runs) {
      const std::string told = docs.Prompter().Calls().back().text;
      EXPECT_NE(std::string::npos, told.find("already running on this computer")) << told;
    }
    EXPECT_EQ(c.runs ? 1 : 0, Doc().ClearStaleDbBusy()) << Log();
    EXPECT_EQ(c.runs ? "0\n" : "8\n", Dump("SELECT Busy FROM DbBusy"));
  }
  std::remove(beatFile.c_str());
}

// Two workstations without a number on two computers, whose clocks differ by an hour, are
// started afresh for each press while workstation 4 sends its calls: each judges the lock by
// what it has seen itself, on its own clock, so the one whose clock is ahead does not take
// the other's first look for an hour's quiet and take over an upload at work.
TEST_F(UploadLockTest, WorkstationsWithoutANumberEachJudgeTheLockByTheirOwnLook) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().WSID = 0;
  const pv::ComputerIdentity here = pv::ThisComputer();
  const std::int64_t since = clock.Now() - 30;
  ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 4, BusySince = " + std::to_string(since) +
                   ", BusyBeat = " + std::to_string(since + 25) + ";"));
  struct Case {
    const char* computer;
    long long clockAhead;  // seconds
  };
  const Case cases[] = {{"OFFICE-PC", 0}, {"HEAD-PC", 3600}};
  const std::time_t start = clock.Now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.computer);
    Doc().m_LockComputer = {c.computer, here.machineId, here.bootId};
    Doc().m_UploadLockWatch = CUploadLockWatch();
    clock.Set(start + static_cast<std::time_t>(c.clockAhead) + 5);
    const size_t shown = docs.Prompter().Calls().size();
    EXPECT_FALSE(Doc().UploadLockLetsSendReceiveRun());
    ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
    const std::string told = docs.Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, told.find("Workstation 4 is sending calls")) << told;
    EXPECT_EQ(0, Doc().ClearStaleDbBusy());
    EXPECT_EQ("4\n", Dump("SELECT Busy FROM DbBusy"));
  }
  Doc().m_LockComputer = pv::ComputerIdentity();
}

// A release that does not take (another program holds the database, so the lock cannot be
// written) keeps the hold as this process's own: it is told nothing about itself as
// another copy, Send/Receive is not greyed, and its next press takes it as its own and
// releases it. Its beat file, which names the process, stays: once a process that ended
// so has gone, the next look on this computer clears its lock at once and holds the calls
// it had marked.
TEST_F(UploadLockTest, AReleaseThatDidNotTakeKeepsItsHold) {
  // The data source waits a fifth of a second for a held database.
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries("PV_DATA_P", OdbcInstaller::kDriverName,
                                                    {{"Database", dbFile}, {"Timeout", "200"}},
                                                    nullptr));
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &other));
  struct Close {
    sqlite3* db;
    ~Close() { sqlite3_close(db); }
  } closeOther{other};
  const auto holdDatabase = [&] {
    return sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  };
  const auto freeDatabase = [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); };
  const std::string beatFile = LockBeatFile(Doc());

  // In this process.
  ASSERT_EQ(1, Doc().SetDbBusy(1));
  const std::int64_t since = Doc().m_OwnUploadLock.since;
  ASSERT_TRUE(holdDatabase());
  EXPECT_EQ(0, Doc().SetDbBusy(0));
  freeDatabase();
  EXPECT_TRUE(Logged("Upload lock not released")) << Log();
  EXPECT_EQ("3\n", Dump("SELECT Busy FROM DbBusy"));
  std::string named;
  EXPECT_TRUE(CUploadLockBeat::ReadBeatHolder(beatFile, 3, since, &named)) << "its beat file stays";
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_TRUE(Doc().OnUpdateSendReceive()) << "greyed: the press that releases it cannot come";
  EXPECT_EQ("", SameNumberHolderWords(Doc()));
  const size_t shown = docs.Prompter().Calls().size();
  EXPECT_TRUE(Doc().UploadLockLetsSendReceiveRun());
  EXPECT_EQ(shown, docs.Prompter().Calls().size()) << docs.Prompter().Calls().back().text;
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_FALSE(Doc().OnUpdateSendReceive()) << "its upload at work again";
  EXPECT_EQ(1, Doc().SetDbBusy(0));
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  // Refused again, then released at the end of the same press: the beat file that named
  // the hold goes with it.
  ASSERT_EQ(1, Doc().SetDbBusy(1));
  const std::int64_t again = Doc().m_OwnUploadLock.since;
  ASSERT_TRUE(holdDatabase());
  EXPECT_EQ(0, Doc().SetDbBusy(0));
  freeDatabase();
  EXPECT_TRUE(CUploadLockBeat::ReadBeatHolder(beatFile, 3, again, &named));
  EXPECT_EQ(1, Doc().SetDbBusy(0));
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_FALSE(CUploadLockBeat::ReadBeatHolder(beatFile, 3, again, &named)) << named;

  // In a process that then ended (workstation 3 too, on this computer).
  ASSERT_TRUE(
      Exec("DELETE FROM CallsBeingSent; INSERT INTO CallsBeingSent (DOSRecID, SchoolID, "
           "WSID, SentAt, SentDay) VALUES (41, 1, 3, 0, '2026-12-17');"));
  int down[2], up[2];
  ASSERT_EQ(0, pipe(down));
  ASSERT_EQ(0, pipe(up));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    Workstation(3, down[0], up[1]);
  }
  close(down[0]);
  close(up[1]);
  // Ends the workstation on every way out.
  struct Ended {
    pid_t pid;
    int to, from;
    ~Ended() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      close(to);
      close(from);
    }
  } ended{pid, down[1], up[0]};
  const auto ask = [&](char command) {
    char reply = 'x';
    return write(ended.to, &command, 1) == 1 && read(ended.from, &reply, 1) == 1 ? reply : 'x';
  };
  char opened = 'x';
  ASSERT_EQ(1, read(ended.from, &opened, 1));
  ASSERT_EQ('1', opened);
  ASSERT_EQ('1', ask('T'));
  ASSERT_TRUE(holdDatabase());
  EXPECT_EQ('0', ask('R'));
  freeDatabase();
  const char quit = 'Q';
  ASSERT_EQ(1, write(ended.to, &quit, 1));
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ended.pid = -1;
  EXPECT_EQ("3\n", Dump("SELECT Busy FROM DbBusy"));
  Doc().m_UploadLockWatch.Forget();
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(1, Doc().ClearStaleDbBusy()) << Log();
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ("1\n", Dump("SELECT AskAfter IS NOT NULL FROM CallsBeingSent WHERE DOSRecID = 41"));
}

// The un-grey command clears the lock after the office's Yes, whoever holds it, and holds
// the calls its holder had marked as a take-over does (not another workstation's): the
// holder may be in the middle of their request. A holder seen at work is named in the
// question first. The day's rollover clears it the same way.
TEST_F(UploadLockTest, ClearingALockHoldsTheCallsItsHolderMarked) {
  struct Case {
    const char* name;
    const char* lock;  // Busy, BusySince, BusyBeat
    int marksOf;       // the WSID of the holder's marks
    const char* asked;
    bool rollover;
  };
  const char* kQuestion = "Are you sure you want to ungrey the Send/Receive button?";
  const Case cases[] = {
      {"another's at work", "4, 1797508740, 1797508800", 4,
       "Workstation 4 is sending calls to Parvisto now: it has held the upload lock since "
       "11:59.\n\nAre you sure you want to ungrey the Send/Receive button?",
       false},
      {"one without a number at work", "-1, 1797508740, 1797508800", -1,
       "A workstation without a number is sending calls to Parvisto now: it has held the upload "
       "lock since 11:59.\n\nAre you sure you want to ungrey the Send/Receive button?",
       false},
      {"an older program's", "1, NULL, NULL", 0, kQuestion, false},
      {"free", "0, NULL, NULL", 0, kQuestion, false},
      {"another's at work, the day rolled over", "4, 1797508740, 1797508800", 4, "", true},
  };
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set(Noon(2026, 12, 17));
    Doc().m_UploadLockWatch.Forget();
    const std::string lock = std::string(
                                 "DELETE FROM DbBusy; INSERT INTO DbBusy (Busy, BusySince, "
                                 "BusyBeat) VALUES (") +
                             c.lock + ");";
    ASSERT_TRUE(Exec(lock +
                     "DELETE FROM CallsBeingSent; INSERT INTO CallsBeingSent (DOSRecID, "
                     "SchoolID, WSID, SentAt, SentDay) VALUES (41, 1, " +
                     std::to_string(c.marksOf) +
                     ", 0, '2026-12-17'), (42, 1, 9, 0, '2026-12-17');"));
    const char* kHeld = "SELECT DOSRecID FROM CallsBeingSent WHERE AskAfter IS NOT NULL";
    if (c.rollover) {
      Doc().NewDay();
    } else {
      const std::string before = Dump("SELECT Busy, BusySince, BusyBeat FROM DbBusy");
      docs.Prompter().Push(IDNO);
      Doc().OnUngreySendReceive();
      EXPECT_EQ(c.asked, docs.Prompter().Calls().back().text);
      EXPECT_EQ(before, Dump("SELECT Busy, BusySince, BusyBeat FROM DbBusy"));
      EXPECT_EQ("", Dump(kHeld));
      docs.Prompter().Push(IDYES);
      Doc().OnUngreySendReceive();
      EXPECT_EQ(c.asked, docs.Prompter().Calls().back().text);
    }
    EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
    EXPECT_EQ(c.marksOf != 0 ? "41\n" : "", Dump(kHeld));
    if (c.marksOf != 0) {
      EXPECT_TRUE(Logged("The calls it was sending are held until")) << Log();
    }
  }
}

// A lock with this workstation's number is looked up among this computer's processes
// only when its beat file names this computer, by its name, machine id and boot id, as it
// runs now. A line of an older program (the name alone, which two computers may share),
// of this computer before it last started (its process number now another process's), or
// of a copy of this computer, is judged as another computer's: never taken for a copy
// running here, and told as what is known. A lock whose beat file is missing is not said
// to be sending calls.
TEST_F(UploadLockTest, ALockWhoseComputerCannotBeToldIsJudgedAsAnotherComputers) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().WSID = 8;
  const std::string beatFile = dbFile + ".lockbeat";
  const pv::ComputerIdentity here = pv::ThisComputer();
  ASSERT_FALSE(here.machineId.empty());
  ASSERT_FALSE(here.bootId.empty());
  // A process running here now, with the start of the one the line names.
  const pv::ProcessIdentity live = pv::ThisProcess();
  const std::string process = std::to_string(live.pid) + " " + std::to_string(live.started);
  const std::string otherBoot = "0b0b0b0b-1111-2222-3333-444444444444";
  const long long up = pv::SecondsSinceBoot();
  ASSERT_GT(up, 0);
  struct Case {
    const char* name;
    std::string holder;  // the end of the beat file's line; "-": no beat file
    long long fileAge;   // seconds since the beat file was written
    const char* said;    // what the office is told of the copy that took it ("" nothing)
    bool refused;        // a press is refused, and says nothing of calls being sent
  };
  const Case cases[] = {
      {"an older program's line: the name alone", pv::ComputerNameOf(here.hostName) + " " + process,
       0, "", false},
      {"this computer before it last started",
       here.hostName + " " + process + " " + here.machineId + " " + otherBoot, up + 600,
       "before this computer last started", false},
      {"a copy of this computer, at work since it started",
       here.hostName + " " + process + " " + here.machineId + " " + otherBoot, 0,
       "Another computer with this computer's name", false},
      {"its beat file missing", "-", 0, "is missing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.Set(Noon(2026, 12, 17));
    Doc().m_UploadLockWatch.Forget();
    const std::int64_t since = clock.Now() - 100;
    ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 8, BusySince = " + std::to_string(since) +
                     ", BusyBeat = " + std::to_string(since + 80) + ";"));
    std::remove(beatFile.c_str());
    if (c.holder != "-") {
      char line[80];
      std::snprintf(line, sizeof line, "%11d %20lld %20lld ", 8, static_cast<long long>(since),
                    static_cast<long long>(since + 80));
      std::ofstream(beatFile, std::ios::trunc) << line << c.holder << "\n";
      const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(c.fileAge);
      struct utimbuf times = {then, then};
      ASSERT_EQ(0, utime(beatFile.c_str(), &times));
    }
    EXPECT_EQ(1, Doc().IsDbBusy());
    const std::string said = SameNumberHolderWords(Doc());
    EXPECT_EQ(std::string::npos, said.find("already running")) << said;
    if (*c.said) {
      EXPECT_NE(std::string::npos, said.find(c.said)) << said;
    } else {
      EXPECT_EQ("", said);
    }
    // Cleared at a start only once it has stood still for the quiet time (here, the age of
    // a beat file written before this computer started).
    const bool stale =
        Doc().m_UploadLockWatch.Judge(8, clock.Now(), 20) == UploadLockVerdict::kStale;
    EXPECT_EQ(c.fileAge > kUploadLockQuietSeconds, stale);
    if (!stale) {
      EXPECT_EQ(0, Doc().ClearStaleDbBusy());
      EXPECT_EQ("8\n", Dump("SELECT Busy FROM DbBusy"));
    }
    if (c.refused) {
      const size_t shown = docs.Prompter().Calls().size();
      EXPECT_FALSE(Doc().UploadLockLetsSendReceiveRun());
      ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
      const std::string told = docs.Prompter().Calls().back().text;
      EXPECT_NE(std::string::npos, told.find(c.said)) << told;
      EXPECT_EQ(std::string::npos, told.find("sending calls")) << told;
    }
  }
  std::remove(beatFile.c_str());
}

// On workstation 1 a lock of 1 without a heartbeat is an older program's (which writes 1
// wherever it runs): never taken for this workstation's own, nor cleared by its release
// or at the end of its start; pressing Send/Receive says who holds it.
TEST_F(UploadLockTest, AnOlderProgramsLockIsNeverTakenForOnesOwn) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().WSID = 1;
  const char* const rows[] = {
      "UPDATE DbBusy SET Busy = 1, BusySince = NULL, BusyBeat = NULL",
      // the time of this program's last hold, left when the older program took it
      "UPDATE DbBusy SET Busy = 1, BusySince = 1000, BusyBeat = NULL",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    Doc().m_UploadLockWatch.Forget();
    ASSERT_TRUE(Exec(std::string(row) + ";"));
    EXPECT_EQ(1, Doc().IsDbBusy());
    EXPECT_EQ(0, Doc().m_bLastDbBusyOwn);
    EXPECT_NE(UploadLockVerdict::kOwn, Doc().m_UploadLockWatch.Judge(1, clock.Now(), 20));
    EXPECT_TRUE(Doc().OnUpdateSendReceive());
    EXPECT_EQ(0, Doc().SetDbBusy(1));
    EXPECT_EQ(0, Doc().SetDbBusy(0));
    EXPECT_EQ("1\n", Dump("SELECT Busy FROM DbBusy"));
    const size_t shown = docs.Prompter().Calls().size();
    EXPECT_FALSE(Doc().UploadLockLetsSendReceiveRun());
    ASSERT_EQ(shown + 1, docs.Prompter().Calls().size());
    EXPECT_NE(std::string::npos, docs.Prompter().Calls().back().text.find(
                                     "A workstation with an older version of Parvisto has held"))
        << docs.Prompter().Calls().back().text;
  }
  // Its own lock, with its heartbeat, is its own as before.
  ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 0;"));
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ(1, Doc().IsDbBusy());
  EXPECT_EQ(1, Doc().m_bLastDbBusyOwn);
  EXPECT_EQ(1, Doc().SetDbBusy(0));
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
}

// A read of the lock that fails because another connection holds the database is no sign
// of an empty table: the lock stays one row when the database comes free just after.
TEST_F(UploadLockTest, ABusyDatabaseNeverAddsASecondRow) {
  // The data source waits a fifth of a second for a held database.
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries("PV_DATA_P", OdbcInstaller::kDriverName,
                                                    {{"Database", dbFile}, {"Timeout", "200"}},
                                                    nullptr));
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  struct Case {
    const char* name;
    std::function<int()> run;
  };
  const Case cases[] = {
      {"the idle pass's read", [&] { return Doc().IsDbBusy(); }},
      {"taking the lock", [&] { return Doc().SetDbBusy(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 0;"));
    // Another program holds the database for the lock's first read only.
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(dbFile.c_str(), &other));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    bool held = true;
    Doc().GetLocalSession()->SetStatementObserver([&](const std::string& sql) {
      if (held && sql.find("SELECT [Busy], [BusySince], [BusyBeat] FROM [DbBusy]") != 0) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        held = false;
      }
    });
    c.run();
    Doc().GetLocalSession()->SetStatementObserver(nullptr);
    if (held) sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM DbBusy"));
    Exec("DELETE FROM DbBusy WHERE rowid > (SELECT MIN(rowid) FROM DbBusy);");
  }
  // An empty table still gets its one row.
  ASSERT_TRUE(Exec("DELETE FROM DbBusy;"));
  EXPECT_EQ(0, Doc().IsDbBusy());
  EXPECT_EQ("0\n", Dump("SELECT Busy FROM DbBusy"));
}

// An older database that already holds a second row is brought down to one at the
// start's table check, keeping the row that matters: a held lock (its holder may be in
// the middle of an upload), the latest at work of two, else the first.
TEST_F(UploadLockTest, AnOldDatabasesSecondRowIsCleanedUp) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  struct Case {
    const char* rows;  // Busy, BusySince, BusyBeat
    const char* kept;
  };
  const Case cases[] = {
      {"(0, NULL, NULL), (0, NULL, NULL)", "0|<null>|<null>\n"},
      {"(0, NULL, NULL), (7, 100, 160)", "7|100|160\n"},
      {"(7, 100, 160), (0, NULL, NULL), (0, 50, NULL)", "7|100|160\n"},
      {"(7, 100, 160), (8, 200, 260)", "8|200|260\n"},
      {"(1, NULL, NULL), (0, NULL, NULL)", "1|<null>|<null>\n"},  // an older program's lock stays
      {"(0, NULL, NULL)", "0|<null>|<null>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ASSERT_TRUE(Exec(std::string("DELETE FROM DbBusy; INSERT INTO DbBusy (Busy, BusySince, "
                                 "BusyBeat) VALUES ") +
                     c.rows + ";"));
    EXPECT_EQ(1, Doc().CheckDBBusyTable());
    EXPECT_EQ(c.kept, Dump("SELECT Busy, BusySince, BusyBeat FROM DbBusy"));
  }
  EXPECT_TRUE(Logged("DBBusy held more than one row: the upload lock is kept in one row again"));
}

// A lock released and taken again later beats for its new hold: other workstations see
// it move on while its holder works, and never take it over as a lock standing still.
TEST_F(UploadLockTest, ALockTakenAgainBeatsForItsNewHold) {
  Doc().m_nLockBeatMs = 30;
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  ASSERT_EQ(1, Doc().SetDbBusy(1));
  ASSERT_EQ(1, Doc().SetDbBusy(0));
  clock.Advance(60);
  ASSERT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ("3|" + std::to_string(clock.Now()) + "\n", Dump("SELECT Busy, BusySince FROM DbBusy"));
  std::string moved;
  for (int i = 0; i < 6000 && moved != "1\n"; ++i) {  // up to a minute on a loaded machine
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    moved = Dump("SELECT BusyBeat > BusySince FROM DbBusy");
  }
  EXPECT_EQ("1\n", moved) << Dump("SELECT Busy, BusySince, BusyBeat FROM DbBusy");
  EXPECT_EQ(1, Doc().SetDbBusy(0));
}

// A lock judged stale is cleared only while it is exactly as it was seen standing still:
// taken again meanwhile (by its holder too), or its heartbeat moved on, it stays.
TEST_F(UploadLockTest, AStaleLockChangedMeanwhileStays) {
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  struct Case {
    const char* name;
    const char* meanwhile;
    const char* after;
  };
  const Case cases[] = {
      {"unchanged", "", "0|<null>\n"},
      {"taken again by its holder", "UPDATE DbBusy SET BusySince = 2000, BusyBeat = 1100",
       "7|1100\n"},
      {"its heartbeat moved on", "UPDATE DbBusy SET BusyBeat = 1160", "7|1160\n"},
      {"released and taken by another", "UPDATE DbBusy SET Busy = 9", "9|1100\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().m_UploadLockWatch.Forget();
    ASSERT_TRUE(Exec("UPDATE DbBusy SET Busy = 7, BusySince = 1000, BusyBeat = 1100;"));
    EXPECT_EQ(1, Doc().IsDbBusy());
    clock.Advance(kUploadLockQuietSeconds);
    EXPECT_EQ(1, Doc().IsDbBusy());
    ASSERT_EQ(UploadLockVerdict::kStale, Doc().m_UploadLockWatch.Judge(3, clock.Now(), 20));
    if (*c.meanwhile) {
      ASSERT_TRUE(Exec(std::string(c.meanwhile) + ";"));
    }
    EXPECT_EQ(std::string(c.after) == "0|<null>\n" ? 1 : 0, Doc().ClearStaleDbBusy());
    EXPECT_EQ(c.after, Dump("SELECT Busy, BusyBeat FROM DbBusy"));
  }
}

}  // namespace
