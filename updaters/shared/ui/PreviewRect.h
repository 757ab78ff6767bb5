// The picture of the updaters' progress window: a bitmap scaled to fit the control with
// its aspect kept, the margins filled with the button-face colour.
#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

class CPreviewRect : public wxPanel {
 public:
  CPreviewRect(wxWindow* parent, const wxSize& size);

  void LoadPicture(const wxBitmap& picture);
  bool HasScaled() const { return m_scaled.IsOk(); }
  wxSize ScaledSize() const { return m_scaled.IsOk() ? m_scaled.GetSize() : wxSize(0, 0); }

 private:
  void Rescale(const wxSize& client);
  void OnPaint(wxPaintEvent& event);
  void OnSize(wxSizeEvent& event);

  wxBitmap m_source;
  wxBitmap m_scaled;
};
