#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/Prompter.h"
#include "tests/server/SendReceiveFixture.h"

namespace {

// Answers Yes to the question before new calls go up and OK to everything else, and
// keeps every text shown.
class AnsweringPrompter : public pv::IPrompter {
 public:
  std::vector<std::string> texts;
  int MessageBox(const std::string& text, const std::string&, unsigned) override {
    texts.push_back(text);
    return text.rfind("Send ", 0) == 0 ? IDYES : IDOK;
  }
  bool ChooseFile(const std::string&, const std::string&, bool, std::string&) override {
    return false;
  }
  bool ChooseFolder(const std::string&, std::string&) override { return false; }
  int RunDialog(const std::string&, std::map<std::string, std::string>&) override {
    return IDCANCEL;
  }
};

const char kErrors[] =
    "Errors occured during Send/Receive - please ensure your internet connection is ok, then "
    "try again.";
const char kPressAgain[] =
    "Now press Send/Receive again - if unsuccessful please test your internet "
    "connection\nGo to >Settings>Configure>Edit Connection Settings>Proxy Settings";
const char kNoInternet[] = "Parvisto has had problems connecting to the internet";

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    ASSERT_TRUE(c.fault(*sim));
    Doc().OnSendReceive();
    ASSERT_EQ(c.messages.size(), answers.texts.size() - (Shown("Send 25") ? 1 : 0))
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
    for (int run = 0; run < (c.retryFlag ? 2 : 1); ++run) Doc().OnSendReceive();
    EXPECT_EQ(0, Doc().m_nRetryFlag);
    ExpectEachRowOnceWithItsId(25);
  }
  (void)kNoInternet;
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
  };
  const Case cases[] = {
      {"taken in, ids never written", true, 3, 5, false, 5, 0},
      {"never reached the service", false, 3, 5, false, 25, 0},
      // Another workstation's upload may still be going on: its rows wait.
      {"another workstation's, just now", false, 4, 5, false, 5, 20},
      {"another workstation's, older than any upload", false, 4, 7200, false, 25, 0},
      {"the check fails", true, 3, 5, true, 0, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FreshCase());
    std::string marks, rows;
    for (int i = 1; i <= 20; ++i) {
      marks += "INSERT INTO CallsBeingSent VALUES (" + std::to_string(i) + ", 1234, " +
               std::to_string(c.markedBy) + ", " + std::to_string(clock.Now() - c.markedAgo) +
               ", '2026-12-17');";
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

TEST_F(SendReceiveFaultsTest, NoInternetAtAllAdvisesCaution) {
  ReadyRows(1, 2);
  ASSERT_TRUE(sim->SetFailure("status", 503, 0, "", 0));
  Doc().OnSendReceive();
  EXPECT_TRUE(Shown(kErrors));
  EXPECT_TRUE(Shown(kNoInternet));
  EXPECT_NE(std::string::npos,
            Log().find("Problem with internet connection - advised caution if adding calls"));
  EXPECT_EQ(1, Doc().m_nRetryFlag);
  EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
}

}  // namespace
