/*
 * Builds the change password dialog and carries its three typed texts to CPasswordChange, which
 * decides whether the change stands. The constructor lays out the fields and binds the events;
 * OnOK closes the dialog only when Submit succeeds. RunFromFields wraps this in a modal run and
 * hands the result back through a map of strings. The dialog keeps a reference to the document,
 * which must outlive it.
 */
#include "config/ui/ChangePasswordPage.h"

#include <wx/button.h>
#include <wx/sizer.h>

#include "config/PasswordChange.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

constexpr int kMaxPasswordLength = 49;

std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

wxTextCtrl* PasswordBox(wxWindow* parent, int id) {
  auto* box =
      new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
  box->SetMaxLength(kMaxPasswordLength);
  return box;
}

}  // namespace

// The first text stands unwrapped as a heading and the next two are wrapped at 300 pixels, so
// kPasswordGuidelines must hold at least three entries. The caller has to add the returned sizer
// to a sizer of its own.
wxSizer* PasswordGuidelinesSizer(wxWindow* parent) {
  auto* guide = new wxBoxSizer(wxVERTICAL);
  guide->Add(new wxStaticText(parent, wxID_ANY, kPasswordGuidelines[0]));
  for (int i = 1; i < 3; ++i) {
    auto* text = new wxStaticText(parent, wxID_ANY, kPasswordGuidelines[i]);
    text->Wrap(300);
    guide->Add(text, 0, wxTOP, 4);
  }
  return guide;
}

CChangePasswordPage::CChangePasswordPage(wxWindow* parent, CParvistoPDoc& doc, bool runAlone)
    : wxDialog(parent, wxID_ANY, "Change Password"), m_doc(doc), m_bRunAlone(runAlone) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  m_pUserNameLabel = new wxStaticText(this, 1143, "User name");
  m_pUserName = new wxStaticText(this, 1136, wxString::FromUTF8(doc.m_strUserName).Upper());
  grid->Add(m_pUserNameLabel, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pUserName, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(this, wxID_ANY, "Old Password"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pOld = PasswordBox(this, 1042), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "New Password"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pNew = PasswordBox(this, 1040), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Confirm Password"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pConfirm = PasswordBox(this, 1043), 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Password length"), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(m_pLength = new wxStaticText(this, 1141, "0"), 0, wxALIGN_CENTER_VERTICAL);
  const bool userAccounts = doc.UserAccounts != 0;
  // Hidden before the sizer is fitted, so the dialog takes no room for the user name row.
  m_pUserNameLabel->Show(userAccounts);
  m_pUserName->Show(userAccounts);
  if (!userAccounts) m_pUserName->SetLabel(wxEmptyString);

  wxSizer* guide = PasswordGuidelinesSizer(this);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(grid, 0, wxALL, 10);
  top->Add(guide, 0, wxALL, 10);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(cancel);
  // The buttons belong to the page only when it runs on its own.
  ok->Show(runAlone);
  cancel->Show(runAlone);

  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top);
  all->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(all);
  SetEscapeId(wxID_CANCEL);

  m_pNew->Bind(wxEVT_TEXT, &CChangePasswordPage::OnNewPasswordChanged, this);
  // OnOK does not skip the event, which keeps wxDialog's own OK handling from closing the dialog
  // after a refused change.
  Bind(wxEVT_BUTTON, &CChangePasswordPage::OnOK, this, wxID_OK);
  m_pOld->SetFocus();
}

void CChangePasswordPage::OnNewPasswordChanged(wxCommandEvent&) {
  m_pLength->SetLabel(
      wxString::Format("%d", static_cast<int>(PasswordLength(Utf8(m_pNew->GetValue())))));
}

void CChangePasswordPage::OnOK(wxCommandEvent&) {
  CPasswordChange change(m_doc, m_bRunAlone);
  // A refused change or a message about the typed texts keeps the page open with them.
  if (!change.Submit(Utf8(m_pOld->GetValue()), Utf8(m_pNew->GetValue()),
                     Utf8(m_pConfirm->GetValue())))
    return;
  m_bChanged = true;
  EndModal(wxID_OK);
}

// A missing RunAlone counts as true and only the exact text "0" turns it off. SessionHash is
// written on success alone; after Cancel the map keeps whatever it held under that name.
int CChangePasswordPage::RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                                       std::map<std::string, std::string>& fields) {
  const auto runAlone = fields.find("RunAlone");
  CChangePasswordPage page(parent, doc, runAlone == fields.end() || runAlone->second != "0");
  const int result = page.ShowModal();
  fields["ChangeNeeded"] = "0";  // cleared by a change and by Cancel alike
  if (result != wxID_OK) return IDCANCEL;
  fields["SessionHash"] = doc.m_strSessionHash;
  return IDOK;
}
