#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/OdbcInstaller.h"
#include "platform/Prompter.h"
#include "tests/server/SendReceiveFixture.h"

namespace {

// Answers Yes to the question before new calls go up and OK to everything else, and
// keeps every text shown; `whileAsked` runs while the question is open, `whileShown`
// while any other box is.
class AnsweringPrompter : public pv::IPrompter {
 public:
  std::vector<std::string> texts;
  std::function<void()> whileAsked;
  std::function<void(const std::string&)> whileShown;
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    texts.push_back(text);
    if (text.rfind("Send ", 0) != 0) {
      if (whileShown) whileShown(text);
      return IDOK;
    }
    if (whileAsked) whileAsked();
    return IDYES;
  }
  bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override {
    return false;
  }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  int RunDialog(const std::string&, std::map<std::string, std::string>&) override {
    return IDCANCEL;
  }
};

// One write of another workstation on its own connection to the shared database, as a
// command of its own makes it; false when the database refused it.
bool OtherWorkstationWrites(sqlite3* db) {
  if (sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE DbBusy SET BusyBeat = BusyBeat; COMMIT;", nullptr,
                   nullptr, nullptr) == SQLITE_OK)
    return true;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// A failed run says so in one box, with what to press; the rest of the box depends on
// whether the service can be reached once the run failed.
const char kErrors[] = "Send/Receive did not finish";
const char kPressAgain[] = "The connection to it works now.\n\nPlease press Send/Receive again";
const char kNoInternet[] = "Parvisto cannot reach the Parvisto service";

class SendReceiveFaultsTest : public SendReceiveFixture {
 protected:
  SendReceiveFaultsTest() { plainService = true; }
  void SetUp() override {
    SendReceiveFixture::SetUp();
    Doc().SetPrompter(&answers);
    Doc().m_nDownloadPollMs = 1;
  }
  bool Shown(const std::string& part) {
    for (const auto& t : answers.texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  // Every ready row has its call at the simulator, received once, and the call's id.
  void ExpectEachRowOnceWithItsId(int rows) {
    const auto calls = sim->Calls();
    EXPECT_EQ(static_cast<size_t>(rows), calls.size());
    for (const auto& c : calls) {
      EXPECT_EQ(1, c.receipts) << "row " << c.clientRecId;
      EXPECT_EQ(std::to_string(c.callId),
                db.Dump("SELECT CallID FROM CurrentDay WHERE DOSRecID = " + c.clientRecId)
                    .substr(0, std::to_string(c.callId).size()))
          << "row " << c.clientRecId;
    }
    EXPECT_EQ("0\n", db.Dump("SELECT COUNT(*) FROM CurrentDay WHERE CallID = 0"));
  }

  // A new case: 25 ready rows, none being sent, a service that holds no call, no retry.
  void FreshCase() {
    ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay; DELETE FROM CallsBeingSent;"));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    ASSERT_TRUE(sim->Set("today", "2026-12-17"));
    Doc().m_nRetryFlag = 0;
    answers.texts.clear();
    ReadyRows(1, 25);
  }

  AnsweringPrompter answers;
};

TEST_F(SendReceiveFaultsTest, FaultTable) {
  struct Case {
    const char* name;
    std::function<bool(SimProcess&)> fault;
    std::vector<std::string> messages;
    int retryFlag;
  };
  const Case cases[] = {
      {"500 on batch 2",
       [](SimProcess& s) { return s.SetFailureAfter(1, "status", 500, "AddCallNewSP", 1); },
       {kErrors, kPressAgain},
       0},
      {"a reply cut short",
       [](SimProcess& s) { return s.SetAfterWorkFailure("after_cut", "AddCallNewSP", 1, 30); },
       {kErrors, kPressAgain},
       0},
      {"connection dropped after the service took batch 2",
       [](SimProcess& s) { return s.SetAfterWorkFailure("after_close", "AddCallNewSP", 1, 0, 1); },
       {kErrors, kPressAgain},
       0},
      {"method 36 failing",
       [](SimProcess& s) { return s.SetFailure("status", 500, 0, "UpdatePVVersions", 0); },
       {kErrors, kPressAgain},
       0},
      {"401 forever",
       [](SimProcess& s) { return s.SetFailure("status", 401, 0, ".asmx", 0); },
       {kErrors, kPressAgain},
       1},
      {"the results sent back cut short",
       [](SimProcess& s) { return s.SetFailure("badxml", 200, 0, "GetResp", 0); },
       {"The call results that the Parvisto service sent back could not be read",
        "Please press Send/Receive again"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    ASSERT_TRUE(c.fault(*sim));
    Doc().OnSendReceive();
    // One box, which says all of it.
    ASSERT_EQ(1u, answers.texts.size() - (Shown("Send 25") ? 1 : 0))
        << ::testing::PrintToString(answers.texts);
    for (const std::string& m : c.messages) EXPECT_TRUE(Shown(m)) << m;
    EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
    EXPECT_EQ(0, Doc().m_bBusy);
    EXPECT_EQ(c.retryFlag, Doc().m_nRetryFlag);
    if (std::string(c.name) == "401 forever") {
      int unauthorized = 0;
      // Four sends of every service request (the Tavrel posts are not retried).
      for (const auto& r : sim->Requests())
        unauthorized += r.status == 401 && r.method != "AddInterfaceBlocksAdded";
      EXPECT_EQ(0, unauthorized % 4);
      EXPECT_LT(0, unauthorized);
    }
    ASSERT_TRUE(sim->ClearFailure());
    // Once the line is back, the next press sends every call not yet with the service,
    // also after a run that could not confirm its call ids.
    Doc().OnSendReceive();
    EXPECT_EQ(0, Doc().m_nRetryFlag);
    ExpectEachRowOnceWithItsId(25);
  }
}

// What a run killed during its upload leaves: rows 1 to 20 marked as being sent, taken
// in by the service or not. The next run, a new start with no retry flag, asks the
// service about them before anything goes up and never sends a row twice.
TEST_F(SendReceiveFaultsTest, RowsLeftBeingSentAreAskedAboutFirst) {
  struct Case {
    const char* name;
    bool serviceHasThem;
    int markedBy;   // workstation
    int markedAgo;  // seconds
    bool checkFails;
    int sentNow;  // rows of the new-call upload
    int stillMarked;
    int wsid = 3;  // this workstation's number
  };
  const Case cases[] = {
      {"taken in, ids never written", true, 3, 5, false, 5, 0},
      {"never reached the service", false, 3, 5, false, 25, 0},
      // A workstation without a number marks its rows under the value its lock carries.
      {"a workstation without a number's, never reached the service", false, -1, 5, false, 25, 0,
       0},
      // Another workstation that no longer holds the upload lock has ended its upload,
      // however its clock stands against this one's: its rows are settled at once.
      {"another workstation's, just now", false, 4, 5, false, 25, 0},
      {"another workstation's, on a clock 35 minutes ahead", false, 4, -2100, false, 25, 0},
      {"another workstation's, on a clock 61 minutes behind", false, 4, 3660, false, 25, 0},
      {"the check fails", true, 3, 5, true, 0, 20},
  };
  const int wsid = Doc().WSID;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    Doc().WSID = c.wsid;
    std::string marks, rows;
    for (int i = 1; i <= 20; ++i) {
      marks += "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (" +
               std::to_string(i) + ", 1234, " + std::to_string(c.markedBy) + ", " +
               std::to_string(clock.Now() - c.markedAgo) + ", '2026-12-17');";
      rows += "<z:row DOSRecID='" + std::to_string(i) + "' RecID='P" + std::to_string(i) +
              "' SchoolID='1234'/>";
    }
    ASSERT_TRUE(db.Exec(marks));
    if (c.serviceHasThem)
      sim->Post(SimProcess::DefaultWsUrl() + "AddCallNewSP",
                "xmlMsg=" +
                    SimProcess::FormEncode("<xml xmlns:rs='urn:schemas-microsoft-com:rowset' "
                                           "xmlns:z='#RowsetSchema'><rs:data>" +
                                           rows + "</rs:data><OtherInfo SchoolID='1234'/></xml>") +
                    "&InterfaceID=0");
    ASSERT_TRUE(sim->ClearRequests());
    if (c.checkFails) {
      ASSERT_TRUE(sim->SetFailure("status", 500, 0, "CheckCallIDs", 0));
    }
    Doc().OnSendReceive();
    ASSERT_TRUE(sim->ClearFailure());

    const auto methods = Methods();
    const auto upload = std::find(methods.begin(), methods.end(), "AddCallNewSP");
    const auto check = std::find(methods.begin(), methods.end(), "CheckCallIDs");
    if (c.sentNow > 0) {
      ASSERT_NE(methods.end(), upload);
      EXPECT_LT(check, upload) << "the service is asked first";
    }
    int sent = 0;
    for (const auto& r : RequestsOf("AddCallNewSP")) sent += RowsIn(r);
    EXPECT_EQ(c.sentNow, sent);
    for (const auto& call : sim->Calls()) EXPECT_EQ(1, call.receipts) << call.clientRecId;
    EXPECT_EQ(std::to_string(c.stillMarked) + "\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
    EXPECT_EQ(c.checkFails, Shown(kErrors));
    if (c.stillMarked == 0) ExpectEachRowOnceWithItsId(25);
  }
  Doc().WSID = wsid;
}

// A mark that names no row (a damaged or hand-made one) marks no call: it is forgotten
// with the settled marks, holds no row back, and every row goes up once.
TEST_F(SendReceiveFaultsTest, AMarkThatNamesNoRowHoldsNothingBack) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  ASSERT_TRUE(db.Exec(
      "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (NULL, "
      "1234, 4, " +
      std::to_string(clock.Now() - 5) + ", '2026-12-17')"));
  ASSERT_TRUE(sim->ClearRequests());
  Doc().OnSendReceive();
  int sent = 0;
  for (const auto& r : RequestsOf("AddCallNewSP")) sent += RowsIn(r);
  EXPECT_EQ(25, sent);
  EXPECT_EQ("0\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
  ExpectEachRowOnceWithItsId(25);
}

// Another workstation (7) holds the upload lock, with rows 1 to 20 marked as being sent
// that never reached the service. Send/Receive says who holds it and since when, in
// words and in the log, and sends nothing while the heartbeat is seen moving; once this
// workstation has seen it stand still for the quiet period on its own clock, the next
// Send/Receive takes the lock over, asks the service about the marked rows first and
// sends every row once. The holder's clock may be far from this one's: the time said is
// its own account of how long it has held the lock. Only the stopped holder's rows are
// held: those another workstation marked in an upload that has ended go at once. A lock
// whose holder's rows cannot be held is not taken over: they might go at once.
TEST_F(SendReceiveFaultsTest, AnotherWorkstationsLockIsSaidAndTakenOverOnceStill) {
  struct Case {
    const char* name;
    const char* since;  // as the holder wrote it; the heartbeat 600 s after it
    int skew;           // the holder's clock against this one's, seconds
    int wait;           // seconds between the two presses, on this clock
    bool beats;         // the heartbeat moves meanwhile
    const char* said;   // the first press's words
    bool takenOver;
    bool othersMarks = false;  // rows 21 to 25 marked by workstation 4, its upload ended
    bool holdRefused = false;  // the database refuses to hold the marked rows
  };
  const char* kWorking =
      "Workstation 7 is sending calls to Parvisto: it has held the upload lock since 11:50.";
  const char* kUndated =
      "Workstation 7 has held the upload lock since at least 12:00 (its version of Parvisto "
      "does not say when it took it).";
  const Case cases[] = {
      {"still for the quiet period", "", 0, 180, false, kWorking, true},
      {"still for less", "", 0, 179, false, kWorking, false},
      {"working", "", 0, 3600, true, kWorking, false},
      {"working, on a clock 61 minutes behind", "", -3660, 3600, true, kWorking, false},
      {"stopped, on a clock 35 minutes ahead", "", 2100, 180, false, kWorking, true},
      {"an older program's, without its time", "NULL", 0, 86400, false, kUndated, false},
      {"still, with another workstation's rows marked", "", 0, 180, false, kWorking, true, true},
      {"still, but its rows cannot be held", "", 0, 180, false, kWorking, false, false, true},
  };
  const int timeout = Doc().Timeout, hold = Doc().UnansweredHold;
  Doc().Timeout = 1;
  Doc().UnansweredHold = 2;
  struct Restore {
    CParvistoPDoc& doc;
    int timeout, hold;
    ~Restore() {
      doc.Timeout = timeout;
      doc.UnansweredHold = hold;
    }
  } restore{Doc(), timeout, hold};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    clock.Set(1797508800);  // 12:00
    Doc().m_UploadLockWatch.Forget();
    const std::int64_t holderNow = clock.Now() + c.skew;
    const std::string since = *c.since ? std::string(c.since) : std::to_string(holderNow - 600);
    const std::string beat = *c.since ? std::string("NULL") : std::to_string(holderNow);
    std::string marks;
    for (int i = 1; i <= (c.othersMarks ? 25 : 20); ++i)
      marks += "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (" +
               std::to_string(i) + ", 1234, " + (i <= 20 ? "7" : "4") + ", " +
               std::to_string(holderNow) + ", '2026-12-17');";
    ASSERT_TRUE(db.Exec(marks + "UPDATE DbBusy SET Busy = 7, BusySince = " + since +
                        ", BusyBeat = " + beat));
    EXPECT_TRUE(Doc().OnUpdateSendReceive()) << "a press may ask who holds it";

    Doc().OnSendReceive();
    ASSERT_EQ(1u, answers.texts.size()) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(0u, answers.texts[0].rfind(c.said, 0)) << answers.texts[0];
    EXPECT_NE(std::string::npos, Log().find(std::string("Send/Receive waits: ") + c.said)) << Log();
    EXPECT_TRUE(RequestsOf("AddCallNewSP").empty());

    clock.Advance(c.wait);
    if (c.beats) {
      ASSERT_TRUE(db.Exec("UPDATE DbBusy SET BusyBeat = BusyBeat + " + std::to_string(c.wait)));
    }
    answers.texts.clear();
    if (c.holdRefused) {
      ASSERT_TRUE(
          db.Exec("CREATE TRIGGER RefuseHold BEFORE UPDATE OF AskAfter ON CallsBeingSent "
                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));
    }
    const size_t logged = Log().size();
    Doc().OnSendReceive();
    ASSERT_TRUE(db.Exec("DROP TRIGGER IF EXISTS RefuseHold"));
    if (c.holdRefused) {
      EXPECT_NE(std::string::npos, Log().find("Upload lock cannot be cleared", logged)) << Log();
    }
    if (!c.takenOver) {
      EXPECT_TRUE(RequestsOf("AddCallNewSP").empty());
      EXPECT_EQ("7\n", db.Dump("SELECT Busy FROM DbBusy"));
      EXPECT_EQ("20\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
      ASSERT_FALSE(answers.texts.empty());
      EXPECT_NE(std::string::npos, answers.texts[0].find("Workstation 7")) << answers.texts[0];
      continue;
    }
    EXPECT_NE(std::string::npos, Log().find("Upload lock cleared: Workstation 7")) << Log();
    EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
    // The stopped holder may have been in the middle of sending its 20: they are held, as
    // calls without an answer are, and said; the other 5 go.
    EXPECT_EQ("20\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent WHERE AskAfter IS NOT NULL"));
    int sent = 0;
    for (const auto& r : RequestsOf("AddCallNewSP")) sent += RowsIn(r);
    EXPECT_EQ(5, sent);
    EXPECT_TRUE(
        Shown("20 call(s) went to Parvisto but no answer came in time, or were being "
              "sent by a workstation that stopped"))
        << ::testing::PrintToString(answers.texts);
    const auto methods = Methods();
    const auto check = std::find(methods.begin(), methods.end(), "CheckCallIDs");
    const auto upload = std::find(methods.begin(), methods.end(), "AddCallNewSP");
    ASSERT_NE(methods.end(), upload);
    EXPECT_LT(check, upload) << "the service is asked first";
    std::this_thread::sleep_for(std::chrono::seconds(Doc().UnansweredHold + 1));
    Doc().OnSendReceive();
    ExpectEachRowOnceWithItsId(25);
  }
}

// Runs `act` once the first batch's marks are in the database, at the next statement of
// either connection (the first thing done after their commit), and `after` at the
// statement after that, or at the end.
class AfterTheMarks {
 public:
  AfterTheMarks(CParvistoPDoc& doc, LocalDatabase& db, std::function<void()> act,
                std::function<void()> after = nullptr)
      : doc_(doc), db_(db), act_(std::move(act)), after_(std::move(after)) {
    for (OdbcSession* session : {doc_.GetADOConnection(), doc_.GetLocalSession()})
      session->SetStatementObserver([this](const std::string&) { Next(); });
  }
  ~AfterTheMarks() {
    for (OdbcSession* session : {doc_.GetADOConnection(), doc_.GetLocalSession()})
      session->SetStatementObserver(nullptr);
    if (stage_ == 1 && after_) after_();
  }
  AfterTheMarks(const AfterTheMarks&) = delete;
  AfterTheMarks& operator=(const AfterTheMarks&) = delete;
  bool Acted() const { return stage_ > 0; }

 private:
  void Next() {
    if (stage_ == 0 && std::atoi(db_.Dump("SELECT COUNT(*) FROM CallsBeingSent").c_str()) > 0) {
      stage_ = 1;
      act_();
    } else if (stage_ == 1) {
      stage_ = 2;
      if (after_) after_();
    }
  }
  CParvistoPDoc& doc_;
  LocalDatabase& db_;
  std::function<void()> act_, after_;
  int stage_ = 0;
};

// This workstation's lock taken over while the office had the question open (it seemed
// stopped to another workstation), or between the batch's marks and its request: its
// calls do not go up, since the other one may be sending the same rows, and the other
// one's lock stays; the office is told that, not that the internet failed. On workstation
// 1 an older program's lock (it writes 1 wherever it runs, with no heartbeat) is another's
// too, and so is a lock taken again under this workstation's number by a second copy of
// the program sharing it: the time it was taken is not this hold's, and its lock stays.
// The other call records (unable to call, cancelled) are checked the same way.
TEST_F(SendReceiveFaultsTest, ALockTakenOverMeanwhileSendsNothing) {
  enum When {
    kWhileAsked,     // while the question is open
    kWithTheMarks,   // committed with the batch's marks, once they found the lock held
    kAfterTheMarks,  // once the batch's marks are committed, before its request
  };
  struct Case {
    const char* name;
    int wsid;
    const char* takeOver;
    const char* held;  // the lock afterwards
    When when;
    bool others = false;  // the calls are unable ones, sent as other call records
  };
  const char* kBy7 = "UPDATE DbBusy SET Busy = 7, BusySince = 1, BusyBeat = 1";
  const char* kSameNumber = "UPDATE DbBusy SET Busy = 3, BusySince = 1, BusyBeat = 1";
  const Case cases[] = {
      {"by workstation 7", 3, kBy7, "7\n", kWhileAsked},
      {"by an older program, on workstation 1", 1,
       "UPDATE DbBusy SET Busy = 1, BusySince = NULL, BusyBeat = NULL", "1\n", kWhileAsked},
      {"by workstation 7 once the batch was marked", 3, kBy7, "7\n", kWithTheMarks},
      {"cleared and freed once the batch was marked", 3,
       "UPDATE DbBusy SET Busy = 0, BusySince = NULL, BusyBeat = NULL", "0\n", kWithTheMarks},
      {"by workstation 7 after the batch's marks were committed", 3, kBy7, "7\n", kAfterTheMarks},
      {"by a second copy with this number", 3, kSameNumber, "3\n", kWhileAsked},
      {"by a second copy with this number once the batch was marked", 3, kSameNumber, "3\n",
       kWithTheMarks},
      {"by workstation 7 after the other call records' marks were committed", 3, kBy7, "7\n",
       kAfterTheMarks, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    Doc().WSID = c.wsid;
    Doc().m_UploadLockWatch.Forget();
    ASSERT_TRUE(db.Exec("UPDATE DbBusy SET Busy = 0, BusySince = NULL, BusyBeat = NULL"));
    if (c.others) {
      ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Status = 'UNABLE to Call'"));
    }
    Doc().Rep_UN = c.others ? 1 : 0;
    if (c.when == kWithTheMarks) {
      // Committed with the marks, after the marking has found the lock still held.
      ASSERT_TRUE(db.Exec(std::string("CREATE TRIGGER TakeOver AFTER INSERT ON CallsBeingSent "
                                      "BEGIN ") +
                          c.takeOver + "; END;"));
    } else if (c.when == kWhileAsked) {
      answers.whileAsked = [&] { ASSERT_TRUE(db.Exec(c.takeOver)); };
    }
    const size_t logged = Log().size();
    {
      std::unique_ptr<AfterTheMarks> after;
      if (c.when == kAfterTheMarks)
        after =
            std::make_unique<AfterTheMarks>(Doc(), db, [&] { ASSERT_TRUE(db.Exec(c.takeOver)); });
      Doc().OnSendReceive();
      if (after) {
        EXPECT_TRUE(after->Acted());
      }
    }
    answers.whileAsked = nullptr;
    Doc().Rep_UN = 0;
    ASSERT_TRUE(db.Exec("DROP TRIGGER IF EXISTS TakeOver"));
    EXPECT_TRUE(RequestsOf("AddCallNewSP").empty());
    EXPECT_TRUE(RequestsOf("AddCall2New").empty());
    EXPECT_NE(
        std::string::npos,
        Log().find("Calls not sent: another workstation has taken over the upload lock", logged))
        << Log();
    EXPECT_EQ(c.held, db.Dump("SELECT Busy FROM DbBusy"));
    EXPECT_EQ("0\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
    EXPECT_TRUE(Shown("upload was taken over")) << ::testing::PrintToString(answers.texts);
    EXPECT_FALSE(Shown(kErrors));
    EXPECT_FALSE(Shown(kNoInternet));
  }
}

// This workstation's upload taken over by another one while a request is in flight (this
// one seemed stopped to it): the calls of that request are held, as it may still reach
// the service, whether or not this workstation has a number of its own; the next press
// once the hold is over finds them taken in, sends the rest, and every call goes once.
TEST_F(SendReceiveFaultsTest, AnUploadTakenOverInFlightHasItsCallsHeld) {
  for (const int wsid : {3, 0}) {
    SCOPED_TRACE("workstation " + std::to_string(wsid));
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    Doc().WSID = wsid;
    Doc().m_UploadLockWatch.Forget();
    ASSERT_TRUE(sim->SetFailure("slow", 0, 3000, "AddCallNewSP", 0));
    // The other workstation, on its own connection; it judges a lock stale at once.
    int marked = -1, held = -1;
    std::thread other([&] {
      CParvistoPDoc taker;
      taker.DSNNAME = "PV_DATA_P";
      taker.WSID = 5;
      taker.Timeout = 1;
      taker.UnansweredHold = 2;
      taker.m_UploadLockWatch.SetQuietSeconds(0);
      if (taker.OpenCurrentDay("PV_DATA_P") != 1) return;
      for (int i = 0; i < 2000 && marked <= 0; ++i) {
        marked = std::atoi(db.Dump("SELECT COUNT(*) FROM CallsBeingSent").c_str());
        if (marked <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      taker.IsDbBusy();
      if (taker.ClearStaleDbBusy() == 1)
        held = std::atoi(
            db.Dump("SELECT COUNT(*) FROM CallsBeingSent WHERE AskAfter IS NOT NULL").c_str());
      taker.CloseDatabase();
    });
    Doc().OnSendReceive();
    other.join();
    ASSERT_TRUE(sim->ClearFailure());
    EXPECT_EQ(20, marked);
    EXPECT_EQ(marked, held) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Doc().OnSendReceive();
    ExpectEachRowOnceWithItsId(25);
  }
}

// A lock that cannot be checked before a batch goes (another program holds the database
// right then) counts as lost: nothing goes from this press, the office is told, and the
// next press sends every call once.
TEST_F(SendReceiveFaultsTest, ALockThatCannotBeCheckedSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  // The data source waits a fifth of a second for a held file.
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_DATA_P", OdbcInstaller::kDriverName,
      {{"Database", db.env.File(LocalDatabase::kFile)}, {"Timeout", "200"}}, nullptr));
  Doc().CloseDatabase();
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  ASSERT_EQ(1, Doc().OpenADOConnection("PV_DATA_P"));
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db.env.File(LocalDatabase::kFile).c_str(), &other));
  bool taken = false;
  const size_t logged = Log().size();
  {
    AfterTheMarks after(
        Doc(), db,
        [&] {
          taken = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        },
        [&] { sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr); });
    Doc().OnSendReceive();
  }
  sqlite3_close(other);
  ASSERT_TRUE(taken) << "the database could not be held";
  EXPECT_TRUE(RequestsOf("AddCallNewSP").empty());
  EXPECT_NE(std::string::npos,
            Log().find("Calls not sent: the upload lock could not be checked", logged))
      << Log();
  EXPECT_TRUE(Shown("another workstation (or another copy of Parvisto) is using it"))
      << ::testing::PrintToString(answers.texts);
  EXPECT_TRUE(Shown("run Send/Receive again")) << ::testing::PrintToString(answers.texts);
  EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
  Doc().OnSendReceive();
  ExpectEachRowOnceWithItsId(25);
}

// A workstation without a number holds the lock under its own stand-in value: its
// marks are made under that lock, and its calls go up.
TEST_F(SendReceiveFaultsTest, AWorkstationWithoutANumberSendsItsCalls) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  Doc().WSID = 0;
  Doc().m_nLockBeatMs = 20;
  Doc().OnSendReceive();
  // Released, the lock beats no more: no heartbeat, no beat file beside the database.
  const std::string beatFile = db.env.File(LocalDatabase::kFile) + ".lockbeat";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(std::ifstream(beatFile).good()) << beatFile;
  EXPECT_EQ("<null>\n", db.Dump("SELECT BusyBeat FROM DbBusy"));
  EXPECT_EQ(std::string::npos, Log().find("Calls not sent")) << Log();
  ExpectEachRowOnceWithItsId(25);
  EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ("0\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
}

// The unable and cancelled rows go up for every school of the database, but never a row
// that another school's workstation marked as being sent (its run crashed after the post,
// say): that school's next run asks the service about it.
TEST_F(SendReceiveFaultsTest, OtherCallRecordsLeaveRowsBeingSentAlone) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay"));
  ReadyRows(1, 2, "UNABLE to Call");
  ASSERT_TRUE(db.Exec(
      "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Yr, Reg, "
      "Yr_Reg, Status, DayPhone, Session) VALUES (3, 0, 5678, 'Q3', 'Bo', 'Other', '7', 'B', "
      "'7B', 'UNABLE to Call', '01632960002', 'AM'), (4, 0, 5678, 'Q4', 'Cy', 'Other', '7', "
      "'B', '7B', 'UNABLE to Call', '01632960003', 'AM');"
      "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (3, 5678, 9, "
      "1797508800, '2026-12-17');"));
  Doc().Rep_UN = 1;
  Doc().OnSendReceive();
  Doc().Rep_UN = 0;
  std::string sent;
  for (const auto& r : RequestsOf("AddCall2New")) sent += r.Form("xmlMsg");
  const auto has = [&](const std::string& recId) {
    return sent.find("RecID='" + recId + "'") != std::string::npos ||
           sent.find("RecID=\"" + recId + "\"") != std::string::npos;
  };
  for (const char* recId : {"P1", "P2", "Q4"}) EXPECT_TRUE(has(recId)) << recId << sent;
  EXPECT_FALSE(has("Q3")) << sent;
  EXPECT_EQ("1\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
}

// A please-wait window whose version line fails once, as an error of the class library
// would.
class ThrowingWaitWindow : public LinesWaitWindow {
 public:
  bool thrown = false;
  void SetLines(const std::string& line1, const std::string& line2) override {
    if (line1 == "Checking program version" && !thrown) {
      thrown = true;
      throw std::runtime_error("library error");
    }
    LinesWaitWindow::SetLines(line1, line2);
  }
};

// The result downloads of a run whose version report failed: steps 6 and 7 fetch the
// results of the run's moment after their identifier checks; after an error of the class
// library step 9 fetches them too; the error path fetches the day before to the day
// after.
TEST_F(SendReceiveFaultsTest, ResultDownloadsAfterAFailedStep) {
  struct Case {
    const char* name;
    bool libraryError;
    std::vector<std::string> periods;
  };
  const Case cases[] = {
      {"error of the class library",
       true,
       {"2026-12-17..2026-12-17", "2026-12-17..2026-12-17", "2026-12-17..2026-12-17",
        "2026-12-16..2026-12-18"}},
      {"version report refused",
       false,
       {"2026-12-17..2026-12-17", "2026-12-17..2026-12-17", "2026-12-16..2026-12-18"}},
  };
  ThrowingWaitWindow throwing;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(sim->ClearRequests());
    ReadyRows(1, 2);
    if (c.libraryError) {
      Doc().SetWaitWindow(&throwing);
    } else {
      ASSERT_TRUE(sim->SetFailure("status", 500, 0, "UpdatePVVersions", 0));
    }
    Doc().OnSendReceive();
    Doc().SetWaitWindow(&wait);
    ASSERT_TRUE(sim->ClearFailure());
    std::vector<std::string> periods;
    for (const auto& r : RequestsOf("GetResp"))
      periods.push_back(r.Form("start") + ".." + r.Form("end"));
    EXPECT_EQ(c.periods, periods) << ::testing::PrintToString(Methods());
    EXPECT_EQ(0u, RequestsOf("AddCallNewSP").size());
    EXPECT_TRUE(Shown(kErrors));
    ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay"));
  }
}

// While an upload request is in flight the shared database takes another workstation's
// writes: the write lock is held only for the local work between two requests. Each of
// the other connection's tries waits at most longer than that work takes, but less than
// the service takes over one request.
TEST_F(SendReceiveFaultsTest, AnotherConnectionWritesWhileAnUploadIsInFlight) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  ASSERT_TRUE(sim->SetFailure("slow", 0, 3000, "AddCallNewSP", 0));
  std::atomic<bool> done{false};
  int tries = 0, refused = 0;
  std::thread other([&] {
    sqlite3* db = nullptr;
    if (sqlite3_open(this->db.env.File(LocalDatabase::kFile).c_str(), &db) != SQLITE_OK) return;
    sqlite3_busy_timeout(db, 2000);
    while (!done) {
      ++tries;
      if (!OtherWorkstationWrites(db)) ++refused;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    sqlite3_close(db);
  });
  Doc().OnSendReceive();
  done = true;
  other.join();
  ASSERT_TRUE(sim->ClearFailure());
  EXPECT_LT(4, tries);
  EXPECT_EQ(0, refused) << "of " << tries << " writes while two batches went up";
  ExpectEachRowOnceWithItsId(25);
}

// The last run could not confirm its call ids, and nothing else waits when Send/Receive is
// pressed; once the service has been asked about them, while the results are fetched,
// another workstation makes three pupils ready to call. The press waits for the database as ever
// and sends those three once the ids are confirmed, rather than leaving them for the next press.
TEST_F(SendReceiveFaultsTest, RowsMadeReadyWhileCallIdsAreConfirmedGoInThatPress) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay"));
  Doc().m_nRetryFlag = 1;
  // The results fetched after the check come slowly: the rows are made ready meanwhile.
  ASSERT_TRUE(sim->SetFailure("slow", 0, 2000, "GetResp", 1));
  std::atomic<bool> done{false};
  std::atomic<bool> written{false};
  std::thread other([&] {
    bool asked = false;
    for (int i = 0; i < 1200 && !done && !asked; ++i) {
      for (const auto& r : sim->Requests()) asked = asked || r.method == "CheckCallIDs";
      if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    sqlite3* rows = nullptr;
    if (!asked || sqlite3_open(db.env.File(LocalDatabase::kFile).c_str(), &rows) != SQLITE_OK)
      return;
    sqlite3_busy_timeout(rows, 10000);
    std::string sql;
    for (int i = 1; i <= 3; ++i)
      sql +=
          "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Yr, "
          "Reg, Yr_Reg, Status, DayPhone, Session) VALUES (" +
          std::to_string(i) + ", 0, 1234, 'P" + std::to_string(i) + "', 'Ann', 'Row" +
          std::to_string(i) + "', '7', 'B', '7B', 'Ready to Call', '01632960001', 'AM');";
    written = sqlite3_exec(rows, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(rows);
  });
  Doc().OnSendReceive();
  done = true;
  other.join();
  ASSERT_TRUE(sim->ClearFailure());
  ASSERT_TRUE(written) << "the rows were not written while the ids were confirmed";
  EXPECT_EQ(0, Doc().m_nRetryFlag);
  ExpectEachRowOnceWithItsId(3);
}

// The day log's disk fills while Send/Receive applies the call ids of its first batch, in
// the transaction that also marks the next batch: the office is told once, and only once
// that transaction has ended, so that another workstation's write, tried without waiting
// while the box is up, is taken. The upload goes on and sends every call once.
TEST_F(SendReceiveFaultsTest, ADayLogThatFillsInABatchIsToldWithTheDatabaseFree) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  // The log's open file, and a full disk to put in its place.
  int logFd = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (!ec && target.find("/Logs/") != std::string::npos && target.size() > 4 &&
        target.compare(target.size() - 4, 4, ".txt") == 0)
      logFd = std::atoi(entry.path().filename().c_str());
  }
  ASSERT_GE(logFd, 0);
  const int room = dup(logFd);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(room, 0);
  ASSERT_GE(full, 0);
  bool filled = false;
  Doc().GetADOConnection()->SetStatementObserver([&](const std::string& sql) {
    if (!filled && sql.rfind("UPDATE [CurrentDay] SET [CallID]", 0) == 0)
      filled = dup2(full, logFd) == logFd;
  });
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(db.env.File(LocalDatabase::kFile).c_str(), &other));
  int told = 0, tries = 0, refused = 0;
  answers.whileShown = [&](const std::string& text) {
    if (text.find("could not write to its day log") == std::string::npos) return;
    ++told;
    // The office reads the box for a while.
    for (int i = 0; i < 5; ++i) {
      ++tries;
      if (!OtherWorkstationWrites(other)) ++refused;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    dup2(room, logFd);  // room on the disk again
  };
  Doc().OnSendReceive();
  Doc().GetADOConnection()->SetStatementObserver(nullptr);
  answers.whileShown = nullptr;
  dup2(room, logFd);
  close(room);
  close(full);
  sqlite3_close(other);
  ASSERT_TRUE(filled);
  EXPECT_EQ(1, told) << ::testing::PrintToString(answers.texts);
  EXPECT_EQ(0, refused) << "of " << tries << " writes of another connection while the box was up";
  EXPECT_FALSE(Shown(kErrors));
  ExpectEachRowOnceWithItsId(25);
  EXPECT_NE(std::string::npos, Log().find(" line(s) of this log could not be written from "));
}

// The service takes the first batch in only after the request has timed out. The next
// press comes before it has: the check finds none of its calls, but they got no answer
// less than two time-outs ago, so they are held, said in words, and only the other calls
// go. Once the hold is over, the check finds them: no call reaches the service twice.
TEST_F(SendReceiveFaultsTest, AReplyAfterTheTimeOutNeverBringsACallTwice) {
  ASSERT_NO_FATAL_FAILURE(FreshCase());
  const int timeout = Doc().Timeout, hold = Doc().UnansweredHold;
  Doc().Timeout = 2;
  // Held longer than two time-outs: the service takes four over the request.
  Doc().UnansweredHold = 12;
  ASSERT_TRUE(sim->SetFailure("slow", 0, 8000, "AddCallNewSP", 1));
  const auto firstSent = std::chrono::steady_clock::now();
  Doc().OnSendReceive();
  EXPECT_NE(std::string::npos,
            Log().find("20 call(s) got no answer from Parvisto in time and may still be taken in "
                       "there: they stay marked as being sent and are asked about again from "
                       "12:00:1"))
      << Log();
  EXPECT_EQ("20\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent WHERE AskAfter IS NOT NULL"));

  answers.texts.clear();
  // The unable rows are reported too: the press's second upload settles the marks again,
  // and the office is told of the held calls once.
  Doc().Rep_UN = 1;
  Doc().OnSendReceive();
  Doc().Rep_UN = 0;
  EXPECT_EQ(1, std::count_if(answers.texts.begin(), answers.texts.end(),
                             [](const std::string& t) {
                               return t.find("no answer came in time") != std::string::npos;
                             }))
      << ::testing::PrintToString(answers.texts);
  EXPECT_TRUE(Shown("20 call(s) went to Parvisto but no answer came in time"))
      << ::testing::PrintToString(answers.texts);
  EXPECT_TRUE(Shown("not sent again before 12:00:1")) << ::testing::PrintToString(answers.texts);
  EXPECT_TRUE(Shown("Send 5 new call(s)")) << ::testing::PrintToString(answers.texts);

  // After two time-outs, on this clock and in fact, the service has not taken them in yet:
  // they are held still.
  clock.Advance(5);
  std::this_thread::sleep_until(firstSent + std::chrono::seconds(5));
  answers.texts.clear();
  Doc().OnSendReceive();
  EXPECT_TRUE(Shown("20 call(s) went to Parvisto but no answer came in time"))
      << ::testing::PrintToString(answers.texts);

  // The slow request ends at the service (with a margin for a busy machine), and the hold.
  std::this_thread::sleep_until(firstSent + std::chrono::seconds(14));
  for (int i = 0; i < 200 && sim->Calls().size() < 25; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  clock.Advance(5);
  answers.texts.clear();
  Doc().OnSendReceive();
  EXPECT_FALSE(Shown("no answer came in time")) << ::testing::PrintToString(answers.texts);
  Doc().Timeout = timeout;
  Doc().UnansweredHold = hold;
  ExpectEachRowOnceWithItsId(25);
  EXPECT_EQ("0\n", db.Dump("SELECT COUNT(*) FROM CallsBeingSent"));
}

// Calls whose request got no answer in time are held at least two time-outs, however
// short the UnansweredHold setting: the service may take them in up to a time-out after
// the request has timed out here.
TEST_F(SendReceiveFaultsTest, CallsWithoutAnAnswerAreHeldAtLeastTwoTimeOuts) {
  struct Case {
    int hold;           // the UnansweredHold setting, seconds
    const char* until;  // when they are asked about again; the clock stands at 12:00:00
  };
  const Case cases[] = {{0, "12:00:04"}, {3, "12:00:04"}, {5, "12:00:05"}};
  const int timeout = Doc().Timeout, hold = Doc().UnansweredHold;
  Doc().Timeout = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    Doc().UnansweredHold = c.hold;
    ASSERT_TRUE(sim->SetFailure("slow", 0, 2600, "AddCallNewSP", 1));
    const size_t logged = Log().size();
    Doc().OnSendReceive();
    EXPECT_NE(std::string::npos,
              Log().find(std::string("20 call(s) got no answer from Parvisto in time and may "
                                     "still be taken in there: they stay marked as being sent "
                                     "and are asked about again from ") +
                             c.until,
                         logged))
        << Log().substr(logged);
    // The slow request reaches the service before the next case begins.
    for (int i = 0; i < 100 && sim->Calls().size() < 20; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Doc().Timeout = timeout;
  Doc().UnansweredHold = hold;
}

// A service that was reached but did not answer in time is said as such, not as a
// connection to check; a service that answers with an error page is said as a request
// that was not answered.
TEST_F(SendReceiveFaultsTest, AServiceThatDoesNotAnswerInTimeIsSaidSo) {
  struct Case {
    const char* name;
    const char* mode;
    int code, ms;
    bool timedOut;
  };
  const Case cases[] = {
      {"no answer in time", "slow", 0, 4000, true},
      {"an error page", "status", 503, 0, false},
  };
  const int timeout = Doc().Timeout;
  Doc().Timeout = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answers.texts.clear();
    ASSERT_TRUE(sim->SetFailure(c.mode, c.code, c.ms, "UpdatePVVersions", 1));
    Doc().OnSendReceive();
    ASSERT_TRUE(sim->ClearFailure());
    EXPECT_EQ(c.timedOut, Shown("did not answer in time: Parvisto waited 1 seconds"))
        << ::testing::PrintToString(answers.texts);
    EXPECT_TRUE(Shown(kErrors)) << ::testing::PrintToString(answers.texts);
    EXPECT_EQ(!c.timedOut, Shown("did not answer every request"))
        << ::testing::PrintToString(answers.texts);
  }
  Doc().Timeout = timeout;
}

// The service cannot be reached at all (it answers nothing but 503, or every connection
// is closed at once, as on a lost line):
// one box says so and to press Send/Receive again once it connects, and that press
// sends every call once.
TEST_F(SendReceiveFaultsTest, NoInternetAtAllIsOneBoxAndTheNextPressSendsEachCallOnce) {
  for (const char* mode : {"status", "close"}) {
    SCOPED_TRACE(mode);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    ASSERT_TRUE(sim->SetFailure(mode, 503, 0, "", 0));
    Doc().OnSendReceive();
    ASSERT_EQ(1u, answers.texts.size() - (Shown("Send 25") ? 1 : 0))
        << ::testing::PrintToString(answers.texts);
    EXPECT_TRUE(Shown(kErrors));
    EXPECT_TRUE(Shown(kNoInternet));
    EXPECT_FALSE(Shown("answer 'No'"));
    EXPECT_NE(std::string::npos, Log().find("Problem with internet connection - Send/Receive is "
                                            "to be pressed again once it connects"));
    EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
    ASSERT_TRUE(sim->ClearFailure());
    Doc().OnSendReceive();
    ExpectEachRowOnceWithItsId(25);
  }
}

}  // namespace
