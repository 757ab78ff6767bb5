// Rewrites the program's Access-dialect statements for the SQLite driver.
#pragma once

#include <string>

namespace SqlDialect {

// Returns the statement in the SQLite dialect, or "" when it has nothing left to run
// (a dropped "SET LANGUAGE british", a widening ALTER COLUMN). Quoted literals and
// bracketed names pass through untouched. A column compared with a date literal
// #m/d/yyyy[ h:mm[:ss]]# (=, <>, <, <=, >, >=, BETWEEN) is compared by julianday(), so
// that a day stored as 'yyyy-mm-dd', 'yyyy-mm-dd hh:mm:ss[.fff]' or 'yyyy-mm-ddThh:mm:ss'
// compares as the point in time it is; any other date literal (a value inserted) becomes
// the text 'yyyy-mm-dd' ('yyyy-mm-dd hh:mm:ss' with a time).
std::string Rewrite(const std::string& sql);

}  // namespace SqlDialect
