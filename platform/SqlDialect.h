// Rewrites the program's Access-dialect statements for the SQLite driver.
#pragma once

#include <string>

namespace SqlDialect {

// Returns the statement in the SQLite dialect, or "" when it has nothing left to run
// (a dropped "SET LANGUAGE british", a widening ALTER COLUMN). Quoted literals and
// bracketed names pass through untouched. Date literals #m/d/yyyy# become the text
// 'yyyy-mm-dd' ('yyyy-mm-dd hh:mm:ss' with a time), the form the layer writes dates in
// and which compares correctly, in order, with other dates in that form.
std::string Rewrite(const std::string& sql);

}  // namespace SqlDialect
