#include "calllist/ValidationPass.h"

#include <iterator>
#include <utility>
#include <vector>

#include "calllist/CallListColumns.h"
#include "calllist/CallListRow.h"
#include "calllist/RowValidation.h"
#include "calllist/RuleLog.h"
#include "core/CurrentDayTable.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"

namespace calllist {

namespace {

bool HasDigit(const std::string& text) {
  return text.find_first_of("0123456789") != std::string::npos;
}

constexpr size_t kTextCount = std::size(kCallListTextColumns);
constexpr size_t kIntCount = std::size(kCallListIntColumns);

struct Ordinals {
  int text[kTextCount];
  int ints[kIntCount];
};

// Where the row's columns lie in the table object, looked up by name once rather than for
// every column of every row: every call-list table object binds the same columns.
const Ordinals& OrdinalsOf(const CCurrentDayTable& table) {
  static const Ordinals ordinals = [&table] {
    Ordinals o{};
    for (size_t i = 0; i < kTextCount; ++i)
      o.text[i] = table.ColumnOrdinal(kCallListTextColumns[i].name);
    for (size_t i = 0; i < kIntCount; ++i)
      o.ints[i] = table.ColumnOrdinal(kCallListIntColumns[i].name);
    return o;
  }();
  return ordinals;
}

// The columns of a CallListRow, the only ones the pass reads or writes: its read of the
// list asks for these alone (the driver copies every column it is asked for), and a Save
// leaves the others as stored.
std::vector<int> RowColumns(const CCurrentDayTable& table) {
  const Ordinals& at = OrdinalsOf(table);
  std::vector<int> columns(std::begin(at.text), std::end(at.text));
  columns.insert(columns.end(), std::begin(at.ints), std::end(at.ints));
  return columns;
}

}  // namespace

// The late-text filter and the parent-2 block leave a removed number and its description
// empty, where the number check leaves a blank; the next pass turns such a slot into the
// blank form before anything reads it. Storing that form at once lets a second pass over
// an unchanged list change nothing.
void ValidationPass::FinishRow(CallListRow& row, const CallRuleSettings& settings,
                               ContactLookup& lookup, RuleLog& log) {
  ValidateRow(row, settings, lookup, log);
  for (int i = 0; i < 5; ++i) {
    std::string& number = PhoneSlot(row, i);
    if (HasDigit(number)) continue;
    if (number.empty()) number = " ";
    PhoneDescSlot(row, i) = " ";
  }
}

ValidationPass::ValidationPass(CCurrentDayTable& table, const CallRuleSettings& settings,
                               ContactLookup& lookup, std::function<void(const std::string&)> log)
    : table_(table), settings_(settings), lookup_(lookup), log_(std::move(log)) {}

void ValidationPass::ReadRow(const CCurrentDayTable& table, CallListRow& row) {
  const Ordinals& at = OrdinalsOf(table);
  for (size_t i = 0; i < kTextCount; ++i)
    (row.*kCallListTextColumns[i].field).assign(table.TextViewAt(at.text[i]));
  for (size_t i = 0; i < kIntCount; ++i)
    row.*kCallListIntColumns[i].field = table.GetIntAt(at.ints[i]);
}

void ValidationPass::WriteRow(CCurrentDayTable& table, const CallListRow& before,
                              const CallListRow& after) {
  const Ordinals& at = OrdinalsOf(table);
  for (size_t i = 0; i < kTextCount; ++i) {
    const auto field = kCallListTextColumns[i].field;
    if (after.*field != before.*field) table.SetTextAt(at.text[i], after.*field);
  }
  for (size_t i = 0; i < kIntCount; ++i) {
    const auto field = kCallListIntColumns[i].field;
    if (after.*field != before.*field) table.SetIntAt(at.ints[i], after.*field);
  }
}

bool ValidationPass::MarkListedPupilsSelected() {
  // Yes/no columns hold -1 for true, as the pupil list's other writers store it. One
  // statement for the whole list rather than one a row: every listed pupil is marked.
  return SUCCEEDED(table_.m_pSession->ExecuteSQL(
      "UPDATE [Temp2] SET [Selected] = -1 WHERE [RecID] IN (SELECT [RecID] FROM [CurrentDay])"));
}

ValidationPassResult ValidationPass::Run() {
  ValidationPassResult result;
  Log("Validating data");
  if (table_.m_pSession == nullptr || !table_.m_pSession->IsOpen()) {
    Log("Validating data: the local database is not open");
    result.Outcome = E_UNEXPECTED;
    return result;
  }
  OdbcSession& session = *table_.m_pSession;

  // One commit for the whole list instead of a disk flush per row; when the pass does
  // not reach the commit the rows stay as they were. The write lock is taken first, so
  // that another workstation cannot take it between this pass's reads and writes; a
  // command that holds it already has the pass join its transaction.
  OdbcTransaction transaction(session, true);
  const bool ownTransaction = SUCCEEDED(transaction.Result());
  if (!ownTransaction) {
    Log("Validating data: no transaction could be begun, rows are saved one by one: " +
        session.LastErrorText());
  }
  table_.m_strWhere.clear();
  table_.ReadOnlyOnce(RowColumns(table_));
  if (!table_.Requery()) {
    Log("Validating data: the call list could not be read: " + session.LastErrorText());
    result.Outcome = table_.m_hr;
    return result;
  }
  table_.MoveFirst();
  if (!MarkListedPupilsSelected())
    Log("Validating data: the listed pupils were not marked selected: " + session.LastErrorText());
  lookup_.ReadForListedPupils();

  RuleLog ruleLog;
  while (!table_.m_bEOF) {
    ++result.Rows;
    CallListRow before;
    ReadRow(table_, before);
    table_.m_bChanged = true;

    CallListRow row = before;
    ruleLog.clear();
    FinishRow(row, settings_, lookup_, ruleLog);
    for (const std::string& line : ruleLog) Log(line);
    WriteRow(table_, before, row);
    if (!table_.Save()) {
      ++result.SaveFailures;
      Log("Validating data: row of RecID " + before.RecID +
          " not saved: " + session.LastErrorText());
    }
    if (table_.MoveNext() != S_OK) table_.m_bEOF = true;
  }

  const HRESULT committed = transaction.Commit();
  result.Outcome = ownTransaction ? committed : S_OK;
  if (FAILED(result.Outcome)) {
    Log("Validating data: the changes could not be committed: " + session.LastErrorText());
  }
  Log("Validated " + std::to_string(result.Rows) + " row(s) of the call list");
  return result;
}

}  // namespace calllist
