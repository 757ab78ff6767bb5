/*
 * Fills the call list's model from a temporary database and checks what each display mode, 0 to 4,
 * puts on screen: the rows, their order, the cell texts, the headings and the counts. A test
 * writes rows with Exec, sets fields of the document, calls FillList and then reads the result
 * back from the model, the document or the day's log. Mode 0 reads CurrentDay, mode 1 PreviousDay
 * and modes 2 to 4 ReportWizard. FillList has to run after a change of mode, setup or data,
 * because the lines and the sort arrow are those of the last fill or heading click.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/calllist_db/CallListFixture.h"

namespace {

using namespace calllist;

class CallListViewTest : public CallListFixture {};

// The same three pupils go into all three tables, so one expected string per case can hold for all
// five modes. Pupil Z belongs to school 9 and must stay out of each fill that uses the document's
// own school, 5.
TEST_F(CallListViewTest, WorkstationFiltersHideRowsInEveryMode) {
  const char* rows =
      "('A', 'Ash', '7', '7X', '7 7X', 'Red'), ('B', 'Birch', '8', '8Y', '8 8Y', 'Blue'),"
      " ('C', 'Cedar', '9', '9Z', '9 9Z', 'Green')";
  // column1 to column6 are the names SQLite gives the columns of a bare VALUES list; they let one
  // row text feed three tables with different extra columns.
  Exec(std::string("INSERT INTO CurrentDay (RecID, Surname, Yr, Reg, Yr_Reg, House, SchoolID,"
                   " Status) SELECT column1, column2, column3, column4, column5, column6, 5,"
                   " 'Ready to Call' FROM (VALUES ") +
       rows + ");" +
       "INSERT INTO PreviousDay (RecID, Surname, Yr, Reg, Yr_Reg, House, SchoolID, Date) SELECT"
       " column1, column2, column3, column4, column5, column6, 5, '01/03/2024' FROM (VALUES " +
       rows + ");" +
       "INSERT INTO ReportWizard (RecID, Surname, Yr, Reg, Yr_Reg, House, SchoolID, Date,"
       " CountTruants) SELECT column1, column2, column3, column4, column5, column6, 5,"
       " '01/03/2024', 1 FROM (VALUES " +
       rows + ");" +
       "INSERT INTO CurrentDay (RecID, Surname, SchoolID) VALUES ('Z', 'Other school', 9)");
  // A pupil without year, class or house stays listed whatever the workstation filters.
  Exec(
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (2, 'Red', 3), (1, '8', 3);"
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID) VALUES ('N', 'Null', 5)");
  // 'Red' hides A and '8' hides B, which leaves C and N. N has NULL in Yr, Reg and House, and NULL
  // NOT IN (...) is not true in SQL, so without the IS NULL branch of the exclusions N would
  // vanish as soon as a filter row exists.
  model->FillList("");
  EXPECT_EQ("C|N", Cells(kColRecID));
  // N exists only in CurrentDay; left in, it would make mode 0 differ from the other modes in the
  // loop below.
  Exec("DELETE FROM CurrentDay WHERE RecID = 'N'");
  // With filtersetup 1 the year and the class are compared separately, with 0 the combined Yr_Reg
  // is. So '8 8Y' hides nobody under 1 but hides B under 0, while '8Y' with ID 0 hides nobody
  // under 0, since B's combined text is '8 8Y'. House (ID 2) and pupil (ID 3) filters work under
  // both setups.
  struct Case {
    int filtersetup;
    int id;
    const char* data;
    int wsid;
    const char* shown;
  } cases[] = {
      {1, 1, "8", 3, "A|C"},                                 // year
      {1, 0, "9Z", 3, "A|B"},                                // class
      {1, 2, "Red", 3, "B|C"},                               // house
      {1, 3, "B", 3, "A|C"},                                 // pupil
      {1, 3, "B", 4, "A|B|C"},                               // another workstation's filter
      {1, 1, "8 8Y", 3, "A|B|C"}, {0, 1, "8 8Y", 3, "A|C"},  // the Yr_Reg form takes a filter row
                                                             // of any ID
      {0, 0, "8Y", 3, "A|B|C"},   {0, 2, "Green", 3, "A|B"}, {0, 3, "A", 3, "B|C"},
  };
  for (const Case& c : cases) {
    // The old filter row goes first, so each case is judged on exactly one row.
    Exec("DELETE FROM Filter; INSERT INTO Filter (ID, FilterData, WSID) VALUES (" +
         std::to_string(c.id) + ", '" + c.data + "', " + std::to_string(c.wsid) + ")");
    Doc().Filtersetup = c.filtersetup;
    for (int mode = 0; mode <= 4; ++mode) {
      Doc().m_nDisplayMode = mode;
      model->FillList("");
      EXPECT_EQ(c.shown, Cells(kColRecID))
          << c.filtersetup << " " << c.id << " " << c.data << " mode " << mode;
      // The fill also stores its line count in the document, which must agree with the model in
      // each mode.
      EXPECT_EQ(static_cast<int>(model->LineCount()), Doc().m_nListedPupils);
    }
  }
  // The arguments are the filter setup, the workstation and the school. The Yr_Reg clause names no
  // ID, which is why a row with ID 1 takes effect under setup 0.
  EXPECT_EQ(
      "([Yr_Reg] IS NULL OR [Yr_Reg] NOT IN ( SELECT [FilterData] from [Filter] WHERE [WSID]=3)) "
      "AND ([House] IS NULL OR [House] NOT IN ( SELECT [FilterData] from [Filter] WHERE ID=2 AND "
      "[WSID]=3)) AND ([RecID] IS NULL OR [RecID] NOT IN ( SELECT [FilterData] from [Filter] WHERE "
      "ID=3 AND [WSID]=3)) AND SchoolID=5",
      FilterExclusions(0, 3, 5));
  // A filter given to the fill replaces the exclusions.
  Doc().m_nDisplayMode = 0;
  // The replacement includes the school condition: Z is in school 9 and is listed all the same.
  model->FillList("RecID = 'Z'");
  EXPECT_EQ("Z", Cells(kColRecID));
  const std::string log = DayLog();
  // The log holds the entries of all fills so far. This text with separate Yr and Reg clauses
  // comes from those made under filter setup 1, although the setup is 0 by now.
  EXPECT_NE(std::string::npos,
            log.find("DISPLAY-0: ([Yr] IS NULL OR [Yr] NOT IN ( SELECT [FilterData] from [Filter] "
                     "WHERE ID=1 AND [WSID]=3)) AND ([Reg] IS NULL"));
  EXPECT_NE(std::string::npos, log.find("Lines -1: 2"));
}

// A and B differ only in the trailing space of their status, and only the form with the space is
// affected by ShowCancelled. E is ready to call, but the year filter '8' hides it.
TEST_F(CallListViewTest, CancelledRowsAndTheReadyCount) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, SchoolID, Status, Yr) VALUES"
      " ('A', 'a', 5, 'Cancelled by user ', '7'), ('B', 'b', 5, 'Cancelled by user', '7'),"
      " ('C', 'c', 5, 'READY ', '7'), ('D', 'd', 5, 'ready to Call', '7'),"
      " ('E', 'e', 5, 'Ready to Call', '8'), ('F', 'f', 5, 'Rea', '7'), ('G', 'g', 5, NULL, '7');"
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '8', 3)");
  // With ShowCancelled at 1 row A drops out, with 0 it is listed; B stays either way. The ready
  // count is 2 in both cases: C ('READY ') and D ('ready to Call') match whatever their case,
  // 'Rea' is too short, NULL does not count, and the hidden E is left out.
  struct Case {
    int showCancelled;
    const char* shown;
    int ready;
  } cases[] = {{0, "A|B|C|D|F|G", 2}, {1, "B|C|D|F|G", 2}};
  for (const Case& c : cases) {
    Doc().ShowCancelled = c.showCancelled;
    model->FillList("");
    EXPECT_EQ(c.shown, Cells(kColRecID));
    EXPECT_EQ(c.ready, Doc().m_nReadyToCall);
  }
  // Modes 1 to 4 count no ready calls; the report modes list cancelled rows too.
  Exec(
      "INSERT INTO ReportWizard (RecID, Surname, SchoolID, Status, Date, Yr) VALUES"
      " ('A', 'a', 5, 'Cancelled by user ', '01/03/2024', '7')");
  // ShowCancelled is still 1 from the last case, so mode 2 leaves A out while mode 3 lists it from
  // the same table. The count was 2 before, so the 0 shows that the fill resets it.
  for (int mode : {2, 3}) {
    Doc().m_nDisplayMode = mode;
    model->FillList("");
    EXPECT_EQ(mode == 2 ? "" : "A", Cells(kColRecID)) << mode;
    EXPECT_EQ(0, Doc().m_nReadyToCall);
  }
}

// The four pupils are built so that each column meets its special cases: filled, empty and NULL
// marks, a missing class, several kinds of response and language numbers with and without a usable
// entry.
TEST_F(CallListViewTest, CellTextsOfEveryMode) {
  Scripts({{4, "English"}, {7, "Welsh"}, {9, ""}, {11, "Urdu"}});
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, SchoolID, Session,"
      " Marks, Status, Response1, Response2, MsgPath, CallID, LastAbsent, DateExpected,"
      " TextMessage, TimeAdded, TimeResponse, House, Language) VALUES"
      " ('A', 'Ash', 'Amy', '7', '7X', '7 7X', 5, 'AM', 'N', 'Called', 'Voice message /Txt reply',"
      " '', '', 12, '01/03/2024', '05/03/2024', 'note', '09:01', '09:30', 'Red', 7),"
      " ('B', 'Birch', 'Ben', '8', '', '8 8Y', 5, 'PM', '', 'Called', 'x txt reply', '', 'a.wav',"
      " 0, '', '', '', '', '', '', 11),"
      " ('C', 'Cedar', 'Cy', '9', '9Z', '9 9Z', 5, 'LATE AM', NULL, 'Called', 'Answered', '',"
      " 'm\\1.Wav', 0, '', '', '', '', '', '', 3),"
      " ('D', 'Dale', 'Di', '9', '9Z', '9 9Z', 5, 'AM', '', 'Called', 'Txt reply', 'Ill', '', 0,"
      " '', '', '', '', '', '', 0)");
  model->FillList("");
  EXPECT_EQ("Ash|Birch|Cedar|Dale", Cells(kColSurname));
  // Under filter setup 1 the class is Reg; B has an empty Reg and falls back to its Yr_Reg, '8
  // 8Y'.
  EXPECT_EQ("7X|8 8Y|9Z|9Z", Cells(kColClass));
  // Marks are added in brackets only when there are some; an empty text (B) and NULL (C) both
  // leave the bare session.
  EXPECT_EQ("AM (N)|PM|LATE AM|AM", Cells(kColSession));
  // A stored Response2 wins, as D's 'Ill' shows. Without one, A's 'Txt reply' and C's path
  // 'm\1.Wav' bring up the prompt, while B's lower-case 'txt reply' and 'a.wav' leave the cell
  // empty.
  EXPECT_EQ("Add reason?||Add reason?|Ill", Cells(kColReason));
  EXPECT_EQ("Welsh|||", Cells(kColScript));  // 11 lies after an entry without description
  EXPECT_EQ("12|0|0|0", Cells(kColCallID));
  // The inserted rows carry no date; mode 0 takes it from the fixed clock.
  EXPECT_EQ("04/03/2024|04/03/2024|04/03/2024|04/03/2024", Cells(kColDate));
  EXPECT_EQ("A|B|C|D", Cells(kColRecID2));
  EXPECT_EQ("01/03/2024|||", Cells(kColLastCalled));
  const CallListLine& a = model->Lines()[0];
  EXPECT_EQ("Called", a.cells[kColStatus]);
  EXPECT_EQ("05/03/2024", a.cells[kColDateExpected]);
  EXPECT_EQ("note", a.cells[kColFurtherInfo]);
  EXPECT_EQ("09:01", a.cells[kColTimeAdded]);
  EXPECT_EQ("09:30", a.cells[kColTimeResponded]);
  EXPECT_EQ("Red", a.cells[kColHouse]);
  EXPECT_GT(a.key, 0);
  // Setup 0 shows Yr_Reg for everyone, even where Reg is filled. It stays in force for the rest of
  // the test.
  Doc().Filtersetup = 0;
  model->FillList("");
  EXPECT_EQ("7 7X|8 8Y|9 9Z|9 9Z", Cells(kColClass));
  // A later fill dates its lines by the clock it reads, not by the fill before.
  clock.Advance(24 * 60 * 60);
  model->FillList("");
  EXPECT_EQ("05/03/2024|05/03/2024|05/03/2024|05/03/2024", Cells(kColDate));
  clock.Advance(-24 * 60 * 60);

  // Column 5 and the date column per mode.
  Doc().C[5] = 85;
  Exec(
      "INSERT INTO PreviousDay (RecID, Surname, SchoolID, Session, Date) VALUES"
      " ('P', 'Pine', 5, 'AM', '01/03/2024');"
      "INSERT INTO ReportWizard (RecID, Surname, Forename, Yr, Yr_Reg, SchoolID, Date, DateFrom,"
      " DateTo, CountTruants, CountResponses, Session) VALUES ('R', 'Rowan', 'Rae', '10', '10A',"
      " 5, '02/03/2024', '01/02/2024', '28/02/2024', 4, 11, 'AM')");
  // Mode 0 takes the width of column 5 from the document (85), modes 1 and 2 set it to 0, and
  // modes 3 and 4 turn it into a count 80 wide. Those two also put DateFrom in cell 11, where the
  // others have the call ID, and DateTo in cell 14 in place of the second RecID, both with dashes.
  // Mode 0 comes again at the end to show that title and width are restored.
  struct Case {
    int mode;
    const char* title5;
    int width5;
    const char* line;
  } cases[] = {
      {0, "Last Called", 85, nullptr},
      {1, "Last Called", 0, "P|Pine|||||AM|01/03/2024||||0|||P||||"},
      {2, "Last Called", 0, "R|Rowan|Rae|10|10A||AM|02/03/2024||||0|||R||||"},
      {3, "Count", 80, "R|Rowan|Rae|10|10A|4||||||01-02-2024|||28-02-2024||||11"},
      {4, "Count", 80, "R|Rowan|Rae|10|10A|4||||||01-02-2024|||28-02-2024||||11"},
      {0, "Last Called", 85, nullptr},
  };
  for (const Case& c : cases) {
    Doc().m_nDisplayMode = c.mode;
    model->FillList("");
    EXPECT_EQ(c.title5, model->Column(kColLastCalled).title) << c.mode;
    EXPECT_EQ(c.width5, model->Column(kColLastCalled).width) << c.mode;
    EXPECT_EQ("Date", model->Column(kColDate).title);
    if (!c.line) continue;
    ASSERT_EQ(1u, model->LineCount()) << c.mode;
    std::string joined;
    for (const std::string& cell : model->Lines()[0].cells) joined += cell + "|";
    joined.pop_back();
    EXPECT_EQ(c.line, joined) << c.mode;
    // Only lines of mode 0 carry a key above 0.
    EXPECT_EQ(0, model->Lines()[0].key);
  }
}

// An UNABLE line says why from the row's contact, its five numbers and their blocks: each
// of them reaches the line (a number the service could not reach, or one that is blocked;
// without the second parent's surname no contact counts).
TEST_F(CallListViewTest, AnUnableLineSaysWhyFromItsContactNumbersAndBlocks) {
  Doc().CallMode = 2;
  Doc().Country = 1;
  const char* const phones[] = {"DayPhone", "Phone2", "Phone3", "Phone4", "Phone5"};
  std::string expected;
  // Each row fills one phone column and the block of the same number, giving N1 to N5 unblocked
  // and B1 to B5 blocked. A number or block that failed to reach its line would change the reason
  // of exactly that row.
  for (int i = 0; i < 5; ++i) {
    for (int blocked = 0; blocked < 2; ++blocked) {
      const std::string id = std::string(blocked ? "B" : "N") + std::to_string(i + 1);
      Exec(std::string("INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, "
                       "ContactFirstName, ContactLastName, ") +
           phones[i] + ", Block" + std::to_string(i + 1) + ") VALUES ('" + id + "', '" + id +
           "', 5, 'AM', 'UNABLE to call/txt ', 'Ann', 'Parent', '07700900001', " +
           std::to_string(blocked) + ")");
    }
  }
  // F has a first name but no ContactLastName; L is the reverse once the update below has run.
  // Only F reads as having no contact, so the surname alone decides.
  Exec("INSERT INTO CurrentDay (RecID, Surname, SchoolID, Session, Status, ContactFirstName, "
       "DayPhone) VALUES ('F', 'F', 5, 'AM', 'UNABLE to call/txt ', 'Ann', '07700900001'),"
       " ('L', 'L', 5, 'AM', 'UNABLE to call/txt ', '', '07700900001')");
  Exec("UPDATE CurrentDay SET ContactLastName = 'Parent' WHERE RecID = 'L'");
  model->FillList("");
  EXPECT_EQ("B1|B2|B3|B4|B5|F|L|N1|N2|N3|N4|N5", Cells(kColSurname));
  EXPECT_EQ(
      "No usable number|No usable number|No usable number|No usable number|No usable number|"
      "No parent contact in the MIS|Service could not call or text|"
      "Service could not call or text|Service could not call or text|"
      "Service could not call or text|Service could not call or text|"
      "Service could not call or text",
      Cells(kColReason));
}

// A click on the column that already has the arrow reverses it; a click on another column starts
// ascending. Mode 0 has sort group 0, mode 1 group 1, and modes 2 to 4 share group 2.
TEST_F(CallListViewTest, HeadingClicksBuildTheOrderAndKeepAnArrowPerGroup) {
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Session, SchoolID, Reg) VALUES"
      " ('A', 'Ash', 'PM', 5, '7X'), ('B', 'Birch', 'AM', 5, '7Y');"
      "INSERT INTO ReportWizard (RecID, Surname, SchoolID, Date) VALUES ('R', 'Rowan', 5, "
      "'02/03/2024')");
  model->FillList("");
  EXPECT_EQ("Surname", Doc().GetCurrentDayTable().m_strOrderBy);
  EXPECT_EQ(1, model->SortColumn());
  EXPECT_EQ(1, model->SortDirection());

  // A click on a heading without a field before any other changes nothing.
  EXPECT_FALSE(model->OnColumnClick(0));
  EXPECT_FALSE(model->OnColumnClick(14));
  EXPECT_EQ("Surname", Doc().GetCurrentDayTable().m_strOrderBy);

  // The steps build on each other, so their order matters. Mode 3's click on column 6 gives DESC
  // because mode 2 left the shared arrow there ascending, although the column now sorts by
  // CountTruants instead of Session.
  struct Step {
    int mode;
    int column;
    const char* orderBy;
    int arrowColumn;
    int direction;
  } steps[] = {
      {0, 1, "[Surname]  DESC,Surname ", 1, -1},  // the initial arrow is on column 1: reversed
      {0, 1, "[Surname]  ASC,Surname ", 1, 1},
      {0, 6, "[Session]  ASC,Surname ", 6, 1},
      {0, 6, "[Session]  DESC,Surname ", 6, -1},
      {0, 4, "[Reg]  ASC,Surname ", 4, 1},
      {0, 14, "[Reg]  ASC,Surname ", 14, 1},  // no field of its own: the last one stays
      {0, 8, "[Language] ASC,Surname ", 8, 1},
      {2, 6, "[Session]  ASC,Surname ", 6, 1},  // group 2 starts at (6, -1)
      {3, 6, "[CountTruants]  DESC,Surname ", 6, -1},
      {4, 7, "[Date]  ASC,Surname ", 7, 1},
      {4, 3, "[Yr_Reg]  ASC,Surname ", 3, 1},
      {1, 7, "[Marks]  ASC,Surname ", 7, 1},
  };
  for (const Step& s : steps) {
    Doc().m_nDisplayMode = s.mode;
    model->FillList("");
    EXPECT_TRUE(model->OnColumnClick(s.column));
    // The order is kept in the table object the mode reads. The casts give the three different
    // table classes the common type the conditional needs.
    const CTableObject& table = s.mode == 0 ? static_cast<CTableObject&>(Doc().GetCurrentDayTable())
                                : s.mode == 1
                                    ? static_cast<CTableObject&>(Doc().GetPreviousDayTable())
                                    : static_cast<CTableObject&>(Doc().GetReportWizardTable());
    EXPECT_EQ(s.orderBy, table.m_strOrderBy) << s.mode << " " << s.column;
    EXPECT_EQ(s.arrowColumn, model->SortColumn()) << s.mode << " " << s.column;
    EXPECT_EQ(s.direction, model->SortDirection()) << s.mode << " " << s.column;
  }
  // Each group kept its arrow; a fill of mode 0 shows group 0's and the list in its order.
  EXPECT_EQ(8, model->GroupSort(0).column);
  EXPECT_EQ(7, model->GroupSort(1).column);
  EXPECT_EQ(3, model->GroupSort(2).column);
  Doc().m_nDisplayMode = 0;
  model->FillList("");
  EXPECT_EQ(8, model->SortColumn());
  // No fill is called between the clicks: the click itself reloads the list. The arrow was on
  // column 8, so the first click sorts Session ascending (AM before PM, B|A) and the second
  // reverses it.
  ASSERT_TRUE(model->OnColumnClick(6));
  EXPECT_EQ("B|A", Cells(kColRecID));
  ASSERT_TRUE(model->OnColumnClick(6));
  EXPECT_EQ("A|B", Cells(kColRecID));
}

}  // namespace
