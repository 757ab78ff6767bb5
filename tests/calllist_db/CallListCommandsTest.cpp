/*
 * Exercises the call list's menu and key commands against database tables, checking that the
 * stored rows, the lines shown, the ready count and the day log come out as expected. A typical
 * test inserts rows, has FillList read them into lines, selects some and runs a command on the
 * commands object or the document. Dialogs and message boxes are answered by a scripted prompter,
 * whose answers have to be pushed before the command that asks. Selection goes by line position,
 * so it is made after the list has been filled.
 */
#include <gtest/gtest.h>

#include <string>

#include "calllist/CallListCommands.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

using namespace calllist;

class CallListCommandsTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so without this check the lines
    // below would go on to use a model that may not exist.
    if (HasFatalFailure()) return;
    commands = std::make_unique<CallListCommands>(*model);
    Doc().AddView(model.get());  // the Quick Launch pane's place
    Doc().AddView(model.get());  // the call list
  }
  // Selects the lines whose RecID cells are given.
  void Select(std::initializer_list<const char*> recIds) {
    Select(std::vector<std::string>(recIds.begin(), recIds.end()));
  }
  // Collects line positions for each id in turn. An id found on several lines selects all of them,
  // such as a pupil with an AM and a PM row, and an id that is not in the list adds nothing and
  // raises no failure.
  void Select(const std::vector<std::string>& recIds) {
    std::vector<long> selected;
    for (const std::string& id : recIds)
      for (size_t i = 0; i < model->LineCount(); ++i)
        if (model->Lines()[i].cells[kColRecID] == id) selected.push_back(static_cast<long>(i));
    model->SetSelection(selected);
  }
  std::unique_ptr<CallListCommands> commands;
};

TEST_F(CallListCommandsTest, ContextMenuEnabling) {
  const std::string today = "04/03/2024";
  // The five flags at the end stand for items 0 to 3 and item 6; items 4 and 5 are enabled in each
  // case. Short and full texts differ: "Txt" and "Ans" allow sending again, while "Txt queuing "
  // and "Answered " do not.
  struct Case {
    int mode;
    bool selected;
    const char* status;
    const char* date;
    bool busy;
    bool stop, again, attempts, letter, session;
  } cases[] = {
      {0, false, "", "", false, false, true, true, true, true},
      {0, true, "Ready to Call", today.c_str(), false, true, false, true, true, true},
      {0, true, "Called", "", false, true, false, true, true, true},
      {0, true, "Txt queuing ", "", false, true, false, true, true, true},
      {0, true, "Txt", "", false, true, true, true, true, true},
      {0, true, "Cancelled by user ", "", false, false, true, true, true, true},
      {0, true, "Call Stopped", "", false, false, true, true, true, true},
      {0, true, "Answered ", "", false, true, false, true, true, true},
      {0, true, "Ans", "", false, true, true, true, true, true},
      {0, true, "UNABLE to Call", "", false, false, false, true, true, true},
      {0, true, "Ready to Call", "", true, false, false, true, false, false},
      {1, true, "Called", "03/03/2024", false, false, false, true, true, true},
      {1, true, "Called", today.c_str(), false, false, false, true, true, true},
      {1, true, "Cancelled by user ", today.c_str(), false, false, true, true, true, true},
      {2, true, "Called", today.c_str(), false, true, false, true, true, true},
      {3, true, "", today.c_str(), false, false, true, false, true, true},
      {4, true, "", "", false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    const auto items = ContextMenuItems(c.mode, c.selected, c.status, c.date, today, c.busy);
    // Fatal because items up to index 6 are read next, and a shorter list would be read past its
    // end.
    ASSERT_EQ(7u, items.size());
    const std::string what = std::to_string(c.mode) + " '" + c.status + "' " + c.date;
    EXPECT_EQ(c.stop, items[0].enabled) << what;
    EXPECT_EQ(c.again, items[1].enabled) << what;
    EXPECT_EQ(c.attempts, items[2].enabled) << what;
    EXPECT_EQ(c.letter, items[3].enabled) << what;
    EXPECT_TRUE(items[4].enabled);
    EXPECT_TRUE(items[5].enabled);
    EXPECT_EQ(c.session, items[6].enabled) << what;
  }
  const auto items = ContextMenuItems(0, false, "", "", today, false);
  const char* texts[] = {"Stop Call",  "Send Call Again",     "Get Call Attempts", "Send Letter",
                         "Select All", "Send a text message", "Change Session"};
  // The text and the id at one index belong to the same item, so both arrays have to be kept in
  // menu order.
  const int ids[] = {32815, 32817, 32867, 32870, 32874, 32879, 32880};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_STREQ(texts[i], items[i].text);
    EXPECT_EQ(ids[i], items[i].id);
  }
}

TEST_F(CallListCommandsTest, DeleteCancelsAndResendsInOnePassAndOnlyTheLinesRow) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, CallID, DayPhone,"
      " ContactLastName, Response1, DateExpected) VALUES"
      " ('A', 'Ash', 5, 'AM', 'Ready to Call', 0, '07700900001', 'Ash', '', ''),"
      " ('B', 'Birch', 5, 'AM', 'Cancelled by user ', 0, '07700900002', 'Birch', 'N/A', 'x'),"
      " ('C', 'Cedar', 5, 'AM', 'Called', 77, '07700900003', 'Cedar', '', ''),"
      " ('A', 'Ash', 9, 'AM', 'Ready to Call', 0, '07700900001', 'Ash', '', '')");
  model->FillList("");
  // A of school 5 is the one row counted. The A of school 9 is ready as well, but it has to stay
  // out of the count and untouched by the key.
  EXPECT_EQ(1, Doc().m_nReadyToCall);
  Select({"A", "B", "C"});
  // One keypress treats each line by its own status: A is cancelled, B becomes ready again, and C,
  // already called with call id 77, is passed over. That makes 2 changed lines.
  EXPECT_EQ(2, commands->OnDeleteKey());
  // Cells show the status without the trailing blank that the table keeps in "Cancelled by user ".
  EXPECT_EQ("Cancelled by user|Ready to Call|Called", Cells(kColStatus));
  EXPECT_EQ(" ", model->Lines()[1].cells[kColReason]);
  // Line and table differ for B: the cell reads N/A, while the DateExpected column holds a single
  // blank.
  EXPECT_EQ("N/A", model->Lines()[1].cells[kColDateExpected]);
  EXPECT_EQ(
      "A|5|Cancelled by user |N/A| |N/A\nA|9|Ready to Call||<null>|\nB|5|Ready to Call| | | \n"
      "C|5|Called||<null>|\n",
      Dump("SELECT RecID, SchoolID, Status, Response1, Response2, DateExpected FROM CurrentDay"
           " ORDER BY RecID, SchoolID"));
  // Still 1, as A left the count and B joined it.
  EXPECT_EQ(1, Doc().m_nReadyToCall);
  const std::string log = DayLog();
  EXPECT_NE(
      std::string::npos,
      log.find("Call cancelled ok - RecID=A Response2=  FurtherInfo= DateExp=N/A MinsLate=0"));
  EXPECT_NE(std::string::npos, log.find("Call un-cancelled recid: B status: Ready to Call"));

  // Other display modes, and a busy document, change nothing.
  Doc().m_nDisplayMode = 1;
  // A refusal is told by -1 instead of a number of changed lines.
  EXPECT_EQ(-1, commands->OnDeleteKey());
  Doc().m_nDisplayMode = 0;
  Doc().m_bBusy = 1;
  model->FillList("");
  Select({"B"});
  EXPECT_EQ(-1, commands->OnDeleteKey());
  EXPECT_EQ("Ready to Call", model->Lines()[1].cells[kColStatus]);
}

TEST_F(CallListCommandsTest, CancellingAPmLineLeavesTheSentAmRow) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, CallID) VALUES"
      " ('A', 'Ash', 5, 'AM', 'Called', 4001), ('A', 'Ash', 5, 'PM', 'Ready to Call', 0)");
  model->FillList("");
  Select({"A"});
  // Both rows have RecID A, so selecting by id takes both lines. The next step narrows this to the
  // PM line by looking at its session, without relying on the sort order.
  ASSERT_EQ(2u, model->Selection().size());
  model->SetSelection({model->Lines()[0].cells[kColSession] == "PM" ? 0L : 1L});
  commands->OnStopCall();  // call id 0: cancelled locally
  // The update has to match the session as well as the RecID: the AM row keeps its status and its
  // call id 4001.
  EXPECT_EQ("AM|Called|4001|<null>\nPM|Cancelled by user |0|Stopped By School\n",
            Dump("SELECT Session, Status, CallID, Response2 FROM CurrentDay ORDER BY Session"));
}

TEST_F(CallListCommandsTest, StatusChangesWriteTheirTextsAndTheReadyCount) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, CallID, DayPhone,"
      " ContactLastName) VALUES"
      " ('A', 'Ash', 5, 'AM', 'Ready to Call', 0, '07700900001', 'Ash'),"
      " ('B', 'Birch', 5, 'AM', 'Cancelled by user ', 0, '', 'Birch'),"
      " ('C', 'O''Hara & Co', 5, 'AM', 'UNABLE to Call', 0, '', 'x'),"
      " ('D', 'Dale', 9, 'AM', 'Ready to Call', 0, '07700900004', 'Dale')");
  // The cases are one sequence on shared rows and cannot be reordered. The ready count goes 1, 0,
  // 1, 1, 2, 0: A is cancelled, C turns ready as late, B has no usable number, A is sent again,
  // and the last step cancels A and C but leaves D of school 9.
  struct Case {
    const char* what;
    // Called in the loop, not while the table is built, so a CallMode set inside one step also
    // holds for the steps after it.
    std::function<std::string()> run;
    const char* result;
    // Stored texts are altered, logged ones are not: "Ill & away" is stored as "Ill and away" and
    // "see <note>" as "see note", while the log has both as they were passed in.
    const char* row;  // the row of the RecID afterwards
    // A value of -1 skips the count check, just as nullptr skips the row or log check.
    int ready;
    const char* logLine;
  } cases[] = {
      {"count", [&] { return std::to_string(Doc().CountReadyCalls()); }, "1", nullptr, -1, nullptr},
      {"cancel A",
       [&] { return std::to_string(Doc().CancelCall("A", "Ill & away", 0, "see <note>", 5)); }, "0",
       "A|Cancelled by user |N/A|Ill and away|No date provided|see note|5", 0,
       "Call cancelled ok - RecID=A Response2=Ill & away FurtherInfo=see <note> DateExp=No date "
       "provided MinsLate=5"},
      {"late C",
       [&] { return std::to_string(Doc().ChangeCallToLate("C", "Late", "bus", 12, "LATE AM")); },
       "0", "C|Ready to Call|N/A|Late|<null>|bus|12", 1,
       "Call changed to late ok - RecID=C Response2=Late FurtherInfo=bus MinsLate=12 "
       "Session=LATE AM"},
      {"again B, mode 2, no usable number",
       [&] {
         // Mode 2 gives the Call/Text wording, and B's empty DayPhone makes it unable.
         Doc().CallMode = 2;
         return Doc().SendCallAgain("B", "r2", 0);
       },
       "UNABLE to Call/Text", "B|UNABLE to Call/Text| |r2| ||<null>", 1,
       "Call un-cancelled recid: B status: UNABLE to Call/Text"},
      {"again A, mode 3",
       [&] {
         // Mode 3 words the status for texts. MinsLate keeps the 5 from the cancelling step, while
         // the reason, date and message are blanked.
         Doc().CallMode = 3;
         return Doc().SendCallAgain("A", "", 0);
       },
       "Ready to Text", "A|Ready to Text| || ||5", 2, nullptr},
      {"cancel ready", [&] { return std::to_string(Doc().CancelReadyCalls()); }, "0",
       "D|Ready to Call|<null>|<null>|<null>|<null>|<null>", 0, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, c.run()) << c.what;
    if (c.row) {
      // The RecID is taken from the first character of the expected row, so this works for
      // one-letter ids only.
      const std::string id(c.row, 1);
      EXPECT_EQ(std::string(c.row) + "\n",
                Dump("SELECT RecID, Status, Response1, Response2, DateExpected, TextMessage,"
                     " MinsLate FROM CurrentDay WHERE RecID = '" +
                     id + "'"))
          << c.what;
    }
    if (c.ready >= 0) {
      EXPECT_EQ(c.ready, Doc().CountReadyCalls()) << c.what;
    }
    if (c.logLine) {
      EXPECT_NE(std::string::npos, DayLog().find(c.logLine)) << c.what;
    }
  }
  EXPECT_EQ(0u, Prompter().Calls().size());

  // A failed statement: the caution box, 1, the row unchanged.
  Exec("DROP TABLE CurrentDay; CREATE TABLE CurrentDay (RecID TEXT)");
  // The new table has nothing but RecID, so the update fails on its missing columns. The failure
  // has to reach the caller as 1, the user as a box and the day log as a line.
  EXPECT_EQ(1, Doc().CancelCall("A", "x", 1, "", 0));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("CAUTION: Record not updated\nPlease try again", Prompter().Calls()[0].text);
  EXPECT_NE(std::string::npos, DayLog().find("Call failed to cancel "));
}

TEST_F(CallListCommandsTest, NextScriptSteps) {
  Exec("INSERT INTO CurrentDay (RecID, Surname, SchoolID, Language) VALUES ('A', 'Ash', 5, 4)");
  // Empty table: nothing changes and it is logged.
  EXPECT_EQ(4, Doc().NextScript(4, "A"));
  EXPECT_NE(std::string::npos, DayLog().find("Next script - no scripts loaded"));
  Scripts({{4, "English"}, {7, "Welsh"}, {11, "Urdu"}});
  // The starting script is passed in, not read from the row, so these cases do not depend on one
  // another. 11 is the last entry and wraps round to 4; 99 is not in the list and also gives the
  // first entry, 4.
  struct Case {
    int from;
    int to;
  } cases[] = {{4, 7}, {7, 11}, {11, 4}, {99, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.to, Doc().NextScript(c.from, "A")) << c.from;
    EXPECT_EQ(std::to_string(c.to) + "\n", Dump("SELECT Language FROM CurrentDay"));
  }
  Scripts({{4, "English"}, {7, ""}, {11, "Urdu"}});
  EXPECT_EQ(4, Doc().NextScript(4, "A"));  // the next entry has no description
  Scripts({{5, "Only"}});
  // A single script is its own successor.
  EXPECT_EQ(5, Doc().NextScript(5, "A"));

  // F2 on a line whose script cell is empty: the first script, shown in the line.
  Scripts({{4, "English"}, {7, "Welsh"}});
  // Language 0 matches no loaded script, which is why the cell is empty after the refill.
  Exec("UPDATE CurrentDay SET Language = 0");
  model->FillList("");
  EXPECT_EQ("", Cells(kColScript));
  model->SetSelection({0});
  commands->OnNextScript();
  EXPECT_EQ("English", Cells(kColScript));
  // Carries on from the script the first step put in the line; the list is not refilled in
  // between.
  commands->OnNextScript();
  EXPECT_EQ("Welsh", Cells(kColScript));
  EXPECT_EQ("7\n", Dump("SELECT Language FROM CurrentDay"));
}

TEST_F(CallListCommandsTest, ChangeSessionOnlyOnOkAndOnlyReadyAndUnableLines) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status) VALUES"
      " ('A', 'Ash', 5, 'AM', 'Ready to Call'), ('B', 'Birch', 5, 'AM', 'Called'),"
      " ('C', 'Cedar', 5, 'AM', 'UNABLE to Call')");
  model->FillList("");
  Select({"A", "B", "C"});
  // Cancel has to leave all three rows at AM, including the two whose status would allow the
  // change.
  Prompter().Push(IDCANCEL);
  commands->OnChangeSession();
  EXPECT_EQ("AM\nAM\nAM\n", Dump("SELECT Session FROM CurrentDay ORDER BY RecID"));
  Prompter().PushFields({{"Session", "LATE PM"}}, IDOK);
  // The selection made above still holds. B is selected too, but its status is Called, so it keeps
  // AM.
  commands->OnChangeSession();
  EXPECT_EQ("LATE PM\nAM\nLATE PM\n", Dump("SELECT Session FROM CurrentDay ORDER BY RecID"));
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("CSelectSession", Prompter().Calls()[1].name);
  EXPECT_EQ("LATE PM|AM|LATE PM", Cells(kColSession));
}

TEST_F(CallListCommandsTest, ClearScreenKeepsSentAndFilteredRows) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, CallID, Yr, Yr_Reg) VALUES"
      " ('A', 'Ash', 5, 0, '7', '7 7X'), ('B', 'Birch', 5, 12, '7', '7 7X'),"
      " ('C', 'Cedar', 5, 0, '8', '8 8Y'), ('D', 'Dale', 9, 0, '7', '7 7X');"
      "INSERT INTO Temp2 (RecID, Selected) VALUES ('A', -1), ('C', -1);"
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '8', 3)");
  Prompter().Push(IDNO);
  Doc().OnClearScreen();
  EXPECT_EQ("A\nB\nC\nD\n", Dump("SELECT RecID FROM CurrentDay ORDER BY RecID"));
  EXPECT_NE(std::string::npos, DayLog().find("Clear Screen - user declined"));
  Prompter().Push(IDYES);
  Doc().OnClearScreen();
  // A goes because it is unsent, of school 5 and not filtered. B has call id 12, C falls under the
  // year 8 filter, and D is of school 9.
  EXPECT_EQ("B\nC\nD\n", Dump("SELECT RecID FROM CurrentDay ORDER BY RecID"));
  // Clearing a row also takes back its mark in Temp2: A goes from -1 to 0, while C, still in the
  // table, keeps -1.
  EXPECT_EQ("A|0\nC|-1\n", Dump("SELECT RecID, Selected FROM Temp2 ORDER BY RecID"));
  EXPECT_NE(std::string::npos, DayLog().find("Cleared : A"));
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("Are you sure you want to clear the Current Day of calls not sent today?",
            Prompter().Calls()[1].text);
  EXPECT_EQ("B", Cells(kColRecID));  // refilled; C is filtered on this workstation
  // With Filtersetup off a year filter row whose data is a row's Yr_Reg keeps that row.
  Doc().Filtersetup = 0;
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, CallID, Yr_Reg) VALUES"
      " ('E', 'Elm', 5, 0, '8');");
  Prompter().Push(IDYES);
  Doc().OnClearScreen();
  // With the setting off, the filter data 8 is compared with the whole Yr_Reg. E's '8' matches and
  // stays, but C's '8 8Y' does not, so C, kept by the earlier clearing, now goes.
  EXPECT_EQ("B\nD\nE\n", Dump("SELECT RecID FROM CurrentDay ORDER BY RecID"));
}

TEST_F(CallListCommandsTest, SendLetterAnsweredNoCancelsTheSelectedRows) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Yr_Reg, House, SchoolID, Status)"
      " VALUES ('A', 'Ash', 'Amy', '7', '7X', 'Red', 5, 'Ready to Call'),"
      " ('B', 'Birch', 'Ben', '7', '7X', '', 5, 'Called'),"
      " ('C', 'Cedar', 'Cy', '8', '8Y', '', 5, 'Ready to Call'),"
      " ('D', 'Dale', 'Di', '8', '8Y', '', 5, 'Ready to Call')");
  Doc().Filtersetup = 0;
  model->FillList("");
  Select({"A", "B", "C"});
  // The dialog hands back the RecIDs it lettered, separated by tabs. The No queued after it
  // answers the question that follows, so the two pushes have to stay in this order.
  Prompter().PushFields({{"Lettered", "A\tB\tC"}});  // the letters dialog made three
  Prompter().Push(IDNO);
  Doc().OnSendLetter();
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("CCreateLetterDlg", Prompter().Calls()[0].name);
  const auto& fields = Prompter().Calls()[0].fields;
  EXPECT_EQ("3", fields.at("Rows"));
  // Each selected pupil goes to the dialog as one tab-separated field, ending with the day.
  EXPECT_EQ("A\tAmy\tAsh\t7\t7X\tRed\t04/03/2024", fields.at("Row0"));
  EXPECT_EQ("1", fields.at("AskCalls"));
  // The question, and what each answer does to the calls.
  EXPECT_EQ(0u, Prompter().Calls()[1].text.find(
                    "Do you still want to send calls for the selected students?\n\nYes: "))
      << Prompter().Calls()[1].text;
  EXPECT_NE(std::string::npos, Prompter().Calls()[1].text.find("marked \"Letter Sent\""));
  EXPECT_EQ("Alter status of selected calls", Prompter().Calls()[1].caption);
  // No cancels the selected calls, B included although it was already Called. D was not selected
  // and stays ready.
  EXPECT_EQ(
      "A|Cancelled by user |Letter Sent|N/A\nB|Cancelled by user |Letter Sent|N/A\n"
      "C|Cancelled by user |Letter Sent|N/A\nD|Ready to Call|<null>|<null>\n",
      Dump("SELECT RecID, Status, Response2, DateExpected FROM CurrentDay ORDER BY RecID"));
  EXPECT_NE(std::string::npos, DayLog().find("User has opted to alter status to Letter Printed"));

  // Answered in the letters window before the letters opened: not asked again, and the
  // answer holds.
  Exec("UPDATE CurrentDay SET Status = 'Ready to Call', Response2 = NULL");
  model->FillList("");
  Select({"A"});
  // 7 is the value of IDNO and 6 that of IDYES. An answer given inside the letters window replaces
  // the message box, so each of these two runs adds one prompt: the total goes from 2 to 3, then
  // to 4.
  Prompter().PushFields({{"CallsAnswer", "7"}, {"Lettered", "A"}});
  Doc().OnSendLetter();
  EXPECT_EQ(3u, Prompter().Calls().size());
  EXPECT_EQ(
      "A|Cancelled by user |Letter Sent\nB|Ready to Call|<null>\n",
      Dump("SELECT RecID, Status, Response2 FROM CurrentDay WHERE RecID < 'C' ORDER BY RecID"));
  Select({"B"});
  Prompter().PushFields({{"CallsAnswer", "6"}, {"Lettered", "B"}});
  Doc().OnSendLetter();
  EXPECT_EQ(4u, Prompter().Calls().size());
  // The first 15 characters are the id, the bar and "Ready to Call", which leaves out the line
  // end.
  EXPECT_EQ("B|Ready to Call",
            Dump("SELECT RecID, Status FROM CurrentDay WHERE RecID = 'B'").substr(0, 15));

  // Earlier days: no question.
  Doc().m_nDisplayMode = 1;
  Prompter().Push(IDOK);
  Doc().OnSendLetter();
  EXPECT_EQ(5u, Prompter().Calls().size());
  // AskCalls was 1 for today's list; 0 tells the dialog that the question about calls does not
  // apply.
  EXPECT_EQ("0", Prompter().Calls().back().fields.at("AskCalls"));
}

// Only the calls of the pupils whose letters the window made may give way to them: a
// window closed without Create, or with none of the rows lettered, asks nothing.
TEST_F(CallListCommandsTest, SendLetterChangesOnlyTheCallsOfLetteredPupils) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Yr_Reg, House, SchoolID, Status)"
      " VALUES ('A', 'Ash', 'Amy', '7', '7X', '', 5, 'Ready to Call'),"
      " ('B', 'Birch', 'Ben', '7', '7X', '', 5, 'Ready to Call'),"
      " ('C', 'Cedar', 'Cy', '8', '8Y', '', 5, 'Ready to Call')");
  Doc().Filtersetup = 0;
  struct Case {
    const char* what;
    std::vector<std::string> selected;
    // Without a CallsAnswer the question follows in a box, provided some row was lettered. With 7
    // it counts as already answered No, and an empty Lettered leaves the calls alone.
    std::map<std::string, std::string> returned;  // what the letters window hands back
    bool asked;
    const char* cancelled;  // RecIDs cancelled as "Letter Sent"
  } cases[] = {{"closed without Create",
                {"A", "B", "C"},
                {{"CallsAnswer", "0"}, {"Lettered", ""}},
                false,
                ""},
               {"nothing selected", {}, {{"CallsAnswer", "0"}, {"Lettered", ""}}, false, ""},
               {"letters for two of three", {"A", "B", "C"}, {{"Lettered", "A\tC"}}, true, "AC"},
               {"answered in the window",
                {"A", "B"},
                {{"CallsAnswer", "7"}, {"Lettered", "B"}},
                false,
                "B"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from three ready rows. The refill has to follow this update because the
    // lines are read from the table, and the selection has to follow the refill.
    Exec("UPDATE CurrentDay SET Status = 'Ready to Call', Response2 = NULL");
    model->FillList("");
    Select(c.selected);
    const size_t before = Prompter().Calls().size();
    Prompter().PushFields(c.returned);
    // An answer is queued only where the question is expected, so a box that should not appear
    // would find none waiting; RanDry is checked for that.
    if (c.asked) Prompter().Push(IDNO);
    Doc().OnSendLetter();
    EXPECT_EQ(before + (c.asked ? 2 : 1), Prompter().Calls().size());
    EXPECT_FALSE(Prompter().RanDry());
    std::string cancelled;
    // Goes through the ids in a fixed order, so the letters collected can be compared directly
    // with a text such as "AC".
    for (const char* recId : {"A", "B", "C"})
      if (Dump(std::string("SELECT Response2 FROM CurrentDay WHERE RecID = '") + recId + "'") ==
          "Letter Sent\n")
        cancelled += recId;
    EXPECT_EQ(c.cancelled, cancelled);
  }
}

// Get Call Attempts: the first selected line's call, name and day (its own date column on
// an earlier day's list, today on today's); nothing opens without a selected line.
TEST_F(CallListCommandsTest, GetCallAttemptsPassesTheLinesDay) {
  Exec(
      "INSERT INTO PreviousDay (RecID, Forename, Surname, Status, CallID, Date, SchoolID) "
      "VALUES ('A', 'Amy', 'Ash', 'Answered', 44, '01/03/2024', 5)");
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, SchoolID, Status, CallID)"
      " VALUES ('B', 'Birch', 'Ben', 5, 'Called', 812)");
  struct Case {
    int mode;
    const char* recId;  // nullptr: no line selected
    const char* callId;
    const char* name;
    const char* date;
  } cases[] = {
      {1, "A", "44", "Amy Ash", "01/03/2024"},
      {0, "B", "812", "Ben Birch", "04/03/2024"},
      {0, nullptr, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // In mode 1 the date comes from the row's own Date column, 01/03/2024. The CurrentDay row is
    // inserted without a date, so its 04/03/2024 has to come from the current day.
    Doc().m_nDisplayMode = c.mode;
    model->FillList("");
    model->SetSelection({});
    if (c.recId) Select({c.recId});
    const size_t asked = Prompter().Calls().size();
    Prompter().Push(IDOK);
    Doc().OnGetCallAttempts();
    if (!c.recId) {
      EXPECT_EQ(asked, Prompter().Calls().size());
      // Leaves the case here, since back() would return the dialog call of the case before.
      continue;
    }
    ASSERT_EQ(asked + 1, Prompter().Calls().size());
    const auto& call = Prompter().Calls().back();
    EXPECT_EQ("CContactAttemptsDlg", call.name);
    EXPECT_EQ(c.callId, call.fields.at("CallID"));
    EXPECT_EQ(c.name, call.fields.at("Name"));
    EXPECT_EQ(c.date, call.fields.at("Date"));
  }
}

}  // namespace
