#include "config/ui/LoginDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/valtext.h>

#include "controls/ui/HyperLink.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {

std::string Field(const std::map<std::string, std::string>& fields, const char* key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

}  // namespace

std::string ForgottenPasswordPage(const CParvistoPDoc& doc, bool userAccounts) {
  return "https://" + doc.m_strWebHost +
         (userAccounts ? "/forgottenpassword/seemis.cfm" : "/forgottenpassword/");
}

std::string PrivacyPolicyPage(const CParvistoPDoc& doc) {
  return "https://" + doc.m_strWebHost + "/downloads/Parvisto-Privacy-Policy.pdf";
}

CLogin::CLogin(wxWindow* parent, CParvistoPDoc& doc,
               const std::map<std::string, std::string>& fields)
    : wxDialog(parent, wxID_ANY, "Login"), m_doc(doc) {
  const bool userAccounts = Field(fields, "UserAccounts") == "1";

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  grid->Add(new wxStaticText(this, wxID_ANY, "School ID :"), 0, wxALIGN_CENTER_VERTICAL);
  m_pSchoolID = new wxTextCtrl(this, 1010, Wx(Field(fields, "SchoolID")), wxDefaultPosition,
                               wxSize(160, -1), 0, wxTextValidator(wxFILTER_DIGITS));
  grid->Add(m_pSchoolID, 1, wxEXPAND);
  m_pUserNameLabel = new wxStaticText(this, 1136, "User Name :");
  grid->Add(m_pUserNameLabel, 0, wxALIGN_CENTER_VERTICAL);
  m_pUserName = new wxTextCtrl(this, 1137, Wx(Field(fields, "UserName")));
  grid->Add(m_pUserName, 1, wxEXPAND);
  grid->Add(new wxStaticText(this, wxID_ANY, "Password :"), 0, wxALIGN_CENTER_VERTICAL);
  m_pPassword = new wxTextCtrl(this, 1009, Wx(Field(fields, "Password")), wxDefaultPosition,
                               wxDefaultSize, wxTE_PASSWORD);
  grid->Add(m_pPassword, 1, wxEXPAND);
  m_pUserName->Show(userAccounts);
  m_pUserNameLabel->Show(userAccounts);

  auto* forgotten = new wxBoxSizer(wxHORIZONTAL);
  forgotten->Add(new wxStaticText(this, 1189, "Forgotten your password? "), 0,
                 wxALIGN_CENTER_VERTICAL);
  m_pForgotten = new CHyperLink(this, 1300, "Click here");
  m_pForgotten->SetURL(ForgottenPasswordPage(doc, userAccounts));
  m_pForgotten->SetOpener(&doc.Opener());
  forgotten->Add(m_pForgotten, 0, wxALIGN_CENTER_VERTICAL);
  m_pPrivacy = new CHyperLink(this, 1529, "Privacy policy");
  m_pPrivacy->SetURL(PrivacyPolicyPage(doc));
  m_pPrivacy->SetOpener(&doc.Opener());

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kProxySettingsId, "Proxy Settings"), 0, wxRIGHT, 20);
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();  // Return is OK
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(grid, 0, wxEXPAND | wxALL, 10);
  all->Add(forgotten, 0, wxLEFT | wxRIGHT, 10);
  all->Add(m_pPrivacy, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  all->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(all);
  SetAffirmativeId(wxID_OK);
  SetEscapeId(wxID_CANCEL);

  m_pUserName->Bind(wxEVT_TEXT, &CLogin::OnUserNameChanged, this);
  Bind(wxEVT_BUTTON, &CLogin::OnProxySettings, this, kProxySettingsId);

  // After a failed attempt the School ID field takes the focus with its text selected.
  if (Field(fields, "FailureCode") == "2") {
    m_pSchoolID->SetFocus();
    m_pSchoolID->SelectAll();
  } else if (m_pSchoolID->IsEmpty()) {
    m_pSchoolID->SetFocus();
  } else {
    m_pPassword->SetFocus();
  }
}

void CLogin::ReadFields(std::map<std::string, std::string>& fields) const {
  fields["SchoolID"] = Utf8(m_pSchoolID->GetValue());
  fields["Password"] = Utf8(m_pPassword->GetValue());
  fields["UserName"] = Utf8(m_pUserName->GetValue());
}

void CLogin::OnUserNameChanged(wxCommandEvent&) {
  // The field shows the name in capitals; the document stores it in lower case.
  const wxString text = m_pUserName->GetValue();
  const wxString upper = text.Upper();
  if (upper == text) return;
  const long at = m_pUserName->GetInsertionPoint();
  m_pUserName->ChangeValue(upper);
  m_pUserName->SetInsertionPoint(at);
}

void CLogin::OnProxySettings(wxCommandEvent&) { EndModal(kProxySettingsId); }

int CLogin::RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                          std::map<std::string, std::string>& fields) {
  CLogin dialog(parent, doc, fields);
  const int result = dialog.ShowModal();
  if (result == wxID_OK || result == kProxySettingsId) dialog.ReadFields(fields);
  if (result == wxID_OK) return IDOK;
  if (result == kProxySettingsId) return kProxySettingsId;
  return IDCANCEL;
}
