#include "pupildialogs/ui/PupilDialogWindows.h"
#include "pupildialogs/ui/FiltersPanel.h"

#include <functional>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "controls/ui/PrintListCtrl.h"
#include "controls/ui/ShortDatePicker.h"
#include "controls/ui/HyperLink.h"
#include "controls/ui/MediaPlayerCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/PathMap.h"
#include "pupildialogs/AmendReportPage.h"
#include "pupildialogs/ContactSheet.h"
#include "pupildialogs/ContactsPage.h"
#include "pupildialogs/DialogQueries.h"
#include "pupildialogs/ManageLanguages.h"
#include "pupildialogs/PupilDialogs.h"

namespace {

using pupildialogs::CPupilPicker;
using pupildialogs::PickerRow;

std::vector<int> Selected(const wxListCtrl* list) {
  std::vector<int> rows;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

// Columns from a heading string "Name,width;Name,width".
void SetHeadings(wxListCtrl* list, const std::string& headings) {
  size_t start = 0;
  int column = 0;
  while (start < headings.size()) {
    size_t end = headings.find(';', start);
    if (end == std::string::npos) end = headings.size();
    const std::string item = headings.substr(start, end - start);
    const size_t comma = item.find(',');
    list->InsertColumn(column++, wxString::FromUTF8(item.substr(0, comma)), wxLIST_FORMAT_LEFT,
                       comma == std::string::npos ? 80 : std::atoi(item.c_str() + comma + 1));
    start = end + 1;
  }
}

void ShowRows(wxListCtrl* list, const std::vector<PickerRow>& rows) {
  list->DeleteAllItems();
  for (size_t r = 0; r < rows.size(); ++r) {
    const long at = list->InsertItem(static_cast<long>(r), wxString::FromUTF8(rows[r].cells[0]));
    for (size_t c = 1; c < rows[r].cells.size() && static_cast<int>(c) < list->GetColumnCount();
         ++c)
      list->SetItem(at, static_cast<long>(c), wxString::FromUTF8(rows[r].cells[c]));
  }
}

// The day of a local time value, as the date box holds it.
wxDateTime ExpectedDate(std::int64_t time) {
  return wxDateTime(static_cast<time_t>(time)).GetDateOnly();
}

wxListCtrl* ReportList(wxWindow* parent, int id, wxSize size) {
  return new wxListCtrl(parent, id, wxDefaultPosition, size,
                        wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
}

// The pupil picker's window, shared by Select Students, the first-parent dialog and the
// language-scripts dialog.
class PickerDialog : public wxDialog {
 public:
  PickerDialog(wxWindow* parent, const wxString& title, CPupilPicker& model,
               const std::string& headings, const char* chosenLabel)
      : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        m_model(model) {
    m_top = new wxBoxSizer(wxVERTICAL);
    auto* pick = new wxBoxSizer(wxHORIZONTAL);
    m_groups = new wxListBox(this, 1199, wxDefaultPosition, wxSize(120, 100));
    for (const char* g : CPupilPicker::kGroupNames) m_groups->Append(g);
    m_groups->SetSelection(0);
    auto* valueBox = new wxBoxSizer(wxVERTICAL);
    m_prompt = new wxStaticText(this, 1203, "Select Year Group");
    m_values = new wxListBox(this, 1200, wxDefaultPosition, wxSize(140, 80));
    m_surname = new wxTextCtrl(this, 1204, "", wxDefaultPosition, wxSize(140, -1));
    valueBox->Add(m_prompt);
    valueBox->Add(m_values, 1, wxEXPAND);
    valueBox->Add(m_surname, 0, wxEXPAND);
    auto* show = new wxButton(this, 1153, "&Show");
    pick->Add(m_groups, 0, wxALL, 4);
    pick->Add(valueBox, 1, wxALL | wxEXPAND, 4);
    pick->Add(show, 0, wxALL, 4);
    m_top->Add(pick, 0, wxEXPAND);
    m_candidates = ReportList(this, 1208, wxSize(460, 150));
    SetHeadings(m_candidates, headings);
    m_top->Add(m_candidates, 1, wxALL | wxEXPAND, 4);
    auto* moves = new wxBoxSizer(wxHORIZONTAL);
    const char* names[4] = {"Add Selected", "Add All", "Remove", "Remove All"};
    for (int i = 0; i < 4; ++i) {
      m_moves[i] = new wxButton(this, 1194 + i, names[i]);
      moves->Add(m_moves[i], 0, wxALL, 2);
    }
    m_counts = new wxStaticText(this, 1003, "");
    moves->Add(m_counts, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    m_top->Add(moves);
    m_top->Add(new wxStaticText(this, wxID_ANY, chosenLabel), 0, wxLEFT, 4);
    m_chosen = ReportList(this, 1209, wxSize(460, 150));
    SetHeadings(m_chosen, headings);
    m_top->Add(m_chosen, 1, wxALL | wxEXPAND, 4);

    m_groups->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      m_model.OnSelChangeGroup(m_groups->GetSelection());
      Refresh();
    });
    m_groups->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Show_(); });
    m_values->Bind(wxEVT_LISTBOX,
                   [this](wxCommandEvent&) { m_model.m_nValue = m_values->GetSelection(); });
    m_values->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { Show_(); });
    show->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Show_(); });
    m_moves[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Act([this] { m_model.OnAddSelected(Selected(m_candidates)); });
    });
    m_moves[1]->Bind(wxEVT_BUTTON,
                     [this](wxCommandEvent&) { Act([this] { m_model.OnAddAll(); }); });
    m_moves[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      Act([this] { m_model.OnRemove(Selected(m_chosen)); });
    });
    m_moves[3]->Bind(wxEVT_BUTTON,
                     [this](wxCommandEvent&) { Act([this] { m_model.OnRemoveAll(); }); });
    m_candidates->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) {
      m_model.OnClickCandidates(static_cast<int>(Selected(m_candidates).size()));
      RefreshButtons();
    });
    m_chosen->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) {
      m_model.OnClickChosen(static_cast<int>(Selected(m_chosen).size()));
      RefreshButtons();
    });
    m_candidates->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                       [this](wxListEvent&) { Act([this] { OnDblClkCandidates(); }); });
    m_chosen->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                   [this](wxListEvent&) { Act([this] { OnDblClkChosen(); }); });
  }
  virtual ~PickerDialog() = default;

  void Finish(wxSizer* extra) {
    if (extra) m_top->Add(extra, 0, wxALL | wxEXPAND, 4);
    SetSizerAndFit(m_top);
    Refresh();
  }

  void Refresh() {
    m_prompt->SetLabel(CPupilPicker::kGroupPrompts[m_model.m_nGroup]);
    m_values->Show(m_model.m_bValuesShown);
    m_surname->Show(m_model.m_bSurnameShown);
    m_values->Clear();
    for (const std::string& v : m_model.m_Values) m_values->Append(wxString::FromUTF8(v));
    if (m_model.m_nValue >= 0) m_values->SetSelection(m_model.m_nValue);
    ShowRows(m_candidates, m_model.m_Candidates);
    ShowRows(m_chosen, m_model.m_Chosen);
    RefreshButtons();
    Layout();
  }

  void RefreshButtons() {
    const pupildialogs::PickerButtons& b = m_model.m_Buttons;
    m_moves[0]->Enable(b.addSelected);
    m_moves[1]->Enable(b.addAll);
    m_moves[2]->Enable(b.remove);
    m_moves[3]->Enable(b.removeAll);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(b.ok);
    m_counts->SetLabel(
        wxString::Format("Listed %d   Selected %d", m_model.m_nListed, m_model.m_nSelected));
  }

  wxListCtrl* Candidates() { return m_candidates; }
  wxListCtrl* Chosen() { return m_chosen; }

 protected:
  // The shared picker moves a double-clicked row as Add Selected and Remove do.
  virtual void OnDblClkCandidates() { m_model.OnAddSelected(Selected(m_candidates)); }
  virtual void OnDblClkChosen() { m_model.OnRemove(Selected(m_chosen)); }

 private:
  void Show_() {
    m_model.m_strSurname = m_surname->GetValue().Upper().ToStdString(wxConvUTF8);
    m_model.OnShow();
    Refresh();
  }
  void Act(const std::function<void()>& action) {
    action();
    Refresh();
  }

  CPupilPicker& m_model;
  wxBoxSizer* m_top;
  wxListBox* m_groups;
  wxListBox* m_values;
  wxStaticText* m_prompt;
  wxTextCtrl* m_surname;
  wxListCtrl* m_candidates;
  wxListCtrl* m_chosen;
  wxButton* m_moves[4];
  wxStaticText* m_counts;
};

// ---- Select Students ----
class SelectPupilsWindow : public PickerDialog {
 public:
  SelectPupilsWindow(wxWindow* parent, CParvistoPDoc& doc)
      : PickerDialog(parent, "Select Students", m_dlg, CSelectPupilsDlg::kHeadings,
                     "Absentee List:"),
        m_dlg(doc) {}
  void Build() {
    m_dlg.OnInitDialog();
    auto* extra = new wxBoxSizer(wxHORIZONTAL);
    const char* labels[4] = {"AM Absent", "PM Absent", "AM Late", "PM Late"};
    const int ids[4] = {1205, 1206, 1054, 1422};
    for (int i = 0; i < 4; ++i) {
      auto* radio = new wxRadioButton(this, ids[i], labels[i], wxDefaultPosition, wxDefaultSize,
                                      i == 0 ? wxRB_GROUP : 0);
      radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
        if (i == 0) m_dlg.OnSessionAM();
        if (i == 1) m_dlg.OnSessionPM();
        if (i == 2) m_dlg.OnSessionLateAM();
        if (i == 3) m_dlg.OnSessionLatePM();
      });
      extra->Add(radio, 0, wxALL, 3);
    }
    extra->AddStretchSpacer();
    extra->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 3);
    extra->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) { EndModal(m_dlg.OnOK() == IDOK ? wxID_OK : wxID_CANCEL); },
        wxID_OK);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          if (m_dlg.OnCancel() == IDCANCEL) EndModal(wxID_CANCEL);
        },
        wxID_CANCEL);
    Finish(extra);
  }
  CSelectPupilsDlg m_dlg;
};

// ---- First parent only ----
class BlockedParentsWindow : public PickerDialog {
 public:
  BlockedParentsWindow(wxWindow* parent, CParvistoPDoc& doc)
      : PickerDialog(parent, "Contact 1st parent for selected students", m_dlg,
                     CSelectBlockedParentsDlg::kHeadings,
                     "'Parent 2' Contact Removed for students below :"),
        m_dlg(doc) {}
  void Build() {
    m_dlg.OnInitDialog();
    auto* extra = new wxBoxSizer(wxHORIZONTAL);
    extra->AddStretchSpacer();
    extra->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 3);
    extra->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          m_dlg.OnOK();
          EndModal(wxID_OK);
        },
        wxID_OK);
    Finish(extra);
  }
  CSelectBlockedParentsDlg m_dlg;
};

// ---- Language scripts ----
class ManageLanguagesWindow : public PickerDialog {
 public:
  ManageLanguagesWindow(wxWindow* parent, CParvistoPDoc& doc)
      : PickerDialog(parent, "Manage Language Scripts", m_dlg, CManageLanguagesDlg::kHeadings,
                     "Change language script for these students:"),
        m_dlg(doc) {}
  void Build() {
    m_dlg.OnInitDialog();
    auto* extra = new wxBoxSizer(wxHORIZONTAL);
    extra->Add(new wxStaticText(this, wxID_ANY, "New language:"), 0,
               wxALL | wxALIGN_CENTER_VERTICAL, 3);
    auto* combo = new wxChoice(this, 1022);
    for (const std::string& l : m_dlg.m_Languages) combo->Append(wxString::FromUTF8(l));
    if (m_dlg.m_nLanguage >= 0) combo->SetSelection(m_dlg.m_nLanguage);
    combo->Bind(wxEVT_CHOICE,
                [this, combo](wxCommandEvent&) { m_dlg.m_nLanguage = combo->GetSelection(); });
    extra->Add(combo, 0, wxALL, 3);
    auto* change = new wxButton(this, 1163, "Change");
    change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_dlg.OnChange();
      Refresh();
    });
    extra->Add(change, 0, wxALL, 3);
    extra->AddStretchSpacer();
    extra->Add(new wxButton(this, wxID_CANCEL, "Close"), 0, wxALL, 3);
    Finish(extra);
  }
  CManageLanguagesDlg m_dlg;

 protected:
  // Here a double-click appends the selected candidates in list order, and one on the
  // chosen list does nothing.
  void OnDblClkCandidates() override { m_dlg.OnDblClkCandidates(Selected(Candidates())); }
  void OnDblClkChosen() override {}
};

// ---- Stop call ----
class StopWindow : public wxDialog {
 public:
  StopWindow(wxWindow* parent, CStopDlg& dlg)
      : wxDialog(parent, wxID_ANY, "Stop call"), m_dlg(dlg) {
    auto* top = new wxFlexGridSizer(2, 4, 6);
    top->Add(new wxStaticText(this, wxID_ANY, "Pupil"));
    top->Add(new wxTextCtrl(this, 1003, wxString::FromUTF8(dlg.m_strPupilName), wxDefaultPosition,
                            wxSize(200, -1), wxTE_READONLY));
    top->Add(new wxStaticText(this, wxID_ANY, "Status"));
    m_status = new wxTextCtrl(this, 1060, wxString::FromUTF8(dlg.m_strStatus), wxDefaultPosition,
                              wxSize(200, -1), wxTE_READONLY);
    top->Add(m_status);
    top->Add(new wxStaticText(this, wxID_ANY, "Reason code"));
    m_reason = new wxTextCtrl(this, 1002, "", wxDefaultPosition, wxSize(40, -1));
    m_reason->SetMaxLength(1);
    top->Add(m_reason);
    top->AddSpacer(1);
    auto* bySchool = new wxCheckBox(this, 1254, "Stopped by school");
    top->Add(bySchool);
    m_optional =
        new wxStaticBoxSizer(wxVERTICAL, this, "Optional information to writeback to SIMS");
    m_optional->GetStaticBox()->SetId(1442);
    auto* optional = new wxFlexGridSizer(2, 4, 6);
    m_commentLabel = new wxStaticText(m_optional->GetStaticBox(), 1443, "Comments");
    m_comments =
        new wxTextCtrl(m_optional->GetStaticBox(), 1159, "", wxDefaultPosition, wxSize(180, -1));
    optional->Add(m_commentLabel);
    optional->Add(m_comments, 0, wxEXPAND);
    m_minsLabel = new wxStaticText(m_optional->GetStaticBox(), 1444, "Mins Late");
    m_mins = new wxTextCtrl(m_optional->GetStaticBox(), 1445, "", wxDefaultPosition, wxSize(60, -1),
                            0, wxTextValidator(wxFILTER_DIGITS));
    optional->Add(m_minsLabel);
    optional->Add(m_mins);
    m_optional->Add(optional, 0, wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_stop = new wxButton(this, wxID_OK, "Stop");
    buttons->Add(m_stop, 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    auto* help = new wxButton(this, 1153, "Help");
    buttons->Add(help, 0, wxALL, 3);
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_dlg.OnHelp(); });
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 0, wxALL, 8);
    outer->Add(m_optional, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    outer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    m_stop->Enable(false);
    // The group shows for the SIMS 7 route; its minutes follow the reason code.
    const bool comments = dlg.ShowsComments();
    outer->Show(m_optional, comments, true);
    m_commentLabel->Show(comments);
    m_comments->Show(comments);
    m_minsLabel->Show(false);
    m_mins->Show(false);
    SetSizerAndFit(outer);
    bySchool->Bind(wxEVT_CHECKBOX, [this, bySchool](wxCommandEvent&) {
      m_stop->Enable(m_dlg.OnStoppedBySchool(bySchool->GetValue()));
      m_reason->Enable(!bySchool->GetValue());
    });
    m_reason->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      m_stop->Enable(
          m_dlg.OnChangeReasonCode(m_reason->GetValue().Upper().ToStdString(wxConvUTF8)));
      const bool mins = m_dlg.ShowsMinutesLate();
      const bool sims7 = m_dlg.ShowsComments();
      GetSizer()->Show(m_optional, sims7 || mins, true);
      m_commentLabel->Show(sims7);
      m_comments->Show(sims7);
      m_minsLabel->Show(mins);
      m_mins->Show(mins);
      GetSizer()->Fit(this);
      Layout();
    });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_dlg.m_strComments = m_comments->GetValue().ToStdString(wxConvUTF8);
      m_dlg.m_nMinsLate = std::atoi(m_mins->GetValue().ToStdString().c_str());
      const int result = m_dlg.OnOK();
      m_status->SetValue(wxString::FromUTF8(m_dlg.m_strStatus));
      if (result == IDOK) EndModal(wxID_OK);
      if (result == IDCANCEL) EndModal(wxID_CANCEL);
    });
  }

 private:
  CStopDlg& m_dlg;
  wxStaticBoxSizer* m_optional;
  wxTextCtrl *m_status, *m_reason, *m_comments, *m_mins;
  wxStaticText *m_commentLabel, *m_minsLabel;
  wxButton* m_stop;
};

// ---- Contact details sheet ----
class ContactSheetWindow : public wxDialog {
 public:
  ContactSheetWindow(wxWindow* parent, CParvistoPDoc& doc, int row)
      : wxDialog(parent, wxID_ANY, "Contact details", wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
        m_doc(doc) {
    m_sheet.DoModal(row, &doc);
    m_sheet.ContactPage().OnInitDialog();
    m_sheet.AmendPage().OnInitDialog();
    m_book = new wxNotebook(this, wxID_ANY);
    m_contacts = new wxPanel(m_book);
    m_amend = new wxPanel(m_book);
    BuildContacts();
    BuildAmend();
    if (m_sheet.AmendFirst()) {
      m_book->AddPage(m_amend, "Amend Report");
      m_book->AddPage(m_contacts, "Contacts");
    } else {
      m_book->AddPage(m_contacts, "Contacts");
      m_book->AddPage(m_amend, "Amend Report");
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_book, 1, wxEXPAND | wxALL, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 3);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(top);
    ShowContacts();
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          ReadAmend();
          if (m_sheet.OnOK(m_language ? m_language->GetSelection() : -1) == IDOK) EndModal(wxID_OK);
        },
        wxID_OK);
  }
  int Row() { return m_sheet.AmendPage().m_nRow; }

 private:
  void BuildContacts() {
    CContactDlgPageSIMS& page = m_sheet.ContactPage();
    auto* grid = new wxFlexGridSizer(4, 4, 8);
    m_labels.clear();
    auto label = [&](const wxString& caption, int id) {
      grid->Add(new wxStaticText(m_contacts, wxID_ANY, caption));
      auto* text = new wxStaticText(m_contacts, id, "");
      grid->Add(text);
      m_labels[id] = text;
    };
    label("First Name : ", 1018);
    label("Last Name :", 1017);
    label("Year + Reg :", 1433);
    label("House :", 1434);
    label("Student ID : ", 1008);
    label("Home Language : ", 1439);
    label("1:", 1435);
    label("2:", 1438);
    auto* numbers = new wxFlexGridSizer(4, 4, 8);
    const int numberIds[6] = {1026, 1025, 1027, 1028, 1029, 1440};
    const int descIds[6] = {1427, 1428, 1429, 1430, 1431, 1432};
    const int boxIds[6] = {1129, 1131, 1130, 1127, 1128, 1133};
    for (int k = 0; k < 6; ++k) {
      numbers->Add(new wxStaticText(m_contacts, wxID_ANY,
                                    k < 5 ? wxString::Format("%d :", k + 1) : wxString("Email :")));
      m_numbers[k] = new wxStaticText(m_contacts, numberIds[k], "");
      m_descs[k] = new wxStaticText(m_contacts, descIds[k], "");
      m_blocks[k] = new wxCheckBox(m_contacts, boxIds[k], "Block");
      numbers->Add(m_numbers[k]);
      numbers->Add(m_descs[k]);
      numbers->Add(m_blocks[k]);
      m_blocks[k]->Bind(wxEVT_CHECKBOX, [this, k](wxCommandEvent&) {
        m_sheet.ContactPage().OnBlock(k + 1, m_blocks[k]->GetValue());
        ShowContacts();
      });
    }
    auto* add = new wxBoxSizer(wxHORIZONTAL);
    m_entry = new wxTextCtrl(m_contacts, 1002, "");
    m_entry->SetMaxLength(15);
    m_add = new wxButton(m_contacts, 1132, "Add Phone No");
    add->Add(m_entry, 0, wxALL, 2);
    add->Add(m_add, 0, wxALL, 2);
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_sheet.ContactPage().m_strEntry = m_entry->GetValue().ToStdString(wxConvUTF8);
      m_sheet.ContactPage().OnAddPhoneNo();
      ShowContacts();
    });
    auto* call = new wxFlexGridSizer(2, 4, 8);
    call->Add(new wxStaticText(m_contacts, wxID_ANY, "Status :"));
    m_status = new wxStaticText(m_contacts, 1441, "");
    call->Add(m_status);
    call->Add(new wxStaticText(m_contacts, wxID_ANY, "Session: "));
    m_session = new wxChoice(m_contacts, 1055);
    call->Add(m_session);
    if (page.m_Controls.languageShown) {
      call->Add(new wxStaticText(m_contacts, 1109, "Language script: "));
      m_language = new wxChoice(m_contacts, 1022);
      call->Add(m_language);
      int selected = -1;
      for (const std::string& l : page.FillLanguageList(&selected))
        m_language->Append(wxString::FromUTF8(l));
      if (selected >= 0) m_language->SetSelection(selected);
    }
    m_stopButton = new wxButton(m_contacts, 1152, "Stop call");
    m_again = new wxButton(m_contacts, 1153, "Send call again");
    call->Add(m_stopButton);
    call->Add(m_again);
    m_session->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      m_sheet.ContactPage().OnSelChangeSession(
          m_session->GetStringSelection().ToStdString(wxConvUTF8));
      ShowContacts();
    });
    m_stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_sheet.ContactPage().OnStopCall([this](CStopDlg& dlg) {
        StopWindow window(this, dlg);
        return window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
      });
      ShowContacts();
      ShowAmend();
    });
    m_again->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      m_sheet.ContactPage().OnSendCallAgain();
      ShowContacts();
      ShowAmend();
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 6);
    sizer->Add(numbers, 0, wxALL, 6);
    sizer->Add(add, 0, wxALL, 6);
    sizer->Add(call, 0, wxALL, 6);
    m_contacts->SetSizer(sizer);
  }

  void ShowContacts() {
    CContactDlgPageSIMS& page = m_sheet.ContactPage();
    auto set = [this](int id, const std::string& text) {
      m_labels[id]->SetLabel(wxString::FromUTF8(text));
    };
    set(1018, page.m_strForename);
    set(1017, page.m_strSurname);
    set(1433, page.m_strYearAndGroup);
    set(1434, page.m_strHouse);
    set(1008, page.m_strRecID);
    set(1439, page.m_strHomeLanguage);
    set(1435, page.m_strContact1 + "  " + page.m_strRelationship1);
    set(1438, page.m_strContact2 + "  " + page.m_strRelationship2);
    const wxColour grey(200, 200, 200);
    for (int k = 0; k < 6; ++k) {
      m_numbers[k]->SetLabel(
          wxString::FromUTF8(k < 5 ? page.m_Numbers[static_cast<size_t>(k)] : page.m_strEmail));
      m_descs[k]->SetLabel(wxString::FromUTF8(page.m_Descriptions[static_cast<size_t>(k)]));
      const bool greyed = page.m_Controls.greyed[static_cast<size_t>(k)];
      m_numbers[k]->SetForegroundColour(greyed ? grey : *wxBLACK);
      m_descs[k]->SetForegroundColour(greyed ? grey : *wxBLACK);
      m_blocks[k]->SetValue(page.m_Controls.blockTicked[static_cast<size_t>(k)]);
      m_blocks[k]->Enable(page.m_Controls.blockEnabled[static_cast<size_t>(k)]);
    }
    m_status->SetLabel(wxString::FromUTF8(page.m_strStatus));
    m_session->Clear();
    for (const std::string& s : page.FillSessionList()) m_session->Append(wxString::FromUTF8(s));
    const int at = m_session->FindString(wxString::FromUTF8(page.m_strSession));
    if (at != wxNOT_FOUND) m_session->SetSelection(at);
    m_session->Enable(page.m_Controls.sessionEnabled);
    m_stopButton->Enable(page.m_Controls.stopEnabled);
    m_again->Enable(page.m_Controls.sendAgainEnabled);
    m_entry->SetValue("");
    m_entry->Enable(page.m_Controls.entryEnabled);
    m_add->Enable(page.m_Controls.addEnabled);
    if (m_language) {
      int selected = -1;
      page.FillLanguageList(&selected);
      m_language->SetSelection(selected >= 0 ? selected : wxNOT_FOUND);
    }
    m_contacts->Layout();
  }

  void BuildAmend() {
    CAmendReportDlgPage& page = m_sheet.AmendPage();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* details = new wxFlexGridSizer(4, 4, 8);
    auto field = [&](const wxString& caption, int id, const std::string& value) {
      details->Add(new wxStaticText(m_amend, wxID_ANY, caption));
      auto* edit = new wxTextCtrl(m_amend, id, wxString::FromUTF8(value), wxDefaultPosition,
                                  wxSize(150, -1), wxTE_READONLY);
      details->Add(edit);
      m_details[id] = edit;
    };
    field("Last name", 1017, page.m_strSurname);
    field("First name", 1018, page.m_strForename);
    field("Year + Reg", 1031, page.m_strYearAndGroup);
    field("Last number called", 1009, page.m_strLastNo);
    field("Status", 1154, page.m_strStatus);
    field("Response", 1002, page.m_strResponse1);
    sizer->Add(details, 0, wxALL, 6);
    auto* nav = new wxBoxSizer(wxHORIZONTAL);
    auto* back = new wxButton(m_amend, 1000, "Back");
    auto* fwd = new wxButton(m_amend, 1001, "Fwd");
    auto* save = new wxButton(m_amend, 1183, "Save File");
    nav->Add(back, 0, wxALL, 2);
    nav->Add(fwd, 0, wxALL, 2);
    nav->Add(save, 0, wxALL, 2);
    // Hidden: the player's own controls play the message.
    auto* play = new wxButton(m_amend, 1076, "Play Message");
    play->Hide();
    nav->Add(play, 0, wxALL, 2);
    sizer->Add(nav);
    // The player needs no sound device to show; a failure falls back to the opener.
    m_player = new CMediaPlayerCtrl(
        m_amend, 1037, m_doc.Opener(),
        [this](const std::string&) {
          m_doc.WriteLog("Unknown Exception occured when setting up Media Player ActiveX");
        },
        [this](const std::string& file) { return MayPlayElsewhere(file); });
    m_player->SetAutoStart(false);
    m_player->SetEnabled(true);
    sizer->Add(m_player, 0, wxALL, 4);
    m_player->SetURL(page.m_strPlayerFile);
    m_playerFile = page.m_strPlayerFile;
    auto* lists = new wxStaticBoxSizer(wxHORIZONTAL, m_amend, "Reason codes");
    m_left = new wxListBox(lists->GetStaticBox(), 1005, wxDefaultPosition, wxSize(160, 110));
    m_right = new wxListBox(lists->GetStaticBox(), 1013, wxDefaultPosition, wxSize(160, 110));
    for (const std::string& s : page.m_Left) m_left->Append(wxString::FromUTF8(s));
    for (const std::string& s : page.m_Right) m_right->Append(wxString::FromUTF8(s));
    lists->Add(m_left, 0, wxALL, 2);
    lists->Add(m_right, 0, wxALL, 2);
    sizer->Add(lists);
    auto* reason = new wxFlexGridSizer(2, 4, 8);
    reason->Add(new wxStaticText(m_amend, 1142, "Enter reason for absence"));
    m_reason = new wxTextCtrl(m_amend, 1003, wxString::FromUTF8(page.m_strReason));
    reason->Add(m_reason);
    m_bySchool = new wxCheckBox(m_amend, 1138, "Stopped by school");
    m_noDate = new wxCheckBox(m_amend, 1145, "No date provided");
    reason->Add(m_bySchool);
    reason->Add(m_noDate);
    reason->Add(new wxStaticText(m_amend, 1143, "Date expected"));
    // dd/mm/yy, with a calendar, whatever form the locale gives dates.
    m_date = new CShortDatePicker(m_amend, 1064, ExpectedDate(page.m_tDateExpected));
    reason->Add(m_date);
    reason->Add(new wxStaticText(m_amend, wxID_ANY, "Further Information"));
    m_info = new wxTextCtrl(m_amend, 1182, wxString::FromUTF8(page.m_strFurtherInfo),
                            wxDefaultPosition, wxSize(220, 50), wxTE_MULTILINE);
    reason->Add(m_info);
    m_minsLabel = new wxStaticText(m_amend, 1446, "Minutes Late");
    m_mins = new wxTextCtrl(m_amend, 1447, "", wxDefaultPosition, wxSize(60, -1), 0,
                            wxTextValidator(wxFILTER_DIGITS));
    reason->Add(m_minsLabel);
    reason->Add(m_mins);
    sizer->Add(reason, 0, wxALL, 6);
    m_noInfo = new wxCheckBox(m_amend, 1454, "Don't writeback info to SIMS Attendance");
    sizer->Add(m_noInfo, 0, wxLEFT | wxRIGHT, 6);
    m_lessonLink = new CHyperLink(m_amend, 1502, "Writeback Lesson Marks manually");
    // Its clicks reach the page as a command; it opens no address.
    m_lessonLink->SetOpenOnClick(false);
    sizer->Add(m_lessonLink, 0, wxALL, 6);
    m_amend->SetSizer(sizer);
    ShowAmend();
    m_left->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      m_sheet.AmendPage().OnSelChangeLeftList(m_left->GetSelection());
      ShowAmend();
    });
    m_right->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
      m_sheet.AmendPage().OnSelChangeRightList(m_right->GetSelection());
      ShowAmend();
    });
    m_reason->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_showing) return;
      m_sheet.AmendPage().OnChangeReason(m_reason->GetValue().ToStdString(wxConvUTF8));
      ShowAmend();
    });
    m_bySchool->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      m_sheet.AmendPage().OnStoppedBySchool(m_bySchool->GetValue());
      ShowAmend();
    });
    m_noDate->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      m_sheet.AmendPage().OnNoDateProvided(m_noDate->GetValue());
      ShowAmend();
    });
    m_info->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      // The edit holds at most 200 characters.
      if (m_info->GetValue().length() > 200) m_info->ChangeValue(m_info->GetValue().Left(200));
      if (!m_showing)
        m_sheet.AmendPage().OnChangeFurtherInfo(m_info->GetValue().ToStdString(wxConvUTF8));
    });
    m_date->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (m_showing || !CShortDatePicker::Parse(m_date->GetValue()).IsValid()) return;
      const std::int64_t date = m_date->GetDate().GetTicks();
      if (date > 2) m_sheet.AmendPage().OnDateTimeChange(date);
    });
    m_mins->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_showing)
        m_sheet.AmendPage().OnChangeMinsLate(std::atoi(m_mins->GetValue().ToStdString().c_str()));
    });
    m_noInfo->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      m_sheet.AmendPage().OnDontWritebackInfo(m_noInfo->GetValue());
    });
    m_amend->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.AmendPage().OnWritebackLessonMarks(); },
        1502);
    back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(-1); });
    fwd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Move(1); });
    save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_sheet.AmendPage().OnSaveFile(); });
  }

  void ReadAmend() {
    CAmendReportDlgPage& page = m_sheet.AmendPage();
    page.m_strFurtherInfo = m_info->GetValue().ToStdString(wxConvUTF8);
    if (m_mins->IsShown()) page.m_nMinsLate = std::atoi(m_mins->GetValue().ToStdString().c_str());
    page.m_bDontWritebackInfo = m_noInfo->GetValue() ? 1 : 0;
  }

  void Move(int step) {
    ReadAmend();
    if (step < 0)
      m_sheet.AmendPage().OnBack();
    else
      m_sheet.AmendPage().OnFwd();
    m_sheet.ContactPage().OnInitDialog();
    ShowContacts();
    ShowAmend();
  }

  // Every control of the page from the page's fields: after Back, Fwd, a stop or a resend
  // the page holds another row, and OK reads the controls.
  void ShowAmend() {
    CAmendReportDlgPage& page = m_sheet.AmendPage();
    m_showing = true;
    const std::pair<int, const std::string*> details[] = {
        {1017, &page.m_strSurname}, {1018, &page.m_strForename}, {1031, &page.m_strYearAndGroup},
        {1009, &page.m_strLastNo},  {1154, &page.m_strStatus},   {1002, &page.m_strResponse1}};
    for (const auto& d : details) m_details[d.first]->ChangeValue(wxString::FromUTF8(*d.second));
    if (m_info->GetValue().ToStdString(wxConvUTF8) != page.m_strFurtherInfo)
      m_info->ChangeValue(wxString::FromUTF8(page.m_strFurtherInfo));
    m_date->SetDate(ExpectedDate(page.m_tDateExpected));
    if (m_playerFile != page.m_strPlayerFile) {
      m_player->SetURL(page.m_strPlayerFile);
      m_playerFile = page.m_strPlayerFile;
    }
    m_mins->ChangeValue(wxString::Format("%d", page.m_nMinsLate));
    m_minsLabel->Show(page.m_Controls.minsLateShown);
    m_mins->Show(page.m_Controls.minsLateShown);
    m_noInfo->Show(page.m_Controls.writebackInfoShown);
    m_noInfo->SetValue(page.m_bDontWritebackInfo != 0);
    m_lessonLink->Show(page.m_Controls.lessonLinkShown);
    m_amend->Layout();
    if (m_reason->GetValue().ToStdString(wxConvUTF8) != page.m_strReason)
      m_reason->ChangeValue(wxString::FromUTF8(page.m_strReason));
    m_reason->Enable(page.m_Controls.reasonEnabled);
    m_left->SetSelection(page.m_nLeft >= 0 ? page.m_nLeft : wxNOT_FOUND);
    m_right->SetSelection(page.m_nRight >= 0 ? page.m_nRight : wxNOT_FOUND);
    m_bySchool->SetValue(page.m_bStoppedBySchool != 0);
    m_noDate->SetValue(page.m_bNoDateProvided != 0);
    m_date->Enable(page.m_Controls.dateEnabled);
    m_showing = false;
  }

  // Only the audio host's recordings and local .wav files are handed on.
  bool MayPlayElsewhere(const std::string& file) const {
    const bool local =
        file.size() > 4 && file.compare(file.size() - 4, 4, ".wav") == 0 && file[0] == '/';
    return local || pupildialogs::StartsWith(file, "https://" + m_doc.m_strAudioHost + "/");
  }

  CParvistoPDoc& m_doc;
  CMyPropertySheet1 m_sheet;
  wxNotebook* m_book;
  wxPanel *m_contacts, *m_amend;
  std::map<int, wxStaticText*> m_labels;
  wxStaticText *m_numbers[6], *m_descs[6], *m_status;
  wxCheckBox* m_blocks[6];
  wxTextCtrl* m_entry;
  wxButton *m_add, *m_stopButton, *m_again;
  wxChoice* m_session;
  wxChoice* m_language = nullptr;
  CMediaPlayerCtrl* m_player = nullptr;
  std::string m_playerFile;  // what the player was last given
  std::map<int, wxTextCtrl*> m_details;
  wxStaticText* m_minsLabel;
  wxTextCtrl* m_mins;
  wxCheckBox* m_noInfo;
  CHyperLink* m_lessonLink;
  wxListBox *m_left, *m_right;
  wxTextCtrl *m_reason, *m_info;
  CShortDatePicker* m_date;
  wxCheckBox *m_bySchool, *m_noDate;
  bool m_showing = false;
};

// ---- Contact attempts ----
class AttemptsWindow : public wxDialog {
 public:
  AttemptsWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& callId,
                 const std::string& name, const std::string& date)
      : wxDialog(parent, wxID_ANY, "Contact Attempts List"), m_doc(doc) {
    m_dlg.Init(&doc, callId, name, date);
    m_dlg.OnInitDialog();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, 1420, wxString::FromUTF8(m_dlg.NameLabel())), 0, wxALL, 4);
    top->Add(new wxStaticText(this, 1421, wxString::FromUTF8(m_dlg.DateLabel())), 0, wxALL, 4);
    auto* list = ReportList(this, 1418, wxSize(430, 180));
    list->InsertColumn(0, "Phone/Email", wxLIST_FORMAT_LEFT, 90);
    list->InsertColumn(1, "Time", wxLIST_FORMAT_LEFT, 60);
    list->InsertColumn(2, "Duration", wxLIST_FORMAT_LEFT, 60);
    list->InsertColumn(3, "Description", wxLIST_FORMAT_LEFT, 200);
    for (size_t r = 0; r < m_dlg.Rows().size(); ++r) {
      const auto& row = m_dlg.Rows()[r];
      const long at = list->InsertItem(static_cast<long>(r), wxString::FromUTF8(row[0]));
      for (int c = 1; c < 4; ++c)
        list->SetItem(at, c, wxString::FromUTF8(row[static_cast<size_t>(c)]));
    }
    top->Add(list, 1, wxALL | wxEXPAND, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* printButton = new wxButton(this, 1419, "Print");
    buttons->Add(printButton, 0, wxALL, 3);
    auto* exportButton = new wxButton(this, 1424, "Export");
    buttons->Add(exportButton, 0, wxALL, 3);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 3);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(top);
    printButton->Bind(wxEVT_BUTTON, [this, list](wxCommandEvent&) {
      m_dlg.OnPrint(
          [this, list](const std::string& title, const std::string& pupil, const std::string& day) {
            CPrintListCtrl printer(m_doc.Prompter(), this,
                                   [this](const std::string& line) { m_doc.WriteLog(line); });
            return printer.Print(list, title, pupil, day, 1);
          });
    });
    exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      std::string path = "*.csv";
      if (!m_doc.Prompter().ChooseFile("Save As", "CSV Files (*.csv)|*.csv|All files (*.*)|*.*||",
                                       true, path))
        return;
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".csv") != 0) path += ".csv";
      if (!m_dlg.WriteCsv(pv::MapPath(path)))
        m_doc.MessageBox(
            "Cannot delete this file - please ensure it is not in use\nPlease close down file and "
            "try again",
            "Parvisto", MB_OK);
    });
  }

 private:
  CParvistoPDoc& m_doc;
  CContactAttemptsDlg m_dlg;
};

// ---- Session choice ----
class SessionWindow : public wxDialog {
 public:
  SessionWindow(wxWindow* parent, CParvistoPDoc& doc)
      : wxDialog(parent, wxID_ANY, "Select Session") {
    wxArrayString items;
    for (const std::string& s : CSelectSession::Sessions(doc)) items.Add(wxString::FromUTF8(s));
    m_combo = new wxComboBox(this, 1022, items[0], wxDefaultPosition, wxSize(160, -1), items);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_combo, 0, wxALL, 10);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL, 6);
    SetSizerAndFit(top);
  }
  std::string Text() const { return m_combo->GetValue().ToStdString(wxConvUTF8); }

 private:
  wxComboBox* m_combo;
};

// ---- Filters page ----
class FiltersWindow : public wxDialog {
 public:
  FiltersWindow(wxWindow* parent, CParvistoPDoc& doc) : wxDialog(parent, wxID_ANY, "Filters") {
    m_page.SetDocument(&doc);
    m_page.OnInitDialog();
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_panel = new CFiltersPanel(this, m_page);
    top->Add(m_panel, 1, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL, 6);
    SetSizerAndFit(top);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          m_panel->ReadStyle();
          m_page.OnOK(m_page.m_bSeparate);
          EndModal(wxID_OK);
        },
        wxID_OK);
  }

 private:
  CFilterClassIDPage m_page;
  CFiltersPanel* m_panel;
};

std::string PupilName(CParvistoPDoc& doc, const std::string& recId) {
  pupildialogs::Rows rows;
  pupildialogs::QueryRows(
      doc,
      "SELECT Forename, Surname FROM CurrentDay WHERE RecID=" + pupildialogs::SqlLiteral(recId),
      &rows);
  return rows.empty() ? std::string() : rows[0][0] + " " + rows[0][1];
}

}  // namespace

wxWindow* CreatePupilDialogWindow(wxWindow* parent, CParvistoPDoc& doc, const std::string& name,
                                  std::map<std::string, std::string>& fields) {
  if (name == "CSelectPupilsDlg") {
    auto* w = new SelectPupilsWindow(parent, doc);
    w->Build();
    return w;
  }
  if (name == "CSelectBlockedParentsDlg") {
    auto* w = new BlockedParentsWindow(parent, doc);
    w->Build();
    return w;
  }
  if (name == "CManageLanguagesDlg") {
    auto* w = new ManageLanguagesWindow(parent, doc);
    w->Build();
    return w;
  }
  if (name == "CMyPropertySheet1")
    return new ContactSheetWindow(parent, doc, std::atoi(fields["Line"].c_str()));
  if (name == "CContactAttemptsDlg") {
    const std::string callId = fields["CallID"].empty() ? "0" : fields["CallID"];
    const auto given = fields.find("Name");
    return new AttemptsWindow(
        parent, doc, callId,
        given != fields.end() ? given->second : PupilName(doc, fields["RecID"]),
        fields["Date"].empty() ? pupildialogs::TodayText() : fields["Date"]);
  }
  if (name == "CSelectSession") return new SessionWindow(parent, doc);
  if (name == "CFilterClassIDPage") return new FiltersWindow(parent, doc);
  return nullptr;
}

void RegisterPupilDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  CParvistoPDoc* pDoc = &doc;
  for (const char* name : {"CSelectPupilsDlg", "CSelectBlockedParentsDlg", "CManageLanguagesDlg",
                           "CContactAttemptsDlg", "CFilterClassIDPage"}) {
    const std::string n = name;
    prompter.RegisterDialog(
        n, [pDoc, n](wxWindow* parent, std::map<std::string, std::string>& fields) {
          std::unique_ptr<wxWindow> window(CreatePupilDialogWindow(parent, *pDoc, n, fields));
          auto* dialog = dynamic_cast<wxDialog*>(window.get());
          return dialog && dialog->ShowModal() == wxID_OK ? IDOK : IDCANCEL;
        });
  }
  prompter.RegisterDialog("CMyPropertySheet1", [pDoc](wxWindow* parent, auto& fields) {
    ContactSheetWindow window(parent, *pDoc, std::atoi(fields["Line"].c_str()));
    const int result = window.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
    fields["Line"] = std::to_string(window.Row());
    return result;
  });
  prompter.RegisterDialog("CSelectSession", [pDoc](wxWindow* parent, auto& fields) {
    SessionWindow window(parent, *pDoc);
    if (window.ShowModal() != wxID_OK) return IDCANCEL;
    CSelectSession model;
    model.OnOkButton(window.Text());
    fields["Session"] = model.m_strSession;
    return IDOK;
  });
}
