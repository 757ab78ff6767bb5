// The period chosen in the Report Wizard for the report in the list. A report the service
// returned no rows for has nothing else that names it, so the period is kept in the
// application profile: the report printed after a restart names it too.
#pragma once

#include <cstdint>

namespace reports {

void KeepReportPeriod(std::int64_t from, std::int64_t to);
// The period last kept; false, both 0, when none was (or what was kept is not a period).
bool KeptReportPeriod(std::int64_t* from, std::int64_t* to);

}  // namespace reports
