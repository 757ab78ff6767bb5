#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/Clock.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/XmlDocument.h"
#include "server/CallIdReply.h"
#include "server/ProgramVersion.h"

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
  std::unique_ptr<OdbcTransaction> transaction;
  if (connection && !updates.empty()) transaction = std::make_unique<OdbcTransaction>(*connection);
  int count = 0;
  for (const CallIdUpdate& update : updates) {
    std::vector<OdbcParam> params = {OdbcParam::Int(update.callId), OdbcParam::Int(update.recId)};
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
    ++count;
  }
  if (transaction && FAILED(transaction->Commit())) {
    WriteLog(failure + "ApplyCallIDs: commit failed: " + connection->LastErrorText());
    return 1;
  }
  WriteLog("CheckCallIDs done ok : " + std::to_string(count) + " total active calls");
  return allRead ? 0 : 1;
}
