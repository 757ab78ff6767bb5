#include "server/UploadPending.h"

#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "server/UploadRows.h"

namespace uploads {

namespace {

// The statement that reads whether anything waits: the marks of the school, then the new
// calls, then the other call records. On SQLite each part stops at its first row and the
// parts after a part that found one are not read; the Access engine takes no EXISTS in a
// select list, so there the parts are counted.
std::string WaitingSql(bool access, const Condition& fresh, const Condition& other) {
  const std::string marks = "[CallsBeingSent] WHERE [SchoolID] = ?";
  const std::string rows = "[CurrentDay] WHERE ";
  if (access) {
    std::string sql = "SELECT (SELECT COUNT(*) FROM " + marks + ") + (SELECT COUNT(*) FROM " +
                      rows + fresh.sql + ")";
    if (!other.sql.empty()) sql += " + (SELECT COUNT(*) FROM " + rows + other.sql + ")";
    return sql + " AS [Waiting]";
  }
  std::string sql = "SELECT CASE WHEN EXISTS (SELECT 1 FROM " + marks +
                    ") THEN 1 WHEN EXISTS (SELECT 1 FROM " + rows + fresh.sql + ") THEN 1";
  if (!other.sql.empty()) sql += " WHEN EXISTS (SELECT 1 FROM " + rows + other.sql + ") THEN 1";
  return sql + " ELSE 0 END AS [Waiting]";
}

}  // namespace

bool NothingToUpload(CParvistoPDoc& doc) {
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) return false;
  const Condition fresh = NewCallCondition(doc.SchID, doc.Filtersetup, doc.WSID);
  const Condition other = OtherCallCondition(doc.Rep_UN, doc.Rep_CAN, doc.Filtersetup, doc.WSID);
  // One statement, so that the three parts are read at one moment. No transaction: a read
  // takes no write lock, and a row that becomes ready after it goes at the next press.
  std::vector<OdbcParam> params = {OdbcParam::Int(doc.SchID)};
  params.insert(params.end(), fresh.params.begin(), fresh.params.end());
  if (!other.sql.empty()) params.insert(params.end(), other.params.begin(), other.params.end());
  OdbcQuery query;
  // A table of marks not made yet is made by the upload: the upload runs.
  if (FAILED(query.Open(*connection, WaitingSql(connection->IsAccess(), fresh, other), params)))
    return false;
  return query.MoveFirst() == S_OK && query.GetInt(0) == 0;
}

}  // namespace uploads
