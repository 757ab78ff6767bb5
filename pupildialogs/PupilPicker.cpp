/*
 * Holds the picker's state and turns user actions into queries and moves between two lists. A
 * group choice fills the value list, opens the surname box or, for the whole school, searches at
 * once; OnShow then builds the query and FillCandidates makes the rows. Moves pass rows through
 * ToChosen or ToCandidate, and derived dialogs change the behaviour through the virtual methods.
 * Start has to run before the first lookup by value, since it fills m_Values.
 */
#include "pupildialogs/PupilPicker.h"

#include <algorithm>

#include "core/ParvistoPDoc.h"
#include "pupildialogs/DialogQueries.h"

namespace pupildialogs {

// Both arrays are indexed by PickerGroup, so their order has to follow that enum.
const char* const CPupilPicker::kGroupNames[5] = {"Year Group", "Class Group", "House",
                                                  "Individual", "Whole school"};
const char* const CPupilPicker::kGroupPrompts[5] = {"Select Year Group", "Select Class ID",
                                                    "Select House", "Insert last name",
                                                    "View whole school"};

// Sorting has to come before unique, which drops only neighbouring repeats. With size 5, the rows
// 1, 3, 1, 9 become 3, 1.
std::vector<int> BottomUp(std::vector<int> rows, size_t size) {
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [size](int r) { return r < 0 || static_cast<size_t>(r) >= size; }),
             rows.end());
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

// The exclusion style is fixed here, so a later change of Filtersetup does not reach m_x, while
// ClassText reads the setting at each call.
CPupilPicker::CPupilPicker(CParvistoPDoc& doc, PickerKind kind)
    : m_doc(doc), m_kind(kind), m_x(doc.WSID, doc.Filtersetup != 0) {}

void CPupilPicker::Start() {
  m_nGroup = kGroupYear;
  m_strPrompt = kGroupPrompts[kGroupYear];
  FillValues();
}

void CPupilPicker::OnSelChangeGroup(int group) {
  if (group < kGroupYear || group > kGroupWholeSchool) return;
  m_nGroup = group;
  // Only the candidates go; m_Chosen survives a change of group, so pupils can be gathered from
  // several lookups.
  m_Candidates.clear();
  m_nListed = 0;
  UpdateSelectedCount();
  m_strPrompt = kGroupPrompts[group];
  if (group <= kGroupHouse) {
    FillValues();
  } else if (group == kGroupIndividual) {
    m_bValuesShown = false;
    m_Values.clear();
    m_nValue = -1;
    m_bSurnameShown = true;
  } else {
    m_bValuesShown = false;
    m_bSurnameShown = false;
    OnShow();
  }
}

void CPupilPicker::FillValues() {
  m_bValuesShown = true;
  m_bSurnameShown = false;
  m_Values.clear();
  m_nValue = -1;
  Rows rows;
  // A failed query leaves the list empty with no value chosen, and OnShow then returns without a
  // search.
  if (!QueryRows(m_doc, ValueQuery(m_kind, m_nGroup, m_x, true), &rows)) return;
  // Every value filtered out: the list falls back to all values rather than standing empty.
  if (rows.empty()) QueryRows(m_doc, ValueQuery(m_kind, m_nGroup, m_x, false), &rows);
  const bool skipEmpty = m_kind == PickerKind::Languages && m_nGroup == kGroupHouse;
  for (const auto& row : rows)
    if (!row.empty() && !(skipEmpty && row[0].empty())) m_Values.push_back(row[0]);
  // Orders the values as text without regard to case, in place of the query's order; "10" comes
  // before "9".
  std::stable_sort(m_Values.begin(), m_Values.end(),
                   [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  if (!m_Values.empty()) m_nValue = 0;
}

void CPupilPicker::OnShow() {
  std::string value;
  if (m_nGroup <= kGroupHouse) {
    // With no valid value the candidates already listed stay as they are.
    if (m_nValue < 0 || static_cast<size_t>(m_nValue) >= m_Values.size()) return;
    value = m_Values[static_cast<size_t>(m_nValue)];
  } else if (m_nGroup == kGroupIndividual) {
    value = m_strSurname;
  }
  // For the whole school the value is still empty here, and CandidateQuery does not use it for
  // that group.
  FillCandidates(CandidateQuery(m_kind, m_nGroup, m_x, value));
}

void CPupilPicker::OnDblClkGroup() {
  if (m_nGroup == kGroupIndividual) OnShow();
}

void CPupilPicker::FillCandidates(const std::string& sql) {
  m_Candidates.clear();
  Rows rows;
  QueryRows(m_doc, sql, &rows);
  // A row without a RecID is dropped, since later steps identify the pupil by it.
  for (const auto& row : rows)
    if (row.size() > kColRecID && !row[kColRecID].empty())
      m_Candidates.push_back(MakeCandidate(row));
  m_nListed = static_cast<int>(m_Candidates.size());
  // The hook runs after the list and its count are set, because an override may read them, as
  // Select Students does for its Add All button.
  AfterCandidateFill();
}

std::string CPupilPicker::ClassText(const std::string& yrReg, const std::string& reg) const {
  return m_doc.Filtersetup == 1 ? reg : yrReg;
}

PickerRow CPupilPicker::MakeCandidate(const std::vector<std::string>& result) {
  PickerRow row{result};
  row.cells[kColClass] = ClassText(result[2], result[8]);
  return row;
}

PickerRow CPupilPicker::ToChosen(const PickerRow& candidate) {
  PickerRow row = candidate;
  row.cells[kColClass] = TrimLeft(row.cells[kColClass]);
  return row;
}

// Trimming a class cell that is already trimmed changes nothing, so the same conversion serves
// both directions.
PickerRow CPupilPicker::ToCandidate(const PickerRow& chosen) { return ToChosen(chosen); }

// The two lists have to be different objects. Rows are appended bottom first, so positions 1 and 3
// arrive as 3, 1.
void CPupilPicker::MoveRows(std::vector<PickerRow>& from, std::vector<PickerRow>& to,
                            std::vector<int> rows, bool toChosen) {
  for (int r : BottomUp(std::move(rows), from.size())) {
    const auto at = from.begin() + r;
    // The row is copied before the erase, which invalidates the iterator.
    to.push_back(toChosen ? ToChosen(*at) : ToCandidate(*at));
    from.erase(at);
  }
}

void CPupilPicker::OnAddSelected(std::vector<int> rows) {
  const size_t before = m_Chosen.size();
  MoveRows(m_Candidates, m_Chosen, std::move(rows), true);
  UpdateSelectedCount();
  m_Buttons.addSelected = false;
  m_Buttons.removeAll = true;
  // OK is enabled only if a row really arrived; positions that BottomUp drops do not count.
  if (m_Chosen.size() > before) m_Buttons.ok = true;
}

void CPupilPicker::OnAddAll() {
  const size_t before = m_Chosen.size();
  // Taking the top row each time keeps the list order.
  for (const PickerRow& row : m_Candidates) m_Chosen.push_back(ToChosen(row));
  m_Candidates.clear();
  UpdateSelectedCount();
  m_Buttons.removeAll = true;
  m_Buttons.addAll = false;
  if (m_Chosen.size() > before) m_Buttons.ok = true;
}

void CPupilPicker::OnRemove(std::vector<int> rows) {
  MoveRows(m_Chosen, m_Candidates, std::move(rows), false);
  UpdateSelectedCount();
}

void CPupilPicker::OnRemoveAll() {
  for (const PickerRow& row : m_Chosen) m_Candidates.push_back(ToCandidate(row));
  m_Chosen.clear();
  UpdateSelectedCount();
  m_Buttons.removeAll = false;
  m_Buttons.remove = false;
  m_Buttons.ok = false;
}

void CPupilPicker::OnClickCandidates(int selectedCount) {
  // A click in one list switches off the move button of the other, so Add and Remove are not both
  // enabled by clicks.
  m_Buttons.remove = false;
  m_Buttons.addSelected = selectedCount > 0;
}

void CPupilPicker::OnClickChosen(int selectedCount) {
  m_Buttons.addSelected = false;
  m_Buttons.remove = selectedCount > 0;
}

}  // namespace pupildialogs
