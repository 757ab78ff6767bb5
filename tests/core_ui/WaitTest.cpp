/*
 * Drives the document's wait calls against a recording window and reads the outcome from that
 * window's fields, its call list and the document's own state. ShowWait opens the wait, the
 * update, range, position and status calls change it while it is open, and CloseWait or the
 * document's destructor ends it. The fixture attaches the window before each of its tests; the
 * last test attaches one late, to see the state kept without it.
 */
#include <gtest/gtest.h>

#include "tests/core/DocFixture.h"
#include "platform/WaitWindow.h"

namespace {

class WaitTest : public ::testing::Test {
 protected:
  WaitTest() { doc.SetWaitWindow(&window); }
  // Declared before the fixture so that it is destroyed after it: the document closes an open wait
  // in its destructor and still needs the window then.
  CRecordingWaitWindow window;
  DocFixture fix;
  CParvistoPDoc& doc = fix.Doc();
};

TEST_F(WaitTest, ShowWaitCreatesOnceAndOnlyEverShowsControls) {
  doc.ShowWait("Getting Student Data", true, true);
  EXPECT_TRUE(window.exists);
  EXPECT_EQ(1, window.created);
  EXPECT_EQ("Getting Student Data", window.first);
  EXPECT_EQ("", window.second);
  EXPECT_TRUE(window.progressVisible);
  EXPECT_TRUE(window.cancelVisible);
  EXPECT_EQ(1, window.shown);

  // Set by hand, so the second ShowWait has a raised flag that it could wrongly clear.
  window.cancelled = true;
  doc.SetWaitStatusLine("Connecting");
  doc.ShowWait("Validating data", false, false);
  EXPECT_EQ(1, window.created);  // the same window
  EXPECT_EQ("Validating data", window.first);
  EXPECT_EQ("Connecting", window.second);  // the second line keeps its text
  EXPECT_TRUE(window.progressVisible);
  EXPECT_TRUE(window.cancelVisible);
  EXPECT_EQ(1, doc.IsWaitCancelled());  // the flag keeps its value
}

TEST_F(WaitTest, UpdateWaitHidesProgressButNeverCancel) {
  doc.UpdateWait("ignored", true, true, "ignored");
  EXPECT_EQ(0, window.created);  // no window: nothing is created
  EXPECT_TRUE(window.calls.empty());

  doc.ShowWait("first", false, true);
  // The upper bound comes first. Setting a range also brings up the progress bar that ShowWait was
  // told to leave out.
  doc.SetWaitRange(20, 0);
  EXPECT_TRUE(window.progressVisible);
  EXPECT_EQ(0, window.lower);
  EXPECT_EQ(20, window.upper);
  doc.SetWaitPos(7);
  EXPECT_EQ(7, window.pos);

  doc.UpdateWait("one", false, false, "two");
  EXPECT_FALSE(window.progressVisible);
  EXPECT_TRUE(window.cancelVisible);
  EXPECT_TRUE(window.pictureVisible);
  EXPECT_EQ("one", window.first);
  EXPECT_EQ("two", window.second);
  EXPECT_EQ("ShowNow", window.calls.back());
}

TEST_F(WaitTest, CloseWaitEndsTheWindowAndANewOneStartsClear) {
  doc.CloseWait();  // none open: nothing to destroy
  EXPECT_EQ(0, window.destroyed);

  doc.ShowWait("a", true, true);
  // Leaves a second line and a raised flag behind, so the checks after the reopening have
  // something to find cleared.
  doc.UpdateWait("a", true, true, "b");
  window.cancelled = true;
  doc.CloseWait();
  EXPECT_EQ(1, window.destroyed);
  EXPECT_FALSE(doc.IsWaitOpen());
  EXPECT_EQ(0, doc.IsWaitCancelled());

  // Counted after CloseWait, so the calls that closed the window are already in it.
  const size_t calls = window.calls.size();
  doc.SetWaitRange(5, 0);
  doc.SetWaitPos(3);
  doc.SetWaitStatusLine("x");
  EXPECT_EQ(calls, window.calls.size());  // without a window nothing reaches it

  doc.ShowWait("again");
  EXPECT_EQ(2, window.created);
  EXPECT_EQ("", window.second);
  EXPECT_FALSE(window.progressVisible);
  EXPECT_FALSE(window.cancelVisible);
  EXPECT_EQ(0, doc.IsWaitCancelled());
}

TEST(WaitWithoutWindow, DocumentKeepsStateAndDestructorCloses) {
  CRecordingWaitWindow window;
  {
    // The inner scope ends the document while the window still lives to be read. The window is
    // attached only after CloseWait, so the one destroy counted comes from the destructor.
    DocFixture fix;
    CParvistoPDoc& doc = fix.Doc();
    doc.ShowWait("no window yet");
    EXPECT_TRUE(doc.IsWaitOpen());
    EXPECT_EQ(0, doc.IsWaitCancelled());
    EXPECT_EQ(1, doc.PumpMessages());  // no main window: nothing to wait for
    doc.SetWaitWindow(nullptr);
    doc.CloseWait();
    doc.SetWaitWindow(&window);
    doc.ShowWait("open at the end");
  }
  EXPECT_EQ(1, window.destroyed);
}

}  // namespace
