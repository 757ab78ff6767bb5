/*
 * Puts the list control in a real wxWidgets frame and checks that its visible rows, its stored
 * copies of the cells and its sort arrow stay in step. The fixture directs the profile to a
 * temporary file before it creates the control, so saved widths come from what a test writes
 * there. Heading clicks are sent as events, so sorting runs through the control's own handler.
 */
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "controls/ui/SortListCtrl.h"
#include "platform/ProfileStore.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/platform/TempFolder.h"

namespace {

class SortListCtrlTest : public ::testing::Test {
 protected:
  SortListCtrlTest() {
    setenv("PV_PROFILE_FILE", folder.File("profile.ini").c_str(), 1);
    frame = new wxFrame(nullptr, wxID_ANY, "lists");
    list = new CSortListCtrl(frame, 1234);
    frame->Show();
  }
  ~SortListCtrlTest() override {
    // Destroy() only queues a top-level frame for deletion. The loop has to run for the frame, and
    // the list it owns as a child, to be deleted while the profile variable is still set.
    frame->Destroy();
    RunEventLoopFor(10);
    unsetenv("PV_PROFILE_FILE");
  }
  // Reads the texts the control shows, top to bottom, whereas GetCopy() asks for the copy kept
  // beside them.
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (long row = 0; row < list->GetItemCount(); ++row)
      out.push_back(list->GetItemText(row, column).ToStdString());
    return out;
  }
  // ProcessEvent() calls the handlers before it returns, so the new order can be checked at once
  // without running the event loop.
  void Click(int column) {
    wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
    event.SetEventObject(list);
    event.m_col = column;
    list->GetEventHandler()->ProcessEvent(event);
  }

  TempFolder folder;
  wxFrame* frame;
  CSortListCtrl* list;
};

TEST_F(SortListCtrlTest, HeadingsRowsAndCopies) {
  // The semicolon at the end must not add a third, empty column.
  ASSERT_TRUE(list->SetHeadings("Name,100;Age,0;"));
  ASSERT_EQ(2, list->GetColumnCount());
  wxListItem item;
  item.SetMask(wxLIST_MASK_TEXT);
  ASSERT_TRUE(list->GetColumn(0, item));
  EXPECT_EQ("Name", item.GetText());
  EXPECT_EQ(100, list->GetColumnWidth(0));
  EXPECT_EQ(0, list->GetColumnWidth(1));

  EXPECT_EQ(0, list->AddItem("Ann", "12"));
  EXPECT_EQ(1, list->AddItem("Bob", "9"));
  EXPECT_EQ("9", list->GetCopy(1, 1));
  EXPECT_TRUE(list->SetItemText(1, 1, "10"));
  EXPECT_EQ("10", list->GetCopy(1, 1));
  EXPECT_FALSE(list->SetItemText(5, 1, "x"));
  EXPECT_EQ(2u, list->RecordCount());

  EXPECT_TRUE(list->DeleteItem(0));
  EXPECT_EQ(1u, list->RecordCount());
  // Bob was row 1; deleting row 0 must move his copy up along with the visible row.
  EXPECT_EQ("Bob", list->GetCopy(0, 0));
  list->AddItem("Cy", "1");
  EXPECT_TRUE(list->DeleteAllItems());
  EXPECT_EQ(0u, list->RecordCount());
}

TEST_F(SortListCtrlTest, HeadingClicksSortAndMoveTheArrow) {
  ASSERT_TRUE(list->SetHeadings("Name,100;Count,50;Date,90"));
  list->AddItem("b", "10", "01/02/2005");
  list->AddItem("a", "9", "15/01/2005");
  list->AddItem("c", "100", "31/12/2004");
  EXPECT_EQ(-1, list->GetSortIndicator());

  // The steps share one list, so each result depends on the heading clicked before it.
  struct Step {
    int column;
    std::vector<std::string> names;
    bool ascending;
  } steps[] = {
      {1, {"a", "b", "c"}, true},   // 9, 10, 100
      {1, {"c", "b", "a"}, false},  // the same heading again reverses
      {2, {"c", "a", "b"}, true},   // another heading sorts ascending
      {0, {"a", "b", "c"}, true},
  };
  for (const Step& s : steps) {
    Click(s.column);
    EXPECT_EQ(s.names, Column(0)) << s.column;
    EXPECT_EQ(s.column, list->GetSortIndicator());
    EXPECT_EQ(s.ascending, list->IsAscendingSortIndicator());
  }
  // The copies travel with their rows.
  EXPECT_EQ("9", list->GetCopy(0, 1));
}

TEST_F(SortListCtrlTest, SavedWidthsOfTheControlIdAreReadNeverWritten) {
  // The control's id, 1234 from the fixture, is the key its widths are looked up under.
  ASSERT_TRUE(list->SetHeadings("A,10;B,20;C,30;D,40"));
  // Three widths for four columns change nothing.
  pv::WriteProfileString("ListCtrls", "1234", "03000000500000006000000070000000");
  list->LoadColumnInfo();
  EXPECT_EQ(10, list->GetColumnWidth(0));
  EXPECT_EQ(40, list->GetColumnWidth(3));
  pv::WriteProfileString("ListCtrls", "1234",
                         "040000005000000060000000700000000000000");  // odd length
  list->LoadColumnInfo();
  EXPECT_EQ(10, list->GetColumnWidth(0));
  pv::WriteProfileString("ListCtrls", "1234", "0400000050000000600000007000000000000000");
  // Taken after the last write, so a difference at the end could come only from LoadColumnInfo().
  const std::string before = TempFolder::Read(folder.File("profile.ini"));
  list->LoadColumnInfo();
  EXPECT_EQ(80, list->GetColumnWidth(0));
  EXPECT_EQ(112, list->GetColumnWidth(2));
  EXPECT_EQ(0, list->GetColumnWidth(3));
  EXPECT_EQ(before, TempFolder::Read(folder.File("profile.ini")));
}

}  // namespace
