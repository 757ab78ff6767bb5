#include "core/ui/MyTB.h"

#include <dlfcn.h>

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
                wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TEXT) {}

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
  CreateViewModeCombo();
  return Realize();
}

void CMyTB::CreateViewModeCombo() {
  wxArrayString names;
  for (const std::string& name : ViewModeNames()) names.Add(wxString::FromUTF8(name));
  m_pViewMode = new wxChoice(this, ID_VIEW_MODE_COMBO, wxDefaultPosition, wxDefaultSize, names);
  m_pViewMode->SetSelection(0);
  // The toolkit opens such a list with the chosen entry over the box, which at the top of
  // the screen scrolls the entries above it out of sight ("Current Day" after a report).
  // As a list of one column it opens below the box, every entry in view, in order. The
  // call is the toolkit's own, found in the running program.
  using SetWrapWidth = void (*)(void*, int);
  static const auto setWrapWidth =
      reinterpret_cast<SetWrapWidth>(dlsym(RTLD_DEFAULT, "gtk_combo_box_set_wrap_width"));
  if (setWrapWidth) setWrapWidth(m_pViewMode->GetHandle(), 1);
  AddControl(m_pViewMode);
}
