#include "calllist/PhoneNumberRules.h"

#include <initializer_list>

#include "calllist/RuleText.h"

namespace calllist {

namespace {

bool BeginsWithAny(const std::string& number, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes) {
    if (BeginsWith(number, p)) return true;
  }
  return false;
}

template <typename Test>
bool AnyNumber(const CallResultRecord& record, Test test) {
  for (const std::string& n : record.Telephone) {
    if (test(n)) return true;
  }
  return false;
}

bool IsIrishMobile(const std::string& n) { return BeginsWithAny(n, {"085", "086", "087"}); }
bool IsNewZealandMobile(const std::string& n) {
  return BeginsWithAny(n, {"021", "025", "027", "029"});
}

// Blanks, brackets and dashes are only layout; letters and a plus sign may have carried
// meaning (an extension, an international prefix), so their loss is worth a log line.
void LogNumberReason(const std::string& recId, int slot, const std::string& original,
                     const std::string& result, std::size_t normalisedLength, RuleLog& log) {
  const bool hadDigits = original.find_first_of("0123456789") != std::string::npos;
  const std::string where =
      "Number " + std::to_string(slot + 1) + " (" + original + ") for RecID: " + recId;
  if (result == " ") {
    if (hadDigits) {
      log.push_back(where + (normalisedLength > 15 ? " is too long" : " is too short") +
                    " and was not kept");
    }
    return;
  }
  for (char c : original) {
    if (c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      log.push_back(where + " held letters or a plus sign; kept as " + result);
      return;
    }
  }
}

// Whether the school's dialling code still belongs in front of a short number. A number
// that begins with the trunk "0" is dialled as it stands (a local number never begins with
// it), and neither is one that begins with the code already: the validation pass runs
// again over rows it stored before, and such a number must not get the code twice.
bool NeedsDiallingCode(const std::string& digits, const std::string& schoolCode) {
  if (BeginsWith(digits, "0")) return false;
  return schoolCode.empty() || !BeginsWith(digits, schoolCode);
}

}  // namespace

bool HasMobileUK(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 2 && BeginsWith(n, "07"); });
}

bool HasLandlineUK(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 2 && !BeginsWith(n, "07"); });
}

bool HasMobileIreland(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && IsIrishMobile(n); });
}

bool HasLandlineIreland(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && !IsIrishMobile(n); });
}

bool HasMobileNewZealand(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && IsNewZealandMobile(n); });
}

bool HasLandlineNewZealand(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && !IsNewZealandMobile(n); });
}

bool HasMobileAustralia(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && BeginsWith(n, "04"); });
}

bool HasLandlineAustralia(const CallResultRecord& record) {
  return AnyNumber(record,
                   [](const std::string& n) { return CharCount(n) > 3 && !BeginsWith(n, "04"); });
}

std::string NormalisePhoneNumber(const std::string& number, const CallRuleSettings& settings,
                                 RuleLog& log) {
  std::string text;
  for (char c : number) {
    if (c == '.' && settings.InterfaceType == 6) {
      log.push_back(". detected - leave no as " + text);
      break;
    }
    if (c >= '0' && c <= '9') text += c;
  }
  const std::size_t L = text.size();
  std::size_t M = L;
  if (L != 11) {
    if (settings.Country == 1 && BeginsWith(text, "1470")) text.erase(0, 4);
    if (L < 10 && NeedsDiallingCode(text, settings.SchSTD)) {
      if (settings.Country == 1) {
        text = settings.SchSTD + text;
      } else if (settings.Country == 5) {
        const bool isleMobile =
            !text.empty() && (text[0] == '4' || text[0] == '3' || text[0] == '2');
        text = (isleMobile ? std::string("07624") : settings.SchSTD) + text;
      }
    }
    if (L == 8 && settings.InterfaceType == 6 && !BeginsWith(text, "0")) {
      log.push_back("Detected no: " + text + " adding std to front: " + settings.SchSTD);
      text = settings.SchSTD + text;
    }
    M = CharCount(text);
    if (M == 10 && settings.Country == 1) {
      // Old national ranges moved to the 07 mobile range.
      if (BeginsWith(text, "09")) text.insert(1, "7");
      if (BeginsWith(text, "05") || BeginsWith(text, "08")) {
        text.erase(2, 1);
        text.insert(1, "78");
      }
      if (BeginsWith(text, "04") || BeginsWith(text, "03")) {
        text.erase(1, 1);
        text.insert(1, "77");
      }
    }
    if (settings.Country == 0) {
      if (M < 5) {
        text = " ";
      } else if (M <= 7 && settings.ROIStd == 1 && NeedsDiallingCode(text, settings.SchSTD)) {
        log.push_back("Detected no: " + text + " adding std to front: " + settings.SchSTD);
        text = settings.SchSTD + text;
      }
    } else if (M < 8) {
      text = " ";
    }
  }
  if ((L == 11 || M == 11) && settings.Country == 1) {
    if (BeginsWith(text, "0171"))
      text.replace(0, 4, "0207");
    else if (BeginsWith(text, "0181"))
      text.replace(0, 4, "0208");
  }
  return text;
}

bool IsValidEmail(const std::string& address) {
  const std::size_t dot = address.find('.');
  const std::size_t at = address.find('@');
  return dot != std::string::npos && dot != 0 && at != std::string::npos && at != 0;
}

void ValidateContactDetails(CallListRow& row, const CallRuleSettings& settings, RuleLog& log) {
  if (!IsValidEmail(row.Email)) {
    if (row.Email.find_first_not_of(' ') != std::string::npos) {
      log.push_back("E-mail address not usable for RecID: " + row.RecID + " (" + row.Email + ")");
    }
    row.Email = " ";
  }
  std::string original[5];
  for (int i = 0; i < 5; ++i) {
    std::string& number = PhoneSlot(row, i);
    original[i] = number;
    number = NormalisePhoneNumber(number, settings, log);
  }
  for (int i = 0; i < 5; ++i) {
    std::string& number = PhoneSlot(row, i);
    const std::size_t length = CharCount(number);
    // The numbers were normalised above; a second pass would put the school's dialling
    // code in front of a short number twice, so only the length is checked here.
    if (length < 2 || length > 15) {
      number = " ";
      PhoneDescSlot(row, i) = " ";
    }
    LogNumberReason(row.RecID, i, original[i], number, length, log);
  }
}

void RemoveDisallowedNumbers(CallListRow& row, const CallRuleSettings& settings, RuleLog& log) {
  if (!(BeginsWith(row.Session, "LATE") && settings.SendLateSMS == 1)) return;
  std::string prefix;
  switch (settings.Country) {
    case 0: prefix = "08"; break;
    case 1: prefix = "07"; break;
    case 2: prefix = "02"; break;
    case 3: prefix = "04"; break;
    case 4: prefix = ""; break;  // no number passes
    default: prefix = "07"; break;
  }
  log.push_back("Removing numbers with any prefix apart from: " + prefix);
  for (int i = 0; i < 5; ++i) {
    std::string& number = PhoneSlot(row, i);
    if (CharCount(number) > 2 && LeftChars(number, 2) != prefix) {
      log.push_back("Removed landline nos for : " + row.RecID);
      number.clear();
      PhoneDescSlot(row, i).clear();
    }
  }
}

int MakePhoneDescription(const CallRuleSettings& settings, const std::string& name1,
                         const std::string& name2, int count1, int count2, int count3, int count4,
                         int count5, int count6, int count7, int count8, int count9,
                         std::string& desc1, std::string& desc2, std::string& desc3,
                         std::string& desc4, std::string& desc5, std::string& desc6) {
  if (count1 > 0) desc1 = name1 + " Home";
  if (count2 > 0) desc2 = name1 + " Mobile";
  if (count3 > 0) desc3 = name1 + " Mobile";
  if (count4 > 0) desc4 = name1 + " Work";
  if (count5 > 0) desc5 = name1 + " Work";
  if (count6 > 0) {
    desc6 = name1 + " Work";
  } else if (count7 > 0) {
    desc6 = name2 + " Work";
  } else if (count8 > 0) {
    desc6 = settings.InterfaceType == 1 ? name1 + " Home" : name1;
  } else if (count9 > 0) {
    desc6 = settings.InterfaceType == 1 ? name2 + " Home" : name2;
  }
  for (std::string* d : {&desc1, &desc2, &desc3, &desc4, &desc5, &desc6}) {
    const std::size_t first = d->find_first_not_of(' ');
    d->erase(0, first == std::string::npos ? d->size() : first);
  }
  return 0;
}

}  // namespace calllist
