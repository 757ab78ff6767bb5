#include "pupildialogs/ui/FiltersPanel.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

std::vector<int> SelectedRows(const wxListCtrl* list) {
  std::vector<int> rows;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

wxListCtrl* GridList(wxWindow* parent, int id, wxSize size) {
  return new wxListCtrl(parent, id, wxDefaultPosition, size,
                        wxLC_REPORT | wxLC_HRULES | wxLC_VRULES);
}

}  // namespace

CFiltersPanel::CFiltersPanel(wxWindow* parent, CFilterClassIDPage& page)
    : wxPanel(parent, wxID_ANY), m_page(page) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_kind = new wxChoice(this, 1174);
  for (const char* k : {"Reg Group", "Year Group", "House", "Individual"}) m_kind->Append(k);
  m_kind->SetSelection(m_page.m_nKind);
  top->Add(m_kind, 0, wxALL, 4);
  m_text = new wxStaticText(this, 1007, "");
  top->Add(m_text, 0, wxALL, 4);
  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  m_available = GridList(this, 1005, wxSize(160, 160));
  m_available->InsertColumn(0, "Class", wxLIST_FORMAT_LEFT, 150);
  m_filtered = GridList(this, 1006, wxSize(260, 160));
  for (const char* c : {"Class", " ", " "})
    m_filtered->InsertColumn(m_filtered->GetColumnCount(), c, wxLIST_FORMAT_LEFT, 80);
  lists->Add(m_available, 0, wxALL, 3);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_surname = new wxTextCtrl(this, 1003, "");
  auto* add = new wxButton(this, 1153, "Add to filter");
  auto* remove = new wxButton(this, 1179, "Remove filter");
  buttons->Add(m_surname, 0, wxALL, 2);
  buttons->Add(add, 0, wxALL, 2);
  buttons->Add(remove, 0, wxALL, 2);
  lists->Add(buttons);
  lists->Add(m_filtered, 0, wxALL, 3);
  top->Add(lists);
  m_separate = new wxRadioButton(this, 1155, "Yr & reg separately (recommended)", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  auto* combined = new wxRadioButton(this, 1154, "Yr_reg group combined");
  m_separate->SetValue(m_page.m_bSeparate);
  combined->SetValue(!m_page.m_bSeparate);
  top->Add(m_separate, 0, wxALL, 2);
  top->Add(combined, 0, wxALL, 2);
  SetSizerAndFit(top);
  ShowPage();
  m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    m_page.OnSelChangeFilterType(m_kind->GetSelection());
    ShowPage();
  });
  auto addToFilter = [this] {
    m_page.m_strSurname = m_surname->GetValue().Upper().ToStdString(wxConvUTF8);
    m_page.OnAddToFilter(SelectedRows(m_available));
    ShowPage();
  };
  auto removeFilter = [this] {
    m_page.OnRemoveFilter(SelectedRows(m_filtered));
    ShowPage();
  };
  add->Bind(wxEVT_BUTTON, [addToFilter](wxCommandEvent&) { addToFilter(); });
  remove->Bind(wxEVT_BUTTON, [removeFilter](wxCommandEvent&) { removeFilter(); });
  // A double-click on a list does what the button beside it does.
  m_available->Bind(wxEVT_LIST_ITEM_ACTIVATED, [addToFilter](wxListEvent&) { addToFilter(); });
  m_filtered->Bind(wxEVT_LIST_ITEM_ACTIVATED, [removeFilter](wxListEvent&) { removeFilter(); });
}

void CFiltersPanel::ReadStyle() { m_page.m_bSeparate = m_separate->GetValue(); }

void CFiltersPanel::ShowPage() {
  m_text->SetLabel(wxString::FromUTF8(m_page.m_strInstruction));
  m_available->Show(!m_page.m_bPupilView);
  m_surname->Show(m_page.m_bPupilView);
  m_available->DeleteAllItems();
  for (size_t i = 0; i < m_page.m_Available.size(); ++i)
    m_available->InsertItem(static_cast<long>(i),
                            wxString::FromUTF8(m_page.m_Available[i].classText));
  m_filtered->DeleteAllItems();
  for (size_t i = 0; i < m_page.m_Filtered.size(); ++i) {
    const auto& row = m_page.m_Filtered[i];
    const long at = m_filtered->InsertItem(static_cast<long>(i), wxString::FromUTF8(row.classText));
    m_filtered->SetItem(at, 1, wxString::FromUTF8(row.surname));
    m_filtered->SetItem(at, 2, wxString::FromUTF8(row.forename));
  }
  Layout();
}
