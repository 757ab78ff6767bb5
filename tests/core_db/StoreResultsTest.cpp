/*
 * Checks how call results end up in the ReportWizard and PreviousDay tables. Each test fills a
 * CallResultRecord, passes it to one of the document's add or store methods, and compares the rows
 * read back as text. The fixture opens the data before each test, and Rw and Pd dump one table
 * each. Later cases store into rows that already exist, so they test merging and overwriting as
 * well as inserting.
 */
#include "tests/core_db/DbFixture.h"

namespace {

class StoreResultsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    OpenAll();
  }
  // A record as the result download hands it over: period 1 to 17 December, web method.
  CallResultRecord Record(const std::string& callId, int webMethod) {
    CallResultRecord r;
    r.CallID = callId;
    r.StudentID = "S1";
    r.FirstName = "Amy";
    r.LastName = "Zed";
    r.ClassID = "7A";
    r.YearID = "7";
    r.RegID = "A";
    r.House = "Red";
    // The request dates travel as whole seconds in int slots; the report row must show them as
    // 01/12/2026 and 17/12/2026.
    r.RequestValue[0] = static_cast<int>(Noon(2026, 12, 1));
    r.RequestValue[1] = static_cast<int>(Noon(2026, 12, 17));
    r.RequestValue[2] = webMethod;
    return r;
  }
  // Rowid order fixes the order of the lines, so a dump of several rows can be compared as one
  // string.
  std::string Rw(const std::string& columns) {
    return Dump("SELECT " + columns + " FROM ReportWizard ORDER BY rowid");
  }
  std::string Pd(const std::string& columns) {
    return Dump("SELECT " + columns + " FROM PreviousDay ORDER BY rowid");
  }
};

TEST_F(StoreResultsTest, ReportRowsTakeTheRequestAndTheCount) {
  // An empty call id is accepted and stored as 0, unlike an empty count, which is refused below.
  CallResultRecord r = Record("", 11);
  r.RunTime = "7";
  r.MobileNo = "07700900123";
  r.Reply = "<ok>";
  Doc().AddReportWizardRow(r);
  EXPECT_EQ("0|S1|Zed|7A|Red|5|7|01/12/2026|17/12/2026|11|7A|7A|07700900123|<ok>\n",
            Rw("CallID, RecID, Surname, Yr_Reg, House, SchoolID, CountTruants, DateFrom, DateTo, "
               "CountResponses, "
               "Yr, Reg, LastNo, TextMessage"));

  // This method splits year and registration group into 7 and A, where the row above has 7A in
  // both columns. The count is 1 although RunTime was not set.
  Doc().AddReportWizardRow2(Record("88", 39));
  EXPECT_EQ("88|1|39|7|A\n",
            Dump("SELECT CallID, CountTruants, CountResponses, Yr, Reg FROM ReportWizard "
                 "WHERE CallID = 88"));

  // Values that are not whole numbers never reach a statement.
  struct Case {
    const char* callId;
    const char* count;
  };
  // The first three fail on the call id, the last two on the count. 99999999999 is all digits but
  // too large for a 32-bit integer, so checking for digits alone would not be enough.
  const Case bad[] = {
      {"12abc", "1"}, {"1 OR 1=1", "1"}, {"99999999999", "1"}, {"5", ""}, {"5", "3; DROP TABLE X"}};
  for (const Case& c : bad) {
    CallResultRecord b = Record(c.callId, 2);
    b.RunTime = c.count;
    Doc().AddReportWizardRow(b);
  }
  // Only the two rows stored before the loop remain.
  EXPECT_EQ("2\n", Dump("SELECT COUNT(*) FROM ReportWizard"));
  EXPECT_TRUE(Logged("AddReportWizardRow: call id is not a number: 12abc; record not stored"));
  EXPECT_TRUE(Logged("AddReportWizardRow: count is not a number: ; record of call 5 not stored"));
}

TEST_F(StoreResultsTest, NewCallIsInsertedWithItsTextReply) {
  CallResultRecord r = Record("100", 0);
  r.ResponseDate = "17/12/2026";  // today
  r.CallTime = "09:10:00";
  // Differs from CallTime on purpose: PreviousDay must show 09:10:00, the call time, as its
  // TimeResponse.
  r.ResponseTime = "09:00:00";
  r.Reply = "<Off sick>";
  // The leading 44 becomes 0, so the number is stored as 07700900123, in brackets after the reply.
  r.MobileNo = "447700900123";
  r.Session = "AM";
  r.LanguageID = 3;
  // The quote would end a string literal if the name were pasted into the SQL; it must come back
  // unchanged as data.
  r.LastName = "O'Brien'); DROP TABLE ReportWizard; --";
  Doc().StoreReportWizardResult(r);
  Doc().StorePreviousDayResult(r);
  // A queued call that already went out reads "Called, no response yet" in the report only.
  EXPECT_EQ(
      "100|Called, no response yet |none|<Off sick>(07700900123)|(07700900123)|0|AM|3|17/12/2026|"
      "O'Brien'); DROP TABLE ReportWizard; --\n",
      Rw("CallID, Status, Response1, TextMessage, TextReplyNo, CountTruants, Session, Language, "
         "Date, Surname"));
  EXPECT_EQ("100|Call queuing |<Off sick>(07700900123)|09:10:00\n",
            Pd("CallID, Status, TextMessage, TimeResponse"));
}

TEST_F(StoreResultsTest, LaterResultsMergeIntoTheStoredRow) {
  struct Case {
    const char* storedStatus;
    const char* storedResponse;
    // A leading bracketed part is dropped and a space joins the old text to the new reply. "[x]
    // note" with no reply gives " note ", and empty text gives a single space.
    const char* storedText;
    // Kept when the new result brings only "-" as its call time, as 10:00:00 is in the second
    // case.
    const char* storedTime;
    // "2" adds Aware and "1" adds Unaware, while "0" adds neither.
    const char* action1;
    // "2" counts as a text reply, which also makes the parent aware; "3" puts "Txt delivered" in
    // front of the stored status.
    const char* txtSent;
    const char* callTime;
    bool queuedToday;      // today's call, not tried yet, to a landline
    const char* expected;  // Status|Response1|TextMessage|TimeResponse
  };
  const Case cases[] = {
      {"Aware", "", "", "", "0", "2", "-", false, "Aware|Txt reply| |-\n"},
      {"Unaware /Txt sent", "Answer mach ", "[x] note", "10:00:00", "2", "0", "-", false,
       "Aware /Txt sent|Answer mach | note |10:00:00\n"},
      {"Unaware ", "", "", "", "2", "0", "11:00:00", false, "Aware /Unaware |none| |11:00:00\n"},
      {"", "", "", "", "1", "0", "-", false, "Unaware |none| |-\n"},
      // A stored response gives way to a new one; it is kept only for "none".
      {"Unaware ", "Answer mach ", "", "", "0", "2", "-", false, "Aware/Unaware |Txt reply| |-\n"},
      // A queued call whose text was delivered, after the parent was aware: the queue
      // part is dropped rather than put in front of "Aware".
      {"Aware", "", "", "", "0", "3", "-", true, "Txt delivered/Aware|none| |-\n"},
  };
  for (const Case& c : cases) {
    // Starts each case from a single row with the record's call id, 55, so the store merges
    // instead of inserting and the unfiltered dump holds one line.
    ASSERT_TRUE(
        Exec("DELETE FROM ReportWizard; INSERT INTO ReportWizard (CallID, Status, Response1, "
             "TextMessage, "
             "TimeResponse) VALUES (55, '" +
             std::string(c.storedStatus) + "', '" + c.storedResponse + "', '" + c.storedText +
             "', '" + c.storedTime + "');"));
    CallResultRecord r = Record("55", 0);
    r.Action1 = c.action1;
    r.TxtSent = c.txtSent;
    r.CallTime = c.callTime;
    if (c.queuedToday) {
      r.ResponseDate = "17/12/2026";  // today
      r.Telephone[0] = "01632960001";
    }
    Doc().StoreReportWizardResult(r);
    EXPECT_EQ(c.expected, Rw("Status, Response1, TextMessage, TimeResponse"))
        << c.storedStatus << " / " << c.storedResponse << " / " << c.txtSent;
  }
}

TEST_F(StoreResultsTest, StoredRowWithNullsMergesAsEmpty) {
  // Only the call id is given, so the merge reads NULL in the other columns and must treat them as
  // empty text.
  ASSERT_TRUE(Exec("INSERT INTO ReportWizard (CallID) VALUES (56);"));
  CallResultRecord r = Record("56", 0);
  r.Action1 = "2";
  r.Reply = "<fine>";
  r.MobileNo = "07700900123";
  Doc().StoreReportWizardResult(r);
  // The space before the reply comes from joining it to the empty stored text; a newly inserted
  // row has none.
  EXPECT_EQ("Aware |none| <fine>(07700900123)|-\n",
            Rw("Status, Response1, TextMessage, TimeResponse"));
}

TEST_F(StoreResultsTest, PreviousDayKeepsOneRowPerPupil) {
  CallResultRecord first = Record("1", 17);
  first.Action1 = "1";
  first.Telephone[0] = "0111";
  Doc().StorePreviousDayResult(first);
  // Same pupil, different call: a merge would have left a trace of the first call's Unaware, but
  // the row must read just "Aware ".
  CallResultRecord second = Record("2", 17);
  second.Action1 = "2";
  second.Telephone[0] = "0222";
  Doc().StorePreviousDayResult(second);
  // The pupil's row is overwritten; only rows of the same call merge their status.
  EXPECT_EQ("2|S1|Aware |0222\n", Pd("CallID, RecID, Status, DayPhone"));

  // CMIS and SEEMIS schools are keyed by the MIS pupil id.
  Doc().InterfaceType = 8;
  CallResultRecord mis = Record("3", 17);
  // StudentID is still S1, so a store that ignored this id would overwrite the first row instead
  // of adding M9.
  mis.StrStudentID = "M9";
  Doc().StorePreviousDayResult(mis);
  EXPECT_EQ("S1\nM9\n", Pd("RecID"));
}

TEST_F(StoreResultsTest, OverlongTextIsCutAndLogged) {
  CallResultRecord r = Record("9", 0);
  // 300 characters exceed the column's 255, so 45 are lost; Response2 must still be stored whole.
  r.Reply = std::string(300, 'x');
  r.MainReason = "reason";
  Doc().StoreReportWizardResult(r);
  EXPECT_EQ("255|reason\n", Rw("length(TextMessage), Response2"));
  EXPECT_TRUE(Logged("ReportWizard result for call 9: TextMessage cut to 255 characters"));
}

}  // namespace
