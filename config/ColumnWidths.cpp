/*
 * Moves the column widths between three places: the dialog's rows in m_Widths, the document's C
 * settings and the main list's view. Rows and columns are numbered differently, so every row
 * reaches its column through kRowDefs. DoModal or SetDocument has to supply the document before
 * the dialog's handlers run.
 */
#include "config/ColumnWidths.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "calllist/ColumnWidthView.h"
#include "core/ParvistoPDoc.h"
#include "core/SettingsKeys.h"
#include "platform/Prompter.h"

// Columns 0, 11 and 14 have no row here, and House, column 18, stands fifth, so a row number can't
// serve as a column number.
const std::array<CColumnWidths::RowDef, CColumnWidths::kRows> CColumnWidths::kRowDefs = {{
    {"Last Name", 1},
    {"First Name", 2},
    {"Year", 3},
    {"Class", 4},
    {"House", 18},
    {"Last Called", 5},
    {"Session", 6},
    {"Date", 7},
    {"Language", 8},
    {"Status", 9},
    {"Response", 10},
    {"Reason", 12},
    {"Date expected", 13},
    {"Further info", 15},
    {"Time added", 16},
    {"Time responded", 17},
}};

namespace {

// Reading stops at the first character that is no digit: "70px" gives 70 and "abc" gives 0.
int Decimal(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

int CColumnWidths::DoModal(CParvistoPDoc* doc) {
  m_pDoc = doc;
  std::map<std::string, std::string> fields;
  return doc->Prompter().RunDialog("CColumnWidths", fields);
}

void CColumnWidths::OnInitDialog() {
  auto* view = dynamic_cast<IColumnWidthView*>(m_pDoc->GetCallListView());
  for (int r = 0; r < kRows; ++r) {
    const int column = kRowDefs[static_cast<size_t>(r)].column;
    // The width on screen wins over the stored one; -1, also used when no view offers widths,
    // falls back to the setting.
    const int shown = view ? view->GetListColumnWidth(column) : -1;
    m_Widths[static_cast<size_t>(r)] = shown >= 0 ? shown : m_pDoc->C[column];
  }
}

void CColumnWidths::OnWidthSpin(int row, int step, const std::string& field) {
  if (row < 0 || row >= kRows) return;
  // The limits apply after the step: "250" with a step of 10 gives 255, and an empty field with -1
  // gives 0.
  m_Widths[static_cast<size_t>(row)] = std::clamp(Decimal(field) + step, 0, 255);
}

void CColumnWidths::OnApply(const std::array<std::string, kRows>& fields) {
  for (int r = 0; r < kRows; ++r) {
    const int width = Decimal(fields[static_cast<size_t>(r)]);
    m_Widths[static_cast<size_t>(r)] = width;
    m_pDoc->C[kRowDefs[static_cast<size_t>(r)].column] = width;
  }
  m_pDoc->SaveSettings(0);
  if (auto* view = dynamic_cast<IColumnWidthView*>(m_pDoc->GetCallListView()))
    view->OnSetColumnWidths();
}

bool CColumnWidths::AllWhole(const std::array<std::string, kRows>& fields) {
  for (const std::string& f : fields) {
    if (f.empty()) return false;
    char* end = nullptr;
    std::strtol(f.c_str(), &end, 10);
    // Anything left after the number fails the field, so "70" passes and "70px" does not.
    if (*end != '\0') return false;
  }
  return true;
}

void CColumnWidths::OnReset() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.m_nDisplayMode = kModeCurrentDay;
  doc.SetViewModeCombo(0);
  // Reset gives the fixed layout; the Language column follows the message language.
  for (int c = 0; c < 19; ++c) doc.C[c] = kFixedColumnWidths[c];
  // Must follow the loop, which has just put the fixed width into column 8, and precede the copy
  // into m_Widths, so that the dialog shows the same value.
  doc.C[8] = doc.Language > 0 ? 70 : 0;
  for (int r = 0; r < kRows; ++r)
    m_Widths[static_cast<size_t>(r)] = doc.C[kRowDefs[static_cast<size_t>(r)].column];
  doc.RefreshViews();
}
