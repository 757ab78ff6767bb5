/*
 * Shows the detail behind one report row: the pupil's fields, a list of lines, and five phone
 * boxes for the current line. The model m_detail reads and fetches the data before any control is
 * built, and the controls copy from it. Moving in the list passes the line to the model first and
 * then refills the phone boxes. Playing a message and exporting are left to the model, which also
 * supplies the headings for printing.
 */
#include "reports/ui/ReportDetailWnd.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "controls/ui/PrintListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// Adds a caption and its box as two neighbouring cells, so the six-column grid below holds three
// such pairs to a row.
wxTextCtrl* Field(wxWindow* parent, wxFlexGridSizer* grid, int id, const char* label,
                  const std::string& value) {
  grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* box =
      new wxTextCtrl(parent, id, Wx(value), wxDefaultPosition, wxSize(120, -1), wxTE_READONLY);
  grid->Add(box);
  return box;
}

// In the export options and template dialogs 1153 is the Help button. An ID needs to be unique
// only within its own window, so these values must not be shared between the dialogs.
constexpr int kExportButton = 1153;
constexpr int kPrintButton = 1461;

}  // namespace

CReportDetailWnd::CReportDetailWnd(wxWindow* parent, CParvistoPDoc& doc,
                                   const std::map<std::string, std::string>& fields)
    : wxDialog(parent, wxID_ANY, "Report Detail", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_detail(&doc) {
  // Both calls have to come before the controls, which copy the pupil's fields and the lines once
  // and are not refreshed later.
  m_detail.ReadRow(fields);
  m_detail.GetData();

  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* pupil = new wxFlexGridSizer(6, 6, 8);
  Field(this, pupil, 1018, "First name", m_detail.m_strFirstName);
  Field(this, pupil, 1017, "Last name", m_detail.m_strLastName);
  Field(this, pupil, 1031, "Class", m_detail.m_strClass);
  Field(this, pupil, 1003, "From", m_detail.m_strFrom);
  Field(this, pupil, 1060, "To", m_detail.m_strTo);
  Field(this, pupil, 1021, "No. of records", m_detail.m_strRecords);
  top->Add(pupil, 0, wxALL, 8);

  top->Add(new wxStaticText(this, wxID_ANY, "Click student to play message"), 0, wxLEFT, 8);
  m_pList = new wxListCtrl(this, 1010, wxDefaultPosition, wxSize(560, 220),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  const auto& columns = CReportDetailDlg::Columns();
  for (size_t c = 0; c < columns.size(); ++c)
    m_pList->InsertColumn(static_cast<long>(c), columns[c].heading, wxLIST_FORMAT_LEFT,
                          columns[c].width);
  for (size_t i = 0; i < m_detail.m_Lines.size(); ++i) {
    const CReportDetailDlg::Line& line = m_detail.m_Lines[i];
    // InsertItem fills column 0 and returns the item's index, which SetItem needs for the columns
    // from 1 on.
    const long item = m_pList->InsertItem(static_cast<long>(i), Wx(line[0]));
    for (size_t c = 1; c < line.size(); ++c)
      m_pList->SetItem(item, static_cast<int>(c), Wx(line[c]));
  }
  top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* phones = new wxFlexGridSizer(10, 4, 6);
  // The IDs do not run in order: Phone 1 is 1026 and Phone 2 is 1025, so they cannot be worked out
  // from i.
  const int phoneIds[5] = {1026, 1025, 1027, 1028, 1029};
  for (int i = 0; i < 5; ++i) {
    phones->Add(new wxStaticText(this, wxID_ANY, wxString::Format("Phone %d", i + 1)), 0,
                wxALIGN_CENTER_VERTICAL);
    m_pPhones[i] =
        new wxTextCtrl(this, phoneIds[i], "", wxDefaultPosition, wxSize(100, -1), wxTE_READONLY);
    phones->Add(m_pPhones[i]);
  }
  top->Add(phones, 0, wxALL, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* exportButton = new wxButton(this, kExportButton, "Export");
  buttons->Add(exportButton, 0, wxALL, 4);
  buttons->Add(new wxStaticText(this, wxID_ANY, "data to Excel"), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
  auto* print = new wxButton(this, kPrintButton, "Print");
  buttons->Add(print, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_OK, "Close"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);

  // One move in the list can raise both events, so SelectLine has to bear being called twice for
  // the same line.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { SelectLine(LineOf(e)); });
  m_pList->Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) { SelectLine(LineOf(e)); });
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                [this](wxListEvent& e) { m_detail.PlayMessage(LineOf(e)); });
  exportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_detail.Export(); });
  print->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Print(); });

  if (!m_detail.m_Lines.empty()) {
    m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // The direct call fills the phone boxes whether or not setting the item's state raised an
    // event. With no lines they stay empty.
    SelectLine(0);
  }
}

// Items are inserted in the order of m_Lines and never sorted, so the list index is also the
// model's index. Sorting the list would break this for selecting and for playing.
long CReportDetailWnd::LineOf(const wxListEvent& event) const { return event.GetIndex(); }

// The model must change line first, because ShowPhones reads the numbers it holds.
void CReportDetailWnd::SelectLine(long line) {
  m_detail.SelectLine(static_cast<int>(line));
  ShowPhones();
}

void CReportDetailWnd::ShowPhones() {
  for (int i = 0; i < 5; ++i) m_pPhones[i]->ChangeValue(Wx(m_detail.m_strPhone[i]));
}

// Hands the printer the list control itself, with title, subtitle and dates from the model. The
// Print button ignores the result.
bool CReportDetailWnd::Print() {
  CParvistoPDoc* doc = m_detail.m_pDoc;
  CPrintListCtrl printer(doc->Prompter(), this,
                         [doc](const std::string& line) { doc->WriteLog(line); });
  // Long reasons and further information wrap rather than run off the page.
  return printer.Print(m_pList, m_detail.PrintTitle(), m_detail.PrintSubtitle(),
                       m_detail.PrintDates(), 2);
}

// The result is IDOK however the window was closed, and the fields are read but not changed.
int CReportDetailWnd::Run(wxWindow* parent, CParvistoPDoc& doc,
                          std::map<std::string, std::string>& fields) {
  CReportDetailWnd wnd(parent, doc, fields);
  wnd.ShowModal();
  return IDOK;
}
