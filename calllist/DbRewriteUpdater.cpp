#include "calllist/DbRewriteUpdater.h"

#include <utility>
#include <vector>

#include "core/TextHelpers.h"
#include "platform/OdbcSession.h"

namespace calllist {

namespace {

const char kCurrentDayUpdate[] = "UPDATE [CurrentDay] ";

}  // namespace

DbRewriteUpdater::DbRewriteUpdater(OdbcSession& session, int schoolId,
                                   std::function<void(const std::string&)> log)
    : session_(session), schoolId_(schoolId), log_(std::move(log)) {}

bool DbRewriteUpdater::RunUpdate(const RewriteStatement& statement) {
  if (!statement.Valid) return false;
  std::string sql = statement.Sql;
  std::vector<OdbcParam> params;
  for (const std::string& value : statement.Params) {
    params.push_back(OdbcParam::Text(CleanString(value, 0)));
  }
  // The call list holds the rows of every school that shares the database; a school's
  // rule must not reach another school's pupil with the same record id.
  if (sql.compare(0, sizeof kCurrentDayUpdate - 1, kCurrentDayUpdate) == 0) {
    sql += " AND [SchoolID] = ?";
    params.push_back(OdbcParam::Int(schoolId_));
  }
  const HRESULT hr = session_.ExecuteSQL(sql, params);
  if (FAILED(hr)) {
    if (log_) log_("Rewrite statement failed: " + session_.LastErrorText());
    return false;
  }
  return true;
}

}  // namespace calllist
