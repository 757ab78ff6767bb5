// The dialogs the start-up opens, registered by name with the program's prompter. The
// log-in, the password change and the proxy settings are the configuration dialogs; the
// others are plain forms of their fields, enough for the start-up to run end to end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "platform/ui/WxPrompter.h"

class CParvistoPDoc;
class wxCheckBox;
class wxTextCtrl;

void RegisterStartupDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc);

// A dialog of labelled text boxes and check boxes, one per field, with OK and Cancel.
class CFieldsDlg : public wxDialog {
 public:
  struct FieldSpec {
    std::string name;
    std::string label;
    bool checkBox = false;
  };

  // A button of the form's own: it ends the form with its id, the fields read back.
  struct ButtonSpec {
    int id;
    std::string label;
  };

  CFieldsDlg(wxWindow* parent, const std::string& title, std::vector<FieldSpec> specs,
             const std::map<std::string, std::string>& fields,
             const std::vector<ButtonSpec>& buttons = {});

  static int Run(wxWindow* parent, const std::string& title, const std::vector<FieldSpec>& specs,
                 std::map<std::string, std::string>& fields,
                 const std::vector<ButtonSpec>& buttons = {});

  void ReadFields(std::map<std::string, std::string>& fields) const;

 private:
  std::vector<FieldSpec> m_specs;
  std::vector<wxWindow*> m_controls;
};
