#include "reports/ui/CreateLetterWnd.h"

#include <algorithm>
#include <sstream>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "controls/ui/AutoRichEditCtrl.h"
#include "controls/ui/SortListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/Opener.h"
#include "platform/ui/FrontWindow.h"

namespace {

// How long the letters may take to show in the word processor (its first start, on a busy
// machine) and still be brought to the front.
constexpr int kLettersShowMs = 30000;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text); }
}  // namespace

CCreateLetterWnd::CCreateLetterWnd(wxWindow* parent, CParvistoPDoc& doc, CCreateLetterDlg& letters)
    : wxDialog(parent, wxID_ANY, "Create Letters", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_doc(doc),
      m_letters(letters) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pLetterCaption = new wxStaticText(this, 1487, Wx(letters.m_strLetterCaption));
  top->Add(m_pLetterCaption, 0, wxLEFT | wxTOP | wxRIGHT, 8);
  m_pLetters =
      new wxComboBox(this, 1022, "", wxDefaultPosition, wxSize(300, -1), 0, nullptr, wxCB_READONLY);
  for (const std::string& title : letters.m_LetterList) m_pLetters->Append(Wx(title));
  m_pLetters->SetSelection(letters.m_nLetter);
  top->Add(m_pLetters, 0, wxALL, 8);
  m_pPreviewCaption = new wxStaticText(this, 1488, Wx(letters.m_strPreviewCaption));
  top->Add(m_pPreviewCaption, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  m_pPreview = new CAutoRichEditCtrl(this, 1483, doc.Prompter(), nullptr, wxDefaultPosition,
                                     wxSize(560, 260));
  m_pPreview->SetEditable(false);
  top->Add(m_pPreview, 1, wxEXPAND | wxALL, 8);
  top->Add(
      new wxStaticText(this, wxID_ANY, "Selected Students:   letters for student(s) listed below"),
      0, wxLEFT | wxRIGHT, 8);
  m_pList = new CSortListCtrl(this, 1482, wxDefaultPosition, wxSize(560, 140));
  m_pList->SetHeadings(CCreateLetterDlg::kHeadings);
  m_pList->LoadColumnInfo();
  for (const CCreateLetterDlg::Row& row : letters.m_Rows)
    m_pList->AddItem(std::vector<std::string>(row.begin(), row.end()));
  // The widths are the older dialog's, for a smaller font: a shown column is widened to
  // its longest text (a date is never cut to "04/0..."); a hidden one stays hidden.
  for (int c = 0; c < m_pList->GetColumnCount(); ++c) {
    const int width = m_pList->GetColumnWidth(c);
    if (width <= 0) continue;
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    m_pList->GetColumn(c, heading);
    int longest = m_pList->GetTextExtent(heading.GetText()).x;
    for (const CCreateLetterDlg::Row& row : letters.m_Rows)
      if (static_cast<size_t>(c) < row.size())
        longest = std::max(longest, m_pList->GetTextExtent(Wx(row[static_cast<size_t>(c)])).x);
    const int wanted = longest + m_pList->GetCharWidth() * 2 + 8;
    if (wanted > width) m_pList->SetColumnWidth(c, wanted);
  }
  top->Add(m_pList, 0, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* help = new wxButton(this, 1153, "Help");
  auto* create = new wxButton(this, 1104, "Create");
  buttons->Add(help, 0, wxALL, 4);
  buttons->Add(create, 0, wxALL, 4);
  buttons->Add(new wxButton(this, wxID_OK, "Close"), 0, wxALL, 4);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
  SetSizerAndFit(top);
  // A long caption (the letters' path) takes lines from the preview, never width: the
  // window and its buttons stay where they are under the pointer.
  m_pPreview->SetMinSize(wxSize(m_pPreview->GetSize().x, 120));

  if (!letters.m_Rows.empty())
    m_pList->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pLetters->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) {
    m_letters.OnLetterChange(e.GetSelection());
    ShowPreview();
  });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    // The list may be sorted: the row's RecID finds the model's row.
    const std::string recId =
        m_pList->GetItemText(e.GetIndex(), CCreateLetterDlg::kClass).utf8_string();
    for (size_t i = 0; i < m_letters.m_Rows.size(); ++i)
      if (m_letters.m_Rows[i][CCreateLetterDlg::kClass] == recId)
        m_letters.OnPupilSelect(static_cast<int>(i));
    ShowPreview();
  });
  create->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The letters open in the word processor once Create's questions are answered: they
    // are brought to the front as soon as they show.
    const std::vector<unsigned long> before = pv::OtherProgramsWindows();
    const bool made = m_letters.CreateLetters() == 1;
    ShowPreview();
    if (made) pv::BringNewWindowToFront(before, kLettersShowMs);
  });
  help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    m_doc.Opener().Open("https://" + m_doc.m_strHelpHost + "/redesign2/help/letters.cfm");
  });
  ShowPreview();
}

wxString CCreateLetterWnd::WrapToWidth(const wxString& text, const wxWindow& window, int width) {
  // A path has few blanks: a line breaks after its last blank or slash that fits, else
  // where the width ends.
  wxString out, line;
  for (const wxUniChar c : text) {
    if (!line.empty() && window.GetTextExtent(line + c).x > width) {
      size_t cut = line.find_last_of(" /");
      if (cut == wxString::npos) cut = line.length() - 1;
      out += line.Left(cut + 1) + "\n";
      line = line.Mid(cut + 1);
    }
    line += c;
  }
  return out + line;
}

void CCreateLetterWnd::ShowPreview() {
  m_pLetterCaption->SetLabel(Wx(m_letters.m_strLetterCaption));
  const int width = m_pPreview->GetSize().x;
  m_pPreviewCaption->SetLabel(
      WrapToWidth(Wx(m_letters.m_strPreviewCaption), *m_pPreviewCaption, width));
  m_pPreviewCaption->InvalidateBestSize();
  m_pPreview->SetRtf(m_letters.m_strPreviewRtf);
  Layout();
}

std::vector<LetterPupil> CCreateLetterWnd::PupilsOf(
    const std::map<std::string, std::string>& fields) {
  std::vector<LetterPupil> pupils;
  auto rows = fields.find("Rows");
  const int count = rows == fields.end() ? 0 : std::atoi(rows->second.c_str());
  for (int i = 0; i < count; ++i) {
    auto row = fields.find("Row" + std::to_string(i));
    if (row == fields.end()) continue;
    std::vector<std::string> parts;
    std::istringstream in(row->second);
    std::string part;
    while (std::getline(in, part, '\t')) parts.push_back(part);
    parts.resize(7);
    pupils.push_back({parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]});
  }
  return pupils;
}

int CCreateLetterWnd::Run(wxWindow* parent, CParvistoPDoc& doc,
                          std::map<std::string, std::string>& fields) {
  CCreateLetterDlg letters;
  letters.Init(&doc, PupilsOf(fields));
  letters.m_bAskCalls = fields["AskCalls"] == "1";
  letters.OnInitDialog();
  CCreateLetterWnd wnd(parent, doc, letters);
  wnd.ShowModal();
  fields["CallsAnswer"] = std::to_string(letters.m_nCallsAnswer);
  std::string lettered;
  for (const std::string& recId : letters.m_LetteredRecIDs)
    lettered += (lettered.empty() ? "" : "\t") + recId;
  fields["Lettered"] = lettered;
  return IDOK;
}
