#include "server/UploadPending.h"

#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "server/UploadRows.h"

namespace uploads {

bool NothingToUpload(CParvistoPDoc& doc) {
  OdbcSession* connection = doc.GetADOConnection();
  if (connection == nullptr) return false;
  const Condition fresh = NewCallCondition(doc.SchID, doc.Filtersetup, doc.WSID);
  const Condition other = OtherCallCondition(doc.Rep_UN, doc.Rep_CAN, doc.Filtersetup, doc.WSID);
  // One statement, so that the three counts are read at one moment. No transaction: a
  // read takes no write lock, and a row that becomes ready after it goes at the next press.
  std::string sql =
      "SELECT (SELECT COUNT(*) FROM [CallsBeingSent] WHERE [SchoolID] = ?) + (SELECT COUNT(*) "
      "FROM [CurrentDay] WHERE " +
      fresh.sql + ")";
  std::vector<OdbcParam> params = {OdbcParam::Int(doc.SchID)};
  params.insert(params.end(), fresh.params.begin(), fresh.params.end());
  if (!other.sql.empty()) {
    sql += " + (SELECT COUNT(*) FROM [CurrentDay] WHERE " + other.sql + ")";
    params.insert(params.end(), other.params.begin(), other.params.end());
  }
  OdbcQuery query;
  // A table of marks not made yet is made by the upload: the upload runs.
  if (FAILED(query.Open(*connection, sql + " AS [Waiting]", params))) return false;
  return query.MoveFirst() == S_OK && query.GetInt(0) == 0;
}

}  // namespace uploads
