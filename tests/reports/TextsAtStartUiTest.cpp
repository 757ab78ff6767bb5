// Text Messages In at start-up, under the real main window at its size on a screen 1280
// wide: it opens beside the work, so that the call list stays in view and keeps the keys.
#include <gtest/gtest.h>

#include <wx/button.h>

#include "calllist/CallListModel.h"
#include "core/ui/MainFrame.h"
#include "reports/ui/TextMessageWnds.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/reports/ReportsFixture.h"

namespace {

CUnallocatedSMSWnd* ShownTextsWindow() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* texts = dynamic_cast<CUnallocatedSMSWnd*>(window))
      if (texts->IsShown() && !texts->IsBeingDeleted()) return texts;
  return nullptr;
}

class TextsAtStartTest : public ReportsFixture {};

TEST_F(TextsAtStartTest, TheStartUpWindowLeavesTheListInViewAndItsKeys) {
  auto* frame = new CMainFrame(Doc());
  frame->SetSize(0, 0, 1280, 974);
  frame->Show();
  RunEventLoopFor(200);
  auto* list = dynamic_cast<wxListCtrl*>(frame->CallList());
  ASSERT_NE(nullptr, list);
  list->SetFocus();
  RunEventLoopFor(50);

  // At start-up the window opens and Run returns with it open; from the menu it is modal.
  EXPECT_EQ(IDOK, CUnallocatedSMSWnd::Run(frame, Doc(), 1));
  CUnallocatedSMSWnd* texts = ShownTextsWindow();
  ASSERT_NE(nullptr, texts);
  EXPECT_FALSE(texts->IsModal());
  RunEventLoopFor(300);
  wxWindow* focus = wxWindow::FindFocus();
  EXPECT_TRUE(focus == list || list->IsDescendant(focus));

  // The list's upper half stays in view, from its first column to its status column.
  const wxRect lines = list->GetScreenRect();
  int statusRight = 0;
  for (int position = 0; position <= calllist::DisplayPosition(calllist::kColStatus); ++position)
    statusRight += list->GetColumnWidth(position);
  const wxRect kept(lines.x, lines.y, statusRight, lines.height / 2);
  const wxRect placed = texts->GetScreenRect();
  EXPECT_FALSE(placed.Intersects(kept)) << placed.x << "," << placed.y << " " << placed.width
                                        << "x" << placed.height << " over " << kept.x << ","
                                        << kept.y << " " << kept.width << "x" << kept.height;
  EXPECT_TRUE(lines.Contains(placed.GetTopLeft()));
  ASSERT_TRUE(SaveScreenshot(frame, "texts_at_start.png"));

  // Close ends it.
  wxCommandEvent close(wxEVT_BUTTON, wxID_OK);
  close.SetEventObject(texts->FindWindow(wxID_OK));
  texts->GetEventHandler()->ProcessEvent(close);
  RunEventLoopFor(100);
  EXPECT_EQ(nullptr, ShownTextsWindow());
  frame->Close(true);
  RunEventLoopFor(50);
}

}  // namespace
