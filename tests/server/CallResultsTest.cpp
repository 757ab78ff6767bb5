/*
 * Checks how downloaded call results end up in the CurrentDay table: which rows they reach, how
 * values are mapped, cut or refused, and what is left after a fault. The tests share one path: Row
 * inserts a pupil's row, the simulator is given results or a raw reply, Download runs
 * GetResponsesXML, and the table and log are read back. Results find their rows by call ID, so
 * loops whose cases change rows use fresh IDs or put the rows back. Loops that add results for
 * each case also reset the simulator first, because leftover records would be counted again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "tests/core_tables/FiftyCharacterNames.h"
#include "tests/platform_db/FaultInjection.h"
#include "tests/server/SendReceiveFixture.h"

namespace {

class CallResultsTest : public SendReceiveFixture {
 protected:
  void SetUp() override {
    SendReceiveFixture::SetUp();
    Doc().CallMode = 1;
  }
  // Gives the compared columns known values, so a column that a result empties can be told from
  // one it leaves alone: 'earlier text' disappears after a result without a reply, while DayPhone
  // stays as inserted. Columns not named here, such as Forename, start as NULL. The text in extra
  // follows the closing parenthesis of VALUES, so it has to be SQL that can stand after a complete
  // row. The return type is void because ASSERT_TRUE leaves the function with a plain return.
  void Row(int dosRecId, int callId, const std::string& extra = "") {
    ASSERT_TRUE(db.Exec(
        "INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, Surname, Status, DayPhone, Email, "
        "Block1, Marks, TextMessage, Session) VALUES (" +
        std::to_string(dosRecId) + ", " + std::to_string(callId) +
        ", 1234, 'Row', 'Press send/rec again to update', '01632960001', 'p@q.r', 1, 'N', "
        "'earlier text', 'AM')" +
        extra));
  }
  // Start and end are the same clock time, so one day is asked for. The result counts records in
  // the reply, not rows changed: two records of one call give 2, and a record whose call is on no
  // row is counted too. A negative result means that the download failed and its results were not
  // kept.
  int Download(int method = 1) {
    return Doc().GetResponsesXML(clock.Now(), clock.Now(), 1234, method, "All pupils", "", 0);
  }
  // Dump separates columns with a bar and ends each row with a newline, so expected strings need
  // both. The query has no ORDER BY, which suits a call ID that is on a single row.
  std::string Columns(int callId) {
    return db.Dump(
        "SELECT Status, Response1, TimeResponse, TextMessage, TextReplyNo, MsgPath, DayPhone, "
        "Email, Block1, Marks FROM CurrentDay WHERE CallID = " +
        std::to_string(callId));
  }
};

TEST_F(CallResultsTest, ScriptedOutcomesReachTheirRows) {
  struct Case {
    const char* name;
    std::vector<SimFields> records;
    std::string row;
  };
  const std::string today = "2026-12-17T";
  // Expected rows follow the column order in Columns. "answered" and "no answer" carry the same
  // date_out, but only the answered call stores its time part, 09:10:00, as TimeResponse; the
  // other stores a dash. In the last case the opening parenthesis is kept and the 44 behind it
  // becomes 0, so (447700900123 is stored as (07700900123, and the message text then puts its own
  // pair of parentheses around that.
  const Case cases[] = {
      {"answered",
       {{{"action1", "2"}, {"action2", "2"}, {"date_out", today + "09:10:00"}}},
       "Aware |Connected to sch |09:10:00||||01632960001|p@q.r|1|N\n"},
      {"no answer",
       {{{"sent_it", "1"}, {"date_out", today + "09:10:00"}}},
       "Called, no response yet |none|-||||01632960001|p@q.r|1|N\n"},
      {"text reply",
       {{{"action1", "3"},
         {"txt_sent", "2"},
         {"reply", "Back tomorrow"},
         {"mobile_no", "07700900123"},
         {"time2", today + "10:00:00"}}},
       "Aware|Txt reply|-|<Back tomorrow>(07700900123)|07700900123||01632960001|p@q.r|1|N\n"},
      {"two records of one call",
       {{{"main_reason", "Ill [Back Monday]"}, {"reply", "a"}, {"mobile_no", "0777"}},
        {{"reply", "b"}, {"mobile_no", "0777"}}},
       "Call queuing |none|-|<a>(0777) <b>(0777)|0777||01632960001|p@q.r|1|N\n"},
      {"voice message",
       {{{"action1", "3"}, {"action2", "1"}, {"msgpath", "..\\msgs\\9005"}}},
       "Left Message |Voice message |-|||..\\msgs\\9005|01632960001|p@q.r|1|N\n"},
      {"(44 mobile",
       {{{"reply", "hi"}, {"mobile_no", "(447700900123"}}},
       "Call queuing |none|-|<hi>((07700900123)|(07700900123||01632960001|p@q.r|1|N\n"},
  };
  int callId = 9001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row(callId, callId);
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    // Takes a copy of the fields, because the cases are const and each record needs its call ID
    // put in front.
    for (SimFields fields : c.records) {
      fields.insert(fields.begin(), {"call_ID", std::to_string(callId)});
      ASSERT_TRUE(sim->AddResult(fields));
    }
    EXPECT_EQ(static_cast<int>(c.records.size()), Download());
    EXPECT_EQ(c.row, Columns(callId));
    ++callId;
  }
}

// Row 1 holds call ID 0, so an ID that is refused or read as 0 would show up as a changed row if
// it were still looked up. 813 is a well-formed ID that is on no row, which makes it a miss and
// not a bad value.
TEST_F(CallResultsTest, BadIdentifiersTouchNoRow) {
  Row(1, 0);
  Row(2, 812);
  const std::string before = db.Dump("SELECT * FROM CurrentDay ORDER BY DOSRecID");
  for (const char* id : {"abc", "-3", "0", "", "813"})
    ASSERT_TRUE(sim->AddResult({{"call_ID", id}, {"action1", "2"}}));
  // An empty call_ID reads as 0 and is counted like every other record.
  EXPECT_EQ(5, Download());
  EXPECT_EQ(before, db.Dump("SELECT * FROM CurrentDay ORDER BY DOSRecID"));
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("call_ID is not a whole number above 0: \"abc\""));
  EXPECT_NE(std::string::npos, log.find("call_ID is not a whole number above 0: \"-3\""));
  EXPECT_NE(std::string::npos, log.find("call_ID is not a whole number above 0: \"0\""));
  // The group "All pupils" is logged with its space as %20, and start equals end because Download
  // passes the same time twice.
  EXPECT_NE(std::string::npos, log.find("GetResponsesXML: ID=1234 start=2026-12-17 end=2026-12-17 "
                                        "group=All%20pupils param="));
}

TEST_F(CallResultsTest, LongValuesAreCutToTheirColumnsAndLogged) {
  Row(1, 812);
  // The é takes two bytes, so the 50 characters that fit take 51 bytes, and a cut made at 50 bytes
  // would split the letter. It stands in a literal of its own because b is a hex digit: written
  // directly after \xA9, the b's would be read as part of the escape.
  const std::string longName = std::string(49, 'a') + "\xC3\xA9" + "bbbb";  // é the 50th
  ASSERT_TRUE(sim->AddResult(
      {{"call_ID", "812"}, {"first_name", longName}, {"reply", std::string(10240, 'x')}}));
  EXPECT_EQ(1, Download());
  EXPECT_EQ(std::string(49, 'a') + "\xC3\xA9\n", db.Dump("SELECT Forename FROM CurrentDay"));
  // SQLite's LENGTH counts characters of text. The 350 include the opening bracket that is stored
  // in front of a reply, so fewer than 350 of the 10240 x's remain.
  EXPECT_EQ("350\n", db.Dump("SELECT LENGTH(TextMessage) FROM CurrentDay"));
  EXPECT_NE(std::string::npos, Log().find("call 812: Forename cut to fit the column"));
  EXPECT_NE(std::string::npos, Log().find("call 812: TextMessage cut to fit the column"));
}

// The names that come back with the results hold up to 50 characters in any alphabet: a
// name of 50 is kept whole in every name column, one of 51 loses its last character only,
// and the list's own name, which the reply's copy lost letters of, is kept whole too.
TEST_F(CallResultsTest, NamesOfFiftyCharactersInAnyAlphabetAreKeptWhole) {
  // The order matters: the last field, parent2_lastname, is the one that gets the 51st character
  // below.
  const char* const kNames[] = {"first_name",      "last_name",         "parent_firstname",
                                "parent_lastname", "parent2_firstname", "parent2_lastname"};
  int callId = 9501;
  for (const FiftyCharacterName& n : kFiftyCharacterNames) {
    SCOPED_TRACE(n.alphabet);
    Row(callId, callId);
    Row(callId + 1, callId + 1);
    // The second row must hold the full name before the download, since the lossy copy in the
    // reply is judged against what the row already has.
    ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Surname = '" + n.name +
                        "' WHERE CallID = " + std::to_string(callId + 1)));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    SimFields whole = {{"call_ID", std::to_string(callId)}};
    for (const char* field : kNames) whole.push_back({field, n.name});
    whole.back().second = n.name + "ß";
    ASSERT_TRUE(sim->AddResult(whole));
    // A service that lacks the letters sends "?" for them: the list's name stays.
    std::string lossy;
    // Builds one byte for each character, not for each byte. Bytes of the form 10xxxxxx continue a
    // UTF-8 character and are skipped, ASCII is copied, and a lead byte becomes "?". So Ł, stored
    // as C5 81, gives a single "?" and the copy has as many characters as the name.
    for (size_t i = 0; i < n.name.size(); ++i)
      if ((static_cast<unsigned char>(n.name[i]) & 0xC0) != 0x80)
        lossy += static_cast<unsigned char>(n.name[i]) < 0x80 ? n.name[i] : '?';
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(callId + 1)}, {"last_name", lossy}}));
    EXPECT_EQ(2, Download());
    const std::string& w = n.name;
    // All six columns expect the same 50 characters, although the last field was sent with ß
    // behind them, so that column shows the cut and the other five show that nothing was lost.
    EXPECT_EQ(w + "|" + w + "|" + w + "|" + w + "|" + w + "|" + w + "\n",
              db.Dump("SELECT Forename, Surname, ContactFirstName, ContactLastName, "
                      "ContactFirstName2, ContactLastName2 FROM CurrentDay WHERE CallID = " +
                      std::to_string(callId)));
    EXPECT_EQ(w + "\n", db.Dump("SELECT Surname FROM CurrentDay WHERE CallID = " +
                                std::to_string(callId + 1)));
    callId += 2;
  }
}

// A download of many records lands each as it would alone, across the batches in which
// the list's rows are read: a call again after others starts its text again, one twice
// running joins it, a call not in the list changes nothing, a name that lost a letter is
// kept, and of a call on two rows only the first in the list's order takes the result.
TEST_F(CallResultsTest, ManyRecordsLandAsEachWouldAlone) {
  // DOSRecID 1 to 130 carry call IDs 9201 to 9330, so record number i of the first loop below
  // belongs to row i + 1.
  for (int i = 0; i < 130; ++i) Row(1 + i, 9201 + i);
  Row(500, 9400);
  Row(501, 9400);
  Row(502, 9401);
  ASSERT_TRUE(
      db.Exec("UPDATE CurrentDay SET Forename = '\xC5\x81ukasz' WHERE DOSRecID = 502;"
              "UPDATE CurrentDay SET Surname = 'B' WHERE DOSRecID = 500;"
              "UPDATE CurrentDay SET Surname = 'A' WHERE DOSRecID = 501;"));
  // Sorting by Surname puts row 501 (A) before row 500 (B), the reverse of their DOSRecID order.
  // Without this the test could not tell the first row in the list's order from the first one
  // inserted.
  Doc().GetCurrentDayTable().m_strOrderBy = "Surname";
  for (int i = 0; i < 130; ++i)
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(9201 + i)},
                                {"reply", "r" + std::to_string(i)},
                                {"mobile_no", "0777"},
                                {"first_name", "Ann"},
                                {"last_name", "Row"}}));
  // By now 9201 has 129 other calls behind it, so "again" replaces r0 instead of joining it. The
  // same holds for 9330: the record for 9201 came between, so x replaces r129, and y, which
  // follows directly, is joined to x. 9999 is on no row but still counts as a record.
  const std::vector<std::pair<std::string, std::string>> more = {
      {"9201", "again"}, {"9330", "x"}, {"9330", "y"}, {"9999", "lost"}, {"9400", "two rows"}};
  for (const auto& m : more)
    ASSERT_TRUE(sim->AddResult({{"call_ID", m.first}, {"reply", m.second}, {"last_name", "Row"}}));
  ASSERT_TRUE(sim->AddResult({{"call_ID", "9401"}, {"first_name", "?ukasz"}, {"reply", "kept"}}));
  // 130 records from the first loop, five from the list and one for 9401 make 136. A name field
  // that a record leaves out empties its column: row 1 loses "Ann" to its second record, and row
  // 502 ends without a surname. Row 500 keeps its NULL forename and its earlier text because row
  // 501 took the result.
  EXPECT_EQ(136, Download());
  EXPECT_EQ(
      "1||Row|<again>\n2|Ann|Row|<r1>(0777)\n130||Row|<x> <y>\n500|<null>|B|earlier text\n"
      "501||Row|<two rows>\n502|\xC5\x81ukasz||<kept>\n",
      db.Dump("SELECT DOSRecID, Forename, Surname, TextMessage FROM CurrentDay WHERE "
              "DOSRecID IN (1, 2, 130, 500, 501, 502) ORDER BY DOSRecID"));
  // Rows 1 and 130 are left out because later records rewrote their text, which leaves 128. In
  // SQLite || binds tighter than =, so the expected text is joined before it is compared; DOSRecID
  // 2, for example, expects r1.
  EXPECT_EQ("128\n",
            db.Dump("SELECT COUNT(*) FROM CurrentDay WHERE DOSRecID BETWEEN 2 AND 129 AND "
                    "Forename = 'Ann' AND TextMessage = '<r' || (DOSRecID - 1) || '>(0777)'"));
}

// A service that keeps names in an 8-bit code page sends "?" for the letters it lacks: the
// list keeps its own name then, and takes every other name the reply gives.
TEST_F(CallResultsTest, ANameIsNeverReplacedByALossierCopyOfItself) {
  struct Case {
    const char* name;
    std::string listed, replied, stored;
  };
  const std::string lukasz = "\xC5\x81ukasz",
                    alexis = "\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82";
  // The listed name stays when the reply differs from it only by a "?" or U+FFFD standing where
  // the list has a non-ASCII letter. A real letter in that place (Lukasz), a "?" beyond the end of
  // the listed name (Jo?) or an empty listed name means that the reply is stored as sent.
  const Case cases[] = {
      {"Polish letter as ?", lukasz, "?ukasz", lukasz},
      {"Greek all ?", alexis, "??????", alexis},
      {"Chinese as ?", "\xE7\x8E\x8B", "?", "\xE7\x8E\x8B"},
      {"replacement character", "Zo\xC3\xAB", "Zo\xEF\xBF\xBD", "Zo\xC3\xAB"},
      {"the same name back", lukasz, lukasz, lukasz},
      {"a name the office changed", "Amy", "Ann", "Ann"},
      {"a letter changed, not lost", lukasz, "Lukasz", "Lukasz"},
      {"a ? that is not in the place of a letter", "Jo", "Jo?", "Jo?"},
      {"a name the office shortened", "Joanne", "Jo", "Jo"},
      {"a name the list did not have", "", "?ukasz", "?ukasz"},
  };
  int callId = 9101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row(callId, callId);
    // Two columns fed by different reply fields are set, so the rule is tested on a contact's name
    // as well as on the pupil's. The name goes between single quotes unescaped, so a listed name
    // in the table above must not contain one.
    ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Forename = '" + c.listed +
                        "', ContactLastName2 = '" + c.listed +
                        "' WHERE CallID = " + std::to_string(callId)));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(callId)},
                                {"first_name", c.replied},
                                {"parent2_lastname", c.replied}}));
    EXPECT_EQ(1, Download());
    EXPECT_EQ(c.stored + "|" + c.stored + "\n",
              db.Dump("SELECT Forename, ContactLastName2 FROM CurrentDay WHERE CallID = " +
                      std::to_string(callId)));
    ++callId;
  }
}

// A reply declared UTF-8 with one Windows-1252 byte in one name: that name is read with
// its letter, every other name of the reply stays as its UTF-8 gave it, and the reading is
// logged once for the reply, on both transports.
TEST_F(CallResultsTest, OneBrokenSequenceTouchesOnlyItsOwnName) {
  Row(1, 812);
  Row(2, 813);
  // The byte EB is ë in Windows-1252. In UTF-8 it would open a three-byte sequence, but the "<"
  // after it cannot continue one, so the reply is invalid at exactly that place.
  const std::string body =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml>"
      "<Call><call_ID>812</call_ID><first_name>Zo\xEB</first_name>"
      "<last_name>M\xC3\xBCller</last_name></Call>"
      "<Call><call_ID>813</call_ID><first_name>\xC5\x81ukasz</first_name>"
      "<last_name>\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82 "
      "\xE7\x8E\x8B</last_name></Call></xml>";
  const std::string note = "is declared utf-8 but is not valid utf-8";
  for (int mode : {0, 1}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Doc().XMLMode = mode;
    // Empties the names so that the second pass has to store them itself and no name from the
    // first pass can influence what is kept.
    ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Forename = '', Surname = ''"));
    ASSERT_TRUE(sim->SetReply("GetResp", body));
    const std::string logBefore = Log();
    EXPECT_EQ(2, Download());
    EXPECT_EQ(
        "812|Zo\xC3\xAB|M\xC3\xBC"
        "ller\n813|\xC5\x81ukasz|\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82 \xE7\x8E\x8B\n",
        db.Dump("SELECT CallID, Forename, Surname FROM CurrentDay ORDER BY CallID"));
    // Only the text added during this pass is searched, since the first pass has already logged
    // the same note.
    const std::string log = Log().substr(logBefore.size());
    const size_t first = log.find(note);
    EXPECT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find(note, first + 1)) << log;
  }
}

// A result writes the row's school and session as well, whether they are what the row
// holds already or not, and a later result of the same call starts from what the earlier
// one left.
TEST_F(CallResultsTest, ResultsWriteTheRowsSchoolAndSession) {
  struct Case {
    const char* name;
    int rowSchool;
    std::vector<const char*> reasons;  // one result each
    const char* row;                   // SchoolID|Session|Status afterwards
  };
  // The reason "pre" gives session AM and "post" gives PM, while the row starts as AM. In "moved
  // and back" the second result must be compared with the PM left by the first: measured against
  // the row as first read, AM would look unchanged and PM would remain.
  const Case cases[] = {
      {"the row's own session", 1234, {"pre"}, "1234|AM|Aware \n"},
      {"another session", 1234, {"post"}, "1234|PM|Aware \n"},
      {"another school", 77, {"pre"}, "1234|AM|Aware \n"},
      {"moved and back", 1234, {"post", "pre"}, "1234|AM|Aware \n"},
      {"back to the row's own", 77, {"pre", "pre", "post"}, "1234|PM|Aware \n"},
  };
  int callId = 9101;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row(callId, callId);
    ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET SchoolID = " + std::to_string(c.rowSchool) +
                        " WHERE CallID = " + std::to_string(callId)));
    ASSERT_TRUE(sim->Reset());
    ASSERT_TRUE(sim->Set("school_id", "1234"));
    for (const char* reason : c.reasons)
      ASSERT_TRUE(sim->AddResult(
          {{"call_ID", std::to_string(callId)}, {"action1", "2"}, {"reason", reason}}));
    EXPECT_EQ(static_cast<int>(c.reasons.size()), Download());
    EXPECT_EQ(c.row, db.Dump("SELECT SchoolID, Session, Status FROM CurrentDay WHERE CallID = " +
                             std::to_string(callId)));
    ++callId;
  }
}

TEST_F(CallResultsTest, RepliesThatHoldNoRecords) {
  Row(1, 812);
  struct Case {
    const char* name;
    const char* body;
    int status;
    bool refused;  // a reply that is no results document is refused with a log line
  };
  // The two refused replies are not well-formed XML. The other three give 0 records without a
  // refusal line: two parse but hold no Call element for this method, and the last has a usable
  // record but comes with status 500.
  const Case cases[] = {
      {"cut short", "<xml><Call><call_ID>812</call_ID><action1>2", 200, true},
      {"not XML", "Service Unavailable", 200, true},
      {"no records", "<xml><Other/></xml>", 200, false},
      {"IVR records for method 1", "<xml><IVR><call_ID>812</call_ID></IVR></xml>", 200, false},
      {"server error", "<xml><Call><call_ID>812</call_ID></Call></xml>", 500, false},
  };
  const std::string before = Columns(812);
  const std::string refusal = "GetResponsesXML: the reply could not be read";
  // Counts the refusal lines in the whole log. The log keeps growing over the cases, so each case
  // compares the count before and after its download instead of looking for the line once.
  auto refusals = [&] {
    size_t n = 0;
    const std::string log = Log();
    for (size_t at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1))
      ++n;
    return n;
  };
  for (int mode : {0, 1}) {
    Doc().XMLMode = mode;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      ASSERT_TRUE(sim->SetReply("GetResp", c.body, c.status));
      const size_t logged = refusals();
      EXPECT_EQ(0, Download());
      EXPECT_EQ(before, Columns(812));
      EXPECT_EQ(logged + (c.refused ? 1 : 0), refusals());
    }
  }
}

// The day's results met a fault part way through: nothing of them is kept (the rows as
// they were, none updated while others are not), the log says they will be asked for
// again, and the next press stores them all.
TEST_F(CallResultsTest, ResultsThatFailPartWayAreKeptWholeAtTheNextPress) {
  enum class Fault { kRowRefused, kCommitRefused, kErrorPartWay };
  struct Case {
    const char* name;
    Fault fault;
    const char* logged;
  };
  const Case cases[] = {
      {"the second row refused", Fault::kRowRefused, "could not be stored ("},
      {"the commit refused: another workstation reads the file", Fault::kCommitRefused,
       "the results could not be committed"},
      {"an error after the first row", Fault::kErrorPartWay,
       "stopped by an error (reply element lost)"},
  };
  // The three results are added once and serve every case, because the simulator is not reset in
  // this test and each download is given them again.
  for (int id : {812, 813, 814}) {
    Row(id, id);
    ASSERT_TRUE(sim->AddResult({{"call_ID", std::to_string(id)}, {"action1", "2"}}));
  }
  const std::string rows = "SELECT CallID, Status FROM CurrentDay ORDER BY CallID";
  const std::string before = db.Dump(rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Status = 'Press send/rec again to update'"));
    const size_t logBefore = Log().size();
    // Declared outside the observer because the lock has to last from the first update, where it
    // is taken, until the commit has been tried.
    std::unique_ptr<HeldReadLock> reader;
    int updates = 0;
    if (c.fault == Fault::kRowRefused) {
      ASSERT_TRUE(
          db.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON CurrentDay WHEN OLD.CallID = "
                  "813 BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"));
    }
    // Lets a fault strike in the middle of the work by counting the statements that begin with
    // UPDATE CurrentDay. The read lock is taken at the first one, so the rows can still be updated
    // but the commit meets a reader; the exception is thrown at the second, when one row has
    // already been handled.
    Doc().GetLocalSession()->SetStatementObserver([&](const std::string& sql) {
      if (sql.find("UPDATE CurrentDay") != 0) return;
      ++updates;
      if (c.fault == Fault::kCommitRefused && updates == 1)
        reader = std::make_unique<HeldReadLock>(db.env.File(LocalDatabase::kFile), "Temp2");
      if (c.fault == Fault::kErrorPartWay && updates == 2)
        throw std::runtime_error("reply element lost");
    });
    // Queues an OK answer for the prompt that the exception leads to; the other two faults are
    // given none.
    if (c.fault == Fault::kErrorPartWay) Prompter().Push(IDOK);
    EXPECT_GT(0, Download());
    // The observer holds references to updates, reader and c, which end with this pass of the
    // loop, so it has to be removed here. The lock and the trigger must go as well before the
    // second download, which is expected to succeed.
    Doc().GetLocalSession()->SetStatementObserver(nullptr);
    reader.reset();
    if (c.fault == Fault::kRowRefused) {
      ASSERT_TRUE(db.Exec("DROP TRIGGER refuse"));
    }
    EXPECT_EQ(before, db.Dump(rows));
    const std::string log = Log().substr(logBefore);
    EXPECT_NE(std::string::npos, log.find(c.logged)) << log;
    EXPECT_NE(std::string::npos, log.find("they will be asked for again at the next Send/Receive"))
        << log;

    EXPECT_EQ(3, Download());
    EXPECT_EQ("812|Aware \n813|Aware \n814|Aware \n", db.Dump(rows));
  }
}

TEST_F(CallResultsTest, BothTransportsGiveTheSameRows) {
  Row(1, 812);
  ASSERT_TRUE(sim->AddResult({{"call_ID", "812"},
                              {"action1", "2"},
                              {"reply", "x"},
                              {"mobile_no", "0777"},
                              {"marks", "L"}}));
  Doc().XMLMode = 0;
  EXPECT_EQ(1, Download());
  const std::string first = Columns(812);
  // Clears what the first download wrote, so that equal status and text afterwards must come from
  // the second transport.
  ASSERT_TRUE(db.Exec("UPDATE CurrentDay SET Status = '', TextMessage = ''"));
  Doc().XMLMode = 1;
  EXPECT_EQ(1, Download());
  EXPECT_EQ(first, Columns(812));
}

}  // namespace
