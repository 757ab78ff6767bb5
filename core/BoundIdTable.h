// A table of bound ids for a statement that reads many rows at once instead of one
// statement a row: "(SELECT ? AS [Id] UNION ALL SELECT ? ...)", joined to the table read.
// Each row the join gives names the id it was asked for, compared with the table's column
// as "[column] = ?" compares it (the column's type and collation), so each id's rows are
// the ones its own statement would give.
#pragma once

#include <cstddef>
#include <string>

// The ids a statement of many binds: within the bound values and the compound selects
// every database the program reads allows. A shorter list is filled up with NULLs, which
// join nothing, so that the statement's text is always the same and is prepared once.
constexpr size_t kBoundIdsAtOnce = 64;

inline std::string BoundIdTable(size_t count = kBoundIdsAtOnce) {
  std::string table = "(SELECT ? AS [Id]";
  for (size_t i = 1; i < count; ++i) table += " UNION ALL SELECT ?";
  return table + ")";
}
