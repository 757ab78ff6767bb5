#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "core/UploadLimits.h"
#include "platform/OdbcTransaction.h"
#include "platform/XmlDocument.h"
#include "server/CallIdReply.h"
#include "server/ProgramVersion.h"
#include "server/ServerState.h"

namespace {

// Rows looked up by one statement: their numbers are written into its text.
const size_t kRowsALookup = 500;

// The pairs of the reply that change a row, in the reply's order, and in *after* what each
// row looked up holds once they are applied. A pair changes a row where the row's
// identifier is below the new one (mode 0) or not yet given (any other mode), as the
// statement's own condition says, taking the pairs before it into account. The service
// gives back every call of the day, so after each batch of an upload nearly all of them are
// already in place: a pair that the upload under way has seen in place (`known`) is not
// looked up again, one for a row it knows otherwise (the batch just sent) is judged by
// what it knows, and the others are looked up by their rows' numbers, never the whole
// day. When the rows cannot be read every pair is given, and the statement's condition
// decides.
std::vector<CallIdUpdate> CallIdChanges(OdbcSession& connection,
                                        const std::vector<CallIdUpdate>& updates, int mode,
                                        const CCallIdsInPlace& known,
                                        std::unordered_map<int64_t, int64_t>* after) {
  after->clear();
  if (updates.empty()) return updates;
  const auto inPlace = [&](const CallIdUpdate& update) {
    const int64_t held = known.Known(update.recId);
    return held >= 0 && (mode == 0 ? held >= update.callId : held != 0);
  };
  // A row the upload has read or written (the batch just sent among them) holds what it
  // last saw there; only the others are looked up.
  std::unordered_map<int64_t, int64_t>& current = *after;
  std::vector<int64_t> ask;
  {
    std::unordered_set<int64_t> asked;
    for (const CallIdUpdate& update : updates) {
      if (inPlace(update)) continue;
      const int64_t held = known.Known(update.recId);
      if (held >= 0)
        current.emplace(update.recId, held);
      else if (asked.insert(update.recId).second)
        ask.push_back(update.recId);
    }
  }
  for (size_t first = 0; first < ask.size(); first += kRowsALookup) {
    std::string rows;
    for (size_t i = first; i < ask.size() && i < first + kRowsALookup; ++i)
      rows += (rows.empty() ? "" : ",") + std::to_string(ask[i]);
    OdbcQuery query;
    HRESULT hr = query.Open(connection,
                            "SELECT [DOSRecID], [CallID] FROM [CurrentDay] WHERE "
                            "[CallID] IS NOT NULL AND [DOSRecID] IN (" +
                                rows + ")");
    if (SUCCEEDED(hr))
      for (hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
        current[query.GetInt(0)] = query.GetInt(1);
    if (FAILED(hr)) {
      after->clear();
      return updates;
    }
  }
  std::vector<CallIdUpdate> changes;
  for (const CallIdUpdate& update : updates) {
    if (inPlace(update)) continue;
    const auto row = current.find(update.recId);
    if (row == current.end()) continue;
    if (mode == 0 ? row->second >= update.callId : row->second != 0) continue;
    row->second = update.callId;
    changes.push_back(update);
  }
  return changes;
}

}  // namespace

CXmlDocument& CParvistoPDoc::AddOtherInfo(CXmlDocument& document) {
  CXmlNode root = document.DocumentElement();
  if (!root) {
    WriteLog("Other info failed");
    return document;
  }
  CXmlNode other = root.AppendElement("OtherInfo");
  if (!other) return document;
  const std::pair<const char*, std::string> children[] = {
      {"SchoolID", std::to_string(SchID)},        {"CallMode", std::to_string(CallMode)},
      {"Priority", std::to_string(Demo)},         {"Version", kProgramVersion},
      {"SIMS7", std::to_string(SIMSAttendance7)}, {"LateSMS", std::to_string(SendLateSMS)},
  };
  for (const auto& child : children) {
    CXmlNode node = other.AppendElement(child.first);
    if (!node || !node.SetText(child.second)) {
      other.Remove();
      WriteLog("Other info failed");
      return document;
    }
  }
  WriteLog("Other info added ok");
  return document;
}

int CParvistoPDoc::ApplyCallIDs(const CXmlDocument& reply, int mode) {
  const std::string failure = "Error updating call_ids from XML Server\n";
  if (reply.IsEmpty()) {
    WriteLog(failure + "ApplyCallIDs: the reply is not XML");
    return 1;
  }
  char timeText[16] = {0};
  const std::tm now = pv::LocalTime(pv::GetClock().Now());
  std::strftime(timeText, sizeof timeText, "%H:%M:%S", &now);

  // Every identifier is checked before the first statement runs. A refused pair is logged
  // and left out; the others are applied, since a row left without its identifier would
  // be sent, and its parent called, again.
  std::vector<CallIdUpdate> updates;
  std::string bad;
  const bool allRead = ReadCallIdUpdates(reply, &updates, &bad);
  if (!allRead) WriteLog(failure + "ApplyCallIDs: not a whole number: " + bad);

  const std::string sql =
      std::string(
          "UPDATE [CurrentDay] SET [CallID] = ?, [Status] = 'Press send/rec again to update', "
          "[Response1] = 'None', [TimeAdded] = '") +
      timeText + "' WHERE [DOSRecID] = ? AND " + (mode == 0 ? "[CallID] < ?" : "[CallID] = 0");
  OdbcSession* connection = GetADOConnection();
  CCallIdsInPlace& known = Server().callIds;
  std::unordered_map<int64_t, int64_t> after;
  const std::vector<CallIdUpdate> changes =
      connection ? CallIdChanges(*connection, updates, mode, known, &after) : updates;
  std::unique_ptr<OdbcTransaction> transaction;
  if (connection && !changes.empty())
    transaction = std::make_unique<OdbcTransaction>(*connection, kSendReceiveDbPatience);
  for (const CallIdUpdate& update : changes) {
    std::vector<OdbcParam> params;
    params.reserve(3);
    params.push_back(OdbcParam::Int(update.callId));
    params.push_back(OdbcParam::Int(update.recId));
    if (mode == 0) params.push_back(OdbcParam::Int(update.callId));
    const HRESULT hr = ExecuteADOCommand(sql, params);
    if (FAILED(hr)) {
      if (transaction) transaction->Rollback();
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
      WriteLog(failure);
      WriteLog(std::string("Code = ") + code);
      WriteLog("Source = ApplyCallIDs");
      WriteLog("Description = " +
               (connection ? connection->LastErrorText() : std::string("no ADO connection")));
      return 1;
    }
  }
  if (transaction && FAILED(transaction->Commit())) {
    WriteLog(failure + "ApplyCallIDs: commit failed: " + connection->LastErrorText());
    return 1;
  }
  // What was said while the identifiers held the database is shown now (unless an
  // upload's transaction that they joined still holds it).
  ShowDeferredMessages();
  for (const auto& row : after) known.Keep(row.first, row.second);
  WriteLog("CheckCallIDs done ok : " + std::to_string(updates.size()) + " total active calls");
  return allRead ? 0 : 1;
}
