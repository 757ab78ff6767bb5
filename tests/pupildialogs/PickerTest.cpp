#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/MainFrameModel.h"
#include "platform/OdbcSession.h"
#include "platform/WaitWindow.h"
#include "pupildialogs/BlockedParents.h"
#include "pupildialogs/DialogQueries.h"
#include "pupildialogs/SelectPupils.h"
#include "tests/calllist_db/CallListFixture.h"

namespace {

using pupildialogs::CPupilPicker;
using pupildialogs::PickerRow;

// A small school: two years, four classes, two houses, one pupil on today's list, one
// blocked, and an apostrophe in a surname and in a house.
class PickerTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    Exec(
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, "
        "ParentRecID, ParentRecID2, HomeLanguage, Selected, Parent2Block) VALUES"
        " ('R1', 'Adams', 'Amy', '7A', '7', '7A', 'Red', '1', 'P1', 'Q1', 'ENG', 0, 0),"
        " ('R2', 'Baker', 'Ben', '7B', '7', '7B', 'Blue', '1', 'P2', 'Q2', '', 0, 0),"
        " ('R3', 'O''Neill', 'Cara', '8A', '8', '8A', 'Red', '2', 'P3', '0', '', 0, 0),"
        " ('R4', 'Oneida', 'Dan', '8B', '8', '8B', 'St John''s', '1', 'P4', '0', '', 0, 0),"
        " ('R5', 'Evans', 'Eve', '7A', '7', '7A', 'Red', '1', 'P5', '0', '', 1, 0),"
        " ('R6', 'Ford', 'Fay', '8A', '8', '8A', 'Blue', '1', 'P6', '0', '', 0, 1),"
        " ('', 'Nobody', 'Nil', '7A', '7', '7A', 'Red', '1', '', '', '', 0, 0)");
  }
  void Filter(int id, const std::string& data, int wsid = 3) {
    Exec("INSERT INTO Filter (ID, FilterData, WSID) VALUES (" + std::to_string(id) + ", " +
         pupildialogs::SqlLiteral(data) + ", " + std::to_string(wsid) + ")");
  }
  static std::string Ids(const std::vector<PickerRow>& rows) {
    std::string out;
    for (const PickerRow& r : rows) out += (out.empty() ? "" : ",") + r[CPupilPicker::kColRecID];
    return out;
  }
  static std::string Join(const std::vector<std::string>& values) {
    std::string out;
    for (const auto& v : values) out += (out.empty() ? "" : ",") + v;
    return out;
  }
  // Runs a lookup: the value by its text for the group lists, the pattern for Individual.
  void Lookup(CPupilPicker& picker, int group, const std::string& value) {
    picker.OnSelChangeGroup(group);
    if (group == pupildialogs::kGroupIndividual) {
      picker.m_strSurname = value;
      picker.OnShow();
    } else if (group != pupildialogs::kGroupWholeSchool) {
      picker.m_nValue = -1;
      for (size_t i = 0; i < picker.m_Values.size(); ++i)
        if (picker.m_Values[i] == value) picker.m_nValue = static_cast<int>(i);
      ASSERT_GE(picker.m_nValue, 0) << value << " not among " << Join(picker.m_Values);
      picker.OnShow();
    }
  }
};

TEST_F(PickerTest, LookupsListOnlyWhatTheWorkstationAndTheDialogAllow) {
  // This workstation filters class 8B and house Blue; another workstation filters year 7.
  Filter(0, "8B");
  Filter(2, "Blue");
  Filter(1, "7", 4);
  struct Case {
    int filtersetup;
    bool firstParent;
    int group;
    const char* value;
    const char* ids;
  } cases[] = {
      // Select Students never lists a pupil already on the list (R5) or without RecID.
      {1, false, pupildialogs::kGroupWholeSchool, "", "R1,R3"},
      {1, false, pupildialogs::kGroupYear, "7", "R1"},
      {1, false, pupildialogs::kGroupYear, "8", "R3"},
      {1, false, pupildialogs::kGroupClass, "7A", "R1"},
      {1, false, pupildialogs::kGroupHouse, "Red", "R1,R3"},
      {1, false, pupildialogs::kGroupIndividual, "O'N*", "R3"},
      {1, false, pupildialogs::kGroupIndividual, "O*", "R3"},
      {1, false, pupildialogs::kGroupIndividual, "ONE", ""},
      // Combined style: the class key is Yr_Reg; house filters still apply.
      {0, false, pupildialogs::kGroupClass, "7A", "R1"},
      {0, false, pupildialogs::kGroupWholeSchool, "", "R1,R3"},
      {0, false, pupildialogs::kGroupIndividual, "*", "R1,R3"},
      // The first-parent dialog lists pupils on the list but never blocked ones (R6).
      {1, true, pupildialogs::kGroupWholeSchool, "", "R1,R5,R3"},
      {1, true, pupildialogs::kGroupYear, "8", "R3"},
      {0, true, pupildialogs::kGroupIndividual, "*", "R1,R3,R5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.filtersetup) + (c.firstParent ? " first " : " select ") +
                 std::to_string(c.group) + " " + c.value);
    Doc().Filtersetup = c.filtersetup;
    CSelectPupilsDlg select(Doc());
    CSelectBlockedParentsDlg blocked(Doc());
    CPupilPicker& picker = c.firstParent ? static_cast<CPupilPicker&>(blocked) : select;
    picker.Start();
    Lookup(picker, c.group, c.value);
    EXPECT_EQ(c.ids, Ids(picker.m_Candidates));
    EXPECT_EQ(static_cast<int>(picker.m_Candidates.size()), picker.m_nListed);
  }
}

TEST_F(PickerTest, ValueListsLeaveFilteredValuesOutAndFallBackWhenAllAre) {
  Filter(0, "7A");
  Filter(2, "St John's");
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  EXPECT_EQ("7,8", Join(dlg.m_Values));
  EXPECT_EQ(0, dlg.m_nValue);
  dlg.OnSelChangeGroup(pupildialogs::kGroupClass);
  EXPECT_EQ("Select Class ID", dlg.m_strPrompt);
  EXPECT_EQ("7B,8A,8B", Join(dlg.m_Values));
  dlg.OnSelChangeGroup(pupildialogs::kGroupHouse);
  EXPECT_EQ("Blue,Red", Join(dlg.m_Values));
  // Every class filtered: the list offers all classes rather than none.
  for (const char* reg : {"7B", "8A", "8B"}) Filter(0, reg);
  dlg.OnSelChangeGroup(pupildialogs::kGroupClass);
  EXPECT_EQ("7A,7B,8A,8B", Join(dlg.m_Values));
  dlg.OnSelChangeGroup(pupildialogs::kGroupIndividual);
  EXPECT_FALSE(dlg.m_bValuesShown);
  EXPECT_TRUE(dlg.m_bSurnameShown);
  EXPECT_EQ("Insert last name", dlg.m_strPrompt);
}

TEST_F(PickerTest, MovesKeepEveryColumnAndSetCountsAndButtons) {
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  EXPECT_FALSE(dlg.m_Buttons.ok);
  EXPECT_FALSE(dlg.m_Buttons.addAll);
  Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
  ASSERT_EQ("R1,R2,R6,R3,R4", Ids(dlg.m_Candidates));
  dlg.OnClickCandidates(2);
  EXPECT_TRUE(dlg.m_Buttons.addSelected);
  // A run of selected rows arrives in reverse order.
  dlg.OnAddSelected({1, 0});
  EXPECT_EQ("R2,R1", Ids(dlg.m_Chosen));
  EXPECT_EQ("R6,R3,R4", Ids(dlg.m_Candidates));
  EXPECT_EQ(2, dlg.m_nSelected);
  EXPECT_EQ(5, dlg.m_nListed);
  EXPECT_TRUE(dlg.m_Buttons.ok);
  EXPECT_TRUE(dlg.m_Buttons.removeAll);
  EXPECT_FALSE(dlg.m_Buttons.addSelected);
  const std::vector<std::string> expected = {"Baker", "Ben", "7B", "R2", "P2", "Blue",
                                             "1",     "7",   "7B", "",   "Q2"};
  EXPECT_EQ(expected, dlg.m_Chosen[0].cells);
  dlg.OnRemove({0});
  dlg.OnAddSelected({3});
  EXPECT_EQ(expected, dlg.m_Chosen.back().cells);
  dlg.OnRemoveAll();
  EXPECT_EQ(0, dlg.m_nSelected);
  EXPECT_FALSE(dlg.m_Buttons.ok);
  EXPECT_FALSE(dlg.m_Buttons.removeAll);
  dlg.OnAddAll();
  EXPECT_EQ(5, dlg.m_nSelected);
  EXPECT_FALSE(dlg.m_Buttons.addAll);
}

TEST_F(PickerTest, OkHandsEveryChosenPupilToTheReaderOfTheMisKind) {
  struct Case {
    int kind;
    int sims7;
    const char* line;
  } cases[] = {// The SIMS 7 reader asks the bridge for each pupil's contacts.
               {0, 1, "No data found on TP7_GetParentData"},
               // Kinds whose readers are built: the pupil reaches the reader, never the
               // "not available" line.
               {0, 0, nullptr},
               {3, 0, nullptr},
               {6, 0, nullptr},
               {7, 0, nullptr},
               {9, 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.sims7));
    Doc().m_nMISKind = c.kind;
    Doc().SIMSAttendance7 = c.sims7;
    const size_t before = DayLog().size();
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    dlg.OnSessionLatePM();
    Lookup(dlg, pupildialogs::kGroupYear, "7");
    dlg.OnAddAll();
    EXPECT_EQ(IDOK, dlg.OnOK());
    const std::string log = DayLog().substr(before);
    if (c.line == nullptr) {
      EXPECT_EQ(std::string::npos, log.find("not available")) << log;
      continue;
    }
    size_t count = 0;
    for (size_t at = log.find(c.line); at != std::string::npos; at = log.find(c.line, at + 1))
      ++count;
    EXPECT_EQ(2u, count) << log;
  }
  // Kind 10 has no reader: nothing is written and OK still closes.
  Doc().m_nMISKind = 10;
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  EXPECT_EQ(IDOK, dlg.OnOK());
}

TEST_F(PickerTest, OkLeavesOutPupilsListedMeanwhileForTheSameSessionAndSchool) {
  Doc().m_nMISKind = 3;
  Doc().m_strSchID = "5";
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
  dlg.OnAddAll();
  // While the dialog is open another workstation lists R1 for the morning, R2 too under
  // its RecID in other letter case (the list compares RecIDs without regard to case), R3
  // for the afternoon and R4 for another school sharing the file.
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Session, CallID, Surname) VALUES"
      " ('R1', 5, 'AM', 0, 'Other'), ('r2', 5, 'AM', 0, 'Other'), ('R3', 5, 'PM', 0, 'Other'),"
      " ('R4', 6, 'AM', 0, 'Other')");
  const size_t before = DayLog().size();
  EXPECT_EQ(IDOK, dlg.OnOK());
  EXPECT_EQ(
      "R1 5 AM Other,R3 5 AM O Neill,R3 5 PM Other,R4 5 AM Oneida,R4 6 AM Other,R6 5 AM Ford,"
      "r2 5 AM Other\n",
      Dump("SELECT group_concat(Row) FROM (SELECT RecID || ' ' || SchoolID || ' ' || Session || "
           "' ' || Surname AS Row FROM CurrentDay ORDER BY Row)"));
  const std::string log = DayLog().substr(before);
  for (const char* line : {"NOT Adding student: 'R1' AM is in the call list already",
                           "NOT Adding student: 'R2' AM is in the call list already"})
    EXPECT_NE(std::string::npos, log.find(line)) << log;
  EXPECT_EQ(std::string::npos, log.find("not added")) << log;
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected = 0 AND RecID <> ''"));
}

TEST_F(PickerTest, CancelAsksOnlyWhenPupilsAreChosen) {
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  EXPECT_EQ(IDCANCEL, dlg.OnCancel());
  EXPECT_TRUE(Prompter().Calls().empty());
  Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
  dlg.OnAddAll();
  Prompter().Push(IDNO);
  EXPECT_EQ(0, dlg.OnCancel());
  EXPECT_EQ(5u, dlg.m_Chosen.size());
  Prompter().Push(IDYES);
  EXPECT_EQ(IDCANCEL, dlg.OnCancel());
  ASSERT_EQ(2u, Prompter().Calls().size());
  EXPECT_EQ("Are you sure you want to cancel - all selections will be lost!",
            Prompter().Calls()[1].text);
}

// The main window as the document pumps it while OK waits: the office presses the
// please-wait window's Cancel.
class CancellingFrame : public IMainFrame {
 public:
  explicit CancellingFrame(CRecordingWaitWindow& wait) : wait_(wait) {}
  void ToggleSideBar() override {}
  void SetViewModeCombo(int) override {}
  void RefreshQuickLaunch() override {}
  void UpdateListBackground() override {}
  bool PumpMessages() override {
    if (wait_.cancelVisible) wait_.cancelled = true;
    return true;
  }

 private:
  CRecordingWaitWindow& wait_;
};

// Another workstation holds the database's write lock while OK runs: the loop waits for
// it behind the please-wait window; when it is released in time every pupil goes in, and
// when the office cancels the wait the message says why and not one pupil is half added.
TEST_F(PickerTest, OkWaitsForAnotherWorkstationsLockAndAddsAllOrNothing) {
  CRecordingWaitWindow wait;
  CancellingFrame frame(wait);
  Doc().SetWaitWindow(&wait);
  Doc().SetMainFrame(&frame);
  // A short wait keeps the test quick; the program's own data source waits 5 s.
  ASSERT_TRUE(SQLWritePrivateProfileString("PV_DATA_P", "Timeout", "400", "odbc.ini"));
  Doc().CloseDatabase();
  ASSERT_EQ(1, Doc().OpenCurrentDay("PV_DATA_P"));
  Doc().m_nMISKind = 3;
  sqlite3* other = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(env.File("PV_DATA_P.db").c_str(), &other));
  const std::string selectedBefore = Dump("SELECT RecID, Selected FROM Temp2 ORDER BY RecID");
  for (const int holdMs : {-1, 150}) {
    SCOPED_TRACE(holdMs);
    const size_t shown = Prompter().Calls().size();
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    std::thread release;
    if (holdMs >= 0)
      release = std::thread([other, holdMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
      });
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
    dlg.OnAddAll();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(IDOK, dlg.OnOK());
    const auto waited = std::chrono::steady_clock::now() - start;
    if (release.joinable()) release.join();
    EXPECT_GE(waited, std::chrono::milliseconds(holdMs >= 0 ? holdMs : 100));
    if (holdMs < 0) {
      sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
      ASSERT_EQ(shown + 1, Prompter().Calls().size());
      const std::string& text = Prompter().Calls().back().text;
      EXPECT_NE(std::string::npos, text.find("another workstation or another program")) << text;
      EXPECT_NE(std::string::npos, text.find("nothing has been changed")) << text;
      EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM CurrentDay"));
      EXPECT_EQ(selectedBefore, Dump("SELECT RecID, Selected FROM Temp2 ORDER BY RecID"));
    } else {
      EXPECT_EQ(shown, Prompter().Calls().size());
      EXPECT_EQ("R1,R2,R3,R4,R6\n",
                Dump("SELECT group_concat(RecID) FROM (SELECT RecID FROM CurrentDay ORDER BY "
                     "RecID)"));
      EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected = 0 AND RecID <> ''"));
    }
  }
  sqlite3_close(other);
  Doc().SetMainFrame(nullptr);
  Doc().SetWaitWindow(nullptr);
}

}  // namespace

namespace {

// The disk of the shared database fills while OK adds the chosen pupils: the list and
// every mark stay as they were, the office reads that the disk is full and that Select
// Students can be pressed again, and pressing it again with room adds every pupil.
TEST_F(PickerTest, OkOnADiskThatFillsKeepsTheDayAsItWas) {
  Doc().m_nMISKind = 3;
  const char* const kDay =
      "SELECT 'C', RecID, Session FROM CurrentDay UNION ALL "
      "SELECT 'T', RecID, Selected FROM Temp2 ORDER BY 1, 2, 3";
  // Small pages, so that each pupil's row needs pages of its own.
  Exec("PRAGMA page_size = 512; VACUUM");
  const std::string before = Dump(kDay);
  OdbcSession& session = *Doc().GetLocalSession();
  const int pages = std::atoi(Dump("PRAGMA page_count").c_str());
  for (const int room : {0, 1}) {
    SCOPED_TRACE(room);
    ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = " + std::to_string(pages + room)));
    const size_t shown = Prompter().Calls().size();
    CSelectPupilsDlg dlg(Doc());
    dlg.OnInitDialog();
    Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
    dlg.OnAddAll();
    EXPECT_EQ(IDOK, dlg.OnOK());
    EXPECT_EQ(before, Dump(kDay));
    ASSERT_EQ(shown + 1, Prompter().Calls().size());
    const std::string& text = Prompter().Calls().back().text;
    EXPECT_NE(std::string::npos, text.find("the disk that holds its database is full")) << text;
    EXPECT_NE(std::string::npos, text.find("press Select Students again")) << text;
    EXPECT_EQ(std::string::npos, text.find("no transaction")) << text;
  }
  ASSERT_EQ(S_OK, session.ExecuteSQL("PRAGMA max_page_count = 1073741823"));
  CSelectPupilsDlg dlg(Doc());
  dlg.OnInitDialog();
  Lookup(dlg, pupildialogs::kGroupWholeSchool, "");
  dlg.OnAddAll();
  EXPECT_EQ(IDOK, dlg.OnOK());
  EXPECT_EQ("R1,R2,R3,R4,R6\n",
            Dump("SELECT group_concat(RecID) FROM (SELECT RecID FROM CurrentDay ORDER BY RecID)"));
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM Temp2 WHERE Selected = 0 AND RecID <> ''"));
}

}  // namespace
