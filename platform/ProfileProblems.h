// Problems met while reading settings files (a broken section line, a number that does
// not parse). The reader runs before the day log is open, so the lines wait here until
// the program's log takes them. Each distinct line is kept once per run, however often
// the file is read.
#pragma once

#include <string>
#include <vector>

namespace pv {

void ReportProfileProblem(const std::string& line);
// The lines reported since the last call, oldest first.
std::vector<std::string> TakeProfileProblems();
// Forgets what was reported, so that the same problems are reported again (a new run).
void ForgetProfileProblems();

}  // namespace pv
