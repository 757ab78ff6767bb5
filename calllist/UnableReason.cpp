/*
 * Works out why a call-list row is UNABLE by running the status rule, CheckParentContacts, again
 * on the row's stored contact, numbers and blocks. WhyUnable sorts the outcome into one of a few
 * causes, which UnableReason and UnableCause turn into a long and a short text. The functions that
 * read the database select the same column list and build their rows through RowOf. Nothing here
 * writes to the database.
 */
#include "calllist/UnableReason.h"

#include <algorithm>
#include <map>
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
  // Reports success and leaves the list untouched, so the rule sees no numbers beyond the row's
  // own.
  bool GetAddedNumbers(const std::string&, std::vector<std::string>&) override { return true; }
  bool GetBlockedNumbers(const std::string&, std::vector<std::string>&) override { return true; }
};

}  // namespace

namespace {

// kNone means the status does not begin with UNABLE; kNotReached is what remains when neither the
// contact nor the numbers explain it.
enum class Why { kNone, kNoContact, kNoNumber, kNotReached };

Why WhyUnable(const CallListRow& row, const CallRuleSettings& settings) {
  if (!BeginsWith(row.Status, "UNABLE")) return Why::kNone;
  // The rule may change the row it is given, so it gets a copy and the caller's row stays as it
  // was.
  CallListRow again = row;
  NoLookup lookup;
  const std::string why = CheckParentContacts(again, settings, lookup);
  if (again.Status == kUnableToFindRecord) return Why::kNoContact;
  // This relies on the opening words of the text CheckParentContacts returns: if they change
  // there, such rows fall through to kNotReached.
  if (BeginsWith(why, "No unblocked number")) return Why::kNoNumber;
  return Why::kNotReached;
}

}  // namespace

// The minimum length in the number text comes from the country setting, the same source for each
// row of a school.
std::string UnableReason(const CallListRow& row, const CallRuleSettings& settings) {
  switch (WhyUnable(row, settings)) {
    case Why::kNone: return "";
    case Why::kNoContact:
      return "No parent contact in the MIS: add one there, then use Re-check Parent Contacts.";
    case Why::kNoNumber:
      return "None of the parents' numbers can be used: missing, shorter than " +
             std::to_string(MinimumNumberLength(settings.Country)) + " digits or blocked.";
    case Why::kNotReached: break;
  }
  return "The service could not call or text the parents' numbers: double-click to see them.";
}

// Shares WhyUnable with UnableReason, so the short and long texts agree on the cause for the same
// row and settings; a new cause needs a case in both.
std::string UnableCause(const CallListRow& row, const CallRuleSettings& settings) {
  switch (WhyUnable(row, settings)) {
    case Why::kNone: return "";
    case Why::kNoContact: return "No parent contact in the MIS";
    case Why::kNoNumber: return "No usable number";
    case Why::kNotReached: break;
  }
  return "Service could not call or text";
}

namespace {

// The columns the reason is worked out from, in this order.
constexpr const char* kReasonColumns =
    "Status, Session, ContactFirstName, ContactLastName, DayPhone, Phone2, Phone3, Phone4, "
    "Phone5, Block1, Block2, Block3, Block4, Block5";

// Reads by position, so the indexes must follow the order of kReasonColumns. Fields not in that
// list keep their defaults.
CallListRow RowOf(OdbcQuery& query) {
  auto text = [&query](int column) -> std::string {
    return query.IsNull(column) ? std::string() : query.GetText(column);
  };
  CallListRow row;
  row.Status = text(0);
  row.Session = text(1);
  row.ContactFirstName = text(2);
  row.ContactLastName = text(3);
  for (int i = 0; i < 5; ++i) {
    // Numbers lie in columns 4 to 8 and blocks in 9 to 13: for i = 2, Phone3 is column 6 and
    // Block3 column 11. A NULL block becomes "" and so 0.
    PhoneSlot(row, i) = text(4 + i);
    BlockSlot(row, i) = std::atoi(text(9 + i).c_str());
  }
  return row;
}

}  // namespace

std::string UnableReasonOfRow(CParvistoPDoc& doc, const std::string& recId, long long rowKey) {
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (table.m_pSession == nullptr || !table.m_pSession->IsOpen()) return "";
  std::vector<OdbcParam> params = {OdbcParam::Text(recId), OdbcParam::Int(doc.SchID)};
  std::string sql =
      std::string("SELECT ") + kReasonColumns + " FROM CurrentDay WHERE RecID = ? AND SchoolID = ?";
  if (rowKey > 0) {
    // The key's placeholder comes last in the text, so its value must be added last too.
    sql += " AND DOSRecID = ?";
    params.push_back(OdbcParam::Int(rowKey));
  }
  OdbcQuery query;
  if (FAILED(query.Open(*table.m_pSession, sql + " ORDER BY DOSRecID", params)) ||
      query.MoveFirst() != S_OK)
    return "";
  CallListRow row = RowOf(query);
  // RecID is not among the selected columns, so it is filled in from the argument.
  row.RecID = recId;
  return UnableReason(row, RuleSettingsFromDocument(doc));
}

// These rows hold the waiting text instead of an UNABLE status, so WhyUnable would answer kNone
// for them; the rule is run directly and its new status tested. The cleared status lives only in
// the local row.
long long CountUnableAwaitingAnswer(CParvistoPDoc& doc, OdbcSession& session) {
  OdbcQuery query;
  if (FAILED(query.Open(session,
                        std::string("SELECT ") + kReasonColumns +
                            " FROM CurrentDay WHERE SchoolID = ? AND CallID > 0 AND "
                            "[Status] = 'Press send/rec again to update'",
                        {OdbcParam::Int(doc.SchID)})))
    return 0;
  const CallRuleSettings settings = RuleSettingsFromDocument(doc);
  long long unable = 0;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    CallListRow row = RowOf(query);
    // An empty status is worked out afresh by the rule, as the validation pass does.
    row.Status.clear();
    NoLookup lookup;
    CheckParentContacts(row, settings, lookup);
    if (BeginsWith(row.Status, "UNABLE")) ++unable;
  }
  return unable;
}

std::vector<std::string> UnableReasonsOfDay(CParvistoPDoc& doc) {
  std::vector<std::string> lines;
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  if (table.m_pSession == nullptr || !table.m_pSession->IsOpen()) return lines;
  OdbcQuery query;
  if (FAILED(query.Open(*table.m_pSession,
                        std::string("SELECT ") + kReasonColumns +
                            " FROM CurrentDay WHERE SchoolID = ? AND LEFT([Status],6)='UNABLE'",
                        {OdbcParam::Int(doc.SchID)})))
    return lines;
  const CallRuleSettings settings = RuleSettingsFromDocument(doc);
  std::map<std::string, long long> counts;
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    const CallListRow row = RowOf(query);
    std::string status = row.Status;
    while (!status.empty() && status.back() == ' ') status.pop_back();
    // Trailing blanks are gone by now, so statuses differing only in those share one count. The
    // reason comes from the untrimmed row.
    ++counts[status + ": " + UnableReason(row, settings)];
  }
  std::vector<std::pair<long long, std::string>> sorted;
  // Counts are negated so that an ascending sort puts the largest first, with equal counts in text
  // order: 2 and 5 become -2 and -5, and the line starting "5 " comes out ahead of "2 ".
  for (const auto& [line, count] : counts) sorted.emplace_back(-count, line);
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [count, line] : sorted) lines.push_back(std::to_string(-count) + " " + line);
  return lines;
}

}  // namespace calllist
