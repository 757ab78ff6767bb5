#include <cstdlib>
#include <fstream>
#include <iterator>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/mstream.h>
#include <wx/panel.h>

#include "controls/GifFrames.h"
#include "controls/ui/HMXStatic.h"
#include "controls/ui/HyperLink.h"
#include "controls/ui/PictureEx.h"
#include "platform/Opener.h"
#include "tests/controls/WxTestEnv.h"

namespace {

std::vector<uint8_t> WaitGif() {
  const char* dir = std::getenv("PV_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/resources/PleaseWait.gif", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ControlsUi : public ::testing::Test {
 protected:
  ControlsUi() {
    frame = new wxFrame(nullptr, wxID_ANY, "controls");
    panel = new wxPanel(frame);
    frame->Show();
  }
  ~ControlsUi() override { frame->Destroy(); }
  wxFrame* frame;
  wxPanel* panel;
};

TEST_F(ControlsUi, ColourStaticSetsColoursTransparencyAndFonts) {
  auto* text = new CHMXStatic(panel, wxID_ANY, "Heading");
  EXPECT_TRUE(text->IsTransparent());
  EXPECT_EQ(FromWxColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
            text->GetTextColor());

  text->SetTextColor(MakeColorRef(255, 0, 0));
  EXPECT_EQ(*wxRED, text->GetForegroundColour());
  text->SetTransparent(false);
  text->SetBackgroundColor(MakeColorRef(255, 0, 0));
  EXPECT_EQ(*wxRED, text->GetBackgroundColour());
  text->SetTransparent(true);
  EXPECT_EQ(panel->GetBackgroundColour(), text->GetBackgroundColour());

  text->SetFontStyle(10, false, true, "Tahoma");
  EXPECT_EQ(wxFONTSTYLE_ITALIC, text->GetFont().GetStyle());
  EXPECT_EQ(wxFONTWEIGHT_NORMAL, text->GetFont().GetWeight());
  EXPECT_EQ("Tahoma", text->GetFont().GetFaceName());
  text->SetBold(true);
  EXPECT_EQ(wxFONTWEIGHT_BOLD, text->GetFont().GetWeight());
  EXPECT_EQ(wxFONTSTYLE_ITALIC, text->GetFont().GetStyle());
  text->SetBold(false);
  EXPECT_EQ(wxFONTWEIGHT_NORMAL, text->GetFont().GetWeight());
}

TEST_F(ControlsUi, HyperLinkSizesToTextAndClicksOpenAndNotify) {
  pv::CRecordingOpener opener;
  auto* link = new CHyperLink(panel, 1234, "Forgotten password", wxPoint(10, 10));
  link->SetOpener(&opener);
  link->SetURL("https://example.org/forgot");
  int commands = 0;
  panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { commands += e.GetId() == 1234; });

  wxClientDC dc(link);
  dc.SetFont(link->GetFont());
  const wxSize text = dc.GetTextExtent("Forgotten password");
  EXPECT_EQ(wxSize(text.x + 6, text.y + 3), link->GetClientSize());
  EXPECT_EQ("https://example.org/forgot", link->GetToolTipText());

  auto press = [&](wxPoint down, wxPoint up) {
    wxMouseEvent d(wxEVT_LEFT_DOWN);
    d.SetPosition(down);
    link->GetEventHandler()->ProcessEvent(d);
    EXPECT_TRUE(link->IsPressed() || !link->IsEnabled());
    wxMouseEvent u(wxEVT_LEFT_UP);
    u.SetPosition(up);
    link->GetEventHandler()->ProcessEvent(u);
  };
  const wxPoint inside(5, 5);
  struct Case {
    bool openOnClick, enabled;
    wxPoint up;
    size_t opened;
    int commands;
  };
  const Case cases[] = {
      {true, true, inside, 1, 1},
      {true, true, wxPoint(-40, -40), 0, 0},  // released outside the link
      {false, true, inside, 0, 1},
      {true, false, inside, 0, 0},
  };
  for (const Case& c : cases) {
    opener = pv::CRecordingOpener();
    commands = 0;
    link->SetOpenOnClick(c.openOnClick);
    link->Enable(c.enabled);
    press(inside, c.up);
    EXPECT_EQ(c.opened, opener.Targets().size());
    EXPECT_EQ(c.commands, commands);
    EXPECT_FALSE(link->IsPressed());
  }
  link->Enable(false);
  EXPECT_TRUE(link->CurrentLook().greyText);
}

TEST_F(ControlsUi, PictureAnimatesTheWaitGifAndStops) {
  const std::vector<uint8_t> gif = WaitGif();
  ASSERT_FALSE(gif.empty());
  auto* picture = new CPictureEx(panel, 300);
  ASSERT_TRUE(picture->Load(gif.data(), gif.size()));
  EXPECT_EQ(12u, picture->FrameCount());
  EXPECT_EQ(wxSize(32, 32), picture->PictureSize());
  EXPECT_EQ(wxSize(32, 32), picture->GetClientSize());
  picture->Draw();
  EXPECT_TRUE(picture->IsPlaying());
  EXPECT_TRUE(RunEventLoopUntil([picture] { return picture->CurrentFrame() >= 2u; }));
  picture->StopAnimation();
  EXPECT_FALSE(picture->IsPlaying());
  const size_t stoppedAt = picture->CurrentFrame();
  RunEventLoopFor(150);
  EXPECT_EQ(stoppedAt, picture->CurrentFrame());
  picture->Draw();  // resumes from where it stopped
  EXPECT_TRUE(picture->IsPlaying());
  EXPECT_EQ(stoppedAt, picture->CurrentFrame());
  picture->UnLoad();
  EXPECT_FALSE(picture->IsPlaying());
  EXPECT_EQ(0u, picture->FrameCount());
}

TEST_F(ControlsUi, PictureShowsStillPicturesAndRejectsJunk) {
  auto* picture = new CPictureEx(panel, 300);
  const std::vector<uint8_t> gif = WaitGif();
  const std::vector<GifFrame> frames = ExtractGifFrames(gif.data(), gif.size());
  ASSERT_FALSE(frames.empty());
  ASSERT_TRUE(picture->Load(frames[0].image.data(), frames[0].image.size()));
  EXPECT_EQ(0u, picture->FrameCount());  // one frame: decoded whole, shown still
  picture->Draw();
  EXPECT_FALSE(picture->IsPlaying());

  wxImage image(20, 10);
  wxMemoryOutputStream out;
  ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
  std::vector<uint8_t> png(out.GetSize());
  out.CopyTo(png.data(), png.size());
  ASSERT_TRUE(picture->Load(png.data(), png.size()));
  EXPECT_EQ(wxSize(20, 10), picture->PictureSize());
  picture->Draw();
  EXPECT_FALSE(picture->IsPlaying());

  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(picture->Load(junk, sizeof junk));
  std::vector<uint8_t> headerOnly(gif.begin(), gif.begin() + 30);
  headerOnly.push_back(0x3B);
  EXPECT_FALSE(picture->Load(headerOnly.data(), headerOnly.size()));
}

}  // namespace
