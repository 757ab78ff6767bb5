/*
 * Builds the tabs of the configuration sheet as wxWidgets panels, each paired with a page object
 * that holds the values and does the work. Read copies controls into that object; Show copies the
 * object back, including what is enabled or visible. A typical handler runs Read, one page method,
 * then Show, so the method sees what was typed and the user sees what it changed. Some choices,
 * such as the voice mode or the year group, reach the page through their click handlers and not
 * through Read. The panels hold references, so the page objects must outlive them.
 */
#include "config/ui/ConfigurePages.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "config/ConfigureSheet.h"
#include "config/PasswordChange.h"
#include "config/ui/ChangePasswordPage.h"
#include "controls/ui/MediaPlayerCtrl.h"
#include "core/ParvistoPDoc.h"

namespace {

std::string Utf8(const wxString& text) { return text.ToStdString(wxConvUTF8); }
// Bytes that are not valid UTF-8 give an empty string, so such a value shows as a blank field.
wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// Reads leading digits and stops at the first other character: "12 days" gives 12, while an empty
// field or plain words give 0. A minus sign is accepted and no range is checked here, so limits
// are left to the page.
int Number(const wxTextCtrl* field) {
  return static_cast<int>(std::strtol(Utf8(field->GetValue()).c_str(), nullptr, 10));
}

// Controls placed in a group are created as children of the panel, not of the box. The returned
// sizer must be added to another sizer, which then owns it.
wxStaticBoxSizer* Group(wxWindow* parent, const wxString& caption, int orient = wxVERTICAL) {
  return new wxStaticBoxSizer(orient, parent, caption);
}

// Starts before the first row and asks for the next selected one until the list answers -1. With
// rows 2 and 5 selected the steps are -1, 2, 5, -1 and the result is {2, 5}: ascending, and empty
// when nothing is selected.
std::vector<int> SelectedRows(const wxListCtrl* list) {
  std::vector<int> rows;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

}  // namespace

// ---- Connection ----
CConnectionPanel::CConnectionPanel(wxWindow* parent, CSettingsPage& page)
    : CPagePanel(parent), m_page(page) {
  // The controls start out blank; the page's values appear with the first call of Show.
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* connection = Group(this, "Connection to Parvisto", wxHORIZONTAL);
  auto* proxy = new wxButton(this, 1036, "Proxy Settings");
  m_connection = new wxStaticText(this, 1048, "");
  connection->Add(proxy, 0, wxALL, 3);
  connection->Add(m_connection, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
  connection->Add(new wxStaticText(this, wxID_ANY, "Workstation ID"), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, 3);
  m_wsid = new wxTextCtrl(this, 1008, "", wxDefaultPosition, wxSize(50, -1));
  connection->Add(m_wsid, 0, wxALL, 3);
  top->Add(connection, 0, wxEXPAND | wxALL, 4);

  // The position in these two arrays is the box index: ReadBoxes and Show pair m_boxes[b] with the
  // page's m_Boxes[b], and kAM, kPM and the other page constants pick boxes by the same number.
  // Reordering the entries would tie a tick to another session.
  const int boxIds[6] = {1235, 1218, 1052, 1136, 1464, 1527};
  const char* boxLabels[6] = {"AM", "PM", "LATE AM", "LATE PM", "LESSON", "LESSON"};
  for (int b = 0; b < 6; ++b)
    m_boxes[static_cast<size_t>(b)] = new wxCheckBox(this, boxIds[b], boxLabels[b]);
  // Each line here is one row of five fields, and the row number also selects the label below, the
  // page's m_Fields row and its m_RowEnabled flag. The four tables must therefore keep the same
  // order.
  const int fieldIds[4][5] = {{1463, 1061, 1062, 1064, 1002},
                              {1466, 1063, 1065, 1066, 1067},
                              {1467, 1068, 1069, 1070, 1071},
                              {1473, 1469, 1470, 1471, 1472}};
  const int labelIds[4] = {1123, 1465, 1053, 1468};
  const char* labels[4] = {"Absence code(s) to search for :", "Lesson numbers to search :",
                           "Late code(s) to search for :", "Lesson numbers to search :"};
  // Both row builders must add exactly seven cells, or the later rows slide sideways. A session
  // row is 1 caption, 3 boxes and 3 spacers; a code row is 1 label, 5 fields and 1 spacer.
  auto* grid = new wxFlexGridSizer(7, 4, 4);
  auto sessionRow = [&](const char* caption, int a, int b, int lesson) {
    grid->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_boxes[static_cast<size_t>(a)]);
    grid->Add(m_boxes[static_cast<size_t>(b)]);
    grid->Add(m_boxes[static_cast<size_t>(lesson)]);
    for (int i = 0; i < 3; ++i) grid->AddSpacer(1);
  };
  auto codeRow = [&](int row) {
    m_rowLabels[static_cast<size_t>(row)] = new wxStaticText(this, labelIds[row], labels[row]);
    grid->Add(m_rowLabels[static_cast<size_t>(row)], 0, wxALIGN_CENTER_VERTICAL);
    for (int i = 0; i < 5; ++i) {
      auto* field = new wxTextCtrl(this, fieldIds[row][i], "", wxDefaultPosition, wxSize(45, -1));
      m_fields[static_cast<size_t>(row)][static_cast<size_t>(i)] = field;
      grid->Add(field);
      // Captures only the panel, because the locals of codeRow are gone by the time the user
      // types. Show fills the fields with ChangeValue, which sends no text event, so this reports
      // typing and not a refresh.
      field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
    }
    grid->AddSpacer(1);
  };
  sessionRow("Absence sessions returned :", CSettingsPage::kAM, CSettingsPage::kPM,
             CSettingsPage::kLesson);
  codeRow(CSettingsPage::kAbsence);
  codeRow(CSettingsPage::kLessonNumbers);
  sessionRow("Late sessions returned :", CSettingsPage::kLate, CSettingsPage::kLatePM,
             CSettingsPage::kLateLesson);
  codeRow(CSettingsPage::kLateCodes);
  codeRow(CSettingsPage::kLateLessonNumbers);
  top->Add(grid, 0, wxALL, 6);

  // The lesson message lists stay disabled: nothing reads or writes them.
  auto* messages = new wxBoxSizer(wxHORIZONTAL);
  messages->Add(new wxStaticText(this, wxID_ANY, "Lesson absence message :"), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 2);
  auto* absenceMessage = new wxChoice(this, 1022);
  absenceMessage->Append("AM");
  absenceMessage->Append("PM");
  absenceMessage->Disable();
  messages->Add(absenceMessage, 0, wxALL, 2);
  messages->Add(new wxStaticText(this, wxID_ANY, "Lesson late message :"), 0,
                wxALIGN_CENTER_VERTICAL | wxALL, 2);
  auto* lateMessage = new wxChoice(this, 1028);
  lateMessage->Append("AM");
  lateMessage->Append("PM");
  lateMessage->Disable();
  messages->Add(lateMessage, 0, wxALL, 2);
  top->Add(messages, 0, wxALL, 2);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  auto* location = new wxBoxSizer(wxVERTICAL);
  location->Add(new wxStaticText(this, wxID_ANY, "Your location"));
  // The position in this list is the stored value: Read takes the selection index and Show sets
  // it, so "United Kingdom" is 1. A new name belongs at the end, since one put in between would
  // shift the meaning of saved numbers.
  m_location = new wxChoice(this, 1023);
  for (const char* l : {"Ireland", "United Kingdom", "New Zealand", "Australia", "USA", "IOM"})
    m_location->Append(l);
  location->Add(m_location);
  bottom->Add(location, 0, wxALL, 4);
  auto* updates = Group(this, "Automatic updates", wxHORIZONTAL);
  m_update = new wxStaticText(this, 1124, "", wxDefaultPosition, wxSize(300, -1));
  auto* edit = new wxButton(this, 1153, "Edit");
  updates->Add(m_update, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
  updates->Add(edit, 0, wxALL, 3);
  bottom->Add(updates, 1, wxALL, 4);
  top->Add(bottom, 0, wxEXPAND);
  auto* iface = Group(this, "Interface type", wxHORIZONTAL);
  m_interface = new wxStaticText(this, 1041, "", wxDefaultPosition, wxSize(380, -1));
  auto* change = new wxButton(this, 1011, "Change");
  iface->Add(m_interface, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
  iface->Add(change, 0, wxALL, 3);
  top->Add(iface, 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);

  for (wxCheckBox* box : m_boxes)
    box->Bind(wxEVT_CHECKBOX, [this, box](wxCommandEvent&) {
      // The ticks have to be in the page before OnSessionClicked, which is told only the id of the
      // box that changed. Show then applies what the page decided, such as which code rows are
      // enabled.
      ReadBoxes();
      m_page.OnSessionClicked(box->GetId());
      Show();
    });
  m_wsid->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  m_location->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_page.OnEditAutoUpdate();
    Show();
  });
  proxy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // Show writes the page's values over every field afterwards, so what the user has typed is
    // stored first; without this Read it would be replaced by the older values.
    Read();
    m_page.OnProxySettings();
    Show();
  });
  change->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    Read();
    m_page.OnChangeInterface();
    Show();
    // The sheet checks whether the page ended it.
    event.Skip();
  });
}

// Kept apart from Read so that a click on a session box can pass on the ticks alone. The page
// holds them as 1 or 0.
void CConnectionPanel::ReadBoxes() {
  for (size_t b = 0; b < m_boxes.size(); ++b) m_page.m_Boxes[b] = m_boxes[b]->GetValue() ? 1 : 0;
}

// The location becomes -1 (wxNOT_FOUND) when nothing is selected, and a workstation ID without
// digits becomes 0.
void CConnectionPanel::Read() {
  ReadBoxes();
  m_page.m_nWSID = Number(m_wsid);
  m_page.m_nLocation = m_location->GetSelection();
  for (size_t r = 0; r < m_fields.size(); ++r)
    for (size_t i = 0; i < 5; ++i) m_page.m_Fields[r][i] = Utf8(m_fields[r][i]->GetValue());
}

// Takes no argument and refreshes the controls from the page; it is not wxWindow::Show(bool),
// which makes a window visible. Text goes in through ChangeValue so that a refresh does not come
// back as OnFieldChanged.
void CConnectionPanel::Show() {
  m_connection->SetLabel(Wx(m_page.m_strConnection));
  m_update->SetLabel(Wx(m_page.m_strUpdate));
  m_interface->SetLabel(Wx(m_page.m_strInterface));
  m_wsid->ChangeValue(wxString::Format("%d", m_page.m_nWSID));
  m_location->SetSelection(m_page.m_nLocation);
  for (size_t b = 0; b < m_boxes.size(); ++b) m_boxes[b]->SetValue(m_page.m_Boxes[b] != 0);
  // Both lesson boxes follow one flag, for absence and late alike. Disabling a box leaves its
  // tick, so Read still returns it.
  m_boxes[CSettingsPage::kLesson]->Enable(m_page.m_bLessonOffered);
  m_boxes[CSettingsPage::kLateLesson]->Enable(m_page.m_bLessonOffered);
  // A row is switched as a whole, label and five fields together. The texts of a disabled row are
  // still shown and still read back.
  for (size_t r = 0; r < m_fields.size(); ++r) {
    m_rowLabels[r]->Enable(m_page.m_RowEnabled[r]);
    for (size_t i = 0; i < 5; ++i) {
      m_fields[r][i]->ChangeValue(Wx(m_page.m_Fields[r][i]));
      m_fields[r][i]->Enable(m_page.m_RowEnabled[r]);
    }
  }
  // The new labels can differ in length from the old ones, so the sizers have to place the
  // controls again.
  Layout();
}

// ---- Calling ----
CCallingPanel::CCallingPanel(wxWindow* parent, CCallSettingsPage& page)
    : CPagePanel(parent), m_page(page) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  const char* modes[3] = {"Call mobile phones and land lines",
                          "Text mobile phones and call land lines", "Text mobile phones only"};
  // Only the first button carries wxRB_GROUP; the two after it join its group. The panel holds
  // three such groups, and each needs its own starting flag or a click in one would clear the
  // choice in another.
  for (int m = 0; m < 3; ++m) {
    m_modes[static_cast<size_t>(m)] = new wxRadioButton(this, 1094 + m, modes[m], wxDefaultPosition,
                                                        wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
    top->Add(m_modes[static_cast<size_t>(m)], 0, wxALL, 2);
  }
  m_lateSMS = new wxCheckBox(this, 1512, "When sending LATE messages, send Text messages only");
  top->Add(m_lateSMS, 0, wxALL, 4);
  auto* filter = Group(this, "Filter out phone numbers");
  m_home = new wxCheckBox(this, 1186, "Ignore Home numbers");
  m_work = new wxCheckBox(this, 1187, "Ignore Work numbers");
  m_mobile = new wxCheckBox(this, 1188, "Ignore Mobile numbers");
  m_email = new wxCheckBox(this, 1027, "Ignore Email address");
  for (wxCheckBox* b : {m_home, m_work, m_mobile, m_email}) filter->Add(b, 0, wxALL, 2);
  top->Add(filter, 0, wxEXPAND | wxALL, 4);
  auto* contacts = Group(this, "Parent contacts", wxHORIZONTAL);
  m_parResp = new wxRadioButton(this, 1244, "Parental Responsibility", wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
  m_priority = new wxRadioButton(this, 1243, "Contact Priority 1 and 2");
  m_relationships = new wxButton(this, 1131, "Relationships");
  contacts->Add(m_parResp, 0, wxALL, 2);
  contacts->Add(m_priority, 0, wxALL, 2);
  contacts->Add(m_relationships, 0, wxALL, 2);
  top->Add(contacts, 0, wxEXPAND | wxALL, 4);
  auto* language = Group(this, "Language of outgoing Parvisto message", wxHORIZONTAL);
  m_english =
      new wxRadioButton(this, 1108, "English only", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_other = new wxRadioButton(this, 1107, "English + other");
  m_manage = new wxButton(this, 1165, "Manage");
  m_manageLabel = new wxStaticText(this, 1166, "language scripts for students");
  language->Add(m_english, 0, wxALL, 2);
  language->Add(m_other, 0, wxALL, 2);
  language->Add(m_manage, 0, wxALL, 2);
  language->Add(m_manageLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
  top->Add(language, 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);

  // The page counts call modes from 1 while the buttons count from 0: a click on the second button
  // (m = 1) sends mode 2. The index is captured by value because the loop variable does not
  // outlive the constructor.
  for (int m = 0; m < 3; ++m)
    m_modes[static_cast<size_t>(m)]->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) {
      Read();
      m_page.OnCallModeClicked(m + 1);
      Show();
    });
  // Read runs first so that OnIgnoreClicked finds the new ticks in the page.
  for (wxCheckBox* b : {m_home, m_work, m_mobile, m_email})
    b->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
      Read();
      m_page.OnIgnoreClicked();
    });
  // The page is given the choice as a number, 0 for parental responsibility and 1 for contact
  // priority, the same values that Read and Show use for m_nContact.
  m_parResp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    m_page.OnContactClicked(0);
    Show();
  });
  m_priority->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    m_page.OnContactClicked(1);
    Show();
  });
  m_relationships->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnRelationships(); });
  m_manage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnManageLanguages(); });
  // The language is not part of Read, so the page learns of it from these two handlers alone. Show
  // then sets the buttons from m_nLanguage: if the page left it at 0, the choice springs back to
  // English only.
  m_other->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnEnglishAndOther();
    Show();
  });
  m_english->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnEnglishOnly();
    Show();
  });
}

void CCallingPanel::Read() {
  // Stores the number of the button that is set, counted from 1. If none is set, the page keeps
  // its former mode.
  for (int m = 0; m < 3; ++m)
    if (m_modes[static_cast<size_t>(m)]->GetValue()) m_page.m_nCallMode = m + 1;
  m_page.m_bSendLateSMS = m_lateSMS->GetValue();
  m_page.m_bIgnoreHome = m_home->GetValue();
  m_page.m_bIgnoreWork = m_work->GetValue();
  m_page.m_bIgnoreMobile = m_mobile->GetValue();
  m_page.m_bIgnoreEmail = m_email->GetValue() ? 1 : 0;
  // One button is enough to tell the two apart: whenever priority is not set, the value is 0.
  m_page.m_nContact = m_priority->GetValue() ? 1 : 0;
}

void CCallingPanel::Show() {
  // Reverses the shift made in Read, so mode 3 sets m_modes[2].
  for (int m = 0; m < 3; ++m)
    m_modes[static_cast<size_t>(m)]->SetValue(m_page.m_nCallMode == m + 1);
  // The first mode, calls only, is never disabled here, which leaves one choice open when the text
  // modes are not offered.
  m_modes[1]->Enable(m_page.m_bTextModesEnabled);
  m_modes[2]->Enable(m_page.m_bTextModesEnabled);
  m_lateSMS->SetValue(m_page.m_bSendLateSMS);
  m_home->SetValue(m_page.m_bIgnoreHome);
  m_work->SetValue(m_page.m_bIgnoreWork);
  m_mobile->SetValue(m_page.m_bIgnoreMobile);
  m_email->SetValue(m_page.m_bIgnoreEmail != 0);
  m_parResp->SetValue(m_page.m_nContact == 0);
  m_priority->SetValue(m_page.m_nContact == 1);
  m_parResp->Enable(m_page.m_bContactsEnabled);
  m_priority->Enable(m_page.m_bContactsEnabled);
  m_relationships->Enable(m_page.m_bRelationshipsEnabled);
  // Zero means English only and any other number selects "English + other".
  m_english->SetValue(m_page.m_nLanguage == 0);
  m_other->SetValue(m_page.m_nLanguage != 0);
  // The button and the text after it form one phrase, so they appear and vanish together; Layout
  // then closes or opens the gap.
  m_manage->Show(m_page.m_bManageVisible);
  m_manageLabel->Show(m_page.m_bManageVisible);
  Layout();
}

// ---- Display / Report ----
CDisplayPanel::CDisplayPanel(wxWindow* parent, CDisplayandReportPage& page)
    : CPagePanel(parent), m_page(page) {
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  auto* display = Group(this, "Display");
  m_cancelled = new wxCheckBox(this, 1184, "Hide calls cancelled by school");
  m_amend = new wxCheckBox(this, 1156, "Make Amend Report tab first");
  display->Add(m_cancelled, 0, wxALL, 2);
  display->Add(m_amend, 0, wxALL, 2);
  left->Add(display, 0, wxEXPAND | wxALL, 4);
  auto* years = Group(this, "Year groups");
  const char* yearLabels[3] = {"No duplicate yr / reg groups", "Remove duplicate year group",
                               "Remove duplicate reg group"};
  // The index y is the value kept in the page's m_nAddYr, so the order of the labels fixes its
  // meaning: 0 for no duplicates, 1 for the year group, 2 for the reg group.
  for (int y = 0; y < 3; ++y) {
    m_years[static_cast<size_t>(y)] = new wxRadioButton(
        this, 1403 + y, yearLabels[y], wxDefaultPosition, wxDefaultSize, y == 0 ? wxRB_GROUP : 0);
    years->Add(m_years[static_cast<size_t>(y)], 0, wxALL, 2);
  }
  left->Add(years, 0, wxEXPAND | wxALL, 4);
  auto* wizard = Group(this, "Report Wizard");
  m_repUN = new wxCheckBox(this, 1220, "Include all future 'Unable to call' records");
  m_repCAN = new wxCheckBox(this, 1221, "Include all future 'Cancelled by user' records");
  m_update = new wxCheckBox(this, 1039, "Update Reports on Send/Receive only");
  m_collate = new wxCheckBox(this, 1400, "Print new page for each class in Absence Report");
  for (wxCheckBox* b : {m_repUN, m_repCAN, m_update, m_collate}) wizard->Add(b, 0, wxALL, 2);
  auto* print = new wxBoxSizer(wxHORIZONTAL);
  print->Add(new wxStaticText(this, wxID_ANY, "Print size"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_points = new wxTextCtrl(this, 1402, "", wxDefaultPosition, wxSize(40, -1));
  auto* spin = new wxSpinButton(this, 1401, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The spin button's own position is never read; only the direction of a click counts. The wide
  // range on both sides of 0 leaves it room to move up and down whatever number the field shows.
  spin->SetRange(-1000, 1000);
  print->Add(m_points, 0, wxALL, 2);
  print->Add(spin, 0, wxALL, 2);
  print->Add(new wxStaticText(this, wxID_ANY, "Points"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  wizard->Add(print);
  left->Add(wizard, 0, wxEXPAND | wxALL, 4);
  top->Add(left);
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* columns = Group(this, "Column Widths");
  auto* change = new wxButton(this, 1163, "Change");
  columns->Add(change, 0, wxALL, 2);
  right->Add(columns, 0, wxEXPAND | wxALL, 4);
  auto* sidebar = Group(this, "Sidebar");
  m_sideBar = new wxCheckBox(this, 1172, "Show Quick Launch Sidebar");
  m_background = new wxCheckBox(this, 1178, "Show Background Image");
  m_iconsLabel = new wxStaticText(this, 1176, "Show icons for:");
  const char* icons[3] = {"Parvisto", "Tavrel", "Solvane"};
  sidebar->Add(m_sideBar, 0, wxALL, 2);
  sidebar->Add(m_background, 0, wxALL, 2);
  sidebar->Add(m_iconsLabel, 0, wxALL, 2);
  for (int i = 0; i < 3; ++i) {
    m_icons[static_cast<size_t>(i)] = new wxCheckBox(this, 1173 + i, icons[i]);
    sidebar->Add(m_icons[static_cast<size_t>(i)], 0, wxLEFT, 16);
  }
  right->Add(sidebar, 0, wxEXPAND | wxALL, 4);
  top->Add(right);
  SetSizerAndFit(top);

  for (wxCheckBox* b : {m_cancelled, m_amend, m_repUN, m_repCAN, m_update, m_collate})
    b->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  m_points->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  // The typed number must reach the page before the step: with 10 in the field, Read stores 10,
  // OnSpin(1) works from it, and Show writes back the result the page settled on.
  spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) {
    Read();
    m_page.OnSpin(1);
    Show();
  });
  spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) {
    Read();
    m_page.OnSpin(-1);
    Show();
  });
  // Hands the choice straight to the page. Read does not look at these buttons, so without this
  // handler a click would have no effect on m_nAddYr.
  for (int y = 0; y < 3; ++y)
    m_years[static_cast<size_t>(y)]->Bind(wxEVT_RADIOBUTTON,
                                          [this, y](wxCommandEvent&) { m_page.OnYearGroup(y); });
  // The page needs the new state as an argument because Read leaves the sidebar box out. Show
  // follows since the sidebar setting also governs whether the icon boxes are enabled.
  m_sideBar->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    m_page.OnSideBar(m_sideBar->GetValue());
    Show();
  });
  // The number i stands for the same icon here, in the label array and in the page's m_bIcons.
  for (int i = 0; i < 3; ++i)
    m_icons[static_cast<size_t>(i)]->Bind(wxEVT_CHECKBOX, [this, i](wxCommandEvent&) {
      m_page.OnIcon(i, m_icons[static_cast<size_t>(i)]->GetValue());
    });
  m_background->Bind(wxEVT_CHECKBOX,
                     [this](wxCommandEvent&) { m_page.OnBackground(m_background->GetValue()); });
  change->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnChangeColumns(); });
}

// Covers the plain boxes and the print size. Year group, sidebar, background and icons are missing
// on purpose of design: their handlers pass them to the page at the click.
void CDisplayPanel::Read() {
  m_page.m_bShowCancelled = m_cancelled->GetValue();
  m_page.m_bAmendTabOrder = m_amend->GetValue();
  m_page.m_bRepUN = m_repUN->GetValue();
  m_page.m_bRepCAN = m_repCAN->GetValue();
  m_page.m_bUpdateReports = m_update->GetValue();
  m_page.m_bCollate = m_collate->GetValue();
  m_page.m_nReportPoints = Number(m_points);
}

// Shows everything the page holds, including the settings that Read leaves to the click handlers.
void CDisplayPanel::Show() {
  m_cancelled->SetValue(m_page.m_bShowCancelled);
  m_amend->SetValue(m_page.m_bAmendTabOrder);
  m_repUN->SetValue(m_page.m_bRepUN);
  m_repCAN->SetValue(m_page.m_bRepCAN);
  m_update->SetValue(m_page.m_bUpdateReports);
  m_collate->SetValue(m_page.m_bCollate);
  for (int y = 0; y < 3; ++y) m_years[static_cast<size_t>(y)]->SetValue(m_page.m_nAddYr == y);
  m_points->ChangeValue(wxString::Format("%d", m_page.m_nReportPoints));
  m_sideBar->SetValue(m_page.m_bShowSideBar);
  m_background->SetValue(m_page.m_bShowBG);
  // The caption and the icon boxes are greyed together, while the ticks stay visible as they are
  // stored.
  m_iconsLabel->Enable(m_page.m_bIconsEnabled);
  for (int i = 0; i < 3; ++i) {
    m_icons[static_cast<size_t>(i)]->SetValue(m_page.m_bIcons[i]);
    m_icons[static_cast<size_t>(i)]->Enable(m_page.m_bIconsEnabled);
  }
}

// ---- Log File ----
CLogFilePanel::CLogFilePanel(wxWindow* parent, CLogFileDlgPage& page)
    : CPagePanel(parent), m_page(page) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // Without the single selection style several rows can be marked, which "Send file(s)" relies on.
  m_list = new wxListCtrl(this, 1005, wxDefaultPosition, wxSize(260, 200),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  m_list->InsertColumn(0, "Filename", wxLIST_FORMAT_LEFT, 172);
  // A width of 0 keeps the creation date out of sight, though Show still fills the column.
  m_list->InsertColumn(1, "Date Created", wxLIST_FORMAT_LEFT, 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_list, 0, wxALL, 4);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  auto* view = new wxButton(this, 1423, "View file");
  auto* send = new wxButton(this, 1040, "Send file(s)");
  buttons->Add(view, 0, wxALL, 2);
  buttons->Add(send, 0, wxALL, 2);
  row->Add(buttons);
  top->Add(row);
  auto* folder = new wxBoxSizer(wxHORIZONTAL);
  folder->Add(new wxStaticText(this, wxID_ANY, "Log file folder"), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_folder = new wxTextCtrl(this, 1003, "", wxDefaultPosition, wxSize(260, -1));
  auto* browse = new wxButton(this, 1153, "Browse");
  folder->Add(m_folder, 0, wxALL, 2);
  folder->Add(browse, 0, wxALL, 2);
  top->Add(folder);
  auto* days = new wxBoxSizer(wxHORIZONTAL);
  days->Add(new wxStaticText(this, wxID_ANY, "Delete logs older than"), 0,
            wxALIGN_CENTER_VERTICAL | wxALL, 2);
  m_days = new wxTextCtrl(this, 1030, "", wxDefaultPosition, wxSize(50, -1));
  auto* spin = new wxSpinButton(this, 1029, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  spin->SetRange(-1000, 1000);
  days->Add(m_days, 0, wxALL, 2);
  days->Add(spin, 0, wxALL, 2);
  days->Add(new wxStaticText(this, wxID_ANY, "days"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  top->Add(days);
  SetSizerAndFit(top);

  m_folder->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  m_days->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_page.OnFieldChanged(); });
  // Shared by both spin directions. The handlers below copy it, which they must, because this
  // local ends with the constructor while the copy and the panel pointer in it live on.
  auto step = [this](int by) {
    Read();
    m_page.OnDaysSpin(by);
    Show();
  };
  spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent&) { step(1); });
  spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent&) { step(-1); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.BrowseForFolder();
    Show();
  });
  // Both buttons pass row numbers, not file names. They are valid as positions in the page's
  // m_Rows because Show inserts the rows in that order and the list is not sorted.
  view->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnOpenLog(Selection()); });
  send->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnSendLogs(Selection()); });
}

std::vector<int> CLogFilePanel::Selection() const { return SelectedRows(m_list); }

void CLogFilePanel::Read() {
  m_page.m_strFolder = Utf8(m_folder->GetValue());
  m_page.m_nDays = Number(m_days);
}

// Rebuilds the list from nothing, so a selection does not survive a refresh, for instance after a
// step of the days. Code that needs the marked rows has to fetch them before calling Show.
void CLogFilePanel::Show() {
  m_folder->ChangeValue(Wx(m_page.m_strFolder));
  m_days->ChangeValue(wxString::Format("%d", m_page.m_nDays));
  m_list->DeleteAllItems();
  for (size_t i = 0; i < m_page.m_Rows.size(); ++i) {
    // InsertItem fills the first column and returns the row's position, which the second column
    // needs.
    const long at = m_list->InsertItem(static_cast<long>(i), Wx(m_page.m_Rows[i].name));
    m_list->SetItem(at, 1, Wx(m_page.m_Rows[i].created));
  }
}

// ---- Test Parvisto ----
CTestPanel::CTestPanel(wxWindow* parent, CTestNetPage& page, CParvistoPDoc& doc)
    : CPagePanel(parent), m_page(page) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* web = Group(this, "Test web connection", wxHORIZONTAL);
  // Sorting makes the order in the box differ from that of kTestPages, so Read and Show exchange
  // the page as text and never as an index.
  m_testPage = new wxComboBox(this, 1033, "", wxDefaultPosition, wxSize(180, -1), 0, nullptr,
                              wxCB_READONLY | wxCB_SORT);
  for (const char* p : CTestNetPage::kTestPages) m_testPage->Append(p);
  auto* open = new wxButton(this, 1153, "Open page");
  web->Add(m_testPage, 0, wxALL, 2);
  web->Add(open, 0, wxALL, 2);
  top->Add(web, 0, wxEXPAND | wxALL, 4);
  auto* voice = Group(this, "Voice messages");
  const char* modes[3] = {"Download voice messages", "Use Web browser",
                          "High compatability option"};
  for (int m = 0; m < 3; ++m) {
    m_modes[static_cast<size_t>(m)] = new wxRadioButton(this, 1094 + m, modes[m], wxDefaultPosition,
                                                        wxDefaultSize, m == 0 ? wxRB_GROUP : 0);
    voice->Add(m_modes[static_cast<size_t>(m)], 0, wxALL, 2);
  }
  auto* folder = new wxBoxSizer(wxHORIZONTAL);
  auto* folderLabel = new wxStaticText(this, 1115, "Audio folder");
  m_folder = new wxTextCtrl(this, 1003, "", wxDefaultPosition, wxSize(240, -1));
  auto* browse = new wxButton(this, 1046, "Browse");
  folder->Add(folderLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  folder->Add(m_folder, 0, wxALL, 2);
  folder->Add(browse, 0, wxALL, 2);
  voice->Add(folder);
  auto* days = new wxBoxSizer(wxHORIZONTAL);
  auto* daysLabel = new wxStaticText(this, 1044, "Keep voice files for");
  m_days = new wxTextCtrl(this, 1031, "", wxDefaultPosition, wxSize(50, -1));
  auto* spin = new wxSpinButton(this, 1032, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  spin->SetRange(-1000, 1000);
  auto* daysUnit = new wxStaticText(this, 1045, "days");
  days->Add(daysLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  days->Add(m_days, 0, wxALL, 2);
  days->Add(spin, 0, wxALL, 2);
  days->Add(daysUnit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  voice->Add(days);
  auto* test = new wxButton(this, 1011, "Test");
  // The log callback holds the document by reference and may run at any time while the player
  // exists, so the document must outlive this panel.
  m_player = new CMediaPlayerCtrl(this, 1037, doc.Opener(),
                                  [&doc](const std::string& line) { doc.WriteLog(line); });
  auto* play = new wxBoxSizer(wxHORIZONTAL);
  play->Add(test, 0, wxALL, 2);
  play->Add(m_player, 1, wxALL | wxEXPAND, 2);
  voice->Add(play, 0, wxEXPAND);
  top->Add(voice, 0, wxEXPAND | wxALL, 4);
  auto* call = Group(this, "Test call", wxHORIZONTAL);
  call->Add(new wxStaticText(this, wxID_ANY, "Phone number"), 0, wxALIGN_CENTER_VERTICAL | wxALL,
            2);
  m_number = new wxTextCtrl(this, 1004, "", wxDefaultPosition, wxSize(130, -1));
  auto* send = new wxButton(this, 1034, "Send  test call");
  call->Add(m_number, 0, wxALL, 2);
  call->Add(send, 0, wxALL, 2);
  top->Add(call, 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);
  // Gathers what matters only for downloaded voice files, including labels and buttons that have
  // no member of their own, so that Show can switch them in one loop. The Test button and the
  // player are left out and stay usable in the other voice modes.
  m_downloadControls = {m_folder, folderLabel, browse, daysLabel, m_days, spin, daysUnit};
  // The page drives the player through this pointer, but the panel is its parent and destroys it.
  // The page must not use it once the panel is gone.
  m_page.SetPlayer(m_player);

  // Voice modes count from 0, unlike the call modes of the calling page: "Use Web browser" is 1.
  // Read runs first because the Show after the switch rewrites the folder and days fields.
  for (int m = 0; m < 3; ++m)
    m_modes[static_cast<size_t>(m)]->Bind(wxEVT_RADIOBUTTON, [this, m](wxCommandEvent&) {
      Read();
      m_page.OnVoiceMode(m);
      Show();
    });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnBrowse();
    Show();
  });
  auto step = [this](int by) {
    Read();
    m_page.OnDaysSpin(by);
    Show();
  };
  spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent&) { step(1); });
  spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent&) { step(-1); });
  open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnOpenTestPage();
  });
  // The test uses the folder and days as typed, hence Read, and Show picks up anything the page
  // altered while it ran.
  test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnTestVoiceMessage();
    Show();
  });
  send->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    Read();
    m_page.OnSendTestCall();
  });
}

// The voice mode is not read here; the page gets it from OnVoiceMode at the click.
void CTestPanel::Read() {
  m_page.m_strTestNumber = Utf8(m_number->GetValue());
  m_page.m_strAudioPath = Utf8(m_folder->GetValue());
  m_page.m_nDays = Number(m_days);
  m_page.m_strTestPage = Utf8(m_testPage->GetValue());
}

void CTestPanel::Show() {
  m_number->ChangeValue(Wx(m_page.m_strTestNumber));
  m_folder->ChangeValue(Wx(m_page.m_strAudioPath));
  m_days->ChangeValue(wxString::Format("%d", m_page.m_nDays));
  for (int m = 0; m < 3; ++m) m_modes[static_cast<size_t>(m)]->SetValue(m_page.m_nVoiceMode == m);
  m_testPage->SetValue(Wx(m_page.m_strTestPage));
  // The controls are only greyed: their texts stay in place and Read still returns them.
  for (wxWindow* w : m_downloadControls) w->Enable(m_page.m_bDownloadControlsEnabled);
}

// ---- Change Password ----
CPasswordPanel::CPasswordPanel(wxWindow* parent, CPasswordPageRules& page)
    : CPagePanel(parent), m_page(page) {
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  m_user = new wxStaticText(this, 1136, "");
  m_userLabel = new wxStaticText(this, 1143, "User name");
  grid->Add(m_userLabel);
  grid->Add(m_user);
  // Makes one labelled password row and returns its box. The outer captures are by reference and
  // serve only during construction; the bound handler takes the panel pointer alone, since it runs
  // long after.
  auto field = [&](const char* label, int id) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* text = new wxTextCtrl(this, id, "", wxDefaultPosition, wxSize(200, -1), wxTE_PASSWORD);
    // The same limit as in the separate change password dialog, so a password accepted in one can
    // be typed in the other.
    text->SetMaxLength(49);
    grid->Add(text);
    // Runs for a change in any of the three boxes and reads them all, so the page holds the
    // current texts before it is told of the change. The length shown is that of the new password
    // whichever box was edited.
    text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      Read();
      m_page.OnFieldChanged();
      m_length->SetLabel(wxString::Format("%d", static_cast<int>(PasswordLength(m_page.m_strNew))));
    });
    return text;
  };
  m_old = field("Old password", 1042);
  m_new = field("New password", 1040);
  m_confirm = field("Confirm password", 1043);
  grid->Add(new wxStaticText(this, wxID_ANY, "Length"));
  // Created after the boxes whose handler writes to it. That is in order because the handler runs
  // only when a text changes, and nothing changes one before the constructor ends.
  m_length = new wxStaticText(this, 1141, "0");
  grid->Add(m_length);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(grid, 0, wxALL, 10);
  top->Add(PasswordGuidelinesSizer(this), 0, wxALL, 10);
  SetSizerAndFit(top);
}

void CPasswordPanel::Read() {
  m_page.m_strOld = Utf8(m_old->GetValue());
  m_page.m_strNew = Utf8(m_new->GetValue());
  m_page.m_strConfirm = Utf8(m_confirm->GetValue());
}

// The user name and its label only with user accounts (the name is empty without them).
void CPasswordPanel::Show() {
  // The typed passwords are not touched, so a refresh of the page neither clears nor restores
  // them.
  m_user->SetLabel(Wx(m_page.m_strUserName));
  m_userLabel->Show(!m_page.m_strUserName.empty());
  m_user->Show(!m_page.m_strUserName.empty());
  Layout();
}

// ---- Phone number blocks ----
CBlocksPanel::CBlocksPanel(wxWindow* parent, CGlobalBlockPage& page)
    : CPagePanel(parent), m_page(page) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY,
                            "Use this to \n1) View existing blocks /added phone numbers\n2) Remove "
                            "a block/added number\n3) Block a number globally for all contacts"),
           0, wxALL, 4);
  // Sorting by a click on the heading is ruled out, and the rows stay in the page's order.
  // OnDelete depends on this, as it receives row positions.
  m_list = new wxListCtrl(this, 1032, wxDefaultPosition, wxSize(480, 180),
                          wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxLC_NO_SORT_HEADER);
  // Headings and widths come from the page's table, which must hold at least six entries in the
  // order that Show fills the cells.
  for (int c = 0; c < 6; ++c)
    m_list->InsertColumn(c, CGlobalBlockPage::kColumns[c].heading, wxLIST_FORMAT_LEFT,
                         CGlobalBlockPage::kColumns[c].width);
  top->Add(m_list, 1, wxEXPAND | wxALL, 4);
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  auto* add = Group(this, "Add Global block");
  add->Add(new wxStaticText(this, wxID_ANY, "Enter a phone number and click 'Add' button"));
  m_number = new wxTextCtrl(this, 1237, "", wxDefaultPosition, wxSize(120, -1));
  // Limits the length of the text; the handler below deals with which characters may stay.
  m_number->SetMaxLength(11);
  auto* addButton = new wxButton(this, 1194, "Add");
  auto* addRow = new wxBoxSizer(wxHORIZONTAL);
  addRow->Add(m_number, 0, wxALL, 2);
  addRow->Add(addButton, 0, wxALL, 2);
  add->Add(addRow);
  middle->Add(add, 1, wxALL, 4);
  auto* remove = Group(this, "Remove block / added number");
  remove->Add(new wxStaticText(this, wxID_ANY, "Highlight the number and press 'Delete' button"));
  auto* deleteButton = new wxButton(this, 1035, "Delete");
  auto* removeRow = new wxBoxSizer(wxHORIZONTAL);
  removeRow->Add(deleteButton, 0, wxALL, 2);
  removeRow->Add(new wxStaticText(this, wxID_ANY, "Block or added number"), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
  remove->Add(removeRow);
  middle->Add(remove, 1, wxALL, 4);
  top->Add(middle, 0, wxEXPAND);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  auto* reporting = Group(this, "Reporting", wxHORIZONTAL);
  auto* exportButton = new wxButton(this, 1153, "Export");
  reporting->Add(exportButton, 0, wxALL, 2);
  reporting->Add(new wxStaticText(this, wxID_ANY, "this data into Microsoft Excel"), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 2);
  bottom->Add(reporting, 1, wxALL, 4);
  auto* parents = Group(this, "Parent 2 Blocks", wxHORIZONTAL);
  auto* select = new wxButton(this, 1001, "Select");
  parents->Add(select, 0, wxALL, 2);
  parents->Add(new wxStaticText(this, wxID_ANY, "Students where only Parent 1 should be contacted"),
               0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
  bottom->Add(parents, 1, wxALL, 4);
  top->Add(bottom, 0, wxEXPAND);
  SetSizerAndFit(top);

  m_number->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    // Digits only, as the box takes them.
    wxString digits;
    // Keeps the digits in their order and drops the rest, so a pasted "01-23 4" becomes "01234"
    // and a text without digits becomes empty.
    for (wxUniChar c : m_number->GetValue())
      if (c >= '0' && c <= '9') digits += c;
    // ChangeValue sends no text event, so the correction does not call this handler again. Writing
    // only on a difference also leaves the cursor alone during normal typing of digits.
    if (digits != m_number->GetValue()) m_number->ChangeValue(digits);
  });
  addButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // OnAdd works on m_strNumber, so the field is stored first. Show then displays the list and
    // whatever number the page left, which may be an emptied field.
    Read();
    m_page.OnAdd();
    Show();
  });
  deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The selected rows are collected before Show, because the rebuild of the list discards the
    // selection.
    m_page.OnDelete(SelectedRows(m_list));
    Show();
  });
  exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnExport(); });
  select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.OnSelect(); });
}

void CBlocksPanel::Read() { m_page.m_strNumber = Utf8(m_number->GetValue()); }

void CBlocksPanel::Show() {
  m_number->ChangeValue(Wx(m_page.m_strNumber));
  m_list->DeleteAllItems();
  // Row i of the list is entry i of m_Rows, the link that lets a selected row be traced back to
  // its entry.
  for (size_t i = 0; i < m_page.m_Rows.size(); ++i) {
    const auto& r = m_page.m_Rows[i];
    const long at = m_list->InsertItem(static_cast<long>(i), Wx(r.type));
    // The type already sits in column 0, so these five start one further on: the number is
    // cells[3] and lands in column 4. The order has to match the page's column headings.
    const std::string cells[5] = {r.surname, r.forename, r.yrReg, r.number, r.id};
    for (int c = 0; c < 5; ++c) m_list->SetItem(at, c + 1, Wx(cells[c]));
  }
}
