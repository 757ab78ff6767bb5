#include "calllist/ui/CallListBackground.h"

#include <wx/dc.h>
#include <wx/generic/listctrl.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "calllist/ui/CallListBackgroundPng.inc"

namespace {

// The generic list scrolls a child window that draws its lines (beside its header window);
// the list itself holds the scroll bars.
wxWindow* FindLinesWindow(wxWindow& list) {
  if (auto* generic = dynamic_cast<wxGenericListCtrl*>(&list)) {
    const void* lines = generic->m_mainWin;
    for (wxWindow* child : list.GetChildren())
      if (static_cast<const void*>(child) == lines) return child;
  }
  return &list;
}

wxBitmap LoadPicture() {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxMemoryInputStream in(kCallListBackgroundPng, kCallListBackgroundPng_len);
  wxImage image(in, wxBITMAP_TYPE_PNG);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

}  // namespace

CCallListBackground::CCallListBackground(wxWindow& list)
    : m_lines(FindLinesWindow(list)), m_picture(LoadPicture()) {
  m_lines->SetBackgroundStyle(wxBG_STYLE_ERASE);
  m_lines->Bind(wxEVT_ERASE_BACKGROUND, &CCallListBackground::OnErase, this);
}

CCallListBackground::~CCallListBackground() {
  m_lines->Unbind(wxEVT_ERASE_BACKGROUND, &CCallListBackground::OnErase, this);
}

void CCallListBackground::Show(bool shown) {
  if (shown == m_shown) return;
  m_shown = shown;
  m_lines->Refresh(true);
}

void CCallListBackground::OnErase(wxEraseEvent& event) {
  if (!m_shown || !m_picture.IsOk()) {
    event.Skip();
    return;
  }
  wxDC* dc = event.GetDC();
  dc->SetBackground(wxBrush(m_lines->GetBackgroundColour()));
  dc->Clear();
  const wxSize size = m_lines->GetClientSize();
  // Centred in what is visible, whatever the scroll position: the erase DC is not
  // shifted by the scrolling, and the toolkit repaints the whole window after a scroll or a
  // resize.
  dc->DrawBitmap(m_picture, (size.x - m_picture.GetWidth()) / 2,
                 (size.y - m_picture.GetHeight()) / 2, true);
}
