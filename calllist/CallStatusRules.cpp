#include "calllist/CallStatusRules.h"

#include "calllist/RuleText.h"

namespace calllist {

const char* const kReadyToCall = "Ready to Call";
const char* const kReadyToText = "Ready to Text";
const char* const kReadyToCallText = "Ready to Call/Text";
const char* const kUnableToCall = "UNABLE to Call";
const char* const kUnableToText = "UNABLE to Text";
const char* const kUnableToCallText = "UNABLE to Call/Text";
const char* const kUnableToFindRecord = "UNABLE to find record";
const char* const kObtainingParentDetails = "Obtaining parent details";

int MinimumNumberLength(int country) { return country == 0 ? 5 : 9; }

bool IsRecomputedStatus(const std::string& status) {
  const std::string head = LeftChars(status, 6);
  return status.empty() || head == "Ready " || head == "UNABLE" || head == "Obtain";
}

std::string CheckParentContacts(CallListRow& row, const CallRuleSettings& settings,
                                ContactLookup& lookup) {
  // Rows whose status is a result, a cancellation or a stop keep it; rewriting their
  // status or contact names would lose what happened to the call.
  if (!IsRecomputedStatus(row.Status)) return std::string();

  const std::size_t minimum = static_cast<std::size_t>(MinimumNumberLength(settings.Country));
  bool usable = false;
  for (int i = 0; i < 5; ++i) {
    if (CharCount(PhoneSlot(row, i)) >= minimum && BlockSlot(row, i) == 0) usable = true;
  }

  std::string reason;
  if (!usable) {
    reason = "No unblocked number of at least " + std::to_string(minimum) +
             " digits for RecID: " + row.RecID;
  }
  if (settings.CallMode == 1) {
    const bool lateText = BeginsWith(row.Session, "LATE") && settings.SendLateSMS == 1;
    if (usable) {
      row.Status = lateText ? kReadyToText : kReadyToCall;
    } else {
      row.Status = lateText ? kUnableToText : kUnableToCall;
      if (CharCount(row.DayPhone) <= 1) row.DayPhone = "NONE";
    }
  } else if (settings.CallMode == 2) {
    row.Status = usable ? kReadyToCallText : kUnableToCallText;
    if (!usable && row.DayPhone.empty()) row.DayPhone = "NONE";
  } else {
    row.Status = usable ? kReadyToText : kUnableToText;
    if (!usable && row.DayPhone.empty()) row.DayPhone = "NONE";
  }

  if (CharCount(row.ContactLastName) < 2) {
    if (lookup.IsDbBusy() == 1) {
      row.Status = kObtainingParentDetails;
      return "Contact details not read yet for RecID: " + row.RecID;
    }
    row.Status = kUnableToFindRecord;
    if (CharCount(row.ContactFirstName) < 2 && usable) {
      row.Status = settings.CallMode == 2 ? kReadyToCallText : kReadyToCall;
      row.ContactTitle = " ";
      row.ContactFirstName = LeftChars("The parents of " + row.Forename, kNameWidth);
      row.ContactLastName = LeftChars(row.Surname, kNameWidth);
      return std::string();
    }
    return "No contact name for RecID: " + row.RecID;
  }
  return reason;
}

}  // namespace calllist
