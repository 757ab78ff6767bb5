// The attendance-code editor, the three write-back dialogs and the write-back settings page
// on screen: they show their rules' state, and a screenshot of each is kept beside the build
// for review.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "controls/ui/SortListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "misimport/ui/AttCodesDlg.h"
#include "misimport/ui/WriteBackDialogs.h"
#include "misimport/ui/WriteBackMarksPage.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"

namespace {

void Screenshot(wxWindow* window, const std::string& name) {
  window->Raise();
  window->Refresh();
  window->Update();
  RunEventLoopFor(1000);
  window->Update();
  const char* dir = std::getenv("PV_BINARY_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/" + name;
  const wxRect area = window->GetScreenRect();
  wxBitmap shot(area.GetWidth(), area.GetHeight());
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
  }
  EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

class WriteBackUiTest : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    Doc().DataFilePath = "S:\\Data";
    std::filesystem::create_directories(DriveS("Data/Parvisto"));
    const char* codes[][2] = {
        {"N", "No reason yet provided"}, {"O", "Unauthorised"}, {"L", "Late"}};
    for (int i = 0; i < 3; ++i) {
      Doc().m_AttCodes[i].Code = codes[i][0];
      Doc().m_AttCodes[i].Name = codes[i][1];
    }
  }
};

}  // namespace

TEST_F(WriteBackUiTest, CodeEditor) {
  Doc().ReadINICodes = 1;
  CAttCodesDlg dialog(nullptr, &Doc());
  dialog.Show();
  EXPECT_EQ(3, dialog.List()->GetItemCount());
  dialog.CodeBox()->SetValue("B");
  dialog.DescriptionBox()->SetValue("Educated off site");
  dialog.OnAdd();
  EXPECT_EQ(4, dialog.List()->GetItemCount());
  EXPECT_EQ("B", dialog.List()->GetItemText(0));
  EXPECT_EQ(wxLIST_STATE_SELECTED, dialog.List()->GetItemState(0, wxLIST_STATE_SELECTED));
  EXPECT_EQ("", dialog.CodeBox()->GetValue());
  // Down from the selection mark loads the row below it into the boxes.
  dialog.List()->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  const wxString below = dialog.List()->GetItemText(2);
  wxListEvent down(wxEVT_LIST_KEY_DOWN, dialog.List()->GetId());
  down.SetEventObject(dialog.List());
  down.SetKeyCode(WXK_DOWN);
  dialog.List()->GetEventHandler()->ProcessEvent(down);
  EXPECT_EQ(below, dialog.CodeBox()->GetValue());
  Screenshot(&dialog, "misimport_attcodes_dialog.png");
  dialog.Hide();
}

// The code editor's column headings: a click sorts the list; a second click within the
// system's double-click time is a double-click on the heading, which loads the selected
// row into the boxes and sorts no more; clicks further apart are sorts, each of them.
TEST_F(WriteBackUiTest, CodeEditorHeadingDoubleClickEdits) {
  Doc().ReadINICodes = 1;
  CAttCodesDlg dialog(nullptr, &Doc());
  dialog.Show();
  CSortListCtrl* list = dialog.List();
  ASSERT_GE(list->GetItemCount(), 3);
  auto click = [list](int column) {
    wxListEvent e(wxEVT_LIST_COL_CLICK, list->GetId());
    e.SetEventObject(list);
    e.m_col = column;
    list->GetEventHandler()->ProcessEvent(e);
  };
  auto order = [list] {
    std::string codes;
    for (long i = 0; i < list->GetItemCount(); ++i) codes += list->GetItemText(i) + ",";
    return codes;
  };
  const int doubleClickMs = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, list);
  const long last = list->GetItemCount() - 1;
  const wxString chosen = list->GetItemText(last);
  list->SetItemState(last, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.OnClear();
  ASSERT_EQ("", dialog.CodeBox()->GetValue());

  click(0);  // ascending by code
  const std::string sorted = order();
  EXPECT_EQ(0, list->GetSortColumn());
  EXPECT_TRUE(list->IsAscending());
  EXPECT_EQ("", dialog.CodeBox()->GetValue());  // a single click only sorts
  // Well apart: the next click sorts again, the other way, and edits nothing.
  wxMilliSleep(static_cast<unsigned long>((doubleClickMs > 0 ? doubleClickMs : 500) + 150));
  click(0);
  const std::string reversed = order();
  EXPECT_NE(sorted, reversed);
  EXPECT_EQ("", dialog.CodeBox()->GetValue());
  // At once: the double-click on the heading loads the selected row, and sorts no more.
  click(0);
  EXPECT_EQ(reversed, order());
  EXPECT_EQ(chosen, dialog.CodeBox()->GetValue());
  dialog.Hide();
}

TEST_F(WriteBackUiTest, SessionQuestion) {
  CWritebackAsk ask(nullptr, &Doc());
  ask.Show();
  for (int id : {1475, 1476, 1477}) EXPECT_FALSE(ask.Radio(id)->GetValue());
  Screenshot(&ask, "misimport_writeback_ask.png");
  ask.Hide();
}

TEST_F(WriteBackUiTest, Confirmation) {
  CWritebackConfirm confirm(nullptr, &Doc());
  confirm.Rules().m_Name = "Ann Smith";
  confirm.Rules().m_SessionBefore = "AM: O PM:";
  confirm.Rules().m_SessionAfter = "AM: N PM: N";
  confirm.Rules().m_LessonBefore = "O O";
  confirm.Rules().m_LessonAfter = "N N";
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_isdst = -1;
  confirm.Rules().m_Day = std::mktime(&tm);
  confirm.ShowMarks();
  confirm.Show();
  EXPECT_EQ("05/03/2026", confirm.Rules().DayText());
  Screenshot(&confirm, "misimport_writeback_confirm.png");
  confirm.Hide();
}

// One click on "Click here" opens "Write to Lesson Monitor" once, so one OK writes once.
TEST_F(WriteBackUiTest, ClickHereOncePerClick) {
  CWritebackConfirm confirm(nullptr, &Doc());
  confirm.Rules().m_Name = "Ann Smith";
  confirm.Show();
  RunEventLoopFor(100);
  wxWindow* link = confirm.FindWindow(1501);
  ASSERT_NE(nullptr, link);
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent mouse(type);
    mouse.SetPosition(wxPoint(3, 3));
    mouse.SetEventObject(link);
    link->GetEventHandler()->ProcessEvent(mouse);
  }
  size_t opened = 0;
  for (const auto& call : Prompter().Calls()) opened += call.name == "CWriteBackLessons";
  EXPECT_EQ(1u, opened);
  confirm.Hide();
}

TEST_F(WriteBackUiTest, Lessons) {
  Doc().m_nMaxLessons = 6;
  CWriteBackLessons lessons(nullptr, &Doc());
  lessons.Show();
  EXPECT_EQ(6u, lessons.FirstList()->GetCount());
  EXPECT_EQ(0, lessons.LastList()->GetSelection());
  Screenshot(&lessons, "misimport_writeback_lessons.png");
  lessons.Hide();
}

TEST_F(WriteBackUiTest, SettingsPageOfASims7School) {
  Doc().InterfaceType = 1;
  Doc().SIMSAttendance7 = 1;
  Doc().WriteBack = 2;
  Doc().WritebackConf = 1;
  wxFrame frame(nullptr, wxID_ANY, "Mark Writeback");
  auto* page = new CWriteBackMarksPage(&frame, &Doc());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(page, 1, wxEXPAND);
  frame.SetSizer(sizer);
  page->OnSetActive();
  frame.Fit();
  frame.Show();
  EXPECT_TRUE(page->m_pModes[1]->GetValue());
  EXPECT_TRUE(page->m_pConfirm->IsShown());
  EXPECT_TRUE(page->m_pConfirm->GetValue());
  EXPECT_FALSE(page->m_pAllAttend->IsShown());
  Screenshot(&frame, "misimport_writeback_page.png");
  frame.Hide();
}
