// The column widths dialog without its window: the widths of 16 of the main list's 19
// columns, with Apply (saves and applies), Reset (the fixed layout, not saved) and a spin
// per row.
#pragma once

#include <array>
#include <string>

class CParvistoPDoc;

class CColumnWidths {
 public:
  struct RowDef {
    const char* label;
    int column;  // the main list's column and its setting C<column>
  };
  static constexpr int kRows = 16;
  static const std::array<RowDef, kRows> kRowDefs;

  int DoModal(CParvistoPDoc* doc);
  void SetDocument(CParvistoPDoc* doc) { m_pDoc = doc; }

  void OnInitDialog();
  // The field texts of the 16 rows are read as decimal numbers (0 when they hold none).
  void OnApply(const std::array<std::string, kRows>& fields);
  void OnReset();
  // One arrow click on row `row`'s spin, from the text its field holds; kept within 0
  // to 255.
  void OnWidthSpin(int row, int step, const std::string& field);
  // Whether every field holds a whole number (OK's check after Apply).
  static bool AllWhole(const std::array<std::string, kRows>& fields);

  std::array<int, kRows> m_Widths{};

 private:
  CParvistoPDoc* m_pDoc = nullptr;
};
