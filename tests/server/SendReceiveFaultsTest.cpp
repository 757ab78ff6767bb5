#include <gtest/gtest.h>

#include <functional>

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
    ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay"));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    ASSERT_TRUE(sim->Set("today", "2026-12-17"));
    Doc().m_nRetryFlag = 0;
    answers.texts.clear();
    ReadyRows(1, 25);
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
