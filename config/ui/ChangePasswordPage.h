// The change password page, run on its own as a dialog while the service demands a new
// password at log-in. What OK does is CPasswordChange's.
#pragma once

#include <map>
#include <string>

#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

class CParvistoPDoc;
class wxSizer;

// The guideline texts beside the password fields, in a column of their own.
wxSizer* PasswordGuidelinesSizer(wxWindow* parent);

class CChangePasswordPage : public wxDialog {
 public:
  CChangePasswordPage(wxWindow* parent, CParvistoPDoc& doc, bool runAlone);

  // Fields RunAlone, ChangeNeeded ("0" once the service took the new password) and
  // SessionHash (the new session hash).
  static int RunFromFields(wxWindow* parent, CParvistoPDoc& doc,
                           std::map<std::string, std::string>& fields);

  bool ChangeDone() const { return m_bChanged; }

  wxTextCtrl* m_pOld = nullptr;
  wxTextCtrl* m_pNew = nullptr;
  wxTextCtrl* m_pConfirm = nullptr;
  wxStaticText* m_pLength = nullptr;
  wxStaticText* m_pUserName = nullptr;
  wxStaticText* m_pUserNameLabel = nullptr;

 private:
  void OnNewPasswordChanged(wxCommandEvent& event);
  void OnOK(wxCommandEvent& event);

  CParvistoPDoc& m_doc;
  bool m_bRunAlone;
  bool m_bChanged = false;
};
