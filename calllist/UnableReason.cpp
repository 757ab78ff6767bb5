#include "calllist/UnableReason.h"

#include <vector>

#include "calllist/CallStatusRules.h"
#include "calllist/ContactLookup.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/RuleText.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"

namespace calllist {

namespace {

// The status rule asks for nothing else when it only has to say why.
class NoLookup : public ContactLookup {
 public:
  int IsDbBusy() override { return 0; }
  bool IsParent2Blocked(const std::string&) override { return false; }
  bool GetAddedNumbers(const std::string&, std::vector<std::string>&) override { return true; }
  bool GetBlockedNumbers(const std::string&, std::vector<std::string>&) override { return true; }
};

}  // namespace

std::string UnableReason(const CallListRow& row, const CallRuleSettings& settings) {
  if (!BeginsWith(row.Status, "UNABLE")) return "";
  CallListRow again = row;
  NoLookup lookup;
  const std::string why = CheckParentContacts(again, settings, lookup);
  if (again.Status == kUnableToFindRecord)
    return "No parent contact in the MIS: add one there, then use Re-check Parent Contacts.";
  if (BeginsWith(why, "No unblocked number"))
    return "None of the parents' numbers can be used: missing, shorter than " +
           std::to_string(MinimumNumberLength(settings.Country)) + " digits or blocked.";
  return "The service could not call or text the parents' numbers: double-click to see them.";
}

std::string UnableReasonOfRow(CParvistoPDoc& doc, const std::string& recId, long long rowKey) {
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (table.m_pSession == nullptr || !table.m_pSession->IsOpen()) return "";
  std::vector<OdbcParam> params = {OdbcParam::Text(recId), OdbcParam::Int(doc.SchID)};
  std::string sql =
      "SELECT Status, Session, ContactFirstName, ContactLastName, DayPhone, Phone2, Phone3, "
      "Phone4, Phone5, Block1, Block2, Block3, Block4, Block5 FROM CurrentDay WHERE RecID = ? "
      "AND SchoolID = ?";
  if (rowKey > 0) {
    sql += " AND DOSRecID = ?";
    params.push_back(OdbcParam::Int(rowKey));
  }
  OdbcQuery query;
  if (FAILED(query.Open(*table.m_pSession, sql + " ORDER BY DOSRecID", params)) ||
      query.MoveFirst() != S_OK)
    return "";
  auto text = [&query](int column) -> std::string {
    return query.IsNull(column) ? std::string() : query.GetText(column);
  };
  CallListRow row;
  row.RecID = recId;
  row.Status = text(0);
  row.Session = text(1);
  row.ContactFirstName = text(2);
  row.ContactLastName = text(3);
  for (int i = 0; i < 5; ++i) {
    PhoneSlot(row, i) = text(4 + i);
    BlockSlot(row, i) = std::atoi(text(9 + i).c_str());
  }
  return UnableReason(row, RuleSettingsFromDocument(doc));
}

}  // namespace calllist
