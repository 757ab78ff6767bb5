#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
  EXPECT_EQ("Are you sure you want to ungrey the Send/Receive button?",
            docs.Prompter().Calls().back().text);

  // A lock taken into an empty table is stored, not lost.
  ASSERT_TRUE(Exec("DELETE FROM DbBusy;"));
  EXPECT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ(1, other.IsDbBusy());

  Doc().CloseDatabase();
  EXPECT_EQ(0, Doc().IsDbBusy());  // no database: free
  EXPECT_TRUE(Doc().OnUpdateSendReceive());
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
// is killed; it says '1' once it holds the lock.
[[noreturn]] void Holder(int out) {
  CParvistoPDoc doc;
  doc.DSNNAME = "PV_DATA_P";
  doc.WSID = 8;
  doc.m_nLockBeatMs = 30;
  char ok = doc.OpenCurrentDay("PV_DATA_P") == 1 && doc.SetDbBusy(1) == 1 ? '1' : '0';
  if (write(out, &ok, 1) != 1) _exit(2);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The holder's heartbeat keeps its lock while it lives, however long it holds it; killed
// -9 in the middle, its lock is taken over once this workstation has seen the heartbeat
// stand still for the quiet period on its own clock, and not before.
TEST_F(UploadLockTest, AKilledHolderIsTakenOverOnceItsHeartbeatStoodStill) {
  int up[2];
  ASSERT_EQ(0, pipe(up));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(up[0]);
    Holder(up[1]);
  }
  close(up[1]);
  char ok = 'x';
  ASSERT_EQ(1, read(up[0], &ok, 1));
  close(up[0]);
  ASSERT_EQ('1', ok);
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

  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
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
