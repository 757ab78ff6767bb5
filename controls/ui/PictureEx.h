// A picture control that plays an animated GIF: the file is split into its frames once
// when it is loaded, and each frame is drawn into an off-screen canvas with the delay and
// disposal the file gives it. Data that is not an animated GIF is shown still.
//
// The frames are drawn on the user-interface thread from a one-shot timer rather than on
// a thread of their own: the canvas then never needs a lock, and stopping is immediate.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/timer.h>

class CPictureEx : public wxControl {
 public:
  struct Frame {
    wxBitmap picture;
    int left = 0, top = 0, width = 0, height = 0;
    uint32_t delay = 0;
    int disposal = 0;
  };

  CPictureEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~CPictureEx() override;

  // Decodes the data; true when a picture is ready to draw. The control takes the
  // picture's size.
  bool Load(const uint8_t* data, size_t size);
  // Starts the animation of a GIF of more than one frame, else shows the still picture.
  void Draw();
  void StopAnimation();
  void UnLoad();

  bool IsPlaying() const { return m_bPlaying; }
  size_t FrameCount() const { return m_frames.size(); }
  size_t CurrentFrame() const { return m_nCurrentFrame; }
  wxSize PictureSize() const { return m_pictureSize; }
  const wxBitmap& Canvas() const { return m_canvas; }

 protected:
  wxSize DoGetBestClientSize() const override { return m_pictureSize; }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnTimer(wxTimerEvent& event);
  void FillCanvas(const wxRect& rect, const wxColour& colour);
  void ShowCurrentFrame();
  void DisposeCurrentFrame();

  wxSize m_pictureSize;
  wxColour m_background;
  bool m_bIsGif = false;
  bool m_bPlaying = false;
  bool m_bInitialised = false;
  size_t m_nCurrentFrame = 0;
  wxBitmap m_canvas;
  wxBitmap m_saveArea;  // what a restore-to-previous frame covered
  wxBitmap m_single;
  std::vector<Frame> m_frames;
  wxTimer m_timer;
};
