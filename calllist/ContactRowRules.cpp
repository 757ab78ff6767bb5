#include "calllist/ContactRowRules.h"

#include "calllist/RuleText.h"

namespace calllist {

void RemoveSecondParent(CallListRow& row, RuleLog& log) {
  log.push_back("Parent 2 Blocked for RecID: " + row.RecID);
  log.push_back("Removed name: " + row.ContactTitle2 + " " + row.ContactFirstName2 + " " +
                row.ContactLastName2);
  log.push_back("Removed phone3: " + row.Phone3);
  log.push_back("Removed phone5: " + row.Phone5);
  row.ContactTitle2.clear();
  row.ContactFirstName2.clear();
  row.ContactLastName2.clear();
  row.Phone3.clear();
  row.Phone5.clear();
  row.Phone3Desc = " ";
  row.Phone5Desc = " ";
}

void AddNumbers(CallListRow& row, const std::vector<std::string>& numbers, RuleLog& log) {
  for (const std::string& number : numbers) {
    // A number wider than the column would be dialled cut short, so it is not used.
    if (CharCount(number) > kPhoneWidth) {
      log.push_back("Added number " + number + " for RecID: " + row.RecID +
                    " is longer than 20 characters and was not used");
      continue;
    }
    for (int i = 0; i < 5; ++i) {
      const std::size_t freeUpTo = i == 0 ? 4 : 1;
      if (CharCount(PhoneSlot(row, i)) <= freeUpTo) {
        PhoneSlot(row, i) = number;
        PhoneDescSlot(row, i) = "Added by school";
        break;
      }
    }
  }
}

void BlockNumbers(CallListRow& row, const std::vector<std::string>& numbers) {
  for (const std::string& number : numbers) {
    bool found = false;
    for (int i = 0; i < 5 && !found; ++i) {
      if (PhoneSlot(row, i) == number) {
        BlockSlot(row, i) = 1;
        found = true;
      }
    }
    if (!found && row.Email == number) row.Block6 = 1;
  }
}

void ApplyParent2Block(CallListRow& row, ContactLookup& lookup, RuleLog& log) {
  if (lookup.IsParent2Blocked(row.RecID)) RemoveSecondParent(row, log);
}

void AddUnrestrictedNumbers(CallListRow& row, ContactLookup& lookup, RuleLog& log) {
  std::vector<std::string> numbers;
  if (lookup.GetAddedNumbers(row.RecID, numbers)) AddNumbers(row, numbers, log);
}

void ApplyRestrictedNumbers(CallListRow& row, ContactLookup& lookup) {
  std::vector<std::string> numbers;
  if (lookup.GetBlockedNumbers(row.RecID, numbers)) BlockNumbers(row, numbers);
}

}  // namespace calllist
