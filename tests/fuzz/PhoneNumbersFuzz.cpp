// Parents' numbers and addresses come from MIS exports as typed at the school office.
#include "calllist/PhoneNumberRules.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

bool Dialable(const std::string& number) {
  if (number == " " || number.empty()) return true;
  return number.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // settings bytes \0 school code \0 e-mail \0 session \0 five numbers
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 9);
  std::string& control = parts[0];
  calllist::CallRuleSettings settings;
  settings.Country = static_cast<int>(fuzz::TakeByte(control) % 7);
  settings.InterfaceType = (fuzz::TakeByte(control) & 1) ? 6 : 1;
  settings.ROIStd = static_cast<int>(fuzz::TakeByte(control) & 1);
  settings.SendLateSMS = static_cast<int>(fuzz::TakeByte(control) & 1);
  settings.SchSTD = parts[1];
  const bool digitCode = parts[1].find_first_not_of("0123456789") == std::string::npos;

  calllist::CallListRow row;
  row.RecID = "R1";
  row.Email = parts[2];
  row.Session = parts[3];
  for (int i = 0; i < 5; ++i) {
    calllist::PhoneSlot(row, i) = parts[static_cast<size_t>(4 + i)];
    calllist::PhoneDescSlot(row, i) = "desc";
  }
  calllist::RuleLog log;
  calllist::ValidateContactDetails(row, settings, log);
  for (int i = 0; i < 5; ++i) {
    const std::string& n = calllist::PhoneSlot(row, i);
    if (digitCode) FUZZ_CHECK(Dialable(n), "number " + std::to_string(i) + " is \"" + n + "\"");
  }
  FUZZ_CHECK(row.Email == parts[2] || row.Email == " ", row.Email);
  calllist::RemoveDisallowedNumbers(row, settings, log);

  CallResultRecord result;
  for (int i = 0; i < 5; ++i) result.Telephone[i] = parts[static_cast<size_t>(4 + i)];
  (void)calllist::HasMobileUK(result);
  (void)calllist::HasLandlineUK(result);
  (void)calllist::HasMobileIreland(result);
  (void)calllist::HasLandlineIreland(result);
  (void)calllist::HasMobileNewZealand(result);
  (void)calllist::HasLandlineNewZealand(result);
  (void)calllist::HasMobileAustralia(result);
  (void)calllist::HasLandlineAustralia(result);
  return 0;
}
