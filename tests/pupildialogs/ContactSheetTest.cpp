#include <gtest/gtest.h>

#include <string>

#include "pupildialogs/AmendReportPage.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ContactsPage.h"
#include "pupildialogs/StopCall.h"
#include "core/TextHelpers.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/core_tables/FiftyCharacterNames.h"

namespace {

// The Contact details sheet over the call list of a fixed day (Monday 4 March 2024).
class ContactSheetTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    Doc().AddView(model.get());
    const char* codes[][2] = {
        {"N", "No reason"}, {"L", "Late"}, {"I", "Illness"}, {"U", "Late after"}};
    for (int i = 0; i < 4; ++i) {
      Doc().m_AttCodes[i].Code = codes[i][0];
      Doc().m_AttCodes[i].Name = codes[i][1];
    }
    // The amended reports stay queued: these tests have no service.
    static_cast<CDocSettings&>(Doc()).UpdateReports = 1;
  }
  // One CurrentDay row of school 5; returns its line in the list.
  int AddRow(const std::string& values) {
    Exec(
        "INSERT INTO CurrentDay (RecID, Forename, Surname, SchoolID, Session, Status, CallID, "
        "DayPhone, Phone2, Phone3, Phone4, Phone5, Email, Response1, Response2, DateExpected, "
        "TextMessage, MsgPath) VALUES (" +
        values + ")");
    model->FillList("");
    return static_cast<int>(model->LineCount()) - 1;
  }
  int LineOf(const std::string& recId, const std::string& session) {
    for (size_t i = 0; i < model->LineCount(); ++i)
      if (model->Lines()[i].cells[0] == recId && model->Lines()[i].cells[6].find(session) == 0)
        return static_cast<int>(i);
    return -1;
  }
  std::string Row(const std::string& columns, const std::string& where) {
    return Dump("SELECT " + columns + " FROM CurrentDay WHERE " + where);
  }
};

TEST_F(ContactSheetTest, ControlsFollowStatusModeAndRowDate) {
  struct Case {
    const char* status;
    bool session, stop, sendAgain;
  } cases[] = {
      {"Call queuing", false, true, false},       {"Ready to Call", true, true, false},
      {"UNABLE - no numbers", true, true, false}, {"Answered", false, true, false},
      {"Cancelled by user ", false, false, true}, {"Call Stopped", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Exec("DELETE FROM CurrentDay");
    AddRow(std::string("'R1', 'Amy', 'Adams', 5, 'AM', '") + c.status +
           "', 0, '07700900123', '', '', '', '', '', '', '', '', '', ''");
    CMyPropertySheet1 sheet;
    sheet.DoModal(0, &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    EXPECT_EQ(c.session, page.m_Controls.sessionEnabled);
    EXPECT_EQ(c.stop, page.m_Controls.stopEnabled);
    EXPECT_EQ(c.sendAgain, page.m_Controls.sendAgainEnabled);
  }
  // An earlier day's result: never stopped; in the report rows nothing can change.
  Exec(
      "INSERT INTO ReportWizard (RecID, Forename, Surname, Status, CallID, Date, DayPhone) "
      "VALUES ('R1', 'Amy', 'Adams', 'Answered', 44, '01/03/2024', '07700900123')");
  for (int mode : {1}) {
    Doc().m_nDisplayMode = mode;
    if (mode == 1)
      Exec(
          "INSERT INTO PreviousDay (RecID, Forename, Surname, Status, CallID, Date, SchoolID) "
          "VALUES ('R1', 'Amy', 'Adams', 'Answered', 44, '01/03/2024', 5)");
    model->FillList("");
    ASSERT_GT(model->LineCount(), 0u) << mode;
    CMyPropertySheet1 sheet;
    sheet.DoModal(0, &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    EXPECT_EQ("01/03/2024", page.m_strRowDate);
    EXPECT_FALSE(page.m_Controls.stopEnabled);
    EXPECT_EQ(mode == 1, page.m_Controls.addEnabled);
    EXPECT_FALSE(page.m_Controls.sendAgainEnabled);
  }
}

TEST_F(ContactSheetTest, SessionListCarriesMappedLessons) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', '', "
      "'', '', '', ''");
  Doc().LESSON = 1;
  Doc().m_nMaxLessons = 5;
  Doc().m_nLessonMappingFlag = 1;
  Doc().m_LessonMappings[2] = {"L3", "Science"};
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  const std::vector<std::string> expected = {"AM",
                                             "PM",
                                             "LATE AM",
                                             "LATE PM",
                                             "LESSON 1",
                                             "LESSON 2",
                                             "LESSON Science",
                                             "LESSON 4",
                                             "LESSON 5",
                                             "LATE LESSON 1",
                                             "LATE LESSON 2",
                                             "LATE LESSON Science",
                                             "LATE LESSON 4",
                                             "LATE LESSON 5"};
  EXPECT_EQ(expected, sheet.ContactPage().FillSessionList());
}

TEST_F(ContactSheetTest, AddedNumbersFillTheFirstFreeSlot) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'UNABLE', 0, 'NONE', '', '', '', '', '', '', '', '', '', ''");
  AddRow(
      "'R2', 'Ben', 'Baker', 5, 'AM', 'Ready to Call', 0, '07700900001', '07700900002', "
      "'07700900003', '07700900004', '07700900005', '', '', '', '', '', ''");
  {
    CMyPropertySheet1 sheet;
    sheet.DoModal(LineOf("R1", "AM"), &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    EXPECT_FALSE(page.m_Controls.blockEnabled[0]);
    page.m_strEntry = "07700900999";
    page.OnAddPhoneNo();
    EXPECT_EQ("07700900999|Added by school\n", Row("DayPhone, Phone1Desc", "RecID='R1'"));
    EXPECT_EQ("07700900999", page.m_Numbers[0]);
    EXPECT_EQ(0u, page.m_strStatus.find("Ready "));
  }
  CMyPropertySheet1 sheet;
  sheet.DoModal(LineOf("R2", "AM"), &Doc());
  CContactDlgPageSIMS& page = sheet.ContactPage();
  page.OnInitDialog();
  page.m_strEntry = "07700900888";
  page.OnAddPhoneNo();
  EXPECT_EQ("There is no more space for another number", Prompter().Calls().back().text);
  EXPECT_EQ("R2|07700900888\n",
            Dump("SELECT StudentID, PhoneNo FROM UnRestricted WHERE StudentID='R2'"));
  // Short, empty (whatever the country) and globally blocked entries are refused.
  Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('GLOBAL', '07700900777')");
  struct Case {
    int country;
    const char* entry;
    const char* message;
  } cases[] = {{1, "", "Please enter a phone number first"},
               {0, "", "Please enter a phone number first"},
               {1, "0770", "Please enter a valid phone number (min length 9 digits)"},
               {1, "07700900777", "Error - This number cannot be added:\nIt is Globally Blocked"}};
  for (const Case& c : cases) {
    Doc().Country = c.country;
    page.m_strEntry = c.entry;
    page.OnAddPhoneNo();
    EXPECT_EQ(c.message, Prompter().Calls().back().text);
  }
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM UnRestricted WHERE StudentID='R2'"));
}

// A pupil whose only contact is a number the office adds is called as "The parents of"
// the pupil: the sheet's check writes the names from the pupil's, whole in any alphabet.
TEST_F(ContactSheetTest, AnAddedNumberNamesTheParentsWithThePupilsWholeName) {
  for (const FiftyCharacterName& n : kFiftyCharacterNames) {
    SCOPED_TRACE(n.alphabet);
    Exec("DELETE FROM CurrentDay");
    AddRow("'R1', '" + n.name + "', '" + n.name +
           "', 5, 'AM', 'UNABLE', 0, 'NONE', '', '', '', '', '', '', '', '', '', ''");
    CMyPropertySheet1 sheet;
    sheet.DoModal(LineOf("R1", "AM"), &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    page.m_strEntry = "07700900999";
    page.OnAddPhoneNo();
    EXPECT_EQ(CutToCharacters("The parents of " + n.name, 50) + "|" + n.name + "|" + n.name + "|" +
                  n.name + "\n",
              Row("ContactFirstName, ContactLastName, Forename, Surname", "RecID='R1'"));
  }
}

// Add Phone No: nine characters at least; a number blocked for another pupil is not a
// global block. OK: a number of 2 to 9 characters makes the numbers invalid.
TEST_F(ContactSheetTest, NumberLengthsAndGlobalBlocks) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'UNABLE', 0, 'NONE', '', '', '', '', '', '', '', '', '', ''");
  Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('R2', '07700900555')");
  Exec("INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('GLOBAL', '07700900777')");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CContactDlgPageSIMS& page = sheet.ContactPage();
  page.OnInitDialog();
  struct Case {
    const char* entry;
    const char* message;  // nullptr: added without a message
  } adds[] = {
      {"07700900", "Please enter a valid phone number (min length 9 digits)"},
      {"077009001", nullptr},
      {"07700900555", nullptr},
      {"07700900777", "Error - This number cannot be added:\nIt is Globally Blocked"},
  };
  for (const Case& c : adds) {
    SCOPED_TRACE(c.entry);
    const size_t asked = Prompter().Calls().size();
    page.m_strEntry = c.entry;
    page.OnAddPhoneNo();
    if (c.message) {
      ASSERT_EQ(asked + 1, Prompter().Calls().size());
      EXPECT_EQ(c.message, Prompter().Calls().back().text);
    } else {
      EXPECT_EQ(asked, Prompter().Calls().size());
    }
    EXPECT_EQ(c.message ? "0\n" : "1\n",
              Dump(std::string("SELECT COUNT(*) FROM UnRestricted WHERE StudentID='R1' AND "
                               "PhoneNo='") +
                   c.entry + "'"));
  }
  struct Length {
    const char* number;
    int valid;
  } lengths[] = {{"", 1}, {"1", 1}, {"12", 0}, {"077009001", 0}, {"0770090012", 1}};
  for (const Length& l : lengths) {
    SCOPED_TRACE(l.number);
    page.m_Numbers = {"07700900123", l.number, "", "", ""};
    page.ValidateNumbers();
    EXPECT_EQ(l.valid, page.m_nNumbersValid);
  }
}

TEST_F(ContactSheetTest, BlockingAddsOneRestrictedRowAndAddedNumbersAsk) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900001', '07700900002', '', "
      "'', '', 'a@b.c', '', '', '', '', ''");
  Exec("INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('R1', '07700900002')");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CContactDlgPageSIMS& page = sheet.ContactPage();
  page.OnInitDialog();
  page.OnBlock(1, true);
  page.OnBlock(1, false);
  page.OnBlock(1, true);
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM Restricted WHERE PhoneNo='07700900001'"));
  EXPECT_EQ("1\n", Row("Block1", "RecID='R1'"));
  EXPECT_TRUE(page.m_Controls.blockTicked[0]);
  Prompter().Push(IDYES);
  page.OnBlock(2, true);
  EXPECT_FALSE(page.m_Controls.blockTicked[1]);
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM UnRestricted"));
  EXPECT_EQ("|\n", Row("Phone2, Phone2Desc", "RecID='R1'"));
  page.OnBlock(3, true);
  EXPECT_EQ("Sorry - You cannot block an empty field", Prompter().Calls().back().text);
}

// On the Last Day Used list a block ticked and OK pressed: the page writes every block of
// the row, and the sheet keeps each of them (the e-mail block too) as its own, so no write
// of its own reads as another workstation's change.
TEST_F(ContactSheetTest, TheLastDayUsedSheetKeepsEveryBlockItWroteAsItsOwn) {
  Doc().m_nDisplayMode = 1;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("block " + std::to_string(k));
    Exec("DELETE FROM PreviousDay; DELETE FROM Restricted");
    Exec(
        "INSERT INTO PreviousDay (RecID, Forename, Surname, Status, CallID, Date, SchoolID, "
        "DayPhone, Phone2, Phone3, Phone4, Phone5, Email) VALUES ('R1', 'Amy', 'Adams', "
        "'Answered', 44, '01/03/2024', 5, '07700900001', '07700900002', '07700900003', "
        "'07700900004', '07700900005', 'amy@example.org')");
    model->FillList("");
    ASSERT_EQ(1u, model->LineCount());
    CMyPropertySheet1 sheet;
    sheet.DoModal(0, &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    page.OnBlock(k, true);
    ASSERT_TRUE(page.m_Controls.blockTicked[static_cast<size_t>(k - 1)]);
    const size_t asked = Prompter().Calls().size();
    EXPECT_EQ(IDOK, sheet.OnOK(-1));
    EXPECT_EQ("1\n", Dump("SELECT Block" + std::to_string(k) + " FROM PreviousDay"));
    EXPECT_FALSE(sheet.RowChangedElsewhere());
    EXPECT_EQ(asked, Prompter().Calls().size());
  }
  EXPECT_EQ(std::string::npos, DayLog().find("was changed at another workstation"));
}

TEST_F(ContactSheetTest, AmendReportLoadsTheReasonAndShapesFurtherInformation) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Call Stopped', 812, '07700900123', '', '', '', '', "
      "'', 'Answered', 'N - No reason', 'n/a', '', ''");
  Exec(
      "INSERT INTO PreviousDay (RecID, CallID, Response2, SchoolID) VALUES ('R1', 700, 'I - "
      "Illness', 5)");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  EXPECT_EQ("N", page.m_strReason);
  EXPECT_EQ(0, page.m_nLeft);
  EXPECT_EQ(1, page.m_bNoDateProvided);
  EXPECT_FALSE(page.m_Controls.dateEnabled);
  page.OnChangeReason("i");
  EXPECT_EQ("I", page.m_strReason);
  page.OnNoDateProvided(false);
  page.OnChangeFurtherInfo("Off sick <x> (note) [y]");
  EXPECT_EQ(IDOK, page.OnOK());
  EXPECT_EQ("812|04/03/2024|I - Illness|[Off sick   y]<x>\n",
            Dump("SELECT CallID, DateExpected, Response2, TextMessage FROM UpdateCall"));
  EXPECT_EQ("I - Illness|[Off sick   y]<x>(note)|04/03/2024\n",
            Row("Response2, TextMessage, DateExpected", "RecID='R1'"));
  EXPECT_EQ("I - Illness\n", Dump("SELECT Response2 FROM PreviousDay"));
  // 400 characters are cut so that reason, text and tags stay within 197.
  std::string bracket;
  const std::string shaped =
      pupildialogs::ShapeFurtherInfo(std::string(400, 'a') + "<t>", "I - Illness", &bracket);
  EXPECT_EQ(1u + 197 - 11 - 3 + 1 + 3, shaped.size());
}

TEST_F(ContactSheetTest, AnUnsentRowAmendedWithALateCodeMayTurnLate) {
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
      "'', '', '', '', ''");
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'PM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
      "'', '', '', '', ''");
  CMyPropertySheet1 sheet;
  sheet.DoModal(LineOf("R1", "AM"), &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  page.OnChangeReason("L");
  Prompter().Push(IDYES);
  page.OnOK();
  EXPECT_EQ("Would you like to send a LATE AM message instead?", Prompter().Calls()[0].text);
  EXPECT_EQ("LATE AM|L|Ready to Call\nPM||Ready to Call\n",
            Row("Session, Response2, Status", "RecID='R1' ORDER BY DOSRecID"));
}

TEST_F(ContactSheetTest, StoppedBySchoolOnAnUnsentRowCancelsWithoutQuestions) {
  Doc().InterfaceType = 2;
  Doc().WriteBack = 2;
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
      "'', '', '', '', ''");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CContactDlgPageSIMS& page = sheet.ContactPage();
  page.OnInitDialog();
  page.OnStopCall([](CStopDlg& dlg) {
    dlg.OnStoppedBySchool(true);
    return dlg.OnOK();
  });
  EXPECT_TRUE(Prompter().Calls().empty());
  EXPECT_EQ("Cancelled by user |Stopped by school\n", Row("Status, Response2", "RecID='R1'"));
  EXPECT_EQ("Stopped by school", sheet.Row().Get("Response2"));
  EXPECT_EQ(std::string::npos, DayLog().find("Writing back mark-"));
  // A code asks for the write-back and takes the route of the MIS.
  Exec("UPDATE CurrentDay SET Status='Ready to Call'");
  Prompter().Push(IDNO);   // not late
  Prompter().Push(IDYES);  // write back
  page.OnStopCall([](CStopDlg& dlg) {
    dlg.OnChangeReasonCode("L");
    return dlg.OnOK();
  });
  EXPECT_NE(std::string::npos, DayLog().find("Writing back mark- StudID: R1 Mark: L DateFrom: "));
}

// A line whose row went (another workstation cleared it) opens an empty sheet: a reason
// and OK write no mark back for a pupil without an id.
TEST_F(ContactSheetTest, ASheetWithoutItsRowWritesNoMarkBack) {
  Doc().InterfaceType = 2;
  Doc().WriteBack = 1;
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Aware', 812, '07700900123', '', '', '', '', '', "
      "'Answered', '', '', '', ''");
  Exec("DELETE FROM CurrentDay");
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  page.OnChangeReason("I");
  page.OnOK();
  EXPECT_EQ(std::string::npos, DayLog().find("Writing back mark-")) << DayLog();
}

// Stop call on an unsent AM row: the late codes L, @ and U offer a LATE message, others
// cancel at once.
TEST_F(ContactSheetTest, StopCallOffersLateForLateCodes) {
  Doc().m_AttCodes[4].Code = "@";
  Doc().m_AttCodes[4].Name = "Late after registers";
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Ready to Call', 0, '07700900123', '', '', '', '', '', "
      "'', '', '', '', ''");
  struct Case {
    const char* code;
    bool asks;
  } cases[] = {{"L", true}, {"@", true}, {"U", true}, {"N", false}, {"I", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Exec("UPDATE CurrentDay SET Status='Ready to Call', Session='AM'");
    CMyPropertySheet1 sheet;
    sheet.DoModal(0, &Doc());
    CContactDlgPageSIMS& page = sheet.ContactPage();
    page.OnInitDialog();
    const size_t asked = Prompter().Calls().size();
    if (c.asks) Prompter().Push(IDNO);
    const std::string code = c.code;
    page.OnStopCall([&code](CStopDlg& dlg) {
      dlg.OnChangeReasonCode(code);
      return dlg.OnOK();
    });
    const bool asks =
        Prompter().Calls().size() > asked &&
        Prompter().Calls()[asked].text == "Would you like to send a LATE AM message instead?";
    EXPECT_EQ(c.asks, asks);
    EXPECT_EQ("Cancelled by user \n", Row("Status", "RecID='R1'"));
  }
}

TEST_F(ContactSheetTest, VoiceFileComesFromTheLocalCopyThePlayerPageOrTheAudioHost) {
  Doc().AudioPath = "S:\\Audio";
  WriteDriveS("Audio/812.WAV", "RIFF");
  AddRow(
      "'R1', 'Amy', 'Adams', 5, 'AM', 'Answered', 812, '', '', '', '', '', '', 'Voice msg', "
      "'', '', '', '..\\msgs\\a.wav'");
  Doc().m_strAudioHost = "127.0.0.1:1";  // nothing listens: every download fails
  struct Case {
    int voiceMsg;
    const char* callId;
    const char* msgPath;
    const char* file;  // "local" for the local copy
  } cases[] = {
      {0, "812", "..\\msgs\\a.wav", "local"},
      {0, "813", "..\\msgs\\a.wav", "https://127.0.0.1:1/msgs/a.wav"},
      {2, "812", "..\\msgs\\a.wav",
       "https://www.parvisto.net/parse_wav/index.cfm?wav_file=%2Fmsgs%2Fa.wav"},
      {1, "812", "/msgs/b c.wav", "https://127.0.0.1:1/msgs/b c.wav"},
      {1, "812", "../../etc/passwd", ""},
      {2, "812", "http://elsewhere/x.wav", ""},
      {1, "812", "\\\\host\\share\\x.wav", ""},
  };
  CMyPropertySheet1 sheet;
  sheet.DoModal(0, &Doc());
  CAmendReportDlgPage& page = sheet.AmendPage();
  page.OnInitDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msgPath);
    Doc().VoiceMsg = c.voiceMsg;
    page.m_strMsgPath = c.msgPath;
    const std::string file = page.GetVoiceFile(c.callId);
    if (std::string(c.file) == "local")
      EXPECT_EQ(DriveS("Audio/812.WAV"), file);
    else
      EXPECT_EQ(c.file, file);
  }
  page.m_strMsgPath = "..\\msgs\\a.wav";
  EXPECT_EQ("/msgs/a.wav", page.MessagePath());
}

}  // namespace
