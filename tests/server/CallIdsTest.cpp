/*
 * Feeds service replies, which pair a ClientRecID with a call_ID, to ApplyCallIDs and compares the
 * CurrentDay table afterwards. The fixture seeds three rows without an identifier and one already
 * sent under 5001, and fixes the clock so that the written time is known. Besides the table, the
 * tests look at the result, the log and the UPDATE statements seen by an observer on the
 * connection. Together they hold that mode 0 replaces an identifier only with a larger one, and
 * that mode 1 fills only a row that has none. The last test covers the OtherInfo element added to
 * an upload instead.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/OdbcInstaller.h"
#include "platform/OdbcSession.h"
#include "platform/XmlDocument.h"
#include "server/ServerState.h"
#include "tests/platform_db/FaultInjection.h"
#include "tests/server/LocalDatabase.h"
#include "tests/server/ServerFixture.h"

namespace {

class CallIdsTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    ASSERT_TRUE(db.Make(Doc())) << db.env.LastError();
    // Row 20 has its own response and a time other than the fixed clock's, so an unwanted write to
    // it shows in those columns even if the identifier stays the same.
    ASSERT_TRUE(db.Exec(
        "INSERT INTO CurrentDay (DOSRecID, CallID, Surname, Status, Response1, TimeAdded) VALUES "
        "(17, 0, 'Ash', 'Ready to Call', '', ''), (18, 0, 'Birch', 'Ready to Call', '', ''), "
        "(19, 0, 'Cedar', 'Ready to Call', '', ''), (20, 5001, 'Doe', 'Sent', 'x', '08:00:00');"));
    // The value is 08:15:30 UTC, and London is an hour ahead in June. The rows are therefore
    // expected to show local time, 09:15:30.
    clock.Set(1718871330);  // 20 June 2024 09:15:30 in London
    pv::SetClock(&clock);
  }
  void TearDown() override {
    // The clock is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed, or later code would read a dead object.
    pv::SetClock(nullptr);
    ServerFixture::TearDown();
  }
  // The result of LoadXML is ignored on purpose: a reply that does not parse is still handed on,
  // and ApplyCallIDs has to report it by returning 1.
  int Apply(const std::string& xml, int mode) {
    CXmlDocument reply = Doc().CreateXMLDocument();
    reply.LoadXML(xml);
    return Doc().ApplyCallIDs(reply, mode);
  }
  // Gives one line per row with the columns joined by "|". The ORDER BY keeps the text comparable,
  // since SQL promises no order without it.
  std::string Rows() {
    return db.Dump(
        "SELECT DOSRecID, CallID, Status, Response1, TimeAdded FROM CurrentDay ORDER BY DOSRecID");
  }

  LocalDatabase db;
  pv::CFixedClock clock;
};

// The seeded table as Rows prints it. It has to be kept in step with the INSERT in SetUp.
const char kUntouched[] =
    "17|0|Ready to Call||\n18|0|Ready to Call||\n19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n";

TEST_F(CallIdsTest, TwoIdentifiersSetExactlyTheTwoRowsNamed) {
  // The second pair has its children the other way round, so their order must not matter. The
  // first has an extra child after both values, which makes the logged total 3: two for the first
  // pair and one for the second.
  EXPECT_EQ(
      0,
      Apply("<xml><rs><Anything><ClientRecID>17</ClientRecID><call_ID>6001</call_ID><x/></Anything>"
            "<Anything><call_ID>6002</call_ID><ClientRecID>18</ClientRecID></Anything></rs></xml>",
            0));
  EXPECT_EQ(
      "17|6001|Press send/rec again to update|None|09:15:30\n18|6002|Press send/rec again to "
      "update|None|09:15:30\n"
      "19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n",
      Rows());
  // The child after both values runs the statement again, which is counted.
  EXPECT_NE(std::string::npos, Log().find("CheckCallIDs done ok : 3 total active calls"));
}

TEST_F(CallIdsTest, OnlyALargerIdentifierOrAnEmptyOneIsReplaced) {
  struct Case {
    const char* name;
    int mode;
    int recId;
    int callId;
    const char* row20;
  };
  // The cases share row 20 and run without a reset. The one that changes it must stay last,
  // because the earlier ones expect 5001 to be still in place.
  const Case cases[] = {
      {"same identifier, mode 0", 0, 20, 5001, "20|5001|Sent|x|08:00:00"},
      {"smaller identifier, mode 0", 0, 20, 4000, "20|5001|Sent|x|08:00:00"},
      {"larger identifier, mode 1", 1, 20, 7000, "20|5001|Sent|x|08:00:00"},
      {"larger identifier, mode 0", 0, 20, 7000,
       "20|7000|Press send/rec again to update|None|09:15:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, Apply("<xml><Anything><ClientRecID>" + std::to_string(c.recId) +
                           "</ClientRecID><call_ID>" + std::to_string(c.callId) +
                           "</call_ID></Anything></xml>",
                       c.mode));
    EXPECT_EQ(std::string(c.row20) + "\n",
              db.Dump("SELECT DOSRecID, CallID, Status, Response1, TimeAdded FROM "
                      "CurrentDay WHERE DOSRecID = 20"));
  }
  // Mode 1 does write to a row whose identifier is 0, even a small number such as 9.
  EXPECT_EQ(
      0, Apply("<xml><Anything><ClientRecID>19</ClientRecID><call_ID>9</call_ID></Anything></xml>",
               1));
  EXPECT_EQ("9\n", db.Dump("SELECT CallID FROM CurrentDay WHERE DOSRecID = 19"));
}

// The service gives back every call of the day after each batch of an upload: the rows
// whose identifiers are in place already get no statement, so the step costs the calls
// that changed, not the whole day again.
TEST_F(CallIdsTest, OnlyTheRowsThatChangeAreWritten) {
  struct Case {
    const char* name;
    int mode;
    std::vector<std::pair<int, int>> pairs;  // ClientRecID, call_ID
    int statements;
    const char* rows;
  };
  // The expected counts include what the same reply has already written. For 10, 12, 11 on row 19,
  // the first two each run an UPDATE and 11 runs none, because 12 is then in place. Row 99 is not
  // in the table and gets no statement either. In mode 1 the 10 fills row 19, after which 12 is
  // refused, as is 9000 for row 20, which holds 5001.
  const Case cases[] = {
      {"the day's calls, one new",
       0,
       {{20, 5001}, {17, 6001}, {99, 7000}},
       1,
       "17|6001|Press send/rec again to update|None|09:15:30\n18|0|Ready to Call||\n"
       "19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n"},
      {"a pair given twice",
       0,
       {{18, 6002}, {18, 6002}},
       1,
       "17|0|Ready to Call||\n18|6002|Press send/rec again to update|None|09:15:30\n"
       "19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n"},
      {"a row given a larger identifier later",
       0,
       {{19, 10}, {19, 12}, {19, 11}},
       2,
       "17|0|Ready to Call||\n18|0|Ready to Call||\n"
       "19|12|Press send/rec again to update|None|09:15:30\n20|5001|Sent|x|08:00:00\n"},
      {"mode 1: only the first identifier of an empty row",
       1,
       {{19, 10}, {19, 12}, {20, 9000}},
       1,
       "17|0|Ready to Call||\n18|0|Ready to Call||\n"
       "19|10|Press send/rec again to update|None|09:15:30\n20|5001|Sent|x|08:00:00\n"},
      {"nothing changes", 0, {{20, 5001}, {20, 4000}}, 0, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts rows 17 to 19 back to their seeded state for each case. Row 20 can be left out because
    // no case here changes it.
    ASSERT_TRUE(
        db.Exec("UPDATE CurrentDay SET CallID = 0, Status = 'Ready to Call', Response1 = '', "
                "TimeAdded = '' WHERE DOSRecID <> 20;"));
    std::string xml = "<xml>";
    for (const auto& pair : c.pairs)
      xml += "<Anything><ClientRecID>" + std::to_string(pair.first) + "</ClientRecID><call_ID>" +
             std::to_string(pair.second) + "</call_ID></Anything>";
    int updates = 0;
    // Adds one for each statement that begins with UPDATE, since rfind with position 0 matches
    // only at the start of the text.
    Doc().GetADOConnection()->SetStatementObserver(
        [&](const std::string& sql) { updates += sql.rfind("UPDATE", 0) == 0; });
    EXPECT_EQ(0, Apply(xml + "</xml>", c.mode));
    // The observer refers to the local counter, so it has to be removed before the counter goes
    // out of scope at the end of this pass.
    Doc().GetADOConnection()->SetStatementObserver(nullptr);
    EXPECT_EQ(c.statements, updates);
    EXPECT_EQ(c.rows, Rows());
  }
}

TEST_F(CallIdsTest, BadRepliesLeaveTheCallListAsItWas) {
  struct Case {
    const char* name;
    std::string xml;
    int result;
  };
  // The result is 1 when a value is refused or the reply does not parse, and 0 when the reply is
  // sound XML but holds no complete pair. "60O2" has a letter O in place of a zero, and
  // 99999999999 does not fit in 32 bits. "17 OR 1=1" placed in a condition as it stands would
  // match every row, so record numbers must be whole numbers too.
  const Case cases[] = {
      {"letters in an identifier",
       "<xml><Anything><ClientRecID>18</ClientRecID><call_ID>60O2</call_ID></Anything></xml>", 1},
      {"statement text in a record number",
       "<xml><Anything><ClientRecID>17 OR "
       "1=1</ClientRecID><call_ID>6001</call_ID></Anything></xml>",
       1},
      {"negative identifier",
       "<xml><Anything><ClientRecID>17</ClientRecID><call_ID>-5</call_ID></Anything></xml>", 1},
      {"too large",
       "<xml><Anything><ClientRecID>17</ClientRecID><call_ID>99999999999</call_ID></Anything></"
       "xml>",
       1},
      {"cut short", "<xml><Anything><ClientRecID>17</ClientRecID><call_ID>60", 1},
      {"not XML", "Service Unavailable", 1},
      {"another shape", "<xml><Call><call_ID>6001</call_ID></Call></xml>", 0},
      {"an empty child",
       "<xml><Anything><ClientRecID>17</ClientRecID><call_ID></call_ID></Anything></xml>", 0},
  };
  // There is no reset between cases, as each one must leave the table exactly as it was seeded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, Apply(c.xml, 0));
    EXPECT_EQ(kUntouched, Rows());
  }
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("Error updating call_ids from XML Server\nApplyCallIDs"));
  EXPECT_NE(std::string::npos, log.find("CheckCallIDs done ok : 0 total active calls"));

  // A refused pair is logged and left out, and the reply's other pairs still reach their
  // rows: a row left without its identifier would be sent, and its parent called, again.
  EXPECT_EQ(1, Apply("<xml><Anything><ClientRecID>17</ClientRecID><call_ID>6001</call_ID>"
                     "</Anything><Anything><ClientRecID>18</ClientRecID><call_ID>60O2</call_ID>"
                     "</Anything></xml>",
                     0));
  // A result of 1 therefore does not mean that nothing was written: row 17 has its identifier, and
  // only row 18 is still waiting.
  EXPECT_EQ(
      "17|6001|Press send/rec again to update|None|09:15:30\n18|0|Ready to Call||\n"
      "19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n",
      Rows());
  EXPECT_NE(std::string::npos,
            Log().find("ApplyCallIDs: not a whole number: ClientRecID \"18\" call_ID \"60O2\""));
}

// The database refuses part of the work while an upload is under way (another program
// holds the file, or another workstation reads it when the pairs are committed): the
// reply's pairs are applied as far as the statements' own condition allows, never taken
// for in place when they were not saved, and the next reply applies what is left.
TEST_F(CallIdsTest, APairThatWasNotSavedIsAppliedByTheNextReply) {
  enum class Fault { kReadRefused, kCommitRefused };
  struct Case {
    const char* name;
    Fault fault;
    int result;
    const char* rows;
  };
  const char* kApplied =
      "17|6001|Press send/rec again to update|None|09:15:30\n18|0|Ready to Call||\n"
      "19|0|Ready to Call||\n20|5001|Sent|x|08:00:00\n";
  // When the rows cannot be read, the pairs are still written and the result is 0. When the commit
  // is refused, the result is 1 and the table stays as seeded.
  const Case cases[] = {
      {"the rows cannot be read", Fault::kReadRefused, 0, kApplied},
      {"the commit refused", Fault::kCommitRefused, 1, kUntouched},
  };
  // The data source waits a fifth of a second for a held file.
  const std::string file = db.env.File(LocalDatabase::kFile);
  ASSERT_TRUE(OdbcInstaller::WriteDataSourceEntries(
      "PV_DATA_P", OdbcInstaller::kDriverName, {{"Database", file}, {"Timeout", "200"}}, nullptr));
  // The connection is opened again after the entry is written, so that it takes up the short
  // timeout.
  ASSERT_EQ(1, Doc().OpenADOConnection("PV_DATA_P"));
  // Row 20's smaller identifier must still be refused by the condition.
  const std::string reply =
      "<xml><Anything><ClientRecID>17</ClientRecID><call_ID>6001</call_ID></Anything>"
      "<Anything><ClientRecID>20</ClientRecID><call_ID>4000</call_ID></Anything></xml>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        db.Exec("UPDATE CurrentDay SET CallID = 0, Status = 'Ready to Call', Response1 = "
                "'', TimeAdded = '' WHERE DOSRecID <> 20;"));
    // Lives until the end of the pass, so both calls to Apply belong to one upload. What the first
    // call noted as in place is thus still known to the second, and each case starts afresh after
    // the reset.
    const CCallIdsInPlace::Upload upload(Doc().Server().callIds);
    std::unique_ptr<HeldReadLock> reader;
    sqlite3* holder = nullptr;
    if (c.fault == Fault::kCommitRefused) {
      // A reader's lock lets another connection run its statements but keeps it from committing,
      // so the failure comes at the end of the work and not at the first UPDATE.
      reader = std::make_unique<HeldReadLock>(file, "CurrentDay");
      ASSERT_TRUE(reader->Holding());
    } else {
      // Held for the reads, free for the writes.
      ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &holder));
      // An exclusive transaction keeps other connections from reading the file, so the attempt to
      // read the present identifiers fails once the timeout has passed.
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
      Doc().GetADOConnection()->SetStatementObserver([&](const std::string& sql) {
        // The first statement that is not a SELECT ends the transaction and frees the file.
        // Setting holder to null makes this happen once, and tells the code after Apply that there
        // is nothing left to close.
        if (holder && sql.rfind("SELECT", 0) != 0) {
          sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
          sqlite3_close(holder);
          holder = nullptr;
        }
      });
    }
    EXPECT_EQ(c.result, Apply(reply, 0));
    // Removed before the holder is closed, because the observer refers to that variable and would
    // otherwise act on a closed handle.
    Doc().GetADOConnection()->SetStatementObserver(nullptr);
    if (holder) sqlite3_close(holder);
    // The read lock has to go before the second Apply, whose commit would be refused as well.
    reader.reset();
    EXPECT_EQ(c.rows, Rows());
    // The same reply again. After the refused commit it must still write row 17, which proves that
    // the lost pair was not remembered as saved. After the failed read it changes nothing, as row
    // 17 already has 6001.
    EXPECT_EQ(0, Apply(reply, 0));
    EXPECT_EQ(kApplied, Rows());
  }
}

TEST_F(CallIdsTest, WithoutTheUploadConnectionNothingIsApplied) {
  DocFixture other;  // a document whose upload connection was never opened
  CXmlDocument reply = other.Doc().CreateXMLDocument();
  ASSERT_TRUE(reply.LoadXML(
      "<xml><Anything><ClientRecID>17</ClientRecID><call_ID>6001</call_ID></Anything></xml>"));
  // The reply itself is sound, so the result of 1 comes from the connection that was never opened.
  // Rows then reads the fixture's own database, to show that the pair did not end up there.
  EXPECT_EQ(1, other.Doc().ApplyCallIDs(reply, 0));
  EXPECT_EQ(kUntouched, Rows());
}

TEST_F(CallIdsTest, OtherInfoGoesLastUnderTheRoot) {
  CParvistoPDoc& doc = Doc();
  // The values 2 and 3 differ so that a mix-up would show: CallMode is expected under its own name
  // and Demo as Priority.
  doc.CallMode = 2;
  doc.Demo = 3;
  CXmlDocument upload = doc.CreateXMLDocument();
  ASSERT_TRUE(
      upload.LoadXML("<xml xmlns:rs=\"urn:schemas-microsoft-com:rowset\"><s:Schema "
                     "xmlns:s=\"x\"/><rs:data/></xml>"));
  doc.AddOtherInfo(upload);
  // Taking the last child of the root proves the position, after both the schema and the data
  // element.
  const CXmlNode other = upload.DocumentElement().Children().back();
  EXPECT_EQ("OtherInfo", other.Name());
  std::string texts;
  for (const CXmlNode& child : other.Children()) texts += child.Name() + "=" + child.Text() + ";";
  EXPECT_EQ("SchoolID=1234;CallMode=2;Priority=3;Version=4.104;SIMS7=0;LateSMS=0;", texts);
  EXPECT_NE(std::string::npos, Log().find("Other info added ok"));

  // A document without a root gives the element nowhere to go. It must stay empty, and the failure
  // appears only in the log.
  CXmlDocument empty = doc.CreateXMLDocument();
  doc.AddOtherInfo(empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_NE(std::string::npos, Log().find("Other info failed"));
}

}  // namespace
