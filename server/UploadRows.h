// The conditions that choose the call-list rows of the uploads: this workstation's
// filters and the kinds of row each upload sends.
#pragma once

#include <string>
#include <vector>

#include "platform/OdbcParam.h"

namespace uploads {

// The SQL condition that leaves out the rows this workstation's Filter rows exclude.
// filterSetup 0 tests Yr_Reg against every filter row; any other value tests Yr, Reg,
// House and RecID against the year, class, house and pupil rows. A row whose value is
// missing is not excluded by it.
std::string WorkstationFilter(int filterSetup, int wsid);

// A condition with the values of its parameters.
struct Condition {
  std::string sql;
  std::vector<OdbcParam> params;
};

// New calls: not yet sent nor being sent, of the school, ready to be called, not
// filtered out. The school is a parameter, so that the text stays the same for every batch
// of an upload and its statement is prepared once.
Condition NewCallCondition(int schoolId, int filterSetup, int wsid);

// Other call records: not yet sent nor being sent, not filtered out, and "Unabl"
// (repUnable) or "Cance" (repCancelled) rows; "" when neither is asked for.
Condition OtherCallCondition(int repUnable, int repCancelled, int filterSetup, int wsid);

}  // namespace uploads
