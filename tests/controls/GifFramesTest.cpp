#include <gtest/gtest.h>

#include "controls/GifFrames.h"
#include "controls/HMXStatic.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A GIF assembled from blocks; the image data is not real LZW, which the splitter never
// decodes.
struct GifBuilder {
  Bytes bytes;
  explicit GifBuilder(bool colourTable = true) {
    const char* sig = "GIF89a";
    bytes.assign(sig, sig + 6);
    Add({32, 0, 32, 0, static_cast<uint8_t>(colourTable ? 0x80 : 0x00), 0, 0});
    if (colourTable) Add({0, 0, 0, 255, 255, 255});
  }
  void Add(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  void Control(unsigned delay, int disposal) {
    Add({0x21, 0xF9, 4, static_cast<uint8_t>(disposal << 2), static_cast<uint8_t>(delay & 0xFF),
         static_cast<uint8_t>(delay >> 8), 0, 0});
  }
  void Comment() { Add({0x21, 0xFE, 3, 'a', 'b', 'c', 0}); }
  void Image(int left, int top, int w, int h, bool localTable = false) {
    Add({0x2C, static_cast<uint8_t>(left), 0, static_cast<uint8_t>(top), 0, static_cast<uint8_t>(w),
         0, static_cast<uint8_t>(h), 0, static_cast<uint8_t>(localTable ? 0x80 : 0)});
    if (localTable) Add({1, 2, 3, 4, 5, 6});
    Add({2, 2, 0x44, 0x01, 2, 0x55, 0x66, 0});
  }
  void PlainText() { Add({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 2, 'h', 'i', 0}); }
  void End() { bytes.push_back(0x3B); }
};

TEST(ControlsGif, SignatureAndScreen) {
  GifBuilder g;
  g.End();
  EXPECT_TRUE(IsGifData(g.bytes.data(), g.bytes.size()));
  Bytes old = g.bytes;
  old[4] = '7';
  EXPECT_TRUE(IsGifData(old.data(), old.size()));
  const char* png = "\x89PNG\r\n";
  EXPECT_FALSE(IsGifData(reinterpret_cast<const uint8_t*>(png), 6));
  EXPECT_FALSE(IsGifData(g.bytes.data(), 5));
  int w = 0, h = 0;
  EXPECT_TRUE(GifScreenSize(g.bytes.data(), g.bytes.size(), w, h));
  EXPECT_EQ(32, w);
  EXPECT_EQ(32, h);
}

TEST(ControlsGif, FramesCarryDelayDisposalPlaceAndAStandAloneImage) {
  GifBuilder g;
  const size_t prefix = g.bytes.size();
  g.Add({0x21, 0xFF, 2, 'N', 'S', 0});  // application block before the first frame
  const size_t first = g.bytes.size();
  g.Control(10, 2);
  g.Comment();  // inside the frame: kept in it
  g.Image(1, 2, 30, 28);
  const size_t second = g.bytes.size();
  g.Image(4, 5, 6, 7, true);  // no graphic control extension
  g.Control(3, 3);
  g.PlainText();
  g.End();

  const Bytes& d = g.bytes;
  EXPECT_EQ(3, CountGifFrames(d.data(), d.size()));
  std::vector<GifFrame> frames = ExtractGifFrames(d.data(), d.size());
  ASSERT_EQ(3u, frames.size());
  EXPECT_EQ(10u, frames[0].delay);
  EXPECT_EQ(2, frames[0].disposal);
  EXPECT_EQ((std::vector<int>{1, 2, 30, 28}),
            (std::vector<int>{frames[0].left, frames[0].top, frames[0].width, frames[0].height}));
  Bytes want(d.begin(), d.begin() + prefix);
  want.insert(want.end(), d.begin() + first, d.begin() + second);
  want.push_back(0x3B);
  EXPECT_EQ(want, frames[0].image);

  EXPECT_EQ(kGifNoDelay, frames[1].delay);
  EXPECT_EQ(0, frames[1].disposal);
  EXPECT_EQ(4, frames[1].left);
  EXPECT_EQ(7, frames[1].height);
  // A plain-text frame keeps the place of the frame before it.
  EXPECT_EQ(3u, frames[2].delay);
  EXPECT_EQ(3, frames[2].disposal);
  EXPECT_EQ(4, frames[2].left);
  EXPECT_EQ(6, frames[2].width);
}

TEST(ControlsGif, DamagedDataStopsAtTheLastWholeFrame) {
  GifBuilder g(false);
  g.Control(10, 2);
  g.Image(0, 0, 32, 32);
  g.Control(10, 2);
  g.Image(0, 0, 32, 32);
  const Bytes whole = g.bytes;
  struct Case {
    Bytes data;
    int frames;
  };
  Bytes truncated(whole.begin(), whole.end() - 3);
  Bytes unknown = whole;
  unknown.push_back(0x99);
  Bytes noTrailer = whole;
  GifBuilder empty;
  empty.End();
  Bytes header(whole.begin(), whole.begin() + 8);
  const Case cases[] = {
      {truncated, 1}, {unknown, 2}, {noTrailer, 2}, {empty.bytes, 0}, {header, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.frames, CountGifFrames(c.data.data(), c.data.size()));
    EXPECT_EQ(static_cast<size_t>(c.frames), ExtractGifFrames(c.data.data(), c.data.size()).size());
  }
}

TEST(ControlsGif, FrameWaits) {
  struct Case {
    uint32_t delay, ms;
  };
  const Case cases[] = {{0, 100},  {4, 100},    {5, 50},
                        {10, 100}, {250, 2500}, {kGifNoDelay, 0xFFFFFFF6u}};
  for (const Case& c : cases) EXPECT_EQ(c.ms, GifFrameWaitMs(c.delay)) << c.delay;
}

TEST(ControlsStatic, FontHeightsAndColours) {
  struct Case {
    int points, dpi, height;
  };
  const Case cases[] = {{10, 96, -13}, {12, 96, -16}, {8, 96, -11}, {10, 120, -17}, {10, 72, -10}};
  for (const Case& c : cases)
    EXPECT_EQ(c.height, FontHeightFromPoints(c.points, c.dpi)) << c.points << "@" << c.dpi;
  constexpr ColorRef red = MakeColorRef(255, 0, 0);
  EXPECT_EQ(0x0000FFu, red);
  EXPECT_EQ(200, ColorRefBlue(0xC80000));
  EXPECT_EQ(0xE100C8u, MakeColorRef(0xC8, 0, 0xE1));
}

TEST(ControlsHyperLink, LookAndReleaseByState) {
  const HyperLinkColours colours;
  struct LookCase {
    bool disabled, hover, pressed, underlineNormal;
    bool grey;
    ColorRef text;
    bool underlineHidden;
  };
  const LookCase looks[] = {
      {false, false, false, false, false, 0xFF0000, true},
      {false, false, false, true, false, 0xFF0000, false},
      {false, true, false, false, false, 0x0000FF, false},
      {false, true, true, false, false, 0xE100C8, false},
      {false, false, true, false, false, 0xFF0000, true},  // pressed, mouse outside
      {true, true, true, false, true, 0, true},
  };
  for (const LookCase& c : looks) {
    const HyperLinkLook look =
        LookOfHyperLink(colours, c.disabled, c.hover, c.pressed, c.underlineNormal);
    EXPECT_EQ(c.grey, look.greyText);
    if (!c.grey) {
      EXPECT_EQ(c.text, look.text);
    }
    EXPECT_EQ(c.underlineHidden, look.underlineInBackground);
  }
  struct ReleaseCase {
    bool disabled, over, address, openOnClick, notifyStyle;
    bool open, notify;
  };
  const ReleaseCase releases[] = {
      {false, true, true, true, true, true, true},    {false, true, true, false, true, false, true},
      {false, false, true, true, true, false, false}, {true, true, true, true, true, false, false},
      {false, true, false, true, true, false, true},  {false, true, true, true, false, true, false},
  };
  for (const ReleaseCase& c : releases) {
    const HyperLinkRelease r =
        ReleaseOfHyperLink(c.disabled, c.over, c.address, c.openOnClick, c.notifyStyle);
    EXPECT_EQ(c.open, r.open);
    EXPECT_EQ(c.notify, r.notify);
  }
}

}  // namespace
