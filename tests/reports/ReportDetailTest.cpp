/*
 * Tests the report detail dialog through its data rather than on screen: a clicked report row goes
 * in with ReadRow, GetData asks the simulated service for that pupil's records, and the tests read
 * the resulting m_Lines and fields. Records must be queued with AddDetail before GetData runs. The
 * simulator keeps the requests it received, and the prompter keeps the messages shown and supplies
 * the queued answers. Later tests cover failed replies, CSV export and the path from a
 * double-click in the list to the dialog.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calllist/CallListCommands.h"
#include "platform/PathMap.h"
#include "reports/ReportDetailDlg.h"
#include "tests/reports/ReportsFixture.h"

namespace {

using Detail = CReportDetailDlg;

class ReportDetailTest : public ReportsFixture {
 protected:
  // The base set-up uses fatal assertions that only leave their own function, so the check stops
  // this one from going on with a half-built fixture. The Audio folder is where playback puts its
  // file.
  void SetUp() override {
    ReportsFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().AudioPath = "S:\\Audio\\";
    std::filesystem::create_directories(DriveS("Audio"));
  }
  // The clicked row of a persistent-truants (kind "11") or phone-check ("2") report.
  std::map<std::string, std::string> Row(const std::string& kind, const std::string& from) {
    // "To" is fixed, which is why each request is expected to end on 2009-01-09; only the start
    // date and kind vary.
    return {{"Line", "0"},        {"RecID", "1001"}, {"Surname", "Adams"}, {"Forename", "Amy"},
            {"Year", "7"},        {"Class", "7B"},   {"Count", "4"},       {"From", from},
            {"To", "09-01-2009"}, {"Kind", kind}};
  }
  // The method number must match the row's kind: the tests queue records under 13 for kind "11"
  // and under 14 for kind "2".
  void AddDetail(int method, const pv::testing::SimFields& fields) {
    ASSERT_TRUE(sim->AddResult(fields, method));
  }
};

TEST_F(ReportDetailTest, RequestFollowsTheReportKind) {
  struct Case {
    const char* kind;
    const char* from;
    const char* method;
    // The expected start in ISO form. Slashes and dashes both convert, but the short "5/1/09"
    // gives an empty start and the request is still sent.
    const char* start;
  } cases[] = {{"2", "05/01/2009", "GetReportDetail_cp", "2009-01-05"},
               {"11", "05-01-2009", "GetReportDetail", "2009-01-05"},
               {"11", "5/1/09", "GetReportDetail", ""}};
  for (const Case& c : cases) {
    // Clears the earlier case's requests, since two cases share a method name and the count below
    // must be exactly one.
    ASSERT_TRUE(sim->ClearRequests());
    Detail dlg(&Doc());
    dlg.ReadRow(Row(c.kind, c.from));
    dlg.GetData();
    const auto sent = SentTo(c.method);
    ASSERT_EQ(1u, sent.size()) << c.kind;
    EXPECT_EQ("5", sent[0].Form("ID"));
    EXPECT_EQ(c.start, sent[0].Form("start"));
    EXPECT_EQ("2009-01-09", sent[0].Form("end"));
    EXPECT_EQ("1001", sent[0].Form("recid"));
    EXPECT_EQ(200, sent[0].status) << sent[0].note;
    // No records were queued, so the list is empty, yet the name is there because it comes from
    // the clicked row.
    EXPECT_TRUE(dlg.m_Lines.empty());
    EXPECT_EQ("Amy", dlg.m_strFirstName);
  }
  EXPECT_FALSE(Doc().IsWaitOpen());
}

TEST_F(ReportDetailTest, RecordsBecomeLines) {
  AddDetail(13, {{"date_in", "2009-01-05T08:31:02"},
                 {"call_ID", "5001"},
                 {"reason", "post"},
                 {"action1", "1"},
                 {"action2", "2"},
                 {"last_no", "01632960001"},
                 {"msgpath", "/msgs/2009/5001"},
                 {"main_reason", "Ill"},
                 {"st_telephone1", "01632960001"},
                 {"st_telephone2", "07700900001"}});
  // A text reply: its reply shows in the reason, while the call id stays for playback.
  AddDetail(13, {{"date_in", "2009-01-06T09:00:00"},
                 {"reply", "On our way"},
                 {"call_ID", "5002"},
                 {"reason", "late"},
                 {"txt_sent_it", "2"},
                 {"txt_phone", "07700900002"},
                 {"txt_replytime", "2009-01-06T09:12:00"},
                 {"main_reason", "Late bus"},
                 {"msgpath", "short"}});
  // No "T" in date_in: no date or time rather than another record's.
  AddDetail(13, {{"date_in", "20090107"}, {"reason", "pre"}, {"call_ID", "5003"}});
  // With date_in missing altogether the date shows "-", unlike the record above, whose malformed
  // date gives an empty text. The unlisted reason "other" falls back to AM.
  AddDetail(13, {{"reason", "other"}});

  Detail dlg(&Doc());
  dlg.ReadRow(Row("11", "05-01-2009"));
  dlg.GetData();
  ASSERT_EQ(4u, dlg.m_Lines.size());
  const auto& a = dlg.m_Lines[0];
  EXPECT_EQ("05/01/2009", a[Detail::kDate]);
  EXPECT_EQ("08:31:02", a[Detail::kAdded]);
  EXPECT_EQ("-", a[Detail::kReplied]);
  EXPECT_EQ("PM", a[Detail::kSession]);
  // Status and response are compared with the document's own wording, so this checks which codes
  // are passed on, not the text itself.
  EXPECT_EQ(Doc().GetCallStatusText("1", 1, false, "0"), a[Detail::kStatus]);
  EXPECT_EQ(Doc().GetResponseText("2", "0"), a[Detail::kResponse]);
  EXPECT_EQ("Ill", a[Detail::kReason]);
  EXPECT_EQ("5001", a[Detail::kCallID]);
  EXPECT_EQ("0", a[Detail::kTxtSentIt]);

  const auto& b = dlg.m_Lines[1];
  EXPECT_EQ("LATE", b[Detail::kSession]);
  // The reply is appended in brackets to the main reason.
  EXPECT_EQ("Late bus [On our way]", b[Detail::kReason]);
  EXPECT_EQ("5002", b[Detail::kCallID]);
  EXPECT_EQ("07700900002", b[Detail::kPhoneNo]);
  EXPECT_EQ("09:12:00", b[Detail::kReplied]);

  EXPECT_EQ("", dlg.m_Lines[2][Detail::kDate]);
  EXPECT_EQ("", dlg.m_Lines[2][Detail::kAdded]);
  EXPECT_NE(std::string::npos, DayLog().find("GetReportDetail: date_in without a time: 20090107"));
  EXPECT_EQ("AM", dlg.m_Lines[2][Detail::kSession]);
  EXPECT_EQ("AM", dlg.m_Lines[3][Detail::kSession]);
  EXPECT_EQ("-", dlg.m_Lines[3][Detail::kDate]);

  // The phone fields follow the selection; no line leaves them.
  dlg.SelectLine(0);
  // Index 1 is st_telephone2; index 0 is st_telephone1.
  EXPECT_EQ("07700900001", dlg.m_strPhone[1]);
  dlg.SelectLine(-1);
  EXPECT_EQ("01632960001", dlg.m_strPhone[0]);
  dlg.SelectLine(1);
  // The second record has no st_telephone1, so selecting it clears the number left by the first.
  EXPECT_EQ("", dlg.m_strPhone[0]);

  // Playback: a message path of ten characters or fewer has no message.
  dlg.PlayMessage(1);
  // "short" has five characters, so a message box with the full reason replaces playback;
  // "/msgs/2009/5001" has fifteen and plays.
  EXPECT_EQ("There is no message to play\n\nFull reason for absence:\n\nLate bus [On our way]",
            Prompter().Calls().back().text);
  EXPECT_TRUE(opener.Targets().empty());
  dlg.PlayMessage(0);
  ASSERT_EQ(1u, opener.Targets().size());
  // The file is named after the call id, inside AudioPath.
  EXPECT_EQ(pv::MapPath("S:\\Audio\\5001.wav"), opener.Targets()[0]);
  // rfind with position 0 returns 0 only when the content starts with "RIFF", as a WAV file does.
  EXPECT_EQ(0, Read(opener.Targets()[0]).rfind("RIFF", 0));

  EXPECT_EQ("Report Detail (Persistant Truant)", dlg.PrintTitle());
  EXPECT_EQ("Amy Adams", dlg.PrintSubtitle());
  EXPECT_EQ("05-01-2009 - 09-01-2009", dlg.PrintDates());
  // The title is worked out from the kind on each call, so changing the field is enough.
  dlg.m_strReportKind = "2";
  EXPECT_EQ("Report Detail (Check Phone Numbers)", dlg.PrintTitle());
}

TEST_F(ReportDetailTest, BrokenRepliesGiveAnEmptyList) {
  for (const char* mode : {"empty", "badxml", "status"}) {
    ASSERT_TRUE(sim->SetFailure(mode));
    Detail dlg(&Doc());
    dlg.ReadRow(Row("11", "05-01-2009"));
    dlg.GetData();
    EXPECT_TRUE(dlg.m_Lines.empty()) << mode;
    EXPECT_EQ("Adams", dlg.m_strLastName);
  }
  // Read once after the loop, so it shows that the message was logged, not which mode caused it.
  EXPECT_NE(std::string::npos, DayLog().find("GetReportDetail: the reply is not XML"));
  EXPECT_FALSE(Doc().IsWaitOpen());
}

TEST_F(ReportDetailTest, ExportWritesThePupilAndEveryLine) {
  AddDetail(14, {{"date_in", "2009-01-05T08:31:02"},
                 {"reason", "pre"},
                 {"main_reason", "Ill, at home"},
                 {"st_telephone1", "01632960001"}});
  Detail dlg(&Doc());
  dlg.ReadRow(Row("2", "05-01-2009"));
  dlg.GetData();
  const std::string out = DriveS("detail.csv");
  // One path and one OK are queued, for the file choice and the closing message. The second Export
  // finds no path left and returns -1.
  Prompter().PushPath(out);
  Prompter().Push(IDOK);
  EXPECT_EQ(1, dlg.Export());
  // Reg stays empty before Yr_Reg, the reason is quoted because it holds a comma, and four empty
  // fields follow the single phone number to fill the five phone columns.
  EXPECT_EQ(
      "Surname,Forename,Yr, Reg,Yr_Reg,Count, RecID,DateFrom ,DateTo,Date,Added,Responded,Session,"
      "Status ,Response,Reason, Phone1, Phone2, Phone3, Phone4, Phone5\r\n"
      "Adams,Amy,7,,7B,4,1001,05-01-2009,09-01-2009,05/01/2009,08:31:02,-,AM," +
          dlg.m_Lines[0][Detail::kStatus] + "," + dlg.m_Lines[0][Detail::kResponse] +
          ",\"Ill, at home\",01632960001,,,,\r\n",
      Read(out));
  EXPECT_EQ("1 rows exported to Excel file: \n\n" + out, Prompter().Calls().back().text);
  // No file chosen: nothing written.
  EXPECT_EQ(-1, dlg.Export());
}

TEST_F(ReportDetailTest, DoubleClickOpensTheDetailOfCountRowsOnly) {
  // CountTruants 4 and CountResponses 11 come back below as the record count and the report kind,
  // and the stored dates as dd-mm-yyyy.
  Exec(
      "INSERT INTO ReportWizard (SchoolID, RecID, Surname, Forename, Yr, Yr_Reg, CountTruants,"
      " DateFrom, DateTo, CountResponses, Session) VALUES (5, '1001', 'Adams', 'Amy', '7', '7B', 4,"
      " '2009-01-05 00:00:00', '2009-01-09 00:00:00', 11, NULL),"
      " (5, '1002', 'Brown', 'Ben', '8', '8C', 2, NULL, NULL, 11, 'AM')");
  Doc().Filtersetup = 0;
  Doc().m_nDisplayMode = kModePersistentReport;
  // Sorting by surname puts Adams at index 0, the line double-clicked below.
  model->SetShownOrder("[Surname] ");
  model->FillList("");
  ASSERT_EQ(2u, model->LineCount());
  calllist::CallListCommands commands(*model);
  commands.OnDoubleClick(0);
  ASSERT_EQ(1u, Prompter().Calls().size());
  const auto& call = Prompter().Calls()[0];
  EXPECT_EQ("CReportDetailDlg", call.name);
  Detail dlg(&Doc());
  // Feeding the prompt's fields straight into ReadRow checks that the list and the dialog agree on
  // field names.
  dlg.ReadRow(call.fields);
  EXPECT_EQ("1001", dlg.m_strPupilID);
  EXPECT_EQ("Adams", dlg.m_strLastName);
  EXPECT_EQ("4", dlg.m_strRecords);
  EXPECT_EQ("11", dlg.m_strReportKind);
  EXPECT_EQ("05-01-2009", dlg.m_strFrom);
  EXPECT_EQ("09-01-2009", dlg.m_strTo);
}

}  // namespace
