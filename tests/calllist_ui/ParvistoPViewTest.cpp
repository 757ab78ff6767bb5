#include <gtest/gtest.h>

#include <map>

#include <wx/dcclient.h>

#include "calllist/DaySummary.h"
#include "calllist/UnableReason.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/renderer.h>
#include <wx/uiaction.h>

#include "calllist/ui/ParvistoPView.h"
#include "core/ui/MainFrame.h"
#include "tests/calllist_db/CallListFixture.h"
#include "tests/controls/WxTestEnv.h"

namespace {

using namespace calllist;

// The main window with its call list on a database of 20 rows.
class ParvistoPViewTest : public CallListFixture {
 protected:
  void SetUp() override {
    CallListFixture::SetUp();
    if (HasFatalFailure()) return;
    const char* statuses[] = {"Ready to Call", "Called", "Cancelled by user ", "UNABLE to Call",
                              "Answered "};
    std::string sql =
        "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr, Reg, Yr_Reg, House, SchoolID,"
        " Session, Marks, Status, CallID, Response1, DayPhone, ContactLastName) VALUES ";
    for (int i = 0; i < 20; ++i) {
      const std::string n = std::to_string(i);
      sql += std::string(i ? "," : "") + "('P" + n + "', 'Surname" + std::string(1, 'T' - i) +
             "', 'Pupil" + n + "', '" + std::to_string(7 + i % 5) + "', '" +
             std::to_string(7 + i % 5) + "X', '" + std::to_string(7 + i % 5) + " " +
             std::to_string(7 + i % 5) + "X', '" + (i % 2 ? "Red" : "Blue") + "', 5, '" +
             (i % 3 ? "AM" : "PM") + "', '" + (i % 4 ? "" : "N") + "', '" + statuses[i % 5] +
             "', " + (i % 5 == 1 || i % 5 == 4 ? std::to_string(4000 + i) : "0") + ", '" +
             (i % 5 == 4 ? "Voice message /Txt reply" : "") + "', '07700900001', 'Parent')";
    }
    Exec(sql);
    Exec(
        "INSERT INTO ReportWizard (RecID, Surname, SchoolID, Session, Date, CountTruants) VALUES"
        " ('R1', 'Rowan', 5, 'AM', '01/03/2024', 3), ('R2', 'Rye', 5, 'PM', '02/03/2024', 5)");
    Doc().C[0] = 30;  // the ID column shown, so that the picture carries it
    frame = new CMainFrame(Doc());
    frame->SetSize(1200, 600);
    frame->Show();
    view = dynamic_cast<CParvistoPView*>(frame->CallList());
    ASSERT_NE(nullptr, view);
    Doc().RefreshViews();
    RunEventLoopFor(50);
  }
  void TearDown() override {
    if (frame) frame->Close(true);
    RunEventLoopFor(20);
    CallListFixture::TearDown();
  }
  std::string Title(int position) {
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    view->GetColumn(position, item);
    return item.GetText().ToStdString();
  }
  // The width at which the list's header draws the heading at `position` whole, as the
  // toolkit's own header renderer measures it: its margins and the sort arrow included.
  int HeadingWhole(int position) {
    wxWindow* header = nullptr;
    const void* wanted = static_cast<wxGenericListCtrl*>(view)->m_headerWin;
    for (wxWindow* child : view->GetChildren())
      if (static_cast<const void*>(child) == wanted) header = child;
    if (header == nullptr) {
      ADD_FAILURE() << "the list has no header window";
      return 0;
    }
    wxBitmap bitmap(600, 60);
    wxMemoryDC dc(bitmap);
    dc.SetFont(header->GetFont());
    wxHeaderButtonParams params;
    params.m_labelText = Title(position);
    params.m_labelFont = header->GetFont();
    const CallListModel& model = view->Model();
    const wxHeaderSortIconType arrow =
        position != DisplayPosition(model.SortColumn()) ? wxHDR_SORT_ICON_NONE
        : model.SortDirection() > 0                      ? wxHDR_SORT_ICON_UP
                                                         : wxHDR_SORT_ICON_DOWN;
    return wxRendererNative::Get().DrawHeaderButton(
        header, dc, wxRect(0, 0, 600, std::max(20, header->GetClientSize().y)), 0, arrow, &params);
  }
  void SelectOnly(long line) {
    for (long i = 0; i < view->GetItemCount(); ++i)
      view->SetItemState(i, i == line ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }

  CMainFrame* frame = nullptr;
  CParvistoPView* view = nullptr;
};

TEST_F(ParvistoPViewTest, TwentyRowsInDisplayOrderWithTheArrowOfEachGroup) {
  ASSERT_EQ(19, view->GetColumnCount());
  EXPECT_EQ(20, view->GetItemCount());
  EXPECT_EQ(20, Doc().m_nListedPupils);
  EXPECT_EQ(4, Doc().m_nReadyToCall);
  struct Column {
    int position;
    int index;
    const char* title;
    int width;
  } columns[] = {
      {0, 0, "ID", 30},
      {1, 1, "Last Name", 100},
      {2, 2, "First Name", 100},
      {3, 3, "Year", 50},
      {4, 4, "Class", 50},
      {5, 18, "House", 50},
      {6, 5, "Last Called", 80},
      {7, 6, "Session", 50},
      {8, 7, "Date", 80},
      {9, 8, "Script", 0},
      {10, 9, "Status", 120},
      {11, 10, "Response", 100},
      {12, 11, "Call id", 0},
      {13, 12, "Reason", 160},
      {14, 13, "Date expected", 100},
      {15, 14, "", 0},
      {16, 15, "Further Info", 160},
      {17, 16, "Time added", 50},
      {18, 17, "Time responded", 50},
  };
  // A window with room for every column's texts.
  frame->SetSize(2600, 600);
  frame->SendSizeEvent();
  RunEventLoopFor(50);
  for (const Column& c : columns) {
    EXPECT_EQ(c.index, CParvistoPView::LogicalColumn(c.position));
    EXPECT_EQ(c.title, Title(c.position)) << c.position;
    // A shown column is at least as wide as the layout says, and, where the window has
    // room, wide enough for its heading and every text in it; a hidden one stays hidden.
    const int width = view->GetColumnWidth(c.position);
    if (c.width == 0) {
      EXPECT_EQ(0, width) << c.position;
      continue;
    }
    EXPECT_GE(width, c.width) << c.position;
    EXPECT_GE(width, view->GetTextExtent(Title(c.position)).x) << c.title;
    for (long line = 0; line < view->GetItemCount(); ++line) {
      const wxString text = view->GetItemText(line, c.position);
      EXPECT_GE(width, view->GetTextExtent(text).x) << c.title << ": " << text;
    }
  }
  // Lines in surname order; the cells come from their logical columns.
  EXPECT_EQ("SurnameA", view->GetItemText(0, 1).ToStdString());
  EXPECT_EQ("P19", view->GetItemText(0, 0).ToStdString());
  EXPECT_EQ("Red", view->GetItemText(0, 5).ToStdString());
  EXPECT_EQ("Answered ", view->GetItemText(0, 10).ToStdString());
  EXPECT_EQ("Add reason?", view->GetItemText(0, 13).ToStdString());
  EXPECT_EQ("04/03/2024", view->GetItemText(0, 8).ToStdString());
  EXPECT_EQ(1, view->GetSortIndicator());  // "Last Name"
  EXPECT_TRUE(view->IsAscendingSortIndicator());

  RunEventLoopFor(200);
  const char* dir = std::getenv("PV_BINARY_DIR");
  const wxRect rect = frame->GetScreenRect();
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  EXPECT_TRUE(
      shot.SaveFile(std::string(dir ? dir : ".") + "/calllist_view.png", wxBITMAP_TYPE_PNG));

  // The report modes show "Session" descending; each group keeps its own arrow.
  for (int mode : {2, 3, 4}) {
    Doc().m_nDisplayMode = mode;
    Doc().RefreshViews();
    EXPECT_EQ(7, view->GetSortIndicator()) << mode;
    EXPECT_FALSE(view->IsAscendingSortIndicator()) << mode;
  }
  EXPECT_EQ("Count", Title(6));
  EXPECT_EQ(80, view->GetColumnWidth(6));
  view->HandleColumnClick(3);  // "Year" in the reports: ascending, the arrow moves
  EXPECT_EQ(3, view->GetSortIndicator());
  EXPECT_EQ("[Yr_Reg]  ASC,Surname ", Doc().GetReportWizardTable().m_strOrderBy);
  Doc().m_nDisplayMode = 0;
  Doc().RefreshViews();
  EXPECT_EQ(1, view->GetSortIndicator());
  EXPECT_EQ("Last Called", Title(6));
  view->HandleColumnClick(5);  // "House", shown sixth
  EXPECT_EQ(5, view->GetSortIndicator());
  EXPECT_EQ("[House]  ASC,Surname ", Doc().GetCurrentDayTable().m_strOrderBy);
  EXPECT_EQ("Blue", view->GetItemText(0, 5).ToStdString());
}

// What the screen shows in `rect`, read from the display each time (a screen DC's copy can
// come from a cached picture of the screen and miss later paints).
wxImage CaptureScreen(const wxRect& rect) {
  using RootWindow = void* (*)();
  using GetFromWindow = GdkPixbuf* (*)(void*, int, int, int, int);
  auto root = reinterpret_cast<RootWindow>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
  auto grab = reinterpret_cast<GetFromWindow>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
  if (!root || !grab) return wxImage();
  GdkPixbuf* pixbuf = grab(root(), rect.x, rect.y, rect.width, rect.height);
  return pixbuf ? wxBitmap(pixbuf).ConvertToImage() : wxImage();
}

// Where the list shows the pale fill of its background picture, in its lines window's
// coordinates: the box around those pixels and how many there are.
struct PictureSeen {
  wxRect box;
  int pixels = 0;
};
PictureSeen LookForPicture(wxWindow& lines) {
  RunEventLoopFor(150);
  lines.Update();
  const wxRect rect = lines.GetScreenRect();
  const wxImage image = CaptureScreen(rect);
  EXPECT_TRUE(image.IsOk());
  PictureSeen seen;
  int left = rect.width, top = rect.height, right = -1, bottom = -1;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (std::abs(image.GetRed(x, y) - 214) < 4 && std::abs(image.GetGreen(x, y) - 226) < 4 &&
          std::abs(image.GetBlue(x, y) - 244) < 4) {
        ++seen.pixels;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (seen.pixels) seen.box = wxRect(wxPoint(left, top), wxPoint(right, bottom));
  return seen;
}

// Looks again until `wanted` holds of what is seen: a busy machine may paint late. The limit
// is reached only by a test that fails; the last look is given.
PictureSeen FindPicture(wxWindow& lines, const std::function<bool(const PictureSeen&)>& wanted) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  PictureSeen seen = LookForPicture(lines);
  while (!wanted(seen) && std::chrono::steady_clock::now() < end) seen = LookForPicture(lines);
  return seen;
}

// The picture sits in the middle of what is visible, stays there when the lines scroll, and
// goes and comes back with the setting, as the Display page's check box changes it.

// Where the window is narrower than the columns' texts, the columns grow only into the room
// left before the edge, the date expected and the parents' replies first: those two stay
// whole in sight, their texts whole where there is room for them, and the columns before
// them keep at least the layout's widths.
TEST_F(ParvistoPViewTest, TheRepliesStayInSightWhereTheWindowIsNarrow) {
  Exec("UPDATE CurrentDay SET Surname = 'Featherstonehaugh-Smythe-Wolstenholme', "
       "TextMessage = 'Sorry, she has a temperature. Back tomorrow' WHERE RecID = 'P19'");
  Doc().RefreshViews();
  const int expected = DisplayPosition(kColDateExpected);
  const int replies = DisplayPosition(kColFurtherInfo);
  // From 1400 the layout's own widths fit and only the growth gives way; narrower, the
  // layout's widths but the date expected's give way too, down to the headings (and past
  // them on a window narrower still, though no column is hidden), and the ID column's width
  // set by the user (30) stays. Down to 1024 every heading reads whole, as the header draws
  // it, even where the layout's width is narrower than the heading.
  const struct {
    int frameWidth, frameHeight;
    bool layoutFits, headingsFit;
  } sizes[] = {{1600, 600, true, true},
               {1400, 1000, true, true},
               {1024, 768, false, true},
               {700, 500, false, false}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.frameWidth);
    frame->SetSize(size.frameWidth, size.frameHeight);
    frame->SendSizeEvent();
    RunEventLoopFor(50);
    int right = 0;
    for (int position = 0; position <= replies; ++position) {
      right += view->GetColumnWidth(position);
      const int layout = view->Model().Column(CParvistoPView::LogicalColumn(position)).width;
      if (size.layoutFits || position == expected) {
        EXPECT_GE(view->GetColumnWidth(position), layout) << position;
      }
      if (layout > 0 && size.headingsFit) {
        EXPECT_GE(view->GetColumnWidth(position), HeadingWhole(position))
            << "a heading cut: " << Title(position);
      }
      if (layout > 0) {
        EXPECT_GT(view->GetColumnWidth(position), 0) << "hidden: " << position;
      }
    }
    EXPECT_EQ(30, view->GetColumnWidth(0)) << "the user's own width changed";
    EXPECT_LE(right, view->GetClientSize().x) << "the replies pushed past the edge";
    int widest = 0;
    for (long line = 0; line < view->GetItemCount(); ++line)
      widest = std::max(widest, view->GetTextExtent(view->GetItemText(line, expected)).x);
    EXPECT_GE(view->GetColumnWidth(expected), widest) << "a date expected cut";
  }
}
TEST_F(ParvistoPViewTest, BackgroundPictureIsCentredAndFollowsTheSetting) {
  frame->SetSize(1200, 420);  // fewer lines than rows: the list scrolls
  wxWindow& lines = view->Background().LinesWindow();
  ASSERT_NE(static_cast<wxWindow*>(view), &lines) << "the lines window was not found";
  const auto centred = [&lines](const PictureSeen& seen) {
    const wxSize size = lines.GetClientSize();
    const wxPoint middle(seen.box.x + seen.box.width / 2, seen.box.y + seen.box.height / 2);
    return std::abs(middle.x - size.x / 2) < 12 && std::abs(middle.y - size.y / 2) < 12;
  };

  const auto shownCentred = [&centred](const PictureSeen& seen) {
    return seen.pixels > 2000 && centred(seen);
  };

  PictureSeen seen = FindPicture(lines, shownCentred);
  EXPECT_GT(seen.pixels, 2000);
  EXPECT_TRUE(centred(seen)) << seen.box.x << "," << seen.box.y << " " << seen.box.width << "x"
                             << seen.box.height << " in " << lines.GetClientSize().x << "x"
                             << lines.GetClientSize().y;

  view->ScrollList(0, 200);
  ASSERT_GT(view->GetScrollPos(wxVERTICAL), 0);
  seen = FindPicture(lines, shownCentred);
  EXPECT_GT(seen.pixels, 2000);
  EXPECT_TRUE(centred(seen)) << "after scrolling: " << seen.box.x << "," << seen.box.y << " "
                             << seen.box.width << "x" << seen.box.height;

  Doc().ShowBG = 0;
  Doc().UpdateListBackground();
  EXPECT_EQ(0, FindPicture(lines, [](const PictureSeen& s) { return s.pixels == 0; }).pixels);
  Doc().ShowBG = 1;
  Doc().UpdateListBackground();
  EXPECT_GT(FindPicture(lines, shownCentred).pixels, 2000);
}

// Selecting a row that cannot be called puts the reason in the status bar.
// Selecting a row that can be called after it puts the day's line back: the reason of a
// row no longer selected would be read as this row's.
TEST_F(ParvistoPViewTest, SelectedUnableRowSaysWhyInTheStatusBar) {
  const std::string dayLine = frame->GetStatusBar()->GetStatusText(0).ToStdString();
  ASSERT_EQ(0u, dayLine.find("Today: ")) << dayLine;
  long unable = -1;
  for (long i = 0; i < view->GetItemCount() && unable < 0; ++i)
    if (view->GetItemText(i, 10).StartsWith("UNABLE")) unable = i;
  ASSERT_GE(unable, 0);
  const auto select = [this](long line) {
    wxListEvent event(wxEVT_LIST_ITEM_SELECTED, view->GetId());
    event.m_itemIndex = line;
    view->GetEventHandler()->ProcessEvent(event);
    return frame->GetStatusBar()->GetStatusText(0).ToStdString();
  };
  const std::string text = select(unable);
  EXPECT_EQ(0u, text.find(view->GetItemText(unable, 1).ToStdString() + ": ")) << text;
  EXPECT_NE(std::string::npos, text.find("service could not call or text")) << text;

  // Over its status the list's tooltip says the same whole, after the status; over its
  // name, and over a row that can be called, nothing.
  const int statusAt = calllist::DisplayPosition(calllist::kColStatus);
  // A point of the lines' window, as the pointer's moves give it (below the heading).
  auto centre = [&](long line, int position) {
    wxRect cell, row;
    EXPECT_TRUE(view->GetSubItemRect(line, position, cell));
    EXPECT_TRUE(view->GetItemRect(line, row));
    const int heading = view->GetItemRect(0, row) ? row.y : 0;
    return wxPoint(cell.x + cell.width / 2, cell.y - heading + cell.height / 2);
  };
  const std::string tip = view->TipAt(centre(unable, statusAt)).ToStdString();
  EXPECT_EQ(0u, tip.find(view->GetItemText(unable, 10).ToStdString() + ": ")) << tip;
  EXPECT_EQ(text.substr(text.find(": ") + 2), tip.substr(tip.find(": ") + 2));
  EXPECT_EQ("", view->TipAt(centre(unable, 1)));
  long callable = -1;
  for (long i = 0; i < view->GetItemCount() && callable < 0; ++i)
    if (view->GetItemText(i, 10).StartsWith("Ready")) callable = i;
  ASSERT_GE(callable, 0);
  EXPECT_EQ("", view->TipAt(centre(callable, statusAt)));
  EXPECT_EQ(dayLine, select(callable)) << "the reason stayed after a callable row was selected";
  EXPECT_EQ(text, select(unable));
}

// An UNABLE row says why in its Reason column, whole in the column, whatever the service
// wrote over its status; a reason the service or the office gave stands.
TEST_F(ParvistoPViewTest, UnableRowsSayWhyInTheReasonColumn) {
  Exec("DELETE FROM CurrentDay");
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, SchoolID, Session, Status, DayPhone, "
      "Block1, ContactFirstName, ContactLastName, Response2) VALUES "
      "('U1', 'Ames', 'Al', 5, 'AM', 'UNABLE to find record', 'NONE', 0, '', '', ''), "
      "('U2', 'Bell', 'Bo', 5, 'AM', 'UNABLE to Call', '07700900001', 1, 'Ann', 'Bell', ''), "
      "('U3', 'Cole', 'Cy', 5, 'AM', 'UNABLE to call/txt ', '07700900001', 0, 'Ann', 'Cole', "
      "''), "
      "('U4', 'Dunn', 'Di', 5, 'AM', 'UNABLE to Call', '', 0, 'Ann', 'Dunn', 'Ill')");
  // A window with room for the reasons beside the replies.
  frame->SetSize(1800, 600);
  frame->SendSizeEvent();
  Doc().RefreshViews();
  RunEventLoopFor(50);
  const int reasonAt = DisplayPosition(kColReason);
  const std::map<std::string, std::string> expected = {{"U1", "No parent contact in the MIS"},
                                                       {"U2", "No usable number"},
                                                       {"U3", "Service could not call or text"},
                                                       {"U4", "Ill"}};
  ASSERT_EQ(4, view->GetItemCount());
  wxClientDC dc(view);
  dc.SetFont(view->GetFont());
  for (long i = 0; i < view->GetItemCount(); ++i) {
    const std::string id = view->GetItemText(i, 0).ToStdString();
    SCOPED_TRACE(id);
    const wxString shown = view->GetItemText(i, reasonAt);
    EXPECT_EQ(expected.at(id), shown.ToStdString());
    EXPECT_LE(dc.GetTextExtent(shown).x + 8, view->GetColumnWidth(reasonAt));
  }
}

// Every line the status bar's first pane gives the office fits it whole at the main
// window's size on a screen 1280 wide (the screen's height less 50): the day's counts
// with what to do next, and why a row cannot be called, after a long name.
TEST_F(ParvistoPViewTest, TheStatusBarLinesFitAtTheDefaultSize) {
  frame->SetSize(1280, 974);
  frame->SendSizeEvent();
  RunEventLoopFor(50);
  wxStatusBar* status = frame->GetStatusBar();
  wxRect pane;
  ASSERT_TRUE(status->GetFieldRect(0, pane));
  wxClientDC dc(status);
  dc.SetFont(status->GetFont());
  calllist::CallRuleSettings settings;
  settings.CallMode = 2;
  settings.Country = 1;
  auto reason = [&](const char* said, const char* contact, const char* phone) {
    calllist::CallListRow row;
    row.RecID = "P1";
    row.Status = said;
    row.Session = "AM";
    row.ContactFirstName = *contact ? "Ann" : "";
    row.ContactLastName = contact;
    row.DayPhone = phone;
    return "Featherstonehaugh-Smythe: " + calllist::UnableReason(row, settings);
  };
  auto day = [](long long toCall, long long sent, long long back, bool afterSendReceive,
                long long calledEarlier = 0, const std::string& added = "") {
    calllist::DaySummary d;
    d.toCall = toCall, d.sent = sent, d.resultsBack = back, d.unable = 300;
    d.calledEarlier = calledEarlier;
    return calllist::DaySummaryText(d, afterSendReceive, added);
  };
  const std::string lines[] = {
      day(2000, 0, 0, false),
      day(300, 0, 0, false, 0, "300 absent pupils added. "),
      day(0, 0, 0, false, 2000),
      day(0, 1999, 1500, true),
      day(0, 1999, 1999, true),
      day(0, 0, 0, true),
      reason("UNABLE to find record ", "", ""),
      reason("UNABLE to call/txt ", "Parent", "0770"),
      reason("UNABLE to call/txt ", "Parent", "07700900001"),
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    EXPECT_LE(dc.GetTextExtent(wxString::FromUTF8(line)).x, pane.width - 8) << pane.width;
  }
}

TEST_F(ParvistoPViewTest, ContextMenuKeysAndDoubleClickReachTheModel) {
  // Line 2 is SurnameC (P17): "Cancelled by user ".
  ASSERT_EQ("P17", view->GetItemText(2, 0).ToStdString());
  SelectOnly(2);
  std::unique_ptr<wxMenu> menu(view->BuildContextMenu());
  ASSERT_EQ(7u, menu->GetMenuItemCount());
  EXPECT_EQ("Stop Call", menu->FindItemByPosition(0)->GetItemLabelText());
  EXPECT_FALSE(menu->IsEnabled(CMainFrame::ToWxId(ID_STOP_CALL)));
  EXPECT_TRUE(menu->IsEnabled(CMainFrame::ToWxId(ID_SEND_CALL_AGAIN)));

  view->HandleKey(WXK_DELETE);  // back to ready, edited in place
  EXPECT_EQ("Ready to Call", view->GetItemText(2, 10).ToStdString());
  EXPECT_EQ("N/A", view->GetItemText(2, 14).ToStdString());
  EXPECT_EQ(std::vector<long>{2}, view->SelectedIndexes());

  view->HandleCommand(ID_SELECT_ALL);
  EXPECT_EQ(20u, view->SelectedIndexes().size());

  SelectOnly(2);
  Prompter().PushFields({{"Line", "5"}}, IDOK);
  view->HandleDoubleClick(2);
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("CMyPropertySheet1", Prompter().Calls()[0].name);
  EXPECT_EQ("2", Prompter().Calls()[0].fields.at("Line"));
  EXPECT_EQ(std::vector<long>{5}, view->SelectedIndexes());
  // The window the double-click opens reads its pupil from the document's call-list view,
  // which is this window.
  CallListLine line;
  ASSERT_EQ(static_cast<IDocView*>(view), Doc().GetCallListView());
  ASSERT_TRUE(Doc().GetCallListView()->LineAt(2, &line));
  EXPECT_EQ("P17", line.cells[0]);
  EXPECT_FALSE(Doc().GetCallListView()->LineAt(20, &line));

  Exec("UPDATE CurrentDay SET Surname = 'Zed' WHERE RecID = 'P19'");
  view->HandleKey(WXK_F5);
  EXPECT_EQ("Zed", view->GetItemText(19, 1).ToStdString());
}

// A right-click on a row acts on that row: one outside the selection becomes the only
// selected row before the context menu opens (its commands, such as "Send a text
// message", read the selection); one inside a selection keeps the selection. A real
// click through the display.
TEST_F(ParvistoPViewTest, RightClickSelectsTheRowUnderThePointer) {
  std::vector<long> atMenu;
  bool menuAsked = false;
  // In place of the popup, which would wait for a choice: the selection it would act on.
  wxEvtHandler menu;
  menu.Bind(wxEVT_CONTEXT_MENU, [&](wxContextMenuEvent&) {
    atMenu = view->SelectedIndexes();
    menuAsked = true;
  });
  view->PushEventHandler(&menu);
  struct Pop {
    wxWindow* window;
    ~Pop() { window->PopEventHandler(); }
  } pop{view};
  struct Case {
    std::vector<long> before;
    long clicked;
    std::vector<long> after;
  } const cases[] = {
      {{}, 3, {3}},
      {{0}, 4, {4}},
      {{1, 2}, 5, {5}},
      {{1, 2}, 2, {1, 2}},
  };
  wxUIActionSimulator mouse;
  for (const Case& c : cases) {
    SCOPED_TRACE("clicked " + std::to_string(c.clicked));
    for (long i = 0; i < view->GetItemCount(); ++i)
      view->SetItemState(i,
                         std::find(c.before.begin(), c.before.end(), i) != c.before.end()
                             ? wxLIST_STATE_SELECTED
                             : 0,
                         wxLIST_STATE_SELECTED);
    menuAsked = false;
    wxRect rect;
    ASSERT_TRUE(view->GetItemRect(c.clicked, rect));
    const wxPoint at = view->ClientToScreen(wxPoint(rect.x + 40, rect.y + rect.height / 2));
    mouse.MouseMove(at);
    // Apart from the click before, which a double-click would join.
    RunEventLoopFor(600);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(RunEventLoopUntil([&] { return menuAsked; }));
    EXPECT_EQ(c.after, atMenu);
    EXPECT_EQ(c.after, view->SelectedIndexes());
    // The commands read the pupils from the document's view.
    const std::vector<CallListLine> lines = Doc().GetCallListView()->SelectedLines();
    ASSERT_EQ(c.after.size(), lines.size());
    EXPECT_EQ(view->GetItemText(c.after.front(), 0).ToStdString(), lines.front().cells[0]);
  }
}

// The status bar's day counts agree with the ready-to-call count beside them after every
// refill of the day's list (the commands refill it: Get Late Students adds its pupils
// and refills), and the caption a printed report gave goes with its view.
TEST_F(ParvistoPViewTest, StatusBarAndCaptionFollowTheView) {
  wxStatusBar* status = frame->GetStatusBar();
  auto toCall = [&] {
    const std::string text = status->GetStatusText(0).ToStdString();
    EXPECT_EQ(0u, text.find("Today: ")) << text;
    return std::atoi(text.c_str() + 7);
  };
  frame->IdlePass();
  EXPECT_EQ(4, toCall());
  EXPECT_EQ("RTC: 4 ", status->GetStatusText(2));

  // Get Late Students' rows, then its refill.
  Exec(
      "INSERT INTO CurrentDay (RecID, Surname, Forename, SchoolID, Session, Status) VALUES "
      "('L1', 'Late', 'One', 5, 'LATE AM', 'Ready to Call'), "
      "('L2', 'Late', 'Two', 5, 'LATE AM', 'Ready to Text')");
  Doc().RefreshViews();
  frame->IdlePass();
  EXPECT_EQ(6, toCall());
  EXPECT_EQ("RTC: 6 ", status->GetStatusText(2));
  EXPECT_NE(std::string::npos, DayLog().find("Today: 6 to call, 8 sent, ")) << DayLog();

  // A report's view, titled by its print, then the day again.
  Doc().m_nDisplayMode = kModeAbsenceReport;
  Doc().RefreshViews();
  Doc().SetTitle("Historic Activity Report");
  EXPECT_EQ("Historic Activity Report - Parvisto", frame->GetTitle());
  EXPECT_EQ(6, toCall());
  Exec("UPDATE CurrentDay SET Status = 'Cancelled by user ' WHERE RecID = 'L2'");
  Doc().m_nDisplayMode = kModeCurrentDay;
  Doc().RefreshViews();
  EXPECT_EQ("Parvisto", frame->GetTitle());
  EXPECT_EQ(5, toCall());
}

}  // namespace
