// A table of bound ids for a statement that reads many rows at once instead of one
// statement a row: "(SELECT ? AS [Id] UNION ALL SELECT ? ...)", joined to the table read.
// Each row the join gives names the id it was asked for, compared with the table's column
// as "[column] = ?" compares it (the column's type and collation), so each id's rows are
// the ones its own statement would give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/OdbcParam.h"

// The ids a statement of many binds: within the bound values and the compound selects
// every database the program reads allows. A shorter list is filled up with NULLs, which
// join nothing, so that the statement's text is always the same and is prepared once.
constexpr size_t kBoundIdsAtOnce = 64;

inline std::string BoundIdTable(size_t count = kBoundIdsAtOnce) {
  std::string table = "(SELECT ? AS [Id]";
  for (size_t i = 1; i < count; ++i) table += " UNION ALL SELECT ?";
  return table + ")";
}

// The values of the ids from `from` on, at most kBoundIdsAtOnce of them, each bound by
// `bind`, filled up with NULLs to the table's size.
template <typename Id, typename Bind>
std::vector<OdbcParam> BoundIds(const std::vector<Id>& ids, size_t from, Bind bind) {
  const size_t count = std::min(kBoundIdsAtOnce, ids.size() - from);
  std::vector<OdbcParam> params;
  params.reserve(kBoundIdsAtOnce);
  for (size_t i = 0; i < count; ++i) params.push_back(bind(ids[from + i]));
  params.resize(kBoundIdsAtOnce, OdbcParam::Null());
  return params;
}
