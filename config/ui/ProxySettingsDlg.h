// The proxy settings dialog: the proxy kind, the addresses and ports for plain and secure
// requests, the proxy's credentials, the time-out and the request mode, with a Test
// button. The rules of OK and of Test are in ProxySettingsRules and ProxyConnectionTest.
#pragma once

#include <map>
#include <string>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "config/ProxySettingsRules.h"

class CParvistoPDoc;

class CProxySettingsDlg : public wxDialog {
 public:
  CProxySettingsDlg(wxWindow* parent, CParvistoPDoc& doc, const ProxySettingsValues& values);

  // Fields BeforeLogin, HTTPS, ProxyAddress, ProxyPort, ProxyUN, ProxyPW,
  // ProxyAddress_sec, ProxyPort_sec, ProxyType, Timeout and XMLMode; on OK the edited
  // values go back into them.
  static int RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                           std::map<std::string, std::string>& fields);

  // What the controls hold now.
  ProxySettingsValues Values() const;

  wxRadioButton* m_pNoProxy = nullptr;
  wxRadioButton* m_pIE = nullptr;
  wxRadioButton* m_pManual = nullptr;
  wxCheckBox* m_pSecureLink = nullptr;
  wxTextCtrl* m_pAddress = nullptr;
  wxTextCtrl* m_pPort = nullptr;
  wxTextCtrl* m_pAddressSec = nullptr;
  wxTextCtrl* m_pPortSec = nullptr;
  wxTextCtrl* m_pUserName = nullptr;
  wxTextCtrl* m_pPassword = nullptr;
  wxTextCtrl* m_pTimeout = nullptr;
  wxRadioButton* m_pHttpMode = nullptr;
  wxRadioButton* m_pXmlMode = nullptr;
  wxCheckBox* m_pUserAccounts = nullptr;

 private:
  void EnableAddresses(bool enable);
  void OnProxyKind(wxCommandEvent& event);
  void OnRequestMode(wxCommandEvent& event);
  void OnAddressChanged(wxCommandEvent& event);
  void OnPortChanged(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);
  void OnTest(wxCommandEvent& event);
  void OnUseUserAccounts(wxCommandEvent& event);

  CParvistoPDoc& m_doc;
  int m_nHttps;
};
