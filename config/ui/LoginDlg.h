// The log-in dialog: school ID, password and, with user accounts on, a user name. The
// document checks what was typed and counts the attempts; the dialog gathers the values
// and opens the proxy settings when asked.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class CHyperLink;
class CParvistoPDoc;

class CLogin : public wxDialog {
 public:
  // The id the dialog ends with when its "Proxy Settings" button is pressed.
  static constexpr int kProxySettingsId = 1167;

  CLogin(wxWindow* parent, CParvistoPDoc& doc, const std::map<std::string, std::string>& fields);

  // Runs the dialog on the fields SchoolID, Password, UserName, UserAccounts and
  // FailureCode; the typed values go back into them on OK and on the proxy button.
  static int RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                           std::map<std::string, std::string>& fields);

  void ReadFields(std::map<std::string, std::string>& fields) const;

  wxTextCtrl* m_pSchoolID = nullptr;
  wxTextCtrl* m_pPassword = nullptr;
  wxTextCtrl* m_pUserName = nullptr;
  wxStaticText* m_pUserNameLabel = nullptr;
  CHyperLink* m_pForgotten = nullptr;
  CHyperLink* m_pPrivacy = nullptr;

 private:
  void OnUserNameChanged(wxCommandEvent& event);
  void OnProxySettings(wxCommandEvent& event);

  CParvistoPDoc& m_doc;
};

// The pages the two links open.
std::string ForgottenPasswordPage(const CParvistoPDoc& doc, bool userAccounts);
std::string PrivacyPolicyPage(const CParvistoPDoc& doc);
