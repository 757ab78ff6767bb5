/*
 * Checks how the document stops calls, a single one and all of a school's, from the command
 * through the request at a simulated service and back into the CurrentDay rows. SetUp points the
 * document at a running simulator and lists four pupils; SendCall then gives a pupil a call the
 * service knows, without which there is nothing to stop. The outcome is read from the form fields
 * the simulator received, the rows, the message boxes and the day log. Rows, boxes and log carry
 * over between the steps of a test, so their order matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calllist/CallListCommands.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

using pv::testing::SimProcess;

// The call list's database and the service simulator, which holds the school's sent calls.
class StopCallsTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the document is used.
    if (HasFatalFailure()) return;
    SimProcess::ExportCaFile();
    // A proxy named in the environment could draw the requests away from the local simulator.
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start());
    Doc().ProxyType = 0;
    Doc().Timeout = 10;
    Doc().m_bSecureLink = 1;
    // The base address and the service host must both name the simulator, whose port is known only
    // after Start.
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    Doc().AddView(model.get());
    Doc().AddView(model.get());
    // B, C and D are the three 'Ready to Call' rows that the second question of StopAllCalls
    // counts. A is 'Called' but keeps CallID 0 until SendCall runs.
    Exec(
        "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, CallID) VALUES"
        " ('A', 'Ash', 5, 'AM', 'Called', 0), ('B', 'Birch', 5, 'AM', 'Ready to Call', 0),"
        " ('C', 'Cedar', 5, 'AM', 'Ready to Call', 0), ('D', 'Dale', 5, 'AM', 'Ready to Call', 0)");
  }
  void TearDown() override {
    // The session is closed while the simulator still exists, since sim is destroyed with the
    // fixture object, after TearDown.
    Doc().DeleteInternetSession();
    CallListFixture::TearDown();
  }
  // Uploads the pupil's call as Send/Receive would and writes its call id into the row.
  int SendCall(const std::string& recId) {
    // Dump ends a row with a newline, which the substr below cuts off before the key goes into the
    // XML.
    const std::string key = Dump("SELECT DOSRecID FROM CurrentDay WHERE RecID = '" + recId + "'");
    const std::string xml =
        "<xml xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'><rs:data>"
        "<z:row DOSRecID='" +
        key.substr(0, key.size() - 1) + "' RecID='" + recId +
        "' SchoolID='5'/></rs:data><OtherInfo SchoolID='5' CallMode='1'/></xml>";
    sim->Post("/TestService1Setup/Service1.asmx/AddCallNewSP",
              "xmlMsg=" + SimProcess::FormEncode(xml) + "&InterfaceID=3");
    // The service assigns the id, so it is looked up by pupil after the upload. If no call is
    // found the row stays as it was and 0 is returned. The update matches on RecID alone, so a
    // second school's row for the same pupil must be inserted after this call.
    for (const SimProcess::Call& call : sim->Calls()) {
      if (call.recId != recId) continue;
      Exec("UPDATE CurrentDay SET CallID = " + std::to_string(call.callId) + " WHERE RecID = '" +
           recId + "'");
      return call.callId;
    }
    return 0;
  }
  // Keeps the order of the simulator's list, so index 1 is the second request of that method since
  // the last clearing.
  std::vector<SimProcess::Request> Posts(const std::string& method) {
    std::vector<SimProcess::Request> out;
    for (const auto& r : sim->Requests())
      if (r.method == method) out.push_back(r);
    return out;
  }

  std::unique_ptr<SimProcess> sim;
};

TEST_F(StopCallsTest, StopCallOnASentCallAndOnAnAlreadyStoppedOne) {
  const int callId = SendCall("A");
  ASSERT_GT(callId, 0);
  // Another school in the same database whose pupil and call carry the same numbers.
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, CallID) VALUES"
      " ('A', 'Other', 6, 'AM', 'Called', " +
      std::to_string(callId) + ")");
  model->FillList("");
  model->SetSelection({0});
  calllist::CallListCommands commands(*model);
  commands.OnStopCall();

  const auto posts = Posts("StopSingleCall334");
  ASSERT_EQ(1u, posts.size());
  EXPECT_EQ(std::to_string(callId), posts[0].Form("CallID"));
  EXPECT_EQ("Stopped By School", posts[0].Form("Reason"));
  EXPECT_EQ("No date provided", posts[0].Form("DateExpected"));
  EXPECT_EQ("Call Stopped|N/A|Stopped By School|No date provided|10:15:00\n",
            Dump("SELECT Status, Response1, Response2, DateExpected, TimeResponse FROM CurrentDay"
                 " WHERE RecID = 'A' AND SchoolID = 5"));
  // Would read 'Call Stopped' if the update matched on RecID and CallID without the school.
  EXPECT_EQ("Called\n", Dump("SELECT Status FROM CurrentDay WHERE SchoolID = 6"));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("Call stopped OK", Prompter().Calls()[0].text);
  // The line on screen has followed the database without another FillList from the test.
  EXPECT_EQ("Call Stopped", model->Lines()[0].cells[calllist::kColStatus]);
  const std::string log = DayLog();
  EXPECT_NE(std::string::npos, log.find("Stopping call : RecID:A CallID:" + std::to_string(callId) +
                                        " Reason:Stopped By School Date:No date provided"
                                        " MinsLate:0"));
  EXPECT_NE(std::string::npos, log.find("Call stopped ok"));

  // Stopped already: the service answers 0; the row keeps what it has.
  Exec("UPDATE CurrentDay SET Status = 'Called' WHERE RecID = 'A'");
  // The return value is 1 here although nothing was stopped, so it does not tell success; the
  // untouched row and the message box do.
  EXPECT_EQ(1, Doc().StopCall("A", callId, "Ill", 1, "", 0));
  EXPECT_EQ("Called\n", Dump("SELECT Status FROM CurrentDay WHERE RecID = 'A' AND SchoolID = 5"));
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ(
      "This call is already stopped\nor the parent has responded to the message-\npress "
      "'Send/Receive' to view Status of call",
      Prompter().Calls()[1].text);
  EXPECT_NE(std::string::npos, DayLog().find("Call stopped failed: "));
  // An empty date with 1 as the fourth argument goes out as 'N/A', whereas the command's stop sent
  // 'No date provided'.
  EXPECT_EQ("N/A", Posts("StopSingleCall334")[1].Form("DateExpected"));

  // A reply without a number counts as nothing stopped.
  ASSERT_TRUE(sim->SetReply("StopSingleCall334", "<xml>stopped</xml>"));
  EXPECT_EQ(1, Doc().StopCall("A", callId, "Ill", 0, "", 0));
  EXPECT_EQ("Called\n", Dump("SELECT Status FROM CurrentDay WHERE RecID = 'A' AND SchoolID = 5"));
  // No reply at all: the time-out message.
  ASSERT_TRUE(sim->SetFailure("status", 500, 0, "StopSingleCall334"));
  // The HTTP status 500 is treated like silence: the user gets the time-out text, not the 'already
  // stopped' one.
  EXPECT_EQ(1, Doc().StopCall("A", callId, "Ill", 0, "", 0));
  EXPECT_EQ(
      "Time out while attempting to stop call\nPlease check your internet connection is ok and "
      "try again",
      Prompter().Calls().back().text);
  EXPECT_NE(std::string::npos,
            DayLog().find("STOP CALL - No response recd from server - advised user to try again"));
}

// An answer of 0 means that no second answer is queued. The rows are not restored between cases,
// so the case that cancels B, C and D has to come last; the earlier ones rely on three ready rows.
TEST_F(StopCallsTest, StopAllCalls) {
  struct Case {
    const char* what;
    bool sent;  // A's call is running at the service
    int answers[2];
    const char* message;  // the last box
    const char* ready;    // statuses of B, C, D afterwards
  } cases[] = {
      {"declined", true, {IDNO, 0}, nullptr, "Ready to Call|Ready to Call|Ready to Call"},
      {"ready kept",
       true,
       {IDYES, IDNO},
       "Calls stopped ok",
       "Ready to Call|Ready to Call|Ready to Call"},
      {"nothing running",
       false,
       {IDYES, IDNO},
       "No calls were stopped",
       "Ready to Call|Ready to Call|Ready to Call"},
      {"ready cancelled",
       false,
       {IDYES, IDYES},
       "No calls were stopped",
       "Cancelled by user |Cancelled by user |Cancelled by user "},
  };
  for (const Case& c : cases) {
    sim->Reset();
    if (c.sent) SendCall("A");
    // Cleared after SendCall, so that the requests counted below come from StopAllCalls alone.
    sim->ClearRequests();
    // Boxes pile up over the cases, so this index marks where the current case's first question
    // will be.
    const size_t before = Prompter().Calls().size();
    for (int answer : c.answers)
      if (answer) Prompter().Push(answer);
    Doc().StopAllCalls();
    const auto& calls = Prompter().Calls();
    EXPECT_EQ(
        "Stop all phone calls - Are you sure?\n\nThis stops all calls for your school \xE2\x80\x93 "
        "including any calls added any other users of Parvisto",
        calls[before].text)
        << c.what;
    EXPECT_EQ("Stop all calls", calls[before].caption);
    // Answering No to the second question spares only the ready rows; the stop request still goes
    // out, exactly once.
    if (c.answers[0] == IDYES) {
      EXPECT_EQ("You also have 3 call(s) 'Ready to Call' \nDo you want to cancel those too?",
                calls[before + 1].text)
          << c.what;
      EXPECT_EQ("Stop call calls", calls[before + 1].caption);
      EXPECT_EQ(c.message, calls.back().text) << c.what;
      ASSERT_EQ(1u, Posts("StopAllCalls").size()) << c.what;
      EXPECT_EQ("5", Posts("StopAllCalls")[0].Form("SchoolID"));
      // The results come down only when the service stopped calls.
      EXPECT_EQ(c.sent ? 1u : 0u, Posts("GetResp").size()) << c.what;
    } else {
      EXPECT_EQ(0u, Posts("StopAllCalls").size());
      EXPECT_NE(std::string::npos, DayLog().find("'No' button pressed"));
    }
    // Joins the three statuses with bars. Only the newline is cut from each, so the trailing space
    // of 'Cancelled by user ' stays and is compared too.
    EXPECT_EQ(c.ready, [&] {
      std::string out;
      for (const char* id : {"B", "C", "D"}) {
        std::string s =
            Dump(std::string("SELECT Status FROM CurrentDay WHERE RecID = '") + id + "'");
        out += (out.empty() ? "" : "|") + s.substr(0, s.size() - 1);
      }
      return out;
    }()) << c.what;
  }
}

}  // namespace
