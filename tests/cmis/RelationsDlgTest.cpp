// The relationship dialog on screen: its lists follow the buttons, and a screenshot of
// it is kept beside the build for review.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include "cmis/ui/RelationsDlg.h"
#include "controls/ui/SortListCtrl.h"
#include "tests/cmis/CmisDb.h"
#include "tests/controls/WxTestEnv.h"

namespace {

// Adds nothing to CmisDb, but gives the dialog test a suite name of its own.
class RelationsDlgTest : public CmisDb {};

TEST_F(RelationsDlgTest, ListsFollowTheButtonsAndAScreenshotIsTaken) {
  // The last column is the choice: two rows with 1 start in the used list, two with 0 in the
  // available one.
  Exec(
      "INSERT INTO CMISRelations VALUES ('PAM','Mother',1), ('PAF','Father',1),"
      " ('GRN','Grandparent',0), ('XYZ','Other',0);");
  CRelationsDlg dialog(nullptr, &Doc());
  dialog.Show();
  RunEventLoopFor(300);
  EXPECT_EQ(2, dialog.Available()->GetItemCount());
  EXPECT_EQ(2, dialog.Used()->GetItemCount());
  // The row is looked up by its code, so the test does not depend on how the list is sorted.
  long row = -1;
  for (long i = 0; i < dialog.Available()->GetItemCount(); ++i)
    if (dialog.Available()->GetItemText(i) == "GRN") row = i;
  ASSERT_GE(row, 0);
  // OnAdd works on the list's selection, so the row must be selected first.
  dialog.Available()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dialog.OnAdd();
  EXPECT_EQ(1, dialog.Available()->GetItemCount());
  EXPECT_EQ(3, dialog.Used()->GetItemCount());
  EXPECT_EQ("1\n", Local("SELECT Selected FROM CMISRelations WHERE RelCode = 'GRN'"));
  // Lets the moved row be painted before the screen is copied.
  RunEventLoopFor(300);

  const char* dir = std::getenv("PV_BINARY_DIR");
  const std::string path = std::string(dir ? dir : ".") + "/cmis_relations_dialog.png";
  const wxRect area = dialog.GetScreenRect();
  wxBitmap shot(area.GetWidth(), area.GetHeight());
  {
    // The inner block ends both device contexts, which releases the bitmap from the memory context
    // before SaveFile reads it.
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, area.GetWidth(), area.GetHeight(), &screen, area.GetX(), area.GetY());
  }
  EXPECT_TRUE(shot.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
  dialog.Hide();
}

}  // namespace
