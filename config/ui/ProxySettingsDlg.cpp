#include "config/ui/ProxySettingsDlg.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include "config/ProxyConnectionTest.h"
#include "config/UserAccountsSwitch.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

constexpr int kTestId = 1037;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

}  // namespace

CProxySettingsDlg::CProxySettingsDlg(wxWindow* parent, CParvistoPDoc& doc,
                                     const ProxySettingsValues& v)
    : wxDialog(parent, wxID_ANY, "Proxy Server settings"), m_doc(doc), m_nHttps(v.https) {
  auto* kind = new wxStaticBoxSizer(wxVERTICAL, this, "Proxy");
  m_pNoProxy = new wxRadioButton(this, 1094, "No proxy server", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
  m_pIE = new wxRadioButton(this, 1095, "Use IE settings");
  m_pManual = new wxRadioButton(this, 1096, "Manual configuration");
  m_pNoProxy->Hide();
  kind->Add(m_pNoProxy);
  kind->Add(m_pIE);
  kind->Add(m_pManual);

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  auto add = [&](const char* label, wxTextCtrl* box) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(box, 1, wxEXPAND);
    return box;
  };
  m_pAddress = add("HTTP proxy address", new wxTextCtrl(this, 1004, Wx(v.address)));
  m_pPort = add("HTTP proxy port", new wxTextCtrl(this, 1031, Wx(v.port)));
  m_pAddressSec = add("HTTPS proxy address", new wxTextCtrl(this, 1006, Wx(v.addressSec)));
  m_pPortSec = add("HTTPS proxy port", new wxTextCtrl(this, 1032, Wx(v.portSec)));
  m_pUserName = add("User name", new wxTextCtrl(this, 1005, Wx(v.userName)));
  m_pPassword = add("Password", new wxTextCtrl(this, 1030, Wx(v.password), wxDefaultPosition,
                                               wxDefaultSize, wxTE_PASSWORD));
  m_pTimeout = add("Seconds",
                   new wxTextCtrl(this, 1038, wxString::Format("%d", v.timeout), wxDefaultPosition,
                                  wxDefaultSize, 0, wxTextValidator(wxFILTER_DIGITS)));

  m_pSecureLink = new wxCheckBox(this, 1252, "Use a secure link");
  m_pSecureLink->SetValue(v.https != 0);
  m_pSecureLink->Disable();

  auto* mode = new wxStaticBoxSizer(wxHORIZONTAL, this, "Request mode");
  m_pHttpMode = new wxRadioButton(this, 1097, "HTTP", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pXmlMode = new wxRadioButton(this, 1524, "XML");
  mode->Add(m_pHttpMode, 0, wxRIGHT, 10);
  mode->Add(m_pXmlMode);
  (v.xmlMode == 1 ? m_pXmlMode : m_pHttpMode)->SetValue(true);

  m_pUserAccounts = new wxCheckBox(this, 1135, "Use User Accounts");
  m_pUserAccounts->SetValue(doc.UserAccounts == 1);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(this, kTestId, "Test"));
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(kind, 0, wxEXPAND | wxALL, 10);
  all->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  all->Add(m_pSecureLink, 0, wxALL, 10);
  all->Add(mode, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
  all->Add(m_pUserAccounts, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  all->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(all);
  SetEscapeId(wxID_CANCEL);

  EnableAddresses(false);
  if (v.proxyType == 0) {
    m_pNoProxy->SetValue(true);
  } else if (v.proxyType == 2) {
    m_pManual->SetValue(true);
    EnableAddresses(true);
  } else {
    m_pIE->SetValue(true);
  }

  for (wxRadioButton* radio : {m_pNoProxy, m_pIE, m_pManual})
    radio->Bind(wxEVT_RADIOBUTTON, &CProxySettingsDlg::OnProxyKind, this);
  for (wxRadioButton* radio : {m_pHttpMode, m_pXmlMode})
    radio->Bind(wxEVT_RADIOBUTTON, &CProxySettingsDlg::OnRequestMode, this);
  m_pAddress->Bind(wxEVT_TEXT, &CProxySettingsDlg::OnAddressChanged, this);
  m_pPort->Bind(wxEVT_TEXT, &CProxySettingsDlg::OnPortChanged, this);
  Bind(wxEVT_BUTTON, &CProxySettingsDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CProxySettingsDlg::OnTest, this, kTestId);
  m_pUserAccounts->Bind(wxEVT_CHECKBOX, &CProxySettingsDlg::OnUseUserAccounts, this);
}

void CProxySettingsDlg::EnableAddresses(bool enable) {
  for (wxTextCtrl* box : {m_pAddress, m_pPort, m_pAddressSec, m_pPortSec}) box->Enable(enable);
}

ProxySettingsValues CProxySettingsDlg::Values() const {
  ProxySettingsValues v;
  v.https = m_pSecureLink->GetValue() ? 1 : 0;
  v.address = Utf8(m_pAddress->GetValue());
  v.port = Utf8(m_pPort->GetValue());
  v.addressSec = Utf8(m_pAddressSec->GetValue());
  v.portSec = Utf8(m_pPortSec->GetValue());
  v.userName = Utf8(m_pUserName->GetValue());
  v.password = Utf8(m_pPassword->GetValue());
  v.proxyType = m_pNoProxy->GetValue() ? 0 : m_pIE->GetValue() ? 1 : 2;
  v.timeout = static_cast<int>(std::strtol(Utf8(m_pTimeout->GetValue()).c_str(), nullptr, 10));
  v.xmlMode = m_pXmlMode->GetValue() ? 1 : 0;
  return v;
}

void CProxySettingsDlg::OnProxyKind(wxCommandEvent&) {
  ProxySettingsValues v = Values();
  SelectProxyType(v, v.proxyType);
  // Emptying the HTTP pair must not copy into the secure pair twice; set them all.
  m_pAddress->ChangeValue(Wx(v.address));
  m_pPort->ChangeValue(Wx(v.port));
  m_pAddressSec->ChangeValue(Wx(v.addressSec));
  m_pPortSec->ChangeValue(Wx(v.portSec));
  EnableAddresses(v.proxyType == 2);
}

void CProxySettingsDlg::OnRequestMode(wxCommandEvent&) {
  m_doc.WriteLog(m_pXmlMode->GetValue() ? "XML mode clicked" : "Http mode clicked");
}

void CProxySettingsDlg::OnAddressChanged(wxCommandEvent&) {
  m_pAddressSec->ChangeValue(m_pAddress->GetValue());
}

void CProxySettingsDlg::OnPortChanged(wxCommandEvent&) {
  m_pPortSec->ChangeValue(m_pPort->GetValue());
}

void CProxySettingsDlg::OnOK(wxCommandEvent&) {
  ProxySettingsValues v = Values();
  std::string message;
  if (!ApplyProxyOk(v, &message)) {
    m_doc.MessageBox(message, "Parvisto", MB_OK);
    return;
  }
  m_pAddressSec->ChangeValue(Wx(v.addressSec));
  m_pPortSec->ChangeValue(Wx(v.portSec));
  m_doc.XMLMode = v.xmlMode;
  EndModal(wxID_OK);
}

void CProxySettingsDlg::OnTest(wxCommandEvent&) { RunProxyConnectionTest(m_doc, Values()); }

void CProxySettingsDlg::OnUseUserAccounts(wxCommandEvent&) {
  // The main window's idle pass adds or removes the Administrator menu to match.
  m_pUserAccounts->SetValue(SwitchUserAccounts(m_doc, m_pUserAccounts->GetValue()));
}

int CProxySettingsDlg::RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                                     std::map<std::string, std::string>& fields) {
  CProxySettingsDlg dialog(parent, doc, ProxyValuesFromFields(fields));
  if (dialog.ShowModal() != wxID_OK) return IDCANCEL;
  ProxyValuesToFields(dialog.Values(), fields);
  return IDOK;
}
