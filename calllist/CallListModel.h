// What the call list on screen shows and decides without a display: the lines of the
// table of the display mode with the workstation's exclusions, the text of every cell,
// the column titles and widths, the sort state per group of display modes and the ORDER
// BY a heading click gives. The view draws these lines and passes clicks and keys on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calllist/CallRuleSettings.h"
#include "core/DateHelpers.h"
#include "core/ParvistoPDoc.h"

namespace calllist {

constexpr int kColumnCount = kCallListColumns;

// Column indexes every reader of a line uses.
enum CallListColumn {
  kColRecID = 0,
  kColSurname = 1,
  kColForename = 2,
  kColYear = 3,
  kColClass = 4,
  kColLastCalled = 5,
  kColSession = 6,
  kColDate = 7,
  kColScript = 8,
  kColStatus = 9,
  kColResponse = 10,
  kColCallID = 11,
  kColReason = 12,
  kColDateExpected = 13,
  kColRecID2 = 14,
  kColFurtherInfo = 15,
  kColTimeAdded = 16,
  kColTimeResponded = 17,
  kColHouse = 18
};

// The columns in the order they are shown: "House" sixth, between "Class" and
// "Last Called".
extern const std::array<int, kColumnCount> kDisplayOrder;
// The shown position of a column index.
int DisplayPosition(int column);

struct ColumnState {
  std::string title;
  int width = 0;  // 0 hides the column
};

// The fields of the shown table's current row that the lines use.
struct RowRecord {
  std::string RecID, Surname, Forename, Yr, Reg, Yr_Reg, LastAbsent, Session, Marks, Status,
      Response1, Response2, MsgPath, DateExpected, TextMessage, TimeAdded, TimeResponse, House;
  int32_t CallID = 0, Language = 0, CountTruants = 0, CountResponses = 0;
  PvTime DateFrom = 0, DateTo = 0, RowDate = 0;
  // Why a current-day row whose status begins "UNABLE" cannot be called; "" otherwise.
  std::string UnableCause;
};

struct SortPair {
  int column;
  int direction;  // +1 ascending, -1 descending
};

// The WHERE text of the workstation's exclusions (Filter rows of the workstation), ending
// with the school; what the list shows and what Clear Screen removes.
std::string FilterExclusions(int filtersetup, int wsid, int schoolId);
// The reason cell: "Add reason?" for a text reply or a voice message without a reason.
std::string ReasonText(const std::string& response1, const std::string& response2,
                       const std::string& msgPath);
// The class cell: Reg when years and classes are filtered apart and Reg is set.
std::string ClassText(int filtersetup, const std::string& reg, const std::string& yrReg);
// The description of the script whose id it is: the table is searched up to the first
// entry without a description; "" when none matches.
std::string ScriptDescription(const LanguageEntry* entries, int count, int languageId);
// The index of the script whose description it is, or -1.
int FindScriptByDescription(const LanguageEntry* entries, int count, const std::string& text);
// The group of display modes that shares a sort arrow: 0, 1, or 2 for the reports.
int SortGroup(int displayMode);
// The ORDER BY field of a heading (with its trailing blank); "" for a column without one.
std::string SortFieldText(int column, int displayMode, int filtersetup, const std::string& reg);

class CallListModel : public IDocView {
 public:
  explicit CallListModel(CParvistoPDoc& doc);

  // Titles and start widths; C8 becomes 70 when scripts are in use.
  void InitialUpdate();
  void FillList(const std::string& filter) override;
  std::vector<CallListLine> SelectedLines() const override;
  bool LineAt(long index, CallListLine* line) const override {
    if (index < 0 || static_cast<size_t>(index) >= m_Lines.size()) return false;
    *line = m_Lines[static_cast<size_t>(index)];
    return true;
  }

  const std::vector<CallListLine>& Lines() const { return m_Lines; }
  CallListLine& Line(size_t index) { return m_Lines[index]; }
  size_t LineCount() const { return m_Lines.size(); }
  const ColumnState& Column(int column) const { return m_Columns[static_cast<size_t>(column)]; }
  void SetColumnTitle(int column, const std::string& title, int width);
  // C0 to C18 of the document.
  void OnSetColumnWidths();
  void SetScriptColumnWidth(int width);

  // The selected line indexes in list order, as the screen holds them.
  void SetSelectionSource(std::function<std::vector<long>()> source) {
    m_SelectionSource = std::move(source);
  }
  void SetSelection(std::vector<long> selected) { m_Selected = std::move(selected); }
  // Called after every fill, whoever asked for it, so that the screen shows the new lines.
  void SetFillListener(std::function<void()> listener) { m_OnFilled = std::move(listener); }
  std::vector<long> Selection() const;

  // The arrow of the display mode's group.
  void SetSortArrow();
  // A heading click: the new ORDER BY of the shown table and a refill. False when the
  // click changed nothing (a heading without a field before any other click).
  bool OnColumnClick(int column);
  // The ORDER BY of the shown table, for the next fill.
  void SetShownOrder(const std::string& orderBy);
  int SortColumn() const { return m_nSortColumn; }
  int SortDirection() const { return m_nSortDirection; }
  const std::string& SortField() const { return m_strSortField; }
  const std::string& SortDirectionText() const { return m_strSortDirection; }
  SortPair GroupSort(int group) const { return m_SortPairs[group]; }

  // Copies the shown table's current record into the row record by the display mode's
  // row-copy operation (printing walks the table with it).
  void CopyRecord(int displayMode);
  RowRecord& MutableRow() { return m_Row; }

  int RowCounter() const { return m_nRowCounter; }
  const RowRecord& Row() const { return m_Row; }
  CParvistoPDoc& Doc() { return m_doc; }

 private:
  // The current-day row with the fill's clock reading and rule settings.
  void UpdateCurrentCView(PvTime now, const CallRuleSettings& rules);
  static PvTime Now();
  // "%d/%m/%Y" of a line's date, formatted again only when the value changes.
  const std::string& DateText(PvTime value);
  void UpdatePreviousCView();
  void UpdateReportCView();
  // A line with the pupil's cells (ID, names, year, class) of the row record.
  CallListLine PupilCells() const;
  void AddListRow(long long key);
  void AddCountRow();

  CParvistoPDoc& m_doc;
  std::vector<CallListLine> m_Lines;
  std::array<ColumnState, kColumnCount> m_Columns;
  RowRecord m_Row;
  int m_nRowCounter = 0;
  std::string m_strWorkstation;
  int m_nSortColumn = 1;
  int m_nSortDirection = 1;
  SortPair m_SortPairs[3] = {{1, 1}, {1, 1}, {6, -1}};
  std::string m_strSortField, m_strSortDirection;
  std::vector<long> m_Selected;
  std::function<std::vector<long>()> m_SelectionSource;
  std::function<void()> m_OnFilled;
  int m_nFilledMode = -1;  // the display mode of the last fill
  PvTime m_DateValue = 0;
  bool m_DateValid = false;
  std::string m_DateText;
};

}  // namespace calllist
