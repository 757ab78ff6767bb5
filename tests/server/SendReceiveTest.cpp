#include <gtest/gtest.h>

#include <thread>

#include "platform/Prompter.h"
#include "platform/TextCodec.h"
#include "tests/server/SendReceiveFixture.h"

namespace {

class SendReceiveTest : public SendReceiveFixture {};

// The lines of a dump, each followed by a blank.
std::string Joined(const std::string& dump) {
  std::string out;
  for (char c : dump) out += c == '\n' ? ' ' : c;
  return out;
}

TEST_F(SendReceiveTest, FortyFiveReadyRowsGoUpInThreeBatches) {
  for (int mode : {0, 1}) {
    SCOPED_TRACE("XMLMode " + std::to_string(mode));
    ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay; DELETE FROM Filter;"));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    wait.lines.clear();
    ReadyRows(1, 45);
    ReadyRows(46, 1);
    // Another school sharing the database has a ready row of its own.
    ReadyRows(47, 1);
    ASSERT_TRUE(
        db.Exec("UPDATE CurrentDay SET Yr = '9' WHERE DOSRecID = 46;"
                "UPDATE CurrentDay SET SchoolID = 1299 WHERE DOSRecID = 47;"
                "INSERT INTO Filter (WSID, ID, FilterData) VALUES (3, 1, '9');"));
    Doc().XMLMode = mode;
    Doc().SIMSAttendance7 = 1;
    Prompter().Push(IDYES);
    Doc().ShowWait("Connecting - please wait..", true);
    // Under the upload lock, as Send/Receive sends them.
    ASSERT_EQ(1, Doc().SetDbBusy(1));
    EXPECT_EQ(0, Doc().AddToCallXML());
    Doc().SetDbBusy(0);
    Doc().CloseWait();
    const auto batches = RequestsOf("AddCallNewSP");
    ASSERT_EQ(3u, batches.size());
    EXPECT_EQ(20, RowsIn(batches[0]));
    EXPECT_EQ(20, RowsIn(batches[1]));
    EXPECT_EQ(5, RowsIn(batches[2]));
    EXPECT_EQ("SchoolID=1234;CallMode=2;Priority=0;Version=4.104;SIMS7=1;LateSMS=0;",
              OtherInfo(batches[0]));
    EXPECT_EQ("0", batches[0].Form("InterfaceID"));
    std::vector<std::string> remaining;
    for (const auto& line : wait.lines)
      if (line.find("Remaining") != std::string::npos &&
          (remaining.empty() || remaining.back() != line))
        remaining.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"Adding calls - Do not close Parvisto Remaining : 45",
                                        "Adding calls - Do not close Parvisto Remaining : 25",
                                        "Adding calls - Do not close Parvisto Remaining : 5"}),
              remaining);
    EXPECT_EQ(mode == 0 ? 3u : 0u, RequestsOf("CheckCallIDs").size());
    EXPECT_EQ("45|45|45|0|0\n",
              db.Dump("SELECT SUM(CallID > 0), SUM(Status = 'Press send/rec again to update'), "
                      "SUM(Response1 = 'None'), (SELECT CallID FROM CurrentDay WHERE DOSRecID = "
                      "46), (SELECT CallID FROM CurrentDay WHERE DOSRecID = 47) FROM CurrentDay "
                      "WHERE DOSRecID <= 45"));
    EXPECT_EQ("Send 45 new call(s) to Parvisto call?", Prompter().Calls().back().text);
  }
}

// Whatever the service answers a batch with, the call list takes the identifiers by the
// same rules: the reply's pairs for rows that exist and hold a smaller identifier, in the
// reply's order; a batch none of whose rows got one ends the upload; the rows of a batch
// that got none stay marked as being sent.
TEST_F(SendReceiveTest, EveryShapeOfReplyLandsItsIdentifiersByTheSameRules) {
  auto pairs = [](const std::vector<std::pair<int, int>>& list) {
    std::string xml = "<xml><rs>";
    for (const auto& p : list)
      xml += "<Anything><ClientRecID>" + std::to_string(p.first) + "</ClientRecID><call_ID>" +
             std::to_string(p.second) + "</call_ID></Anything>";
    return xml + "</rs></xml>";
  };
  std::vector<std::pair<int, int>> some, repeats;
  for (int row = 1; row <= 10; ++row) some.emplace_back(row, 100 + row);
  some.insert(some.end(), {{21, 121}, {22, 122}});
  repeats = {{1, 101}, {1, 101},   {2, 102},   {2, 103},  {3, 105},
             {3, 104}, {30, 8000}, {31, 9500}, {99, 7000}};
  for (int row = 21; row <= 25; ++row) repeats.emplace_back(row, 100 + row);
  struct Case {
    const char* name;
    std::string reply;  // empty: the service's own identifiers
    int result;
    const char* identified;  // DOSRecID:CallID of the rows that hold one
    const char* marked;      // the rows still marked as being sent
  };
  const Case cases[] = {
      {"identifiers for all", "", 0, "", ""},
      {"identifiers for some", pairs(some), 1,
       "1:101 2:102 3:103 4:104 5:105 6:106 7:107 8:108 9:109 10:110 21:121 22:122 30:9000 "
       "31:9000 ",
       "11 12 13 14 15 16 17 18 19 20 23 24 25 "},
      {"no identifiers", "<xml><rs/></xml>", 1, "30:9000 31:9000 ",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 "},
      {"repeats, other rows and the day's other calls", pairs(repeats), 0,
       "1:101 2:103 3:105 21:121 22:122 23:123 24:124 25:125 30:9000 31:9500 ",
       "4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 "},
  };
  for (int mode : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", XMLMode " + std::to_string(mode));
      ASSERT_TRUE(db.Exec("DELETE FROM CurrentDay; DELETE FROM CallsBeingSent;"));
      ASSERT_TRUE(sim->Reset());
      ASSERT_TRUE(sim->Set("school_id", "1234"));
      ReadyRows(1, 25);
      // Sent by an earlier run: one holds a larger identifier than the reply gives it, the
      // other a smaller one.
      ReadyRows(30, 2, "Sent");
      ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET CallID = 9000 WHERE DOSRecID >= 30;"));
      if (!c.reply.empty()) {
        ASSERT_TRUE(sim->SetReply(mode == 0 ? "CheckCallIDs" : "AddCallNewSP", c.reply));
      }
      Doc().XMLMode = mode;
      Prompter().Push(IDYES);
      // Under the upload lock, as Send/Receive sends them.
      ASSERT_EQ(1, Doc().SetDbBusy(1));
      EXPECT_EQ(c.result, Doc().AddToCallXML());
      Doc().SetDbBusy(0);
      if (c.reply.empty()) {
        // The service's own identifiers: every ready row has one, each its own.
        EXPECT_EQ("25|25\n", db.Dump("SELECT COUNT(DISTINCT CallID), SUM(Status = 'Press send/rec "
                                     "again to update' AND Response1 = 'None' AND TimeAdded = "
                                     "'12:00:00') FROM CurrentDay WHERE DOSRecID <= 25 AND "
                                     "CallID > 0"));
      } else {
        EXPECT_EQ(c.identified,
                  Joined(db.Dump("SELECT DOSRecID || ':' || CallID FROM CurrentDay WHERE CallID "
                                 "> 0 ORDER BY DOSRecID")));
        EXPECT_EQ(db.Dump("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0 AND DOSRecID <= 25"),
                  db.Dump("SELECT COUNT(*) FROM CurrentDay WHERE DOSRecID <= 25 AND Status = "
                          "'Press send/rec again to update' AND Response1 = 'None' AND TimeAdded "
                          "= '12:00:00'"));
      }
      EXPECT_EQ(c.marked, Joined(db.Dump("SELECT DOSRecID FROM CallsBeingSent ORDER BY DOSRecID")));
    }
  }
}

// The body of a batch is the call-upload document as the DOM writes it back once the
// rows are in it and OtherInfo is appended, whatever the rows hold.
TEST_F(SendReceiveTest, ABatchsBodyIsTheDocumentAsTheDomWritesIt) {
  ReadyRows(1, 3);
  ASSERT_TRUE(db.Exec(
      "UPDATE CurrentDay SET Surname = 'O''Neil & \"Sons\" <Ltd>', Forename = 'Ren\xc3\xa9"
      "e "
      "\xe2\x82\xac \xe4\xb8\xad \xf0\x9f\x98\x80', Email = NULL, Marks = 'a' || char(9) || 'b' "
      "|| char(13) || char(10) || 'c', DateExpected = '2026-12-18' WHERE DOSRecID = 2;"
      "UPDATE CurrentDay SET ContactLastName = char(11) || 'x' || char(1) WHERE DOSRecID = 3;"));
  std::string rows;
  ASSERT_EQ(S_OK, Doc().SaveADORecordset("SELECT * FROM [CurrentDay] ORDER BY [DOSRecID]", &rows));
  CXmlDocument dom = Doc().CreateXMLDocument();
  ASSERT_TRUE(dom.LoadXML(rows));
  Doc().AddOtherInfo(dom);
  Doc().InterfaceType = 2;
  Doc().XMLMode = 1;
  Prompter().Push(IDYES);
  ASSERT_EQ(1, Doc().SetDbBusy(1));
  EXPECT_EQ(0, Doc().AddToCallXML());
  Doc().SetDbBusy(0);
  const auto batches = RequestsOf("AddCallNewSP");
  ASSERT_EQ(1u, batches.size());
  EXPECT_EQ("xmlMsg=" + Doc().CleanString(pv::XmlCharRefs(dom.Xml()), 1) + "&InterfaceID=2",
            batches[0].body);
}

TEST_F(SendReceiveTest, RequestLogOfOneRun) {
  Doc().m_strAnnouncedVersion.clear();
  Doc().XMLMode = 1;
  Doc().Rep_UN = 1;
  Doc().VoiceMsg = 0;
  ReadyRows(1, 1);
  ReadyRows(2, 1, "UNABLE to Call");
  ASSERT_TRUE(db.Exec(
      "INSERT INTO UpdateCall (CallID, DateExpected, Response2, TextMessage, Language) VALUES "
      "(4001, 'Monday', 'Ill', '[Back at 10]', -1)"));
  ASSERT_TRUE(sim->AddResult(
      {{"ClientRecID", "1"}, {"action1", "3"}, {"action2", "1"}, {"msgpath", "msgs\\5001.wav"}}));
  const std::string recording("RIFF\x01\x00\x00\x00WAVEdata\xff\x00\x7f", 19);
  ASSERT_TRUE(sim->AddRecording("/msgs/5001.wav", recording));
  Prompter().Push(IDYES);
  Doc().OnSendReceive();
  EXPECT_EQ((std::vector<std::string>{"GetVersion2", "UpdatePVVersions", "UpdateReports334",
                                      "AddCallNewSP", "AddCall2New", "CheckCallIDs", "GetResp",
                                      "/msgs/5001.wav", "AddInterfaceBlocksAdded",
                                      "AddInterfaceBlocksAdded"}),
            Methods());
  EXPECT_EQ("", db.Dump("SELECT * FROM UpdateCall"));
  // The row that could not be called comes back as the service recorded it: unable.
  EXPECT_EQ("5001|Left Message |Voice message \n5002|UNABLE to call/txt |none\n",
            db.Dump("SELECT CallID, Status, Response1 FROM CurrentDay ORDER BY DOSRecID"));
  EXPECT_EQ(recording, ReadFile(Doc().AudioPath + "/5001.wav"));
  EXPECT_EQ("0\n", db.Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ(0, Doc().m_bBusy);
  EXPECT_EQ(0, Doc().m_nRetryFlag);
}

TEST_F(SendReceiveTest, RecordingsOfTheListOnScreen) {
  ASSERT_TRUE(
      db.Exec("INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, MsgPath) VALUES (1, 7001, 1234, "
              "'msgs\\7001.wav'), (2, 7002, 1234, 'none'), (3, 7003, 1234, 'x'), (4, 7004, 99, "
              "'msgs\\7004.wav');"
              "INSERT INTO PreviousDay (CallID, SchoolID, MsgPath) VALUES (6001, 1234, "
              "'msgs\\6001.wav'), (0, 1234, 'msgs\\6001.wav');"));
  for (const char* id : {"7001", "7004", "6001"})
    ASSERT_TRUE(sim->AddRecording(std::string("/msgs/") + id + ".wav", std::string("wav ") + id));
  Doc().m_nDisplayMode = kModeCurrentDay;
  Doc().DownloadVoiceMessages();
  EXPECT_EQ((std::vector<std::string>{"/msgs/7001.wav"}), Methods());
  EXPECT_EQ("wav 7001", ReadFile(Doc().AudioPath + "/7001.wav"));
  EXPECT_EQ('/', Doc().AudioPath.back());

  ASSERT_TRUE(sim->ClearRequests());
  Doc().m_nDisplayMode = kModePreviousDay;
  Doc().DownloadVoiceMessages();
  EXPECT_EQ((std::vector<std::string>{"/msgs/6001.wav", "/msgs/6001.wav"}), Methods());
  EXPECT_EQ("wav 6001", ReadFile(Doc().AudioPath + "6001.wav"));
  EXPECT_EQ("wav 6001", ReadFile(Doc().AudioPath + "testmessage.wav"));

  // With VoiceMsg 1 a run fetches none.
  ASSERT_TRUE(sim->ClearRequests());
  Doc().m_nDisplayMode = kModeCurrentDay;
  Doc().VoiceMsg = 1;
  Doc().OnSendReceive();
  EXPECT_EQ(0, Count(Methods(), "/msgs/7001.wav"));
}

TEST_F(SendReceiveTest, RefusedDialUpEndsTheRunAtOnce) {
  ReadyRows(1, 2);
  Doc().m_fnAutoDial = [] { return 0; };
  Prompter().Push(IDYES);
  Prompter().Push(IDNO);
  Doc().OnSendReceive();
  EXPECT_TRUE(Methods().empty());
  EXPECT_EQ(0, wait.created);
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("Failed to connect - try again?", Prompter().Calls()[1].text);
}

TEST_F(SendReceiveTest, AnotherWorkstationsLockMakesNewCallsWait) {
  ReadyRows(1, 2);
  ASSERT_TRUE(db.Exec("UPDATE DbBusy SET Busy = 99"));  // held by workstation 99
  // Command 32772 refuses outright; command 32771 runs without the new calls.
  Doc().OnSendReceive();
  EXPECT_TRUE(Methods().empty());
  Doc().OnUpdateScreen();
  EXPECT_EQ(0, Count(Methods(), "AddCallNewSP"));
  EXPECT_EQ(1, Count(Methods(), "GetResp"));
  EXPECT_EQ("99\n", db.Dump("SELECT Busy FROM DbBusy"));
  EXPECT_EQ(std::string::npos, Log().find("Errors occured during Send/Receive"));
}

// A press with no row ready for either upload and no call in doubt leaves the upload lock
// as it was: a read decides. Anything waiting for the uploads takes the lock as ever.
TEST_F(SendReceiveTest, OnlyAPressWithSomethingToSendTakesTheUploadLock) {
  const struct {
    const char* name;
    const char* rows;
    bool takesLock;
    const char* upload;  // the request it sends, "" for none
  } cases[] = {
      {"every row sent already",
       "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, Status) VALUES (1, 5001, 1234, "
       "'Press send/rec again to update')",
       false, ""},
      {"a row ready",
       "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Status, "
       "DayPhone, Session) VALUES (1, 0, 1234, 'P1', 'Ann', 'Row', 'Ready to Call', "
       "'01632960001', 'AM')",
       true, "AddCallNewSP"},
      {"a row unable to call, to be reported",
       "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Forename, Surname, Status, "
       "Session) VALUES (1, 0, 1234, 'P1', 'Ann', 'Row', 'UNABLE to Call', 'AM')",
       true, "AddCall2New"},
      {"ready rows this workstation leaves out or of another school",
       "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID, Status, Yr) VALUES (1, 0, "
       "1234, 'P1', 'Ready to Call', '9'); INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, "
       "RecID, Status) VALUES (2, 0, 1299, 'P2', 'Ready to Call'); INSERT INTO Filter (WSID, ID, "
       "FilterData) VALUES (3, 1, '9')",
       false, ""},
      {"a call in doubt",
       "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, Status) VALUES (1, 0, 1234, "
       "'Ready to Call'); INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) "
       "VALUES (1, 1234, 1, 1, '2024-03-07')",
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        db.Exec("DELETE FROM CurrentDay; DELETE FROM CallsBeingSent; DELETE FROM Filter; "
                "UPDATE DbBusy SET Busy = 0, BusySince = 12345, BusyBeat = NULL"));
    ASSERT_TRUE(db.Exec(c.rows));
    ASSERT_TRUE(sim->ClearRequests());
    Doc().Rep_UN = 1;
    Doc().VoiceMsg = 1;
    Prompter().Push(IDYES);
    Doc().OnSendReceive();
    // A lock taken and let go again is free and carries the moment it was taken.
    const std::string lock = db.Dump("SELECT Busy, BusySince FROM DbBusy");
    EXPECT_EQ(!c.takesLock, lock == "0|12345\n") << lock;
    if (*c.upload) {
      EXPECT_EQ(1, Count(Methods(), c.upload));
    }
    EXPECT_EQ(1, Count(Methods(), "GetResp"));
  }
}

// Two workstations share the call list. One sends the day's calls; the other's press then
// finds nothing to send by a read alone: it writes no lock and sends no call again. While
// the first one's upload holds the lock with calls being sent, the other's press finds
// them, waits its turn and sends none of them.
TEST_F(SendReceiveTest, ASecondWorkstationNeverSendsACallTwice) {
  CParvistoPDoc other;
  pv::CScriptedPrompter otherPrompter;
  other.SetPrompter(&otherPrompter);
  other.SetOpener(&opener);
  other.LogFilePath = f.Prog("Logs/");
  other.OpenLog();
  other.ProxyType = 0;
  other.Timeout = 10;
  other.m_bSecureLink = 1;
  other.ServiceUN = Doc().ServiceUN;
  other.ServicePW = Doc().ServicePW;
  other.SchID = 1234;
  other.BaseUrl = other.m_strServiceHost = sim->HostPort();
  other.m_strAudioHost = sim->PlainHostPort();
  other.m_strTavrelXmlHost = sim->HostPort();
  other.WsUrl = SimProcess::DefaultWsUrl();
  other.AudioPath = Doc().AudioPath;
  other.m_nTestMessageWaitMs = 0;
  other.WSID = 4;
  other.CallMode = 2;
  other.Country = 1;
  other.VoiceMsg = 1;
  other.m_strAnnouncedVersion = "4.104";
  ASSERT_EQ(1, other.OpenADOConnection("PV_DATA_P"));
  ASSERT_EQ(1, other.OpenCurrentDay("PV_DATA_P"));
  struct Restore {
    CParvistoPDoc& doc;
    ~Restore() {
      doc.DeleteInternetSession();
      doc.CloseDatabase();
    }
  } restore{other};

  const struct {
    const char* name;
    bool inFlight;  // the first one's upload holds the lock with rows 21 to 25 being sent
  } cases[] = {{"after the first one's upload", false}, {"during it", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        db.Exec("DELETE FROM CurrentDay; DELETE FROM CallsBeingSent; UPDATE DbBusy SET "
                "Busy = 0, BusySince = 12345, BusyBeat = NULL"));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    ReadyRows(1, 20);
    Prompter().Push(IDYES);
    Doc().OnSendReceive();
    ASSERT_EQ("20\n", db.Dump("SELECT COUNT(*) FROM CurrentDay WHERE CallID > 0"));
    // The lock as the first one's upload left it: free, with the moment it was taken.
    std::string lock = db.Dump("SELECT Busy, BusySince FROM DbBusy");
    ASSERT_EQ(0u, lock.rfind("0|", 0)) << lock;
    if (c.inFlight) {
      ReadyRows(21, 5);
      const std::string now = std::to_string(clock.Now());
      std::string marks;
      for (int i = 21; i <= 25; ++i)
        marks += "INSERT INTO CallsBeingSent (DOSRecID, SchoolID, WSID, SentAt, SentDay) VALUES (" +
                 std::to_string(i) + ", 1234, 3, " + now + ", '2026-12-17');";
      ASSERT_TRUE(db.Exec(marks + "UPDATE DbBusy SET Busy = 3, BusySince = " + now +
                          ", BusyBeat = " + now));
      lock = "3|" + now + "\n";
    }
    ASSERT_TRUE(sim->ClearRequests());
    otherPrompter.Push(IDYES);
    other.OnSendReceive();
    EXPECT_EQ(0, Count(Methods(), "AddCallNewSP"));
    EXPECT_EQ(0, Count(Methods(), "AddCall2New"));
    // The lock as the first one left it: the second press did not write it.
    EXPECT_EQ(lock, db.Dump("SELECT Busy, BusySince FROM DbBusy"));
    // During the upload the second press is told whose it is.
    bool told = false;
    for (const auto& call : otherPrompter.Calls())
      told = told || call.text.find("Workstation 3 is sending calls") != std::string::npos;
    EXPECT_EQ(c.inFlight, told);
    const auto calls = sim->Calls();
    EXPECT_EQ(20u, calls.size());
    for (const auto& call : calls) EXPECT_EQ(1, call.receipts) << "row " << call.clientRecId;
  }
}

// The two lists of a press go over one connection: the second post does not open (and
// make a secure handshake for) a connection of its own.
TEST_F(SendReceiveTest, TheBlockedAndAddedListsGoOverOneConnection) {
  ASSERT_TRUE(
      db.Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('P1', '07700900111');"
              "INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('P1', '07700900222')"));
  Doc().VoiceMsg = 1;
  Doc().OnSendReceive();
  const auto lists = RequestsOf("AddInterfaceBlocksAdded");
  ASSERT_EQ(2u, lists.size());
  EXPECT_NE(0, lists[0].clientPort);
  EXPECT_EQ(lists[0].clientPort, lists[1].clientPort);
}

TEST_F(SendReceiveTest, AnAmendmentSavedDuringTheUploadSurvivesIt) {
  ASSERT_TRUE(db.Exec(
      "INSERT INTO UpdateCall (CallID, DateExpected, Response2, TextMessage, Language) VALUES "
      "(4001, 'Monday', 'Ill', '', -1), (4002, 'Friday', 'Away', '', -1)"));
  ASSERT_TRUE(sim->SetFailure("slow", 0, 3000, "UpdateReports334", 1));
  // The office saves its amendment once the first row's upload has reached the service.
  std::thread staff([this] {
    std::string mode;
    while (sim->Control("failure_mode", {}, &mode) && mode != "none\n")
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    db.Exec("UPDATE UpdateCall SET Response2 = 'Ill, now Tuesday' WHERE CallID = 4001");
  });
  EXPECT_EQ(0, Doc().UpdateReports());
  staff.join();
  EXPECT_EQ("4001|Ill, now Tuesday\n", db.Dump("SELECT CallID, Response2 FROM UpdateCall"));
  const auto sent = RequestsOf("UpdateReports334");
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("Ill", sent[0].Form("Response"));
  EXPECT_EQ("Monday", sent[0].Form("DateExpected"));
  EXPECT_EQ("4001", sent[0].Form("CallID"));
  EXPECT_EQ("-1", sent[0].Form("LanguageID"));
}

}  // namespace
