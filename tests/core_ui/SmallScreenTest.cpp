// The main window on a screen of 1024x768, the smallest an office desk has: every toolbar
// button and the view-mode list stand on the bar itself, and the list opens with its first
// entry in view whichever entry is chosen. Read from the toolkit's own widgets.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/statusbr.h>

#include "calllist/DaySummary.h"
#include "core/MainFrameModel.h"
#include "core/ui/MainFrame.h"
#include "tests/controls/WxTestEnv.h"
#include "tests/core/DocFixture.h"

namespace {

// The few toolkit calls the test reads the widgets with, found in the running program
// (the toolkit's headers are not part of the build).
struct Gtk {
  struct Rect {
    int x, y, width, height;
  };
  struct List {
    void* data;
    List* next;
    List* prev;
  };
  template <typename F>
  static F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }
  int (*nItems)(void*) = Get<int (*)(void*)>("gtk_toolbar_get_n_items");
  void* (*nthItem)(void*, int) = Get<void* (*)(void*, int)>("gtk_toolbar_get_nth_item");
  int (*childVisible)(void*) = Get<int (*)(void*)>("gtk_widget_get_child_visible");
  int (*mapped)(void*) = Get<int (*)(void*)>("gtk_widget_get_mapped");
  void (*allocation)(void*, Rect*) = Get<void (*)(void*, Rect*)>("gtk_widget_get_allocation");
  void* (*window)(void*) = Get<void* (*)(void*)>("gtk_widget_get_window");
  int (*origin)(void*, int*, int*) = Get<int (*)(void*, int*, int*)>("gdk_window_get_origin");
  void* (*toplevel)(void*) = Get<void* (*)(void*)>("gtk_widget_get_toplevel");
  void (*popup)(void*) = Get<void (*)(void*)>("gtk_combo_box_popup");
  void (*popdown)(void*) = Get<void (*)(void*)>("gtk_combo_box_popdown");
  void* (*popupAccessible)(void*) = Get<void* (*)(void*)>("gtk_combo_box_get_popup_accessible");
  void* (*accessibleWidget)(void*) = Get<void* (*)(void*)>("gtk_accessible_get_widget");
  List* (*children)(void*) = Get<List* (*)(void*)>("gtk_container_get_children");
  void (*freeList)(List*) = Get<void (*)(List*)>("g_list_free");
  const char* (*label)(void*) = Get<const char* (*)(void*)>("gtk_tool_button_get_label");
  int (*isA)(void*,
             unsigned long) = Get<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  unsigned long (*toolButtonType)() = Get<unsigned long (*)()>("gtk_tool_button_get_type");
  unsigned long (*toolbarType)() = Get<unsigned long (*)()>("gtk_toolbar_get_type");
  unsigned long (*containerType)() = Get<unsigned long (*)()>("gtk_container_get_type");

  bool Ready() const {
    return nItems && nthItem && childVisible && mapped && allocation && window && origin &&
           toplevel && popup && popdown && popupAccessible && accessibleWidget && children &&
           freeList && label && isA && toolButtonType && toolbarType && containerType;
  }
  // The toolkit's toolbar in the widget or under it.
  void* FindToolbar(void* widget) const {
    if (isA(widget, toolbarType())) return widget;
    if (!isA(widget, containerType())) return nullptr;
    void* found = nullptr;
    List* list = children(widget);
    for (List* it = list; it && !found; it = it->next) found = FindToolbar(it->data);
    freeList(list);
    return found;
  }
  // A widget's rectangle on the screen.
  Rect OnScreen(void* widget) const {
    Rect r{0, 0, 0, 0};
    allocation(widget, &r);
    int x = 0, y = 0;
    if (void* w = window(widget)) origin(w, &x, &y);
    // A widget without a window of its own is placed in its parent's.
    return Rect{x + r.x, y + r.y, r.width, r.height};
  }
};

// The whole screen as the display server has it (open lists included), by scrot.
void Screenshot(const std::string& name) {
  const char* dir = std::getenv("PV_SCREENSHOTS_DIR");
  if (!dir) return;
  RunEventLoopFor(200);
  const std::string path = std::string(dir) + "/" + name + ".png";
  EXPECT_EQ(0, std::system(("scrot -o '" + path + "' 2>/dev/null").c_str())) << path;
}

class SmallScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk.Ready());
    const wxRect screen = wxDisplay(0u).GetGeometry();
    ASSERT_EQ(1024, screen.width) << "run on a 1024x768 screen (PV_OWN_SCREEN)";
    ASSERT_EQ(768, screen.height);
    frame = new CMainFrame(fix.Doc());
    frame->Show();
    RunEventLoopFor(600);
  }
  void TearDown() override {
    if (frame) frame->Close(true);
    RunEventLoopFor(50);
  }
  DocFixture fix;
  Gtk gtk;
  CMainFrame* frame = nullptr;
};

TEST_F(SmallScreenTest, EveryToolbarButtonAndTheViewListStandOnTheBar) {
  void* bar = gtk.FindToolbar(frame->ToolBar()->GetHandle());
  ASSERT_NE(nullptr, bar);
  const Gtk::Rect barRect = gtk.OnScreen(bar);
  const wxRect frameRect = frame->GetScreenRect();
  std::vector<std::string> shown;
  for (int i = 0; i < gtk.nItems(bar); ++i) {
    void* item = gtk.nthItem(bar, i);
    if (!gtk.isA(item, gtk.toolButtonType())) continue;
    const char* text = gtk.label(item);
    if (!text) continue;
    SCOPED_TRACE(text);
    EXPECT_TRUE(gtk.childVisible(item) && gtk.mapped(item)) << "behind the overflow arrow";
    const Gtk::Rect r = gtk.OnScreen(item);
    EXPECT_LE(r.x + r.width, barRect.x + barRect.width);
    EXPECT_LE(r.x + r.width, frameRect.GetRight() + 1);
    shown.push_back(text);
  }
  EXPECT_EQ(ToolbarButtons().size(), shown.size());
  wxChoice* combo = frame->ToolBar()->ViewModeCombo();
  ASSERT_NE(nullptr, combo);
  EXPECT_TRUE(gtk.mapped(combo->GetHandle())) << "the view-mode list is behind the arrow";
  EXPECT_TRUE(combo->IsShownOnScreen());
  const Gtk::Rect list = gtk.OnScreen(combo->GetHandle());
  EXPECT_GT(list.width, 0);
  EXPECT_LE(list.x + list.width, barRect.x + barRect.width);
  EXPECT_LE(list.x + list.width, frameRect.GetRight() + 1);
  Screenshot("toolbar_1024x768");
}

TEST_F(SmallScreenTest, TheViewListOpensWithItsFirstEntryInView) {
  wxChoice* combo = frame->ToolBar()->ViewModeCombo();
  ASSERT_NE(nullptr, combo);
  void* box = combo->GetHandle();
  const char* const shots[] = {"viewlist_current_day", "viewlist_last_day_used",
                               "viewlist_current_report"};
  for (int chosen = 0; chosen < 3; ++chosen) {
    SCOPED_TRACE(chosen);
    fix.Doc().SetViewModeCombo(chosen);
    RunEventLoopFor(100);
    gtk.popup(box);
    RunEventLoopFor(600);
    void* menu = gtk.accessibleWidget(gtk.popupAccessible(box));
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(gtk.mapped(menu));
    const Gtk::Rect shownArea = gtk.OnScreen(gtk.toplevel(menu));
    std::vector<Gtk::Rect> entries;
    Gtk::List* items = gtk.children(menu);
    for (Gtk::List* it = items; it; it = it->next) entries.push_back(gtk.OnScreen(it->data));
    gtk.freeList(items);
    ASSERT_EQ(3u, entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(i);
      const Gtk::Rect& e = entries[i];
      // Whole inside the open list's window and on the screen.
      EXPECT_GE(e.y, shownArea.y);
      EXPECT_LE(e.y + e.height, shownArea.y + shownArea.height);
      EXPECT_GE(e.y, 0);
      EXPECT_LE(e.y + e.height, 768);
      if (i > 0) {
        EXPECT_GE(e.y, entries[i - 1].y + entries[i - 1].height);
      }
    }
    Screenshot(shots[chosen]);
    gtk.popdown(box);
    RunEventLoopFor(200);
  }
}

// The status bar's first pane at this size holds the day's counts and what to do next
// whole, beside the school's name: the name's pane takes the room its name needs.
TEST_F(SmallScreenTest, TheStatusBarSaysTheNextStepWhole) {
  struct Case {
    const char* school;
    long long toCall, sent, back, unable, calledEarlier;
    bool afterSendReceive;
    const char* note;
  };
  const Case cases[] = {
      {"Demo School", 280, 0, 0, 11, 0, false, ""},
      {"Demo School", 30, 280, 0, 11, 0, false, "30 late pupils added. "},
      {"Demo School", 0, 289, 120, 11, 0, true, ""},
      {"Demo School", 0, 0, 0, 0, 300, false, ""},
      // A long name gives way: it ends in "...", with its tooltip.
      {"St Mary Magdalene's Church of England Primary", 300, 0, 0, 30, 0, false,
       "300 absent pupils added. "},
  };
  wxStatusBar* status = frame->GetStatusBar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.school);
    fix.Doc().SchName = c.school;
    frame->IdlePass();
    RunEventLoopFor(100);
    calllist::DaySummary day;
    day.toCall = c.toCall, day.sent = c.sent, day.resultsBack = c.back, day.unable = c.unable;
    day.calledEarlier = c.calledEarlier;
    const std::string line = calllist::DaySummaryText(day, c.afterSendReceive, c.note);
    SCOPED_TRACE(line);
    wxRect pane, name;
    ASSERT_TRUE(status->GetFieldRect(0, pane));
    ASSERT_TRUE(status->GetFieldRect(1, name));
    wxClientDC dc(status);
    dc.SetFont(status->GetFont());
    EXPECT_LE(dc.GetTextExtent(wxString::FromUTF8(line)).x, pane.width - 8) << pane.width;
    // The school's name is not cut either, up to the length the pane was made for.
    if (std::string(c.school).size() < 20) {
      EXPECT_LE(dc.GetTextExtent(wxString::FromUTF8(c.school)).x, name.width - 8) << name.width;
    }
    frame->SetStatusText(wxString::FromUTF8(line), 0);
  }
  Screenshot("statusbar_1024x768");
}

}  // namespace
