// The validation pass over the whole call list: every CurrentDay row gets its numbers,
// contacts, call status and names brought into their final form and is saved, and its
// pupil is marked selected in the pupil list.
#pragma once

#include <functional>
#include <string>

#include "calllist/CallRuleSettings.h"
#include "calllist/ContactLookup.h"
#include "calllist/RuleLog.h"
#include "platform/HResult.h"

class CCurrentDayTable;

namespace calllist {

struct CallListRow;

struct ValidationPassResult {
  int Rows = 0;            // rows visited
  int SaveFailures = 0;    // rows left as they were in the database
  HRESULT Outcome = S_OK;  // the commit's result; a failure means nothing was kept
};

class ValidationPass {
 public:
  ValidationPass(CCurrentDayTable& table, const CallRuleSettings& settings, ContactLookup& lookup,
                 std::function<void(const std::string&)> log);

  // Clears the table object's filter, reopens it and rewrites every row in one
  // transaction of the table's session. Leaves the object unfiltered after its last row.
  ValidationPassResult Run();

  // The rule values of the table object's current row, and the edited values written
  // back; a column whose value did not change is not touched, so a NULL stays NULL.
  static void ReadRow(const CCurrentDayTable& table, CallListRow& row);
  static void WriteRow(CCurrentDayTable& table, const CallListRow& before,
                       const CallListRow& after);
  // What the pass does to one row's values before writing them back: the row rules,
  // then every unused number slot stored in its blank form.
  static void FinishRow(CallListRow& row, const CallRuleSettings& settings,
                        ContactLookup& lookup, RuleLog& log);

 private:
  void Log(const std::string& text) {
    if (log_) log_(text);
  }
  bool MarkListedPupilsSelected();

  CCurrentDayTable& table_;
  const CallRuleSettings& settings_;
  ContactLookup& lookup_;
  std::function<void(const std::string&)> log_;
};

}  // namespace calllist
