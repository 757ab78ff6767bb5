#include "config/ui/SetupWindows.h"

#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "config/InterfaceType.h"
#include "config/NewInstall.h"
#include "config/SetupHelpDialogs.h"
#include "controls/ui/HMXStatic.h"
#include "controls/ui/SimpleBrowser.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

using Fields = std::map<std::string, std::string>;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }

std::string Field(const Fields& fields, const std::string& key) {
  const auto it = fields.find(key);
  return it == fields.end() ? std::string() : it->second;
}

// A window whose values go back into the fields when it ends with OK (or an own button).
class SetupWindow : public wxDialog {
 public:
  SetupWindow(wxWindow* parent, const std::string& title) : wxDialog(parent, wxID_ANY, Wx(title)) {}
  virtual void ReadFields(Fields& fields) const { (void)fields; }
};

wxBoxSizer* ButtonRow(wxWindow* parent, const char* ok, const char* cancel) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->AddStretchSpacer();
  if (ok) {
    auto* button = new wxButton(parent, wxID_OK, ok);
    button->SetDefault();
    row->Add(button, 0, wxRIGHT, 6);
  }
  if (cancel) row->Add(new wxButton(parent, wxID_CANCEL, cancel));
  return row;
}

// ---- Interface type ----

class InterfaceTypeWindow : public SetupWindow {
 public:
  InterfaceTypeWindow(wxWindow* parent, CParvistoPDoc& doc, const Fields& fields)
      : SetupWindow(parent, "Interface type") {
    m_model.m_pDoc = &doc;
    m_model.Restore(fields);
    auto* all = new wxBoxSizer(wxHORIZONTAL);
    auto* radios = new wxStaticBoxSizer(wxVERTICAL, this, "Your schools information system");
    bool first = true;
    for (const auto& b : CInterfaceType::RadioButtons()) {
      auto* radio = new wxRadioButton(radios->GetStaticBox(), b.control, b.caption,
                                      wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
      first = false;
      const int kind = b.misKind;
      radio->Bind(wxEVT_RADIOBUTTON, [this, kind](wxCommandEvent&) {
        Pull();
        m_model.SelectMISKind(kind);
        Apply();
      });
      m_radios.push_back({radio, kind});
      radios->Add(radio, 0, wxALL, 3);
    }
    all->Add(radios, 0, wxEXPAND | wxALL, 8);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(Label(CInterfaceType::kLoginLabel), 0, wxBOTTOM, 6);
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    grid->AddGrowableCol(1);
    const auto row = [&](int label, wxWindow* field, int browse) {
      grid->Add(Label(label), 0, wxALIGN_CENTER_VERTICAL);
      grid->Add(field, 1, wxEXPAND);
      if (browse)
        grid->Add(Browse(browse));
      else
        grid->AddSpacer(0);
    };
    row(CInterfaceType::kFirstLabel, Text(CInterfaceType::kFirstField),
        CInterfaceType::kBrowseContacts);
    m_pSecondPlain = new wxTextCtrl(this, wxID_ANY);
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    second->Add(Text(CInterfaceType::kSecondField, wxTE_PASSWORD), 1);
    second->Add(m_pSecondPlain, 1);
    grid->Add(Label(CInterfaceType::kSecondLabel), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(second, 1, wxEXPAND);
    grid->Add(Browse(CInterfaceType::kBrowseAttendance));
    row(CInterfaceType::kPathLabel, Text(CInterfaceType::kPathField), CInterfaceType::kBrowsePath);
    grid->AddSpacer(0);
    grid->Add(Label(CInterfaceType::kPathExample));
    grid->AddSpacer(0);
    m_pAttend = new wxChoice(this, CInterfaceType::kAttendBox);
    m_pAttend->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      Pull();
      m_model.OnSelectAttendType(m_pAttend->GetSelection());
      Apply();
    });
    auto* attend = new wxBoxSizer(wxHORIZONTAL);
    attend->Add(m_pAttend, 1);
    attend->Add(Text(CInterfaceType::kIDField), 1);
    grid->Add(Label(CInterfaceType::kAttendLabel), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(attend, 1, wxEXPAND);
    grid->AddSpacer(0);
    auto* am = new wxBoxSizer(wxHORIZONTAL);
    am->Add(Text(CInterfaceType::kAMTime), 1);
    am->Add(Text(CInterfaceType::kScopeField), 1);
    grid->Add(Label(CInterfaceType::kAMLabel), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(am, 1, wxEXPAND);
    grid->AddSpacer(0);
    row(CInterfaceType::kPMLabel, Text(CInterfaceType::kPMTime), 0);
    row(CInterfaceType::kSQLLoginLabel, Text(CInterfaceType::kSQLLogin), 0);
    row(CInterfaceType::kSQLPasswordLabel, Text(CInterfaceType::kSQLPassword, wxTE_PASSWORD), 0);
    row(CInterfaceType::kTableOwnerLabel, Text(CInterfaceType::kTableOwner), 0);
    right->Add(grid, 0, wxEXPAND);
    const struct {
      int id;
      const char* caption;
    } checks[] = {{CInterfaceType::kUseSIMS7, "Use SIMS Attendance 7"},
                  {CInterfaceType::kUseRepublic, "Use Republic of Ireland settings"},
                  {CInterfaceType::kAppendAreaCode, "Append area code to local numbers"},
                  {CInterfaceType::kUseOtherPhone, "Use 'Other phone' field for parent contacts"},
                  {CInterfaceType::kUseMotherHome, "Use 'Mother Home' field"}};
    for (const auto& c : checks) {
      auto* box = new wxCheckBox(this, c.id, c.caption);
      const int id = c.id;
      box->Bind(wxEVT_CHECKBOX, [this, id](wxCommandEvent& e) { OnCheck(id, e.IsChecked()); });
      m_checks[id] = box;
      right->Add(box, 0, wxTOP, 4);
    }
    auto* buttons = ButtonRow(this, "OK", "Cancel");
    auto* help = new wxButton(this, CInterfaceType::kHelp, "Help");
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OnHelp(); });
    buttons->Insert(0, help);
    right->AddStretchSpacer();
    right->Add(buttons, 0, wxEXPAND | wxTOP, 10);
    all->Add(right, 1, wxEXPAND | wxALL, 8);
    SetSizer(all);
    Apply();
    SetMinSize(wxSize(720, 420));
    Fit();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
          Pull();
          e.Skip();
        },
        wxID_OK);
  }

  void ReadFields(Fields& fields) const override { fields = m_model.ToFields(); }
  CInterfaceType& Model() { return m_model; }

 private:
  wxStaticText* Label(int id) {
    auto* label = new wxStaticText(this, id, "");
    m_labels[id] = label;
    return label;
  }
  wxTextCtrl* Text(int id, long style = 0) {
    auto* text = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(200, -1), style);
    if (id == CInterfaceType::kPathField || id == CInterfaceType::kSecondField)
      text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_model.OnFieldChanged(); });
    m_texts[id] = text;
    return text;
  }
  wxButton* Browse(int id) {
    auto* button = new wxButton(this, id, "Browse");
    button->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
      Pull();
      if (id == CInterfaceType::kBrowsePath) m_model.OnBrowsePath();
      if (id == CInterfaceType::kBrowseContacts) m_model.OnBrowseContactsReport();
      if (id == CInterfaceType::kBrowseAttendance) m_model.OnBrowseAttendanceReport();
      Apply();
    });
    m_browse[id] = button;
    return button;
  }
  void OnCheck(int id, bool ticked) {
    Pull();
    if (id == CInterfaceType::kUseSIMS7) m_model.OnUseSIMS7(ticked);
    if (id == CInterfaceType::kUseRepublic) m_model.OnUseRepublic(ticked);
    if (id == CInterfaceType::kAppendAreaCode) m_model.m_bAppendAreaCode = ticked;
    if (id == CInterfaceType::kUseOtherPhone) m_model.OnUseOtherPhone(ticked);
    if (id == CInterfaceType::kUseMotherHome) m_model.OnUseMotherHome(ticked);
    Apply();
  }
  std::string* TextOf(int id) {
    switch (id) {
      case CInterfaceType::kFirstField: return &m_model.m_strFirst;
      case CInterfaceType::kSecondField: return &m_model.m_strSecond;
      case CInterfaceType::kPathField: return &m_model.m_strPath;
      case CInterfaceType::kSQLLogin: return &m_model.m_strSQLLogin;
      case CInterfaceType::kSQLPassword: return &m_model.m_strSQLPassword;
      case CInterfaceType::kTableOwner: return &m_model.m_strTableOwner;
      case CInterfaceType::kIDField: return &m_model.m_strID;
      case CInterfaceType::kAMTime: return &m_model.m_strAMTime;
      case CInterfaceType::kPMTime: return &m_model.m_strPMTime;
      case CInterfaceType::kScopeField: return &m_model.m_strScope;
      default: return nullptr;
    }
  }
  // The typed texts into the model.
  void Pull() {
    for (auto& [id, text] : m_texts)
      if (std::string* value = TextOf(id)) *value = Utf8(text->GetValue());
    if (m_model.m_bSecondPlain) m_model.m_strSecond = Utf8(m_pSecondPlain->GetValue());
  }
  // The model's layout, texts and states onto the controls.
  void Apply() {
    for (auto& [control, kind] : m_radios) control->SetValue(kind == m_model.m_nMISKind);
    for (auto& [id, label] : m_labels) {
      label->Show(m_model.IsShown(id));
      label->SetLabel(Wx(m_model.Label(id)));
    }
    for (auto& [id, text] : m_texts) {
      text->Show(m_model.IsShown(id));
      if (std::string* value = TextOf(id)) text->ChangeValue(Wx(*value));
    }
    const bool plain = m_model.m_bSecondPlain && m_model.IsShown(CInterfaceType::kSecondField);
    m_pSecondPlain->ChangeValue(Wx(m_model.m_strSecond));
    m_pSecondPlain->Show(plain);
    if (plain) m_texts[CInterfaceType::kSecondField]->Hide();
    for (auto& [id, button] : m_browse) button->Show(m_model.IsShown(id));
    for (auto& [id, box] : m_checks) {
      box->Show(m_model.IsShown(id));
      box->SetValue(m_model.IsChecked(id));
    }
    m_pAttend->Clear();
    for (const std::string& entry : m_model.m_AttendEntries) m_pAttend->Append(Wx(entry));
    if (m_model.m_nAttendSelection >= 0 &&
        m_model.m_nAttendSelection < static_cast<int>(m_pAttend->GetCount()))
      m_pAttend->SetSelection(m_model.m_nAttendSelection);
    m_pAttend->Show(m_model.IsShown(CInterfaceType::kAttendBox));
    Layout();
  }

  CInterfaceType m_model;
  std::vector<std::pair<wxRadioButton*, int>> m_radios;
  std::map<int, wxStaticText*> m_labels;
  std::map<int, wxTextCtrl*> m_texts;
  std::map<int, wxButton*> m_browse;
  std::map<int, wxCheckBox*> m_checks;
  wxTextCtrl* m_pSecondPlain = nullptr;
  wxChoice* m_pAttend = nullptr;
};

// ---- Initial Setup Information ----

class NewInstallWindow : public SetupWindow {
 public:
  NewInstallWindow(wxWindow* parent, CParvistoPDoc& doc, const Fields& fields)
      : SetupWindow(parent, "Initial Setup Information") {
    m_rules.m_pDoc = &doc;
    m_rules.m_strSchoolID = Field(fields, "SchoolID");
    m_rules.m_strAreaCode = Field(fields, "AreaCode");
    if (!Field(fields, "SchoolIDState").empty())
      m_rules.m_strSchoolIDState = Field(fields, "SchoolIDState");
    if (!Field(fields, "AreaCodeState").empty())
      m_rules.m_strAreaCodeState = Field(fields, "AreaCodeState");
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, wxID_ANY, "Welcome to the Parvisto Setup Program."), 0, wxALL,
             8);
    all->Add(
        new wxStaticText(this, wxID_ANY, "You will need a working internet connection to complete"),
        0, wxLEFT | wxRIGHT, 8);
    auto* hint = new wxBoxSizer(wxHORIZONTAL);
    hint->Add(new wxStaticText(this, wxID_ANY, "If you get stuck on a particular item, click the"),
              0, wxALIGN_CENTER_VERTICAL);
    hint->Add(new wxButton(this, wxID_ANY, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT), 0,
              wxLEFT | wxRIGHT, 4);
    hint->Add(new wxStaticText(this, wxID_ANY, "button to the side"), 0, wxALIGN_CENTER_VERTICAL);
    all->Add(hint, 0, wxALL, 8);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "School Information");
    auto* grid = new wxFlexGridSizer(4, 6, 8);
    grid->AddGrowableCol(1);
    wxWindow* frame = box->GetStaticBox();
    grid->Add(new wxStaticText(frame, wxID_ANY, "School ID : "), 0, wxALIGN_CENTER_VERTICAL);
    m_pSchoolID = new wxTextCtrl(frame, 1045, Wx(m_rules.m_strSchoolID), wxDefaultPosition,
                                 wxSize(140, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    grid->Add(m_pSchoolID, 1, wxEXPAND);
    grid->Add(HelpButton(frame, 1020, 1));
    m_pSchoolState = new wxStaticText(frame, 1016, "", wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_pSchoolState, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(frame, wxID_ANY, "Schools Area Telephone Code :"), 0,
              wxALIGN_CENTER_VERTICAL);
    m_pAreaCode = new wxTextCtrl(frame, 1060, Wx(m_rules.m_strAreaCode), wxDefaultPosition,
                                 wxSize(140, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    grid->Add(m_pAreaCode, 1, wxEXPAND);
    grid->Add(HelpButton(frame, 1021, 2));
    m_pAreaState = new wxStaticText(frame, 1017, "", wxDefaultPosition, wxSize(90, -1));
    grid->Add(m_pAreaState, 0, wxALIGN_CENTER_VERTICAL);
    box->Add(grid, 0, wxEXPAND | wxALL, 6);
    all->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = ButtonRow(this, "OK", "Cancel");
    buttons->Insert(0, new wxButton(this, CNewInstall::kProxySettingsId, "Proxy Settings"));
    all->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    m_pSchoolID->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      m_rules.OnChangeSchoolID(Utf8(m_pSchoolID->GetValue()));
      ShowStates();
    });
    m_pAreaCode->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      m_rules.OnChangeAreaCode(Utf8(m_pAreaCode->GetValue()));
      ShowStates();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(CNewInstall::kProxySettingsId); },
        CNewInstall::kProxySettingsId);
    ShowStates();
  }

  void ReadFields(Fields& fields) const override {
    fields["SchoolID"] = Utf8(m_pSchoolID->GetValue());
    fields["AreaCode"] = Utf8(m_pAreaCode->GetValue());
  }

 private:
  wxButton* HelpButton(wxWindow* frame, int id, int topic) {
    auto* button = new wxButton(frame, id, "?", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->Bind(wxEVT_BUTTON, [this, topic](wxCommandEvent&) { m_rules.OnHelp(topic); });
    return button;
  }
  void ShowStates() {
    m_pSchoolState->SetLabel(Wx(m_rules.m_strSchoolIDState));
    m_pAreaState->SetLabel(Wx(m_rules.m_strAreaCodeState));
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(m_rules.UpdateOKButton());
  }

  CNewInstall m_rules;
  wxTextCtrl* m_pSchoolID = nullptr;
  wxTextCtrl* m_pAreaCode = nullptr;
  wxStaticText* m_pSchoolState = nullptr;
  wxStaticText* m_pAreaState = nullptr;
};

// ---- Your school information ----

class NewInstall2Window : public SetupWindow {
 public:
  NewInstall2Window(wxWindow* parent, const Fields& fields)
      : SetupWindow(parent, "Your school information") {
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, wxID_ANY, "Please check if the details below are correct"), 0,
             wxALL, 8);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "School Information");
    wxWindow* frame = box->GetStaticBox();
    const auto shown = [frame](int id, const std::string& text, int width) {
      return new wxTextCtrl(frame, id, Wx(text), wxDefaultPosition, wxSize(width, -1),
                            wxTE_READONLY);
    };
    box->Add(new wxStaticText(frame, wxID_ANY, "Name :"), 0, wxLEFT | wxTOP, 6);
    box->Add(shown(1003, Field(fields, "SchName"), 360), 0, wxEXPAND | wxALL, 6);
    box->Add(new wxStaticText(frame, wxID_ANY, "Phone No :"), 0, wxLEFT, 6);
    auto* phone = new wxBoxSizer(wxHORIZONTAL);
    phone->Add(shown(1061, Field(fields, "SchSTD"), 100), 0, wxRIGHT, 6);
    phone->Add(shown(1002, Field(fields, "SchPhone"), 200), 1);
    box->Add(phone, 0, wxEXPAND | wxALL, 6);
    box->Add(new wxStaticText(frame, wxID_ANY, "Email :"), 0, wxLEFT, 6);
    box->Add(shown(1030, Field(fields, "SchEmail"), 360), 0, wxEXPAND | wxALL, 6);
    all->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(new wxStaticText(this, wxID_ANY, "Is the school name correct?"), 0, wxALL, 8);
    all->Add(ButtonRow(this, "Yes", "No"), 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    all->Add(new wxStaticText(this, wxID_ANY,
                              "If the school name is completely wrong, please contact Parvisto "
                              "support, otherwise don't worry as you may edit your details later",
                              wxDefaultPosition, wxSize(420, -1)),
             0, wxALL, 8);
    SetSizerAndFit(all);
    FindWindow(wxID_OK)->Enable(Field(fields, "YesEnabled") != "0");
  }
};

// ---- Small forms ----

class FormWindow : public SetupWindow {
 public:
  FormWindow(wxWindow* parent, const std::string& title,
             const std::vector<std::pair<std::string, std::string>>& specs, const Fields& fields)
      : SetupWindow(parent, title) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    for (const auto& [name, label] : specs) {
      grid->Add(new wxStaticText(this, wxID_ANY, Wx(label)), 0, wxALIGN_CENTER_VERTICAL);
      auto* text = new wxTextCtrl(this, wxID_ANY, Wx(Field(fields, name)), wxDefaultPosition,
                                  wxSize(220, -1));
      grid->Add(text, 1, wxEXPAND);
      m_texts.push_back({name, text});
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 0, wxEXPAND | wxALL, 10);
    all->Add(ButtonRow(this, "OK", "Cancel"), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
  }
  void ReadFields(Fields& fields) const override {
    for (const auto& [name, text] : m_texts) fields[name] = Utf8(text->GetValue());
  }

 private:
  std::vector<std::pair<std::string, wxTextCtrl*>> m_texts;
};

// A text of several sentences broken into lines `width` wide, so that none is cut at the
// window's edge.
wxStaticText* WrappedText(wxWindow* parent, int id, const std::string& text, int width) {
  auto* label = new wxStaticText(parent, id, Wx(text));
  label->Wrap(parent->FromDIP(width));
  label->SetMinSize(wxSize(parent->FromDIP(width), -1));
  return label;
}

class HelpWindow : public SetupWindow {
 public:
  HelpWindow(wxWindow* parent, const Fields& fields) : SetupWindow(parent, "Help") {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, 1023, Wx(Field(fields, "Title")));
    title->SetFont(title->GetFont().Bold());
    all->Add(title, 0, wxALL, 10);
    all->Add(WrappedText(this, 1022, Field(fields, "Text"), 320), 0, wxLEFT | wxRIGHT, 10);
    all->Add(ButtonRow(this, nullptr, "Close"), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
  }
};

class ToolTipsWindow : public SetupWindow {
 public:
  ToolTipsWindow(wxWindow* parent, CParvistoPDoc& doc, const Fields& fields)
      : SetupWindow(parent, "Welcome to Parvisto"), m_rules(&doc) {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* heading = new CHMXStatic(this, 1228, "QUICK START INSTRUCTIONS");
    heading->SetFontStyle(12, true, false, "Tahoma");
    all->Add(heading, 0, wxALL, 10);
    all->Add(WrappedText(this, 1144, Field(fields, "Text"), 460), 0, wxLEFT | wxRIGHT, 10);
    auto* admin = new wxButton(this, 1152, "Click here");
    admin->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_rules.OnAdminHelp(); });
    admin->Show(Field(fields, "Admin") == "1");
    all->Add(admin, 0, wxALL, 10);
    all->Add(new wxStaticText(this, wxID_ANY,
                              "To access these instructions again, select Help>Quickstart Guide"),
             0, wxLEFT | wxRIGHT, 10);
    m_pShow = new wxCheckBox(this, 1129, "Show this message when program starts up");
    m_pShow->SetValue(Field(fields, "ShowAtStart") != "0");
    all->Add(m_pShow, 0, wxALL, 10);
    all->Add(ButtonRow(this, "Close", nullptr), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
  }
  void ReadFields(Fields& fields) const override {
    fields["ShowAtStart"] = m_pShow->GetValue() ? "1" : "0";
  }

 private:
  CToolTipsDlg m_rules;
  wxCheckBox* m_pShow = nullptr;
};

class NoSoundWindow : public SetupWindow {
 public:
  NoSoundWindow(wxWindow* parent, const Fields& fields) : SetupWindow(parent, "Sound") {
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, wxID_ANY,
                              "Parvisto cannot detect a sound card on your workstation\nThis is "
                              "likely to mean you will not be able to play back parent "
                              "responses\n\nPlease ensure sounds playback ok on your pc!"),
             0, wxALL, 10);
    m_pDontWarn = new wxCheckBox(this, 1523, "Please dont show this again");
    m_pDontWarn->SetValue(Field(fields, "DontWarnNoSound") == "1");
    m_pDontWarn->Bind(wxEVT_CHECKBOX,
                      [this](wxCommandEvent& e) { m_strClicks += e.IsChecked() ? '1' : '0'; });
    all->Add(m_pDontWarn, 0, wxALL, 10);
    all->Add(ButtonRow(this, "OK", nullptr), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
  }
  void ReadFields(Fields& fields) const override {
    fields["DontWarnNoSound"] = m_pDontWarn->GetValue() ? "1" : "0";
    fields["Clicks"] = m_strClicks;
  }

 private:
  wxCheckBox* m_pDontWarn = nullptr;
  std::string m_strClicks;
};

class EmergencyWindow : public SetupWindow {
 public:
  EmergencyWindow(wxWindow* parent, const Fields& fields)
      : SetupWindow(parent, "Parvisto Customer Service") {
    auto* all = new wxBoxSizer(wxVERTICAL);
    auto* why = new wxStaticText(this, wxID_ANY,
                                 "Please provide us with a contact mobile phone and/or email "
                                 "address so we may advise you should a technical issue occur "
                                 "which will affect your use of Parvisto or Tavrel");
    // Broken into lines of the box's width, so that the whole sentence shows.
    why->Wrap(480);
    all->Add(why, 0, wxALL, 10);
    all->Add(new wxStaticText(this, 1192, Wx(Field(fields, "Reminder"))), 0, wxLEFT | wxRIGHT, 10);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Emergency Contact Information");
    wxWindow* frame = box->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(frame, wxID_ANY, "Mobile Phone No"), 0, wxALIGN_CENTER_VERTICAL);
    m_pMobile = new wxTextCtrl(frame, 1190, Wx(Field(fields, "Mobile")), wxDefaultPosition,
                               wxSize(200, -1), 0, wxTextValidator(wxFILTER_DIGITS));
    grid->Add(m_pMobile, 1, wxEXPAND);
    grid->Add(new wxStaticText(frame, wxID_ANY, "Email Address"), 0, wxALIGN_CENTER_VERTICAL);
    m_pEmail =
        new wxTextCtrl(frame, 1191, Wx(Field(fields, "Email")), wxDefaultPosition, wxSize(260, -1));
    grid->Add(m_pEmail, 1, wxEXPAND);
    box->Add(grid, 0, wxEXPAND | wxALL, 6);
    all->Add(box, 0, wxEXPAND | wxALL, 10);
    all->Add(ButtonRow(this, "Save", "Skip"), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(all);
    // After a refused Save the box at fault takes the focus.
    if (Field(fields, "FailedField") == "2")
      m_pEmail->SetFocus();
    else
      m_pMobile->SetFocus();
  }
  void ReadFields(Fields& fields) const override {
    fields["Mobile"] = Utf8(m_pMobile->GetValue());
    fields["Email"] = Utf8(m_pEmail->GetValue());
  }

 private:
  wxTextCtrl* m_pMobile = nullptr;
  wxTextCtrl* m_pEmail = nullptr;
};

class BrowserWindow : public SetupWindow {
 public:
  BrowserWindow(wxWindow* parent, const Fields& fields)
      : SetupWindow(parent, "News Updates from Parvisto") {
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(new wxStaticText(this, 1505, Wx(Field(fields, "VersionLine"))), 0, wxALL, 8);
    all->Add(new wxStaticText(this, 1506, Wx(Field(fields, "InterfaceLine"))), 0, wxLEFT | wxRIGHT,
             8);
    m_pNotice = new wxStaticText(this, 1503, "Downloading information - please wait");
    m_pNotice->Hide();
    all->Add(m_pNotice, 0, wxALL, 8);
    auto* loading = new wxStaticText(this, 1504, "Loading");
    all->Add(loading, 0, wxLEFT, 8);
    auto* placeholder =
        new wxStaticText(this, 1495, "Web browser goes here", wxDefaultPosition, wxSize(720, 420));
    all->Add(placeholder, 1, wxEXPAND | wxALL, 8);
    all->Add(ButtonRow(this, "Close", nullptr), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(all);
    loading->Hide();
    // The browser takes the placeholder's place, in the layout as on the screen.
    const size_t slot = all->GetItemCount() - 2;
    m_pBrowser = new SimpleBrowser();
    if (m_pBrowser->CreateFromControl(this, 1495)) {
      if (!all->GetItem(m_pBrowser)) all->Insert(slot, m_pBrowser, 1, wxEXPAND | wxALL, 8);
      m_pBrowser->SetMinSize(wxSize(720, 420));
      Fit();
      m_pBrowser->Write();
      m_pBrowser->Navigate(Field(fields, "Page"));
    }
    Bind(EVT_SIMPLE_BROWSER_NOTIFY, [this](SimpleBrowserEvent& event) {
      if (event.record.code != SimpleBrowser::kDownloadBegin &&
          event.record.code != SimpleBrowser::kDownloadComplete)
        return;
      m_pNotice->Show(event.record.code == SimpleBrowser::kDownloadBegin);
      Layout();
    });
  }

 private:
  SimpleBrowser* m_pBrowser = nullptr;
  wxStaticText* m_pNotice = nullptr;
};

const char* const kSetupDialogs[] = {"CInterfaceType",      "CNewInstall",   "CNewInstall2",
                                     "SQLCreateDataSource", "CHelpDlg",      "CToolTipsDlg",
                                     "CNoSoundDialog",      "CEmergencyDlg", "CBrowserDialog"};

}  // namespace

wxDialog* CreateSetupDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                  Fields& fields) {
  if (name == "CInterfaceType") return new InterfaceTypeWindow(parent, doc, fields);
  if (name == "CNewInstall") return new NewInstallWindow(parent, doc, fields);
  if (name == "CNewInstall2") return new NewInstall2Window(parent, fields);
  if (name == "SQLCreateDataSource")
    return new FormWindow(parent, "Create New Data Source - " + Field(fields, "DSN"),
                          {{"Driver", "Driver"}, {"Server", "Server"}, {"Database", "Database"}},
                          fields);
  if (name == "CHelpDlg") return new HelpWindow(parent, fields);
  if (name == "CToolTipsDlg") return new ToolTipsWindow(parent, doc, fields);
  if (name == "CNoSoundDialog") return new NoSoundWindow(parent, fields);
  if (name == "CEmergencyDlg") return new EmergencyWindow(parent, fields);
  if (name == "CBrowserDialog") return new BrowserWindow(parent, fields);
  return nullptr;
}

void RegisterSetupDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  CParvistoPDoc* pDoc = &doc;
  for (const char* name : kSetupDialogs) {
    const std::string n = name;
    prompter.RegisterDialog(n, [pDoc, n](wxWindow* parent, Fields& fields) {
      std::unique_ptr<wxDialog> window(CreateSetupDialogWindow(parent, *pDoc, n, fields));
      auto* setup = dynamic_cast<SetupWindow*>(window.get());
      if (!setup) return static_cast<int>(IDCANCEL);
      const int result = setup->ShowModal();
      if (result == wxID_OK || result == CNewInstall::kProxySettingsId) setup->ReadFields(fields);
      if (result == wxID_OK) return static_cast<int>(IDOK);
      return result == CNewInstall::kProxySettingsId ? result : static_cast<int>(IDCANCEL);
    });
  }
}
