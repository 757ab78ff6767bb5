/*
 * Connects dialog names to the code that shows them, so that the document can ask the prompter for
 * a dialog by name and exchange values through a map of fields. Three names lead to configuration
 * dialogs that also get the document; the rows of PlainForms lead to CFieldsDlg, which builds its
 * controls from a list of field specs. CFieldsDlg::Run fills the form from the map and writes back
 * to it only when the form ends with OK or one of its own buttons.
 */
#include "core/ui/StartupDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/ui/ChangePasswordPage.h"
#include "config/ui/LoginDlg.h"
#include "config/ui/ProxySettingsDlg.h"
#include "core/BackupDlg.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

// Text is taken as UTF-8 here, and ReadFields turns it back the same way, so accented letters
// survive the round trip.
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// A missing key reads as empty and is not added to the map, so a text box starts blank and a check
// box clear.
std::string Field(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

struct PlainForm {
  const char* name;
  const char* title;
  std::vector<CFieldsDlg::FieldSpec> specs;
  std::vector<CFieldsDlg::ButtonSpec> buttons = {};
};

// Built on the first call and kept until the program ends, so the reference stays valid. A further
// plain form needs only a row here, as RegisterStartupDialogs registers them in a loop.
const std::vector<PlainForm>& PlainForms() {
  static const std::vector<PlainForm> forms = {
      {"BackupDlg",
       "Compact database",
       {{"DatabasePath", "Path to Parvisto.mdb file"},
        {"BackupFolder", "Path to backup directory"}},
       {{CBackupDlg::kCompactButton, "Compact"},
        {CBackupDlg::kBrowseDatabaseButton, "Browse database..."},
        {CBackupDlg::kBrowseBackupButton, "Browse backup folder..."}}},
  };
  return forms;
}

}  // namespace

CFieldsDlg::CFieldsDlg(wxWindow* parent, const std::string& title, std::vector<FieldSpec> specs,
                       const std::map<std::string, std::string>& fields,
                       const std::vector<ButtonSpec>& own)
    : wxDialog(parent, wxID_ANY, Wx(title)), m_specs(std::move(specs)) {
  auto* grid = new wxFlexGridSizer(2, 6, 8);
  // Adds one control per spec, in the same order: ReadFields pairs m_controls[i] with m_specs[i].
  for (const FieldSpec& spec : m_specs) {
    const std::string value = Field(fields, spec.name);
    if (spec.checkBox) {
      auto* box = new wxCheckBox(this, wxID_ANY, Wx(spec.label));
      // Empty and "0" leave the box clear; other values, such as "1" or "-1", tick it.
      box->SetValue(!value.empty() && value != "0");
      // Fills the label column, so that the box lines up with the text boxes in the second column.
      grid->AddSpacer(0);
      grid->Add(box);
      m_controls.push_back(box);
    } else {
      grid->Add(new wxStaticText(this, wxID_ANY, Wx(spec.label)), 0, wxALIGN_CENTER_VERTICAL);
      auto* text = new wxTextCtrl(this, wxID_ANY, Wx(value), wxDefaultPosition, wxSize(220, -1));
      grid->Add(text, 1, wxEXPAND);
      m_controls.push_back(text);
    }
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  for (const ButtonSpec& spec : own) {
    auto* button = new wxButton(this, wxID_ANY, Wx(spec.label));
    const int id = spec.id;
    // The id serves only as the modal result; the button's window id is chosen by the toolkit.
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
    buttons->Add(button, 0, wxRIGHT, 6);
  }
  buttons->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();  // Return is OK
  buttons->Add(ok, 0, wxRIGHT, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(grid, 0, wxEXPAND | wxALL, 10);
  all->Add(buttons, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(all);
}

// The casts depend on the constructor having picked the control by the same checkBox flag. Keys
// without a spec keep their values.
void CFieldsDlg::ReadFields(std::map<std::string, std::string>& fields) const {
  for (size_t i = 0; i < m_specs.size(); ++i) {
    if (m_specs[i].checkBox)
      fields[m_specs[i].name] = static_cast<wxCheckBox*>(m_controls[i])->GetValue() ? "1" : "0";
    else
      fields[m_specs[i].name] =
          static_cast<wxTextCtrl*>(m_controls[i])->GetValue().ToStdString(wxConvUTF8);
  }
}

// Translates the toolkit's result into the one callers expect: wxID_OK becomes IDOK, a button of
// the form's own returns its id, such as kCompactButton, and anything else becomes IDCANCEL with
// the fields untouched.
int CFieldsDlg::Run(wxWindow* parent, const std::string& title, const std::vector<FieldSpec>& specs,
                    std::map<std::string, std::string>& fields,
                    const std::vector<ButtonSpec>& buttons) {
  CFieldsDlg dialog(parent, title, specs, fields, buttons);
  const int result = dialog.ShowModal();
  bool own = false;
  for (const ButtonSpec& spec : buttons) own = own || spec.id == result;
  if (result != wxID_OK && !own) return IDCANCEL;
  dialog.ReadFields(fields);
  return own ? result : IDOK;
}

void RegisterStartupDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  // The handlers keep this pointer, so the document has to outlive their use.
  CParvistoPDoc* pDoc = &doc;
  prompter.RegisterDialog("CLogin", [pDoc](wxWindow* parent, auto& fields) {
    return CLogin::RunFromFields(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("CChangePasswordPage", [pDoc](wxWindow* parent, auto& fields) {
    return CChangePasswordPage::RunFromFields(parent, *pDoc, fields);
  });
  prompter.RegisterDialog("CProxySettingsDlg", [pDoc](wxWindow* parent, auto& fields) {
    return CProxySettingsDlg::RunFromFields(parent, *pDoc, fields);
  });
  // The handler holds copies of the row's title, specs and buttons and builds a new form from them
  // at each request.
  for (const PlainForm& form : PlainForms()) {
    const std::string title = form.title;
    const std::vector<CFieldsDlg::FieldSpec> specs = form.specs;
    const std::vector<CFieldsDlg::ButtonSpec> buttons = form.buttons;
    prompter.RegisterDialog(form.name, [title, specs, buttons](wxWindow* parent, auto& fields) {
      return CFieldsDlg::Run(parent, title, specs, fields, buttons);
    });
  }
}
