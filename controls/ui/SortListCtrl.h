// The report list of the dialogs' tables: columns from one headings text, a private copy
// of every cell kept with its row, sorting on a click of a column heading (as numbers,
// dates or text, chosen from the cells) with the arrow in that heading, and column widths
// read from the profile's ListCtrls section under the list's control id.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>

class CSortListCtrl : public wxListCtrl {
 public:
  // `id` is the control id that names the list's saved widths.
  CSortListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
  ~CSortListCtrl() override;

  // One left-aligned column per title-and-width pair; false when a column could not be
  // inserted (the pairs after it are not created).
  bool SetHeadings(const std::string& headings);
  int GetColumnCountOfHeadings() const { return m_nColumns; }
  // Appends a row with one text per column (missing texts are empty, extra ones
  // ignored); returns its index.
  long AddItem(const std::vector<std::string>& texts);
  template <typename... Texts>
  long AddItem(const std::string& first, const Texts&... rest) {
    return AddItem(std::vector<std::string>{first, std::string(rest)...});
  }
  // Sets the cell and the row's copy; false (the old copy kept) when the control
  // refuses it.
  bool SetItemText(long row, int column, const std::string& text);
  bool DeleteItem(long row);
  bool DeleteAllItems();
  // The row's copy of a cell, what sorting compares.
  std::string GetCopy(long row, int column) const;
  size_t RecordCount() const { return m_records.size(); }

  // Makes the column the sort column in that direction, shows the arrow and sorts.
  void SortColumn(int column, bool ascending);
  // A click on the column's heading: ascending by a new column, the other way round by
  // the sort column.
  void SortByHeading(int column);
  int GetSortColumn() const { return m_nSortColumn; }
  bool IsAscending() const { return m_bAscending; }
  // Applies the widths saved for this control id, when their count is the column count.
  void LoadColumnInfo();

 private:
  void OnColumnClick(wxListEvent& event);
  void OnDestroy(wxWindowDestroyEvent& event);
  void FreeRecords() { m_records.clear(); }
  const std::vector<std::string>* Record(long row) const;

  int m_nColumns = 0;
  int m_nSortColumn = -1;
  bool m_bAscending = true;
  wxUIntPtr m_nNextKey = 1;
  // Row copies by the key each row carries as its item data.
  std::unordered_map<wxUIntPtr, std::vector<std::string>> m_records;
};
