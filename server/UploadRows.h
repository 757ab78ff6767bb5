// The conditions that choose the call-list rows of the uploads: this workstation's
// filters and the kinds of row each upload sends.
#pragma once

#include <string>

namespace uploads {

// The SQL condition that leaves out the rows this workstation's Filter rows exclude.
// filterSetup 0 tests Yr_Reg against every filter row; any other value tests Yr, Reg,
// House and RecID against the year, class, house and pupil rows. A row whose value is
// missing is not excluded by it.
std::string WorkstationFilter(int filterSetup, int wsid);

// New calls: not yet sent nor being sent, of the school, ready to be called, not
// filtered out.
std::string NewCallCondition(int schoolId, int filterSetup, int wsid);

// Other call records: not yet sent nor being sent, not filtered out, and "Unabl"
// (repUnable) or "Cance" (repCancelled) rows; "" when neither is asked for.
std::string OtherCallCondition(int repUnable, int repCancelled, int filterSetup, int wsid);

}  // namespace uploads
