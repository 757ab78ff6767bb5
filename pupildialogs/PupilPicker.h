// The pupil picker without its window: group list, value list or surname box, the
// candidates found and the chosen pupils, the two counts and the move buttons' states.
// Select Students, the first-parent dialog and the language-scripts dialog derive from it
// and give their own rows, moves and OK.
#pragma once

#include <string>
#include <vector>

#include "pupildialogs/PickerQueries.h"

class CParvistoPDoc;

namespace pupildialogs {

// One row of either list, its cells in the dialog's column order.
struct PickerRow {
  std::vector<std::string> cells;
  const std::string& operator[](size_t i) const { return cells[i]; }
};

struct PickerButtons {
  bool addSelected = false;
  bool addAll = false;
  bool remove = false;
  bool removeAll = false;
  bool ok = false;
};

class CPupilPicker {
 public:
  // Columns every dialog shares.
  enum {
    kColSurname = 0,
    kColForename = 1,
    kColClass = 2,
    kColRecID = 3,
    kColParID = 4,
    kColHouse = 5,
    kColLanguage = 6
  };
  static const char* const kGroupNames[5];
  static const char* const kGroupPrompts[5];

  CPupilPicker(CParvistoPDoc& doc, PickerKind kind);
  virtual ~CPupilPicker() = default;

  // The state at the dialog's start: "Year Group" chosen and the years listed.
  void Start();
  void OnSelChangeGroup(int group);
  // Runs the lookup of the current group (Show, a double-click on a value).
  void OnShow();
  // A double-click in the group list: Show, while "Individual" is chosen.
  void OnDblClkGroup();
  // Rows are given by their positions in their list, in any order.
  virtual void OnAddSelected(std::vector<int> rows);
  virtual void OnAddAll();
  virtual void OnRemove(std::vector<int> rows);
  virtual void OnRemoveAll();
  // A click in a list with that many rows selected.
  virtual void OnClickCandidates(int selectedCount);
  void OnClickChosen(int selectedCount);

  CParvistoPDoc& Doc() { return m_doc; }

  int m_nGroup = kGroupYear;
  std::string m_strPrompt;
  std::vector<std::string> m_Values;  // kept in text order, as the sorted list box keeps them
  int m_nValue = -1;                  // the chosen value, -1 for none
  bool m_bValuesShown = true;
  bool m_bSurnameShown = false;
  std::string m_strSurname;  // as typed (the box turns letters into capitals)
  std::vector<PickerRow> m_Candidates;
  std::vector<PickerRow> m_Chosen;
  int m_nListed = 0;
  int m_nSelected = 0;
  PickerButtons m_Buttons;

 protected:
  // A candidate row from one result row of the candidate query.
  virtual PickerRow MakeCandidate(const std::vector<std::string>& result);
  // What a candidate becomes in the chosen list, and a chosen row back among candidates.
  virtual PickerRow ToChosen(const PickerRow& candidate);
  virtual PickerRow ToCandidate(const PickerRow& chosen);
  virtual void AfterCandidateFill() {}
  // Selected: the number of chosen rows (the languages dialog counts otherwise).
  virtual void UpdateSelectedCount() { m_nSelected = static_cast<int>(m_Chosen.size()); }
  // The class cell of a pupil: Reg in the separate style's setting 1, else Yr_Reg.
  std::string ClassText(const std::string& yrReg, const std::string& reg) const;
  void FillValues();
  void FillCandidates(const std::string& sql);
  // Moves the rows at `rows` (bottom up) from one list to the end of the other.
  void MoveRows(std::vector<PickerRow>& from, std::vector<PickerRow>& to, std::vector<int> rows,
                bool toChosen);

  CParvistoPDoc& m_doc;
  PickerKind m_kind;
  PickerExclusions m_x;
};

// Positions sorted from the bottom up, repeats and positions outside the list dropped.
std::vector<int> BottomUp(std::vector<int> rows, size_t size);

}  // namespace pupildialogs
