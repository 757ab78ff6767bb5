#include "controls/ui/SortListCtrl.h"

#include <algorithm>

#include "controls/SortListRules.h"
#include "platform/ProfileStore.h"

CSortListCtrl::CSortListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style) {
  Bind(wxEVT_LIST_COL_CLICK, &CSortListCtrl::OnColumnClick, this);
  Bind(wxEVT_DESTROY, &CSortListCtrl::OnDestroy, this);
}

CSortListCtrl::~CSortListCtrl() { FreeRecords(); }

bool CSortListCtrl::SetHeadings(const std::string& headings) {
  for (const controls::Heading& h : controls::ParseHeadings(headings)) {
    const int column = m_nColumns++;
    if (InsertColumn(column, wxString::FromUTF8(h.title), wxLIST_FORMAT_LEFT, h.width) < 0)
      return false;
  }
  return true;
}

long CSortListCtrl::AddItem(const std::vector<std::string>& texts) {
  const wxUIntPtr key = m_nNextKey++;
  std::vector<std::string> record(static_cast<size_t>(m_nColumns));
  for (size_t i = 0; i < record.size() && i < texts.size(); ++i) record[i] = texts[i];
  const long row = InsertItem(GetItemCount(), wxString::FromUTF8(record.empty() ? "" : record[0]));
  if (row < 0) return row;
  for (int c = 1; c < m_nColumns; ++c)
    wxListCtrl::SetItem(row, c, wxString::FromUTF8(record[static_cast<size_t>(c)]));
  SetItemPtrData(row, key);
  m_records[key] = std::move(record);
  return row;
}

const std::vector<std::string>* CSortListCtrl::Record(long row) const {
  if (row < 0 || row >= GetItemCount()) return nullptr;
  auto it = m_records.find(GetItemData(row));
  return it == m_records.end() ? nullptr : &it->second;
}

std::string CSortListCtrl::GetCopy(long row, int column) const {
  const std::vector<std::string>* record = Record(row);
  if (!record || column < 0 || static_cast<size_t>(column) >= record->size()) return "";
  return (*record)[static_cast<size_t>(column)];
}

bool CSortListCtrl::SetItemText(long row, int column, const std::string& text) {
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount()) return false;
  if (!wxListCtrl::SetItem(row, column, wxString::FromUTF8(text))) return false;
  auto it = m_records.find(GetItemData(row));
  if (it != m_records.end() && static_cast<size_t>(column) < it->second.size())
    it->second[static_cast<size_t>(column)] = text;
  return true;
}

bool CSortListCtrl::DeleteItem(long row) {
  if (row < 0 || row >= GetItemCount()) return false;
  m_records.erase(GetItemData(row));
  return wxListCtrl::DeleteItem(row);
}

bool CSortListCtrl::DeleteAllItems() {
  FreeRecords();
  return wxListCtrl::DeleteAllItems();
}

namespace {
int wxCALLBACK CompareByRank(wxIntPtr a, wxIntPtr b, wxIntPtr data) {
  const auto& rank = *reinterpret_cast<const std::unordered_map<wxUIntPtr, size_t>*>(data);
  const size_t ra = rank.at(static_cast<wxUIntPtr>(a)), rb = rank.at(static_cast<wxUIntPtr>(b));
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}
}  // namespace

void CSortListCtrl::SortColumn(int column, bool ascending) {
  m_nSortColumn = column;
  m_bAscending = ascending;
  if (column >= 0 && column < GetColumnCount()) ShowSortIndicator(column, ascending);

  const long count = GetItemCount();
  std::vector<std::string> cells;
  std::vector<wxUIntPtr> keys;
  for (long row = 0; row < count; ++row) {
    keys.push_back(GetItemData(row));
    cells.push_back(GetCopy(row, column));
  }
  const std::vector<size_t> order = controls::SortOrder(cells, ascending);
  std::unordered_map<wxUIntPtr, size_t> rank;
  for (size_t position = 0; position < order.size(); ++position)
    rank[keys[order[position]]] = position;
  // The rows selected stay selected, wherever the sort puts them: the control itself
  // forgets the selection when it sorts.
  std::vector<wxUIntPtr> selected;
  for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
       row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(GetItemData(row));
  SortItems(CompareByRank, reinterpret_cast<wxIntPtr>(&rank));
  for (wxUIntPtr key : selected) {
    const long row = FindItem(-1, key);
    if (row >= 0) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
}

void CSortListCtrl::LoadColumnInfo() {
  std::vector<unsigned char> value;
  if (!pv::GetProfileBinary("ListCtrls", std::to_string(GetId()), value)) return;
  std::vector<int> widths;
  if (!controls::ParseColumnWidths(value, static_cast<size_t>(GetColumnCount()), widths)) return;
  for (size_t i = 0; i < widths.size(); ++i) SetColumnWidth(static_cast<int>(i), widths[i]);
  Refresh();
}

void CSortListCtrl::OnColumnClick(wxListEvent& event) { SortByHeading(event.GetColumn()); }

void CSortListCtrl::SortByHeading(int column) {
  SortColumn(column, column == m_nSortColumn ? !m_bAscending : true);
}

void CSortListCtrl::OnDestroy(wxWindowDestroyEvent& event) {
  if (event.GetEventObject() == this) FreeRecords();
  event.Skip();
}
