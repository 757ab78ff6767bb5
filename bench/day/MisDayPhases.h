// The demo school's day on each MIS road, one start of the real program a phase: the
// first start (pupil import), Get Absent Students, Get Late Students, Send/Receive twice
// and the next day's first start (rollover). Each phase beside its anchor, measured in
// the same run: the rows the phase wrote, written again by raw SQLite in one transaction,
// and the requests a menu command posted, posted again by bare libcurl; for a start, a
// later start of the program, which has nothing to import or roll over.
#pragma once

#include <string>
#include <vector>

namespace bench::day {

// "cmis" or a kind of the demo's MIS roads; "all" for CMIS and every road. False for an
// unknown kind, with the kinds listed.
bool MisKinds(const std::string& choice, std::vector<std::string>* kinds);

// Prints the phases' table of each kind and a summary of their ratios; false when a run
// of the program did not end cleanly.
bool RunMisDays(const std::vector<std::string>& kinds);

}  // namespace bench::day
