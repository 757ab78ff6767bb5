// Text Messages In and the reply to a text, against the service simulator.
#include <gtest/gtest.h>

#include <string>

#include "reports/SMSReplyDlg.h"
#include "reports/UnallocatedSMSDlg.h"
#include "tests/reports/ReportsFixture.h"

namespace {

// The call list as the reply dialog reads it: one selected line.
class OneLineView : public IDocView {
 public:
  // The reply dialog takes its student from the selection, so there is nothing to fill here.
  void FillList(const std::string&) override {}
  // Hands back a copy of the current lines, so a test picks what is selected by setting them
  // before a dialog opens.
  std::vector<CallListLine> SelectedLines() const override { return lines; }
  std::vector<CallListLine> lines;
};

// The helpers load the simulator with texts and events. A failed ASSERT in them ends the helper,
// not the test that called it.
class TextMessagesTest : public ReportsFixture {
 protected:
  // Only the ID, number and date vary. The fixed DestNo matters later: a reply to this text is
  // expected to carry 447700900999 as its long number.
  void AddText(const std::string& id, const std::string& mobile, const std::string& dateIn) {
    ASSERT_TRUE(sim->AddMessage("textin", {{"MobileNo", mobile},
                                           {"FirstName", "Amy"},
                                           {"LastName", "Adams"},
                                           {"Reply", "Is she in?"},
                                           {"DateIn", dateIn},
                                           {"StudentID", "1001"},
                                           {"ID", id},
                                           {"DestNo", "447700900999"}}));
  }
  OneLineView view;
  // callId ties the event to the text or call being answered, and the reply dialog lists it as
  // history. The fixed datein is what the Time column is checked against.
  void AddEvent(const std::string& callId, const std::string& mobile) {
    ASSERT_TRUE(sim->AddMessage("event", {{"callid", callId},
                                          {"msgstatus", "Received"},
                                          {"mobile_no", mobile},
                                          {"datein", "2024-03-04T08:05:09"},
                                          {"message", "On our way"}}));
  }
};

// 4 March 2024 is a Monday, so the range reaches back over the weekend to Friday 1 March.
TEST_F(TextMessagesTest, ListOpensFromFridayOnAMondayWithTheDedicatedNumber) {
  ASSERT_TRUE(sim->AddMessage("longnumber", {{"Longnumber", "447700900123"}}));
  AddText("77", "447700900001", "2024-03-02T08:05:09");
  AddText("78", "07700900002", "2024-02-20T08:05:09");  // before the range
  CUnallolcatedSMSDlg dlg;
  dlg.Init(&Doc(), 1);
  // Opening the dialog does all the work checked below: it sets the range, asks for the long
  // number and fetches the texts.
  dlg.OnInitDialog();
  EXPECT_EQ("2024-03-01", dlg.m_strFrom);
  EXPECT_EQ("2024-03-04", dlg.m_strTo);
  const auto asked = SentTo("GetUnallocSMS");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("SchoolID=5&DateStart=2024-03-01&DateEnd=2024-03-04", asked[0].body);
  // The leading 44 becomes 0, so 447700900123 turns into 07700900123, and the same form is kept in
  // the document.
  EXPECT_EQ("07700900123", dlg.m_strLongNumber);
  EXPECT_EQ("07700900123", Doc().m_strSchoolLongNumber);
  EXPECT_NE(std::string::npos, dlg.m_strNote.find("dedicated number: 07700900123. "));
  // Text 77, of Saturday 2 March, falls in the range; text 78, of 20 February, does not.
  ASSERT_EQ(1u, dlg.m_Rows.size());
  const auto& row = dlg.m_Rows[0];
  EXPECT_EQ("02-03-24 08:05:09", row[CUnallolcatedSMSDlg::kDate]);
  EXPECT_EQ("07700900001", row[CUnallolcatedSMSDlg::kPhoneNumber]);
  EXPECT_EQ("Yr", row[CUnallolcatedSMSDlg::kYear]);
  EXPECT_EQ("77", row[CUnallolcatedSMSDlg::kMsgID]);
}

TEST_F(TextMessagesTest, DatesNumbersAndEmptyReplies) {
  // std::tm counts years from 1900 and months from 0, so 124, 2 and 5 mean Tuesday 5 March 2024.
  // An isdst of -1 lets mktime work out summer time.
  std::tm tue{};
  tue.tm_year = 124;
  tue.tm_mon = 2;
  tue.tm_mday = 5;
  tue.tm_hour = 9;
  tue.tm_isdst = -1;
  std::time_t from = 0, to = 0;
  // From a Tuesday the range begins one day back, on Monday the 4th.
  CUnallolcatedSMSDlg::DefaultRange(std::mktime(&tue), &from, &to);
  EXPECT_EQ("2024-03-04", CUnallolcatedSMSDlg::DateText(from));

  // A number not beginning 44 is shown but not taken; no texts: the one "none" row.
  ASSERT_TRUE(sim->AddMessage("longnumber", {{"Longnumber", "61400000000"}}));
  AddText("79", "07700900003", "2009-03-02T08:05:09");
  CUnallolcatedSMSDlg dlg;
  dlg.Init(&Doc(), 0);
  // Noted first so that the check below shows the document's number is left as it was.
  const std::string before = Doc().m_strSchoolLongNumber;
  EXPECT_EQ(1, dlg.CheckForLongnumber());
  EXPECT_EQ("61400000000", dlg.m_strLongNumber);
  EXPECT_EQ(before, Doc().m_strSchoolLongNumber);
  // With the same day at both ends the 08:05 text is still found, so the range includes its last
  // day.
  EXPECT_EQ(1, dlg.GetUnallocSMS("2009-03-02", "2009-03-02"));
  EXPECT_EQ("02-03-09 08:05:09", dlg.m_Rows[0][CUnallolcatedSMSDlg::kDate]);
  // Emptied here so that the next size check counts the rows of one call alone.
  dlg.m_Rows.clear();
  // The result is 0 although a row is added: the count is of texts, not of rows, and the notice is
  // spread over the date and last name columns.
  EXPECT_EQ(0, dlg.GetUnallocSMS("2020-01-01", "2020-01-02"));
  ASSERT_EQ(1u, dlg.m_Rows.size());
  EXPECT_EQ("No Unallocated", dlg.m_Rows[0][CUnallolcatedSMSDlg::kDate]);
  EXPECT_EQ("Text messages", dlg.m_Rows[0][CUnallolcatedSMSDlg::kLastName]);
  // A reply that is no XML adds nothing; a time-out setting of 0 asks nothing.
  dlg.m_Rows.clear();
  // The tags are left unclosed. The result is 0, as with no texts, but without the "none" row,
  // which is how the two outcomes differ.
  ASSERT_TRUE(sim->SetReply("GetUnallocSMS", "<xml><Language>"));
  EXPECT_EQ(0, dlg.GetUnallocSMS("2020-01-01", "2020-01-02"));
  EXPECT_TRUE(dlg.m_Rows.empty());
  // Both requests give -3 with this setting, a result distinct from the 0 of an empty answer.
  Doc().Timeout = 0;
  EXPECT_EQ(-3, dlg.GetUnallocSMS("2020-01-01", "2020-01-02"));
  EXPECT_EQ(-3, dlg.CheckForLongnumber());
}

TEST_F(TextMessagesTest, SecondTransportByXmlMode) {
  // The other transport must give the same rows, with the 44 of the number turned into 0 as
  // before.
  Doc().XMLMode = 1;
  AddText("80", "447700900004", "2024-03-03T10:00:00");
  CUnallolcatedSMSDlg dlg;
  dlg.Init(&Doc(), 0);
  EXPECT_EQ(1, dlg.GetUnallocSMS("2024-03-01", "2024-03-04"));
  EXPECT_EQ("07700900004", dlg.m_Rows[0][CUnallolcatedSMSDlg::kPhoneNumber]);
}

// Ticking stores 1 and prompts once; unticking stores 0, and the count of prompts stays at 1.
TEST_F(TextMessagesTest, DontShowAsksOnlyWhenTicked) {
  CUnallolcatedSMSDlg dlg;
  dlg.Init(&Doc(), 0);
  dlg.OnDontShow(true);
  EXPECT_EQ(1, Doc().ShowSMSDlg);
  ASSERT_EQ(1u, Prompter().Calls().size());
  dlg.OnDontShow(false);
  EXPECT_EQ(0, Doc().ShowSMSDlg);
  EXPECT_EQ(1u, Prompter().Calls().size());
}

TEST_F(TextMessagesTest, ReplyFromTextsInGoesBackAsTheCountryWants) {
  AddText("77", "447700900123", "2024-03-03T08:05:09");
  AddEvent("77", "447700900123");
  // The number is shown with a leading 0 in each case, but country 1 sends it with 44 again.
  // Country 3 keeps the 0 and changes the route to 13.
  struct Case {
    int country;
    const char* sent;
    const char* route;
  } cases[] = {{1, "447700900123", "14"}, {0, "07700900123", "14"}, {3, "07700900123", "13"}};
  for (const Case& c : cases) {
    Doc().Country = c.country;
    // Without this the second round would find the first round's request as well, and the count of
    // one would fail.
    ASSERT_TRUE(sim->ClearRequests());
    CUnallolcatedSMSDlg texts;
    texts.Init(&Doc(), 0);
    texts.GetUnallocSMS("2024-03-01", "2024-03-04");
    // The reply dialog takes the text to answer from this row, so the list must be filled and the
    // row chosen before it opens.
    texts.m_nSelected = 0;
    CSMSReplyDlg reply;
    reply.Init(&Doc(), &texts);
    reply.OnInitDialog();
    ASSERT_FALSE(reply.m_Rows.empty());
    EXPECT_TRUE(reply.m_bCanReply);
    EXPECT_EQ("07700900123", reply.m_strReplyNumber);
    EXPECT_EQ("04/03/2024 08:05:09", reply.m_Rows[0][CSMSReplyDlg::kTime]);
    EXPECT_EQ("Enter your text reply to 07700900123 here:", reply.m_strPrompt);
    // The message is changed on its way out: "&" becomes "and" and the "?" is dropped, giving
    // "Fish and chips".
    reply.UpdateBilling("Fish & chips?");
    // SendReply asks before it sends, so the answer has to be queued first.
    Prompter().Push(IDYES);
    EXPECT_EQ(1, reply.SendReply());
    const auto sent = SentTo("AddSendSMSMsgUnalloc");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("77", sent[0].Form("callid"));
    EXPECT_EQ(c.sent, sent[0].Form("mobileno"));
    EXPECT_EQ("Fish and chips", sent[0].Form("msg"));
    // The text itself came with student 1001, yet a reply to an unallocated text goes out with 0.
    EXPECT_EQ("0", sent[0].Form("studentid"));
    EXPECT_EQ(c.route, sent[0].Form("smsop"));
    EXPECT_EQ("447700900999", sent[0].Form("longnumber"));
    EXPECT_EQ("", reply.m_strReply);
  }
}

TEST_F(TextMessagesTest, AllocatedReplyBillingAndFailures) {
  CallListLine line;
  // Cells 0 to 2 hold the student's ID, last name and first name, and cell 11 the call ID that the
  // history and the reply use.
  line.cells[0] = "1001";
  line.cells[1] = "Adams";
  line.cells[2] = "Amy";
  line.cells[11] = "5005";
  view.lines = {line};
  Doc().AddView(&view);
  AddEvent("5005", "447700900123");
  CSMSReplyDlg reply;
  // With no texts dialog given, the student comes from the call list's selected line.
  reply.Init(&Doc(), nullptr);
  reply.OnInitDialog();
  EXPECT_EQ("Student: Amy Adams", reply.m_strStudent);
  ASSERT_EQ(1u, reply.m_Rows.size());
  // The bill is length / 160 + 1 in whole numbers: 159 gives 1, 160 gives 2 and 320 gives 3. An
  // empty reply also shows 1.
  struct Case {
    size_t length;
    const char* billing;
  } cases[] = {{0, "Billed as 1 text message"},
               {159, "Billed as 1 text message"},
               {160, "Billed as 2 text messages"},
               {320, "Billed as 3 text messages"}};
  for (const Case& c : cases) {
    reply.UpdateBilling(std::string(c.length, 'a'));
    EXPECT_EQ(c.billing, reply.m_strBilling) << c.length;
    EXPECT_EQ(std::to_string(c.length), reply.m_strCount);
  }
  // No keeps the text; an empty reply keeps it too; another status empties it.
  reply.UpdateBilling("Thanks");
  Prompter().Push(IDNO);
  EXPECT_EQ(0, reply.SendReply());
  EXPECT_EQ("Thanks", reply.m_strReply);
  // The failed send leaves "Thanks" in place, so the next SendReply has the same text to send.
  ASSERT_TRUE(sim->SetFailure("status", 500, 0, "AddSendSMSMsg", 1));
  Prompter().Push(IDYES);
  EXPECT_EQ(0, reply.SendReply());
  EXPECT_EQ("Thanks", reply.m_strReply);
  // A well-formed answer other than success still returns 0 but empties the text, unlike the
  // failed request above.
  ASSERT_TRUE(sim->SetReply("AddSendSMSMsg", "<?xml version=\"1.0\"?><r xmlns=\"urn:a\">2</r>"));
  Prompter().Push(IDYES);
  EXPECT_EQ(0, reply.SendReply());
  EXPECT_EQ("", reply.m_strReply);
  const auto sent = SentTo("AddSendSMSMsg");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ("5005", sent.back().Form("callid"));
  EXPECT_EQ("1001", sent.back().Form("studentid"));
  EXPECT_EQ(Doc().m_strSchoolLongNumber, sent.back().Form("longnumber"));
}

TEST_F(TextMessagesTest, HistoryKeepsTheFirstHundredAndNoSelectionDisablesReply) {
  // Two events more than the list holds, so the cut at 100 and its line in the day log both show.
  for (int i = 0; i < 102; ++i) AddEvent("6000", "07700900" + std::to_string(100 + i));
  CallListLine line;
  line.cells[11] = "6000";
  view.lines = {line};
  Doc().AddView(&view);
  CSMSReplyDlg reply;
  reply.Init(&Doc(), nullptr);
  reply.OnInitDialog();
  EXPECT_EQ(100u, reply.m_Rows.size());
  EXPECT_NE(std::string::npos, DayLog().find("the first 100 are shown"));
  // The view stays registered with the document but now has no selected line, so the second dialog
  // opens empty with reply disabled.
  view.lines.clear();
  CSMSReplyDlg none;
  none.Init(&Doc(), nullptr);
  none.OnInitDialog();
  EXPECT_TRUE(none.m_Rows.empty());
  EXPECT_FALSE(none.m_bCanReply);
}

}  // namespace
