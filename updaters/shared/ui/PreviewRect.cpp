/*
 * Keeps the picture as loaded beside a copy scaled to the control, and paints only the copy.
 * Loading a picture or resizing the control renews the copy through Rescale, and painting fills
 * whatever area it leaves free.
 */
#include "updaters/shared/ui/PreviewRect.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "updaters/shared/PreviewRules.h"

CPreviewRect::CPreviewRect(wxWindow* parent, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size) {
  // wxAutoBufferedPaintDC requires this style; the background is then not erased beforehand, so
  // OnPaint has to cover the whole client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CPreviewRect::OnPaint, this);
  Bind(wxEVT_SIZE, &CPreviewRect::OnSize, this);
}

void CPreviewRect::LoadPicture(const wxBitmap& picture) {
  m_source = picture;
  m_scaled = wxBitmap();
  Rescale(GetClientSize());
  Refresh();
}

void CPreviewRect::Rescale(const wxSize& client) {
  // Cleared first, so that each early return leaves no stale copy and OnPaint fills the control
  // with the face colour.
  m_scaled = wxBitmap();
  if (!m_source.IsOk()) return;
  const PreviewRect fit = previewrules::GetFitSize(m_source.GetWidth(), m_source.GetHeight(),
                                                   PreviewRect{0, 0, client.x, client.y});
  if (fit.IsEmpty()) return;
  // Scaling starts from m_source each time, so repeated resizing does not add up losses.
  const wxImage scaled =
      m_source.ConvertToImage().Scale(fit.Width(), fit.Height(), wxIMAGE_QUALITY_HIGH);
  if (scaled.IsOk()) m_scaled = wxBitmap(scaled);
}

void CPreviewRect::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  if (!m_scaled.IsOk()) {
    dc.DrawRectangle(0, 0, client.x, client.y);
    return;
  }
  const int w = m_scaled.GetWidth(), h = m_scaled.GetHeight();
  dc.DrawBitmap(m_scaled, 0, 0);
  // The bitmap sits at the top left, so margins arise only on the right and below. A 145 by 62
  // bitmap in a 145 by 90 client leaves a strip 28 high at the bottom.
  if (w < client.x) dc.DrawRectangle(w, 0, client.x - w, client.y);
  if (h < client.y) dc.DrawRectangle(0, h, client.x, client.y - h);
}

void CPreviewRect::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (!m_source.IsOk()) return;
  const wxSize client = event.GetSize();
  const wxSize have = ScaledSize();
  if (!HasScaled() || previewrules::NeedsRescale(true, have.x, have.y, client.x, client.y))
    Rescale(client);
  Refresh();
}
