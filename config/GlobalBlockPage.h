// The "Phone number blocks" page without its window: the blocked and added numbers of the
// local database, global blocks added, blocks and added numbers removed and exported, and
// each change applied to today's call list at once. Page 9 of the Configure sheet.
#pragma once

#include <string>
#include <vector>

#include "config/PropertyPage.h"

class CGlobalBlockPage : public CPropertyPage {
 public:
  struct BlockRow {
    std::string type, surname, forename, yrReg, number, id;
  };
  struct ColumnDef {
    const char* heading;
    int width;
  };
  static const ColumnDef kColumns[6];

  CGlobalBlockPage() : CPropertyPage("Phone number blocks") {}

  void OnInitDialog() override;
  void FillList();
  // Add: the number box's text.
  void OnAdd();
  // Delete: the selected rows by index.
  void OnDelete(const std::vector<int>& selected);
  void OnExport();
  void OnSelect();
  void OnHelp();
  // Applies a block (1) or its removal (0) of `number` to CurrentDay: every row for a
  // global block, the pupil's rows otherwise. Added numbers removed are blanked.
  void ApplyToCallList(const std::string& number, int blocked, const std::string& type,
                       const std::string& pupilId);

  std::string m_strNumber;
  std::vector<BlockRow> m_Rows;
};
