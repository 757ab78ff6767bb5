/*
 * Shows a still picture or plays a GIF by composing frames on a canvas that OnPaint copies to the
 * window. Load must succeed before Draw has any effect. For an animation, Draw shows the current
 * frame and starts a one-shot timer; each tick disposes of that frame, moves to the next, shows it
 * and starts the timer again. StopAnimation breaks this chain but keeps the position, while UnLoad
 * also drops the pictures.
 */
#include "controls/ui/PictureEx.h"

#include <climits>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include "controls/GifFrames.h"

namespace {

wxBitmap DecodePicture(const uint8_t* data, size_t size, wxBitmapType type) {
  wxMemoryInputStream stream(data, size);
  wxImage image;
  {
    wxLogNull quiet;  // a frame that fails is left out without a message
    if (!image.LoadFile(stream, type)) return wxBitmap();
  }
  return wxBitmap(image);
}

}  // namespace

CPictureEx::CPictureEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), m_background(*wxWHITE), m_timer(this) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPictureEx::OnPaint, this);
  Bind(wxEVT_TIMER, &CPictureEx::OnTimer, this);
}

CPictureEx::~CPictureEx() { UnLoad(); }

bool CPictureEx::Load(const uint8_t* data, size_t size) {
  // The former picture goes first and m_bInitialised is set only at the very end, so after a
  // failed load Draw does nothing.
  UnLoad();
  if (data == nullptr || size == 0) return false;
  if (!IsGifData(data, size)) {
    m_single = DecodePicture(data, size, wxBITMAP_TYPE_ANY);
    if (!m_single.IsOk()) return false;
    m_pictureSize = m_single.GetSize();
  } else {
    m_bIsGif = true;
    int width = 0, height = 0;
    // The size comes from the GIF's screen, since a single frame may cover only part of it.
    GifScreenSize(data, size, width, height);
    m_pictureSize = wxSize(width, height);
    const int count = CountGifFrames(data, size);
    if (count == 0) return false;
    if (count == 1) {
      m_single = DecodePicture(data, size, wxBITMAP_TYPE_GIF);
      if (!m_single.IsOk()) return false;
    } else {
      for (const GifFrame& gif : ExtractGifFrames(data, size)) {
        Frame frame;
        frame.picture = DecodePicture(gif.image.data(), gif.image.size(), wxBITMAP_TYPE_GIF);
        // A frame that cannot be decoded is skipped and the others keep their order; the load
        // fails only when none is left.
        if (!frame.picture.IsOk()) continue;
        frame.left = gif.left;
        frame.top = gif.top;
        frame.width = gif.width;
        frame.height = gif.height;
        frame.delay = gif.delay;
        frame.disposal = gif.disposal;
        m_frames.push_back(frame);
      }
      if (m_frames.empty()) return false;
    }
  }
  if (m_pictureSize.x <= 0 || m_pictureSize.y <= 0) return false;
  SetClientSize(m_pictureSize);
  SetMinClientSize(m_pictureSize);
  m_canvas = wxBitmap(m_pictureSize);
  if (!m_canvas.IsOk()) return false;
  m_background = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
  // This first fill uses the menu colour; later clearing during the animation uses m_background.
  FillCanvas(wxRect(m_pictureSize), wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
  m_bInitialised = true;
  return true;
}

void CPictureEx::Draw() {
  if (!m_bInitialised) return;
  if (m_frames.size() > 1) {
    // A second call while playing must not show the frame again, as that would restart its wait.
    if (m_bPlaying) return;
    m_bPlaying = true;
    // Finish the disposal of the frame that was showing when the animation stopped.
    DisposeCurrentFrame();
    ShowCurrentFrame();
  } else if (m_single.IsOk()) {
    wxMemoryDC dc(m_canvas);
    dc.DrawBitmap(m_single, 0, 0, true);
    dc.SelectObject(wxNullBitmap);
    Refresh(false);
  }
}

void CPictureEx::ShowCurrentFrame() {
  const Frame& frame = m_frames[m_nCurrentFrame];
  wxMemoryDC dc(m_canvas);
  // Disposal 3 means the frame must later vanish and uncover what was there, so that area is
  // copied before the frame is drawn over it. The size is at least 1 by 1 because an empty bitmap
  // is not valid.
  if (frame.disposal == 3) {
    m_saveArea = wxBitmap(std::max(1, frame.width), std::max(1, frame.height));
    wxMemoryDC save(m_saveArea);
    save.Blit(0, 0, frame.width, frame.height, &dc, frame.left, frame.top);
  }
  dc.DrawBitmap(frame.picture, frame.left, frame.top, true);
  // The canvas has to be released from this context before a paint can draw it through another
  // one.
  dc.SelectObject(wxNullBitmap);
  Refresh(false);
  const uint32_t wait = GifFrameWaitMs(frame.delay);
  // The timer takes a signed int, so a longer wait is cut to INT_MAX instead of turning negative.
  m_timer.StartOnce(wait > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(wait));
}

// Must run while m_nCurrentFrame still names the frame on show. Disposal 2 clears just that
// frame's rectangle: one at 10,5 sized 20 by 8 leaves the rest of the canvas alone. Disposal 3
// puts the saved area back once and drops it; before a first showing there is none, hence the
// test. Other values leave the frame in place for the next to draw over.
void CPictureEx::DisposeCurrentFrame() {
  if (m_frames.empty()) return;
  const Frame& frame = m_frames[m_nCurrentFrame];
  if (frame.disposal == 2) {
    FillCanvas(wxRect(frame.left, frame.top, frame.width, frame.height), m_background);
  } else if (frame.disposal == 3 && m_saveArea.IsOk()) {
    wxMemoryDC dc(m_canvas);
    dc.DrawBitmap(m_saveArea, frame.left, frame.top, false);
    dc.SelectObject(wxNullBitmap);
    m_saveArea = wxBitmap();
  }
}

void CPictureEx::OnTimer(wxTimerEvent&) {
  // Ignores a tick that still arrives after the animation was stopped.
  if (!m_bPlaying) return;
  DisposeCurrentFrame();
  // With three frames, index 2 steps to 3 and wraps to 0; the whole canvas is cleared so that the
  // new round does not start on top of the last frame.
  if (++m_nCurrentFrame >= m_frames.size()) {
    m_nCurrentFrame = 0;
    FillCanvas(wxRect(m_pictureSize), m_background);
  }
  ShowCurrentFrame();
}

void CPictureEx::StopAnimation() {
  m_bPlaying = false;
  m_timer.Stop();
}

void CPictureEx::UnLoad() {
  // The timer stops before the frames are cleared, because a tick would index into them.
  StopAnimation();
  m_single = wxBitmap();
  m_frames.clear();
  m_canvas = wxBitmap();
  m_saveArea = wxBitmap();
  m_pictureSize = wxSize();
  m_nCurrentFrame = 0;
  m_bIsGif = false;
  m_bInitialised = false;
  m_background = *wxWHITE;
}

void CPictureEx::FillCanvas(const wxRect& rect, const wxColour& colour) {
  if (!m_canvas.IsOk()) return;
  wxMemoryDC dc(m_canvas);
  // Without the transparent pen the rectangle would get an outline in the pen's colour.
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(rect);
  dc.SelectObject(wxNullBitmap);
}

void CPictureEx::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  // Any part of the window beyond the canvas, or all of it when nothing is loaded, shows the
  // parent's background.
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
  dc.Clear();
  if (m_canvas.IsOk()) dc.DrawBitmap(m_canvas, 0, 0, false);
}
