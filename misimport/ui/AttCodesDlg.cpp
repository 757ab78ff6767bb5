#include "misimport/ui/AttCodesDlg.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "controls/ui/SortListCtrl.h"
#include "core/ParvistoPDoc.h"
#include "platform/ui/WxPrompter.h"

namespace {

enum {
  IDC_LIST = 1113,
  IDC_CODE = 1116,
  IDC_DESCRIPTION = 1115,
  IDC_ADD = 1194,
  IDC_UPDATE = 1153,
  IDC_DELETE = 1001,
  IDC_CLEAR = 1114,
  IDC_EDIT = 1011,
  IDC_READ_FROM_FILE = 1112,
  IDC_WARNING = 1121
};

std::string Text(const wxTextCtrl* box) { return box->GetValue().ToStdString(wxConvUTF8); }

}  // namespace

CAttCodesDlg::CAttCodesDlg(wxWindow* parent, CParvistoPDoc* doc)
    : wxDialog(parent, wxID_ANY, "Edit Attendance codes"), m_pDoc(doc), m_Rules(doc) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_pList = new CSortListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(340, 220),
                              wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
  top->Add(m_pList, 1, wxEXPAND | wxALL, 8);
  auto* boxes = new wxFlexGridSizer(2, 4, 6);
  boxes->AddGrowableCol(1);
  boxes->Add(new wxStaticText(this, wxID_ANY, "Code"), 0, wxALIGN_CENTER_VERTICAL);
  m_pCode = new wxTextCtrl(this, IDC_CODE, "", wxDefaultPosition, wxSize(80, -1));
  m_pCode->ForceUpper();
  boxes->Add(m_pCode, 0);
  boxes->Add(new wxStaticText(this, wxID_ANY, "Description"), 0, wxALIGN_CENTER_VERTICAL);
  m_pDescription = new wxTextCtrl(this, IDC_DESCRIPTION, "");
  boxes->Add(m_pDescription, 1, wxEXPAND);
  top->Add(boxes, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pAdd = new wxButton(this, IDC_ADD, "Add");
  m_pUpdate = new wxButton(this, IDC_UPDATE, "Update");
  m_pDelete = new wxButton(this, IDC_DELETE, "Delete");
  m_pClear = new wxButton(this, IDC_CLEAR, "Clear");
  for (wxButton* b : {m_pAdd, m_pUpdate, m_pDelete, m_pClear}) row->Add(b, 0, wxALL, 4);
  auto* edit = new wxButton(this, IDC_EDIT, "Edit");
  edit->Hide();
  edit->Disable();
  row->Add(edit, 0, wxALL, 4);
  top->Add(row, 0, wxALIGN_CENTER);
  m_pReadFromFile = new wxCheckBox(this, IDC_READ_FROM_FILE,
                                   "Read attendance codes from a file instead of your schools MIS");
  top->Add(m_pReadFromFile, 0, wxLEFT | wxRIGHT | wxTOP, 8);
  auto* warning = new wxStaticText(this, IDC_WARNING,
                                   "Use this feature only if you use a separate system to record "
                                   "attendance data - it will disable mark writeback functions.");
  warning->Wrap(360);
  top->Add(warning, 0, wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pSave = new wxButton(this, wxID_OK, "Save");
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  buttons->AddStretchSpacer();
  buttons->Add(m_pSave, 0, wxALL, 4);
  buttons->Add(close, 0, wxALL, 4);
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  SetSizerAndFit(top);

  m_pList->SetHeadings("Code,80;Description,230;");
  m_pList->LoadColumnInfo();
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  m_pUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdate(); });
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
  edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); });
  m_pSave->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseButton(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCloseButton(); });
  m_pReadFromFile->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnReadFromFile(); });
  m_pCode->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (m_bShowing) return;
    TakeBoxes();
    m_Rules.OnChangeCode();
    ShowRules();
  });
  m_pDescription->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (m_bShowing) return;
    TakeBoxes();
    m_Rules.OnChangeDescription();
    ShowRules();
  });
  // A row selected by the program (after Add) is no click of the user's.
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    if (m_bShowing) return;
    m_Rules.OnListClick(static_cast<int>(e.GetIndex()));
    ShowRules();
  });
  // The arrow keys move from the selection mark as it is before the list moves it.
  m_pList->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& e) {
    if (e.GetKeyCode() == WXK_UP || e.GetKeyCode() == WXK_DOWN)
      OnListKeyDown(e.GetKeyCode() == WXK_UP);
    e.Skip();
  });
  m_pList->Bind(wxEVT_LIST_COL_CLICK, &CAttCodesDlg::OnHeadingClick, this);
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
    m_Rules.OnListClick(static_cast<int>(e.GetIndex()));
    ShowRules();
  });
  m_Rules.OnInitDialog();
  m_pReadFromFile->SetValue(m_Rules.m_bReadFromFile);
  ShowRules();
}

int CAttCodesDlg::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  return ShowModal();
}

void CAttCodesDlg::TakeBoxes() {
  m_Rules.m_Code = Text(m_pCode);
  m_Rules.m_Description = Text(m_pDescription);
}

void CAttCodesDlg::ShowRules() {
  m_bShowing = true;
  const bool sameRows = m_pList->RecordCount() == m_Rules.m_Rows.size() && [&] {
    for (size_t i = 0; i < m_Rules.m_Rows.size(); ++i)
      if (m_pList->GetCopy(static_cast<long>(i), 0) != m_Rules.m_Rows[i].Code ||
          m_pList->GetCopy(static_cast<long>(i), 1) != m_Rules.m_Rows[i].Description)
        return false;
    return true;
  }();
  if (!sameRows) {
    m_pList->DeleteAllItems();
    for (const AttCodeRow& row : m_Rules.m_Rows) m_pList->AddItem(row.Code, row.Description);
  }
  const int select = m_Rules.m_nSelect;
  m_Rules.m_nSelect = -1;
  if (select >= 0 && select < m_pList->GetItemCount()) {
    for (long i = 0; i < m_pList->GetItemCount(); ++i)
      m_pList->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    m_pList->SetItemState(select, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(select);
  }
  if (Text(m_pCode) != m_Rules.m_Code) m_pCode->ChangeValue(wxString::FromUTF8(m_Rules.m_Code));
  if (Text(m_pDescription) != m_Rules.m_Description)
    m_pDescription->ChangeValue(wxString::FromUTF8(m_Rules.m_Description));
  m_pList->Enable(m_Rules.m_bListEnabled);
  m_pCode->Enable(m_Rules.m_bEditsEnabled);
  m_pDescription->Enable(m_Rules.m_bEditsEnabled);
  m_pAdd->Enable(m_Rules.m_bAdd);
  m_pUpdate->Enable(m_Rules.m_bUpdate);
  m_pDelete->Enable(m_Rules.m_bDelete);
  m_pClear->Enable(m_Rules.m_bClear);
  m_pSave->Enable(m_Rules.m_bSave);
  m_bShowing = false;
}

void CAttCodesDlg::OnAdd() {
  TakeBoxes();
  m_Rules.OnAdd();
  ShowRules();
}

void CAttCodesDlg::OnUpdate() {
  TakeBoxes();
  m_Rules.OnUpdate();
  ShowRules();
}

void CAttCodesDlg::OnDelete() {
  std::vector<int> rows;
  for (long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  m_Rules.OnDelete(rows);
  ShowRules();
}

void CAttCodesDlg::OnClear() {
  m_Rules.OnClear();
  ShowRules();
}

void CAttCodesDlg::OnReadFromFile() {
  m_Rules.OnReadFromFile(m_pReadFromFile->GetValue());
  ShowRules();
}

void CAttCodesDlg::OnEdit() {
  m_Rules.OnEdit(
      static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)));
  ShowRules();
}

void CAttCodesDlg::OnHeadingClick(wxListEvent& event) {
  const auto now = std::chrono::steady_clock::now();
  const int limit = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC, this);
  const std::chrono::milliseconds doubleClick(limit > 0 ? limit : 500);
  if (m_bHeadingClicked && now - m_HeadingClickAt <= doubleClick) {
    m_bHeadingClicked = false;
    OnEdit();
    return;
  }
  m_bHeadingClicked = true;
  m_HeadingClickAt = now;
  // The codes being edited take the order the list shows, so that a row of the list is
  // the same row of the codes for the clicks, the keys and the edit that follow.
  m_bShowing = true;  // the rows the sort keeps selected are no clicks of the user's
  m_pList->SortByHeading(event.GetColumn());
  m_bShowing = false;
  std::vector<AttCodeRow> rows;
  for (long i = 0; i < m_pList->GetItemCount(); ++i)
    rows.push_back({m_pList->GetCopy(i, 0), m_pList->GetCopy(i, 1)});
  if (rows.size() == m_Rules.m_Rows.size()) m_Rules.m_Rows = std::move(rows);
}

void CAttCodesDlg::OnListKeyDown(bool up) {
  m_Rules.OnListKeyDown(
      static_cast<int>(m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED)), up);
  ShowRules();
}

void CAttCodesDlg::OnSave() {
  if (m_Rules.OnSave()) EndModal(wxID_OK);
}

void CAttCodesDlg::OnCloseButton() {
  m_Rules.OnCloseButton();
  EndModal(wxID_CANCEL);
}

void RegisterAttCodesDialogs(pv::CWxPrompter& prompter, CParvistoPDoc& doc) {
  prompter.RegisterDialog("CAttCodesDlg",
                          [&doc](wxWindow* parent, std::map<std::string, std::string>&) {
                            CAttCodesDlg dialog(parent, &doc);
                            return dialog.DoModal(&doc) == wxID_OK ? IDOK : IDCANCEL;
                          });
}
