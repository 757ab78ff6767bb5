#include "core/ui/MessageBox.h"

#include <wx/artprov.h>
#include <wx/sizer.h>

#include "core/ErrorMessages.h"
#include "platform/Prompter.h"

CMessageBox::CMessageBox(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Parvisto", wxDefaultPosition, wxDefaultSize, wxCAPTION) {
  m_pTitle = new CHMXStatic(this, IDC_TITLE, "");
  m_pExplanation = new wxStaticText(this, IDC_EXPLANATION, "");
  m_pQuestion = new CHMXStatic(this, IDC_QUESTION, "");
  m_pIcon = new wxStaticBitmap(this, IDC_ICON, wxNullBitmap, wxDefaultPosition, wxSize(32, 32));
  m_pOK = new wxButton(this, wxID_OK, "OK");
  m_pYes = new wxButton(this, IDC_YES, "&Yes");
  m_pNo = new wxButton(this, IDC_NO, "&No");

  const wxSize textWidth = ConvertDialogToPixels(wxSize(227, 0));
  m_pExplanation->SetMinSize(wxSize(textWidth.x, ConvertDialogToPixels(wxSize(0, 67)).y));
  auto* text = new wxBoxSizer(wxVERTICAL);
  text->Add(m_pTitle, 0, wxEXPAND | wxBOTTOM, 6);
  text->Add(m_pExplanation, 1, wxEXPAND | wxBOTTOM, 4);
  text->Add(m_pQuestion, 0, wxEXPAND);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(m_pIcon, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 12);
  top->Add(text, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(m_pYes, 0, wxALL, 4);
  buttons->Add(m_pOK, 0, wxALL, 4);
  buttons->Add(m_pNo, 0, wxALL, 4);
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top, 1, wxEXPAND);
  all->Add(buttons, 0, wxALIGN_CENTRE_HORIZONTAL | wxBOTTOM, 6);
  SetSizer(all);
  SetEscapeId(wxID_CANCEL);

  Bind(wxEVT_BUTTON, &CMessageBox::OnYes, this, IDC_YES);
  Bind(wxEVT_BUTTON, &CMessageBox::OnNo, this, IDC_NO);
  Bind(wxEVT_BUTTON, &CMessageBox::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CMessageBox::OnCancel, this, wxID_CANCEL);
}

int CMessageBox::DoModal(int type, const std::string& link, const std::string& title,
                         const std::string& explanation, const std::string& question) {
  m_nType = type;
  m_strLink = link;
  m_bYes = m_bOK = false;

  m_pTitle->SetFontStyle(12, true, false, "Tahoma");
  m_pTitle->SetTextColor(MakeColorRef(255, 0, 0));
  m_pTitle->SetLabel(wxString::FromUTF8(title));
  m_pQuestion->SetFontStyle(10, true, false, "Tahoma");
  m_pQuestion->SetTextColor(MakeColorRef(255, 0, 0));
  m_pQuestion->SetLabel(wxString::FromUTF8(question));
  m_pExplanation->SetLabel(wxString::FromUTF8(explanation));
  m_pExplanation->Wrap(ConvertDialogToPixels(wxSize(227, 0)).x);

  wxArtID art;
  switch (type) {
    case kMessageError: art = wxART_ERROR; break;
    case kMessageWarning: art = wxART_WARNING; break;
    case kMessageInformation: art = wxART_INFORMATION; break;
    default: break;
  }
  m_pIcon->SetBitmap(
      art.empty() ? wxBitmap() : wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX, wxSize(32, 32)));
  // This platform has no named system sounds; the bell stands in for them.
  if (*MessageBoxSoundAlias(type)) wxBell();

  const bool ask = !question.empty();
  m_pYes->Show(ask);
  m_pNo->Show(ask);
  m_pOK->Show(!ask);
  (ask ? m_pYes : m_pOK)->SetDefault();
  GetSizer()->SetSizeHints(this);
  Layout();
  CentreOnParent();

  switch (ShowModal()) {
    case IDC_YES: return IDYES;
    case IDC_NO: return IDNO;
    case wxID_OK: return IDOK;
    default: return IDCANCEL;
  }
}

int CMessageBox::RunFromFields(wxWindow* parent, std::map<std::string, std::string>& fields) {
  CMessageBox box(parent);
  int type = 0;
  try {
    type = std::stoi(fields["type"]);
  } catch (...) {
    type = 0;
  }
  return box.DoModal(type, fields["link"], fields["title"], fields["explanation"],
                     fields["question"]);
}

void CMessageBox::OnYes(wxCommandEvent&) {
  m_bYes = true;
  EndModal(IDC_YES);
}

void CMessageBox::OnNo(wxCommandEvent&) {
  m_bYes = false;
  EndModal(IDC_NO);
}

void CMessageBox::OnOK(wxCommandEvent&) {
  m_bOK = true;
  m_bYes = false;
  EndModal(wxID_OK);
}

void CMessageBox::OnCancel(wxCommandEvent&) {
  m_bYes = m_bOK = false;
  EndModal(wxID_CANCEL);
}
