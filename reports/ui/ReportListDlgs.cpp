/*
 * Shows two modal pick lists whose input and answer both travel in the caller's map of named
 * strings. The constructors split newline-separated text into list entries, and OK writes the
 * index of the chosen entry, counted from 0, to Selected before the dialog ends. Run turns the
 * outcome into IDOK or IDCANCEL. Both dialogs hold a reference to the map, so it must outlive
 * them; Cancel leaves Selected as the caller had it.
 */
#include "reports/ui/ReportListDlgs.h"

#include <sstream>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/Prompter.h"

namespace {

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }

// Empty pieces between separators are kept, so later cells stay in their columns: "a,,b" split at
// the comma gives three parts, the middle one empty. Empty text gives no parts, and a separator at
// the very end adds none.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

constexpr int kHelpButton = 1153;

}  // namespace

CConfirmPupilDlg::CConfirmPupilDlg(wxWindow* parent, CParvistoPDoc& doc,
                                   std::map<std::string, std::string>& fields)
    : wxDialog(parent, wxID_ANY, "Confirm pupil"), m_fields(fields) {
  // Indexing the map adds an empty entry for a missing key, so a missing NoMatch counts as false.
  m_bNoMatch = fields["NoMatch"] == "1";
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pList = new wxListCtrl(this, 1007, wxDefaultPosition, wxSize(260, 160),
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
  const struct {
    const char* title;
    int width;
  } columns[] = {{"First Name", 90}, {"Last Name", 90}, {"Class", 55}, {"ID", 0}};
  for (int i = 0; i < 4; ++i) m_pList->InsertColumn(i, columns[i].title, 0, columns[i].width);
  for (const std::string& row : SplitOn(fields["Rows"], '\n')) {
    const std::vector<std::string> cells = SplitOn(row, '\t');
    // A blank line between rows still takes a list row, so list index n stays line n of Rows and
    // Selected can be matched to that text.
    const long item =
        m_pList->InsertItem(m_pList->GetItemCount(), Wx(cells.empty() ? "" : cells[0]));
    // InsertItem has already filled column 0. Cells past the fourth have no column and are
    // dropped.
    for (size_t c = 1; c < cells.size() && c < 4; ++c)
      m_pList->SetItem(item, static_cast<int>(c), Wx(cells[c]));
  }
  top->Add(m_pList, 1, wxEXPAND | wxALL, 8);
  auto* note = new wxStaticText(
      this, 1121,
      "Providing the student is still 'On Roll', your student should appear above - click to "
      "select, then press OK. \n\nIf the student is now 'Off Roll', press cancel and create a new "
      "report, use 'Surname' search instead of 'Individual'");
  note->Wrap(260);
  // Only the value 0 hides the note; a missing NoteMode shows it.
  note->Show(fields["NoteMode"] != "0");
  top->Add(note, 0, wxLEFT | wxRIGHT, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pOk = new wxButton(this, wxID_OK, "OK");
  m_pOk->Disable();
  buttons->Add(m_pOk, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
  auto* help = new wxButton(this, kHelpButton, "Help");
  buttons->Add(help, 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_CENTER | wxALL, 4);
  SetSizerAndFit(top);

  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateOk(); });
  // Without this, OK would stay enabled after the row was deselected, and Selected could become
  // -1.
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateOk(); });
  help->Bind(wxEVT_BUTTON,
             [this, &doc](wxCommandEvent&) { doc.Opener().Open(m_fields["HelpURL"]); });
  m_pOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_fields["Selected"] =
        std::to_string(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    EndModal(wxID_OK);
  });
}

// Asks the list itself for the selected row; GetNextItem gives -1 when there is none. With
// m_bNoMatch set, OK stays disabled whatever is selected.
void CConfirmPupilDlg::UpdateOk() {
  const long selected = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  m_pOk->Enable(selected >= 0 && !m_bNoMatch);
}

int CConfirmPupilDlg::Run(wxWindow* parent, CParvistoPDoc& doc,
                          std::map<std::string, std::string>& fields) {
  CConfirmPupilDlg dlg(parent, doc, fields);
  return dlg.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

COtherReportsWnd::COtherReportsWnd(wxWindow* parent, std::map<std::string, std::string>& fields)
    : wxDialog(parent, wxID_ANY, "Other reports"), m_fields(fields) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY,
                            "Highlight the required report and press OK - it will then launch in "
                            "a web browser"),
           0, wxALL, 8);
  m_pList = new wxListBox(this, 1416, wxDefaultPosition, wxSize(260, 140));
  for (const std::string& name : SplitOn(fields["Reports"], '\n'))
    if (!name.empty()) m_pList->Append(Wx(name));
  if (m_pList->GetCount() > 0) m_pList->SetSelection(0);
  top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER | wxALL, 8);
  SetSizerAndFit(top);
  // CreateButtonSizer makes the OK button, so its click is caught at the dialog by id. With an
  // empty list GetSelection gives -1, and Selected then holds that.
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        m_fields["Selected"] = std::to_string(m_pList->GetSelection());
        EndModal(wxID_OK);
      },
      wxID_OK);
}

int COtherReportsWnd::Run(wxWindow* parent, std::map<std::string, std::string>& fields) {
  COtherReportsWnd dlg(parent, fields);
  return dlg.ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}
