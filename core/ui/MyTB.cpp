#include "core/ui/MyTB.h"

#include <wx/artprov.h>

#include "core/MainFrameModel.h"
#include "core/ui/MainFrame.h"

namespace {
// Stock pictures stand in for the program's own button pictures.
wxArtID ButtonArt(int id) {
  switch (id) {
    case ID_SEND_RECEIVE: return wxART_GO_FORWARD;
    case ID_REPORT_WIZARD: return wxART_REPORT_VIEW;
    case ID_GET_ABSENT: return wxART_FIND;
    case ID_GET_LATE: return wxART_FIND_AND_REPLACE;
    case ID_SELECT_STUDENTS: return wxART_LIST_VIEW;
    case ID_HELP_TOPICS: return wxART_HELP;
    default: return wxART_MISSING_IMAGE;
  }
}
}  // namespace

CMyTB::CMyTB(wxWindow* parent)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT | wxTB_HORZ_LAYOUT) {}

bool CMyTB::Build() {
  const wxSize image(24, 24);
  SetToolBitmapSize(image);
  for (const ToolbarButton& button : ToolbarButtons()) {
    const wxString text = wxString::FromUTF8(button.text);
    AddTool(CMainFrame::ToWxId(button.id), text,
            wxArtProvider::GetBitmap(ButtonArt(button.id), wxART_TOOLBAR, image), wxNullBitmap,
            wxITEM_NORMAL, text.Strip(wxString::both),
            wxString::FromUTF8(CommandPrompt(button.id)));
  }
  AddSeparator();
  CreateViewModeCombo();
  return Realize();
}

void CMyTB::CreateViewModeCombo() {
  wxArrayString names;
  for (const std::string& name : ViewModeNames()) names.Add(wxString::FromUTF8(name));
  m_pViewMode = new wxChoice(this, ID_VIEW_MODE_COMBO, wxDefaultPosition, wxSize(150, -1), names);
  m_pViewMode->SetSelection(0);
  AddControl(m_pViewMode);
}
