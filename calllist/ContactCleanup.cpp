#include "calllist/ContactCleanup.h"

#include "calllist/RuleText.h"

namespace calllist {

namespace {

void MoveSecondContactIntoFirst(CallListRow& row) {
  row.ContactLastName = row.ContactLastName2;
  row.ContactFirstName = row.ContactFirstName2;
  row.ContactTitle = row.ContactTitle2;
  row.Relationship1 = row.Relationship2;
  row.ContactLastName2 = " ";
  row.ContactFirstName2 = " ";
  row.ContactTitle2 = " ";
  row.Relationship2 = " ";
}

// Latin-1 letters are handled besides ASCII, as the names arrive from Windows MIS data.
enum class Case { Lower, Upper };

std::string ChangeCase(const std::string& text, Case to, std::size_t maxChars) {
  std::string out;
  out.reserve(text.size());
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool lead = (c & 0xC0) != 0x80;
    if (lead && chars++ == maxChars) {
      out.append(text, i, std::string::npos);
      break;
    }
    if (c < 0x80) {
      if (to == Case::Lower && c >= 'A' && c <= 'Z')
        out += static_cast<char>(c + 32);
      else if (to == Case::Upper && c >= 'a' && c <= 'z')
        out += static_cast<char>(c - 32);
      else
        out += static_cast<char>(c);
    } else if (c == 0xC3 && i + 1 < text.size()) {
      unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (to == Case::Lower && next >= 0x80 && next <= 0x9E && next != 0x97)
        next += 0x20;
      else if (to == Case::Upper && next >= 0xA0 && next <= 0xBE && next != 0xB7)
        next -= 0x20;
      out += static_cast<char>(c);
      out += static_cast<char>(next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Only the first letter is a capital, but for a name that begins with one letter and an
// apostrophe, or the blank the import puts for one ("O'Dowd", "O Dowd", "D'Arcy"): the
// letter after it begins the name proper and stays a capital.
void ProperCase(std::string& text) {
  text = ChangeCase(ChangeCase(text, Case::Lower, std::string::npos), Case::Upper, 1);
  if (text.empty()) return;
  const unsigned char first = static_cast<unsigned char>(text[0]);
  if (first < 0x80 && !((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return;
  std::size_t second = 1;
  while (second < text.size() && (static_cast<unsigned char>(text[second]) & 0xC0) == 0x80)
    ++second;
  if (second + 1 >= text.size() || (text[second] != '\'' && text[second] != ' ') ||
      text[second + 1] == ' ')
    return;
  text = text.substr(0, second + 1) + ChangeCase(text.substr(second + 1), Case::Upper, 1);
}

void ReplaceSymbols(std::string& text) {
  ReplaceAll(text, "&", "and");
  ReplaceAll(text, "'", " ");
  text = LeftChars(text, kNameWidth);
}

}  // namespace

void CleanContactFields(CallListRow& row) {
  if (row.ContactLastName.empty() && !row.ContactLastName2.empty()) {
    MoveSecondContactIntoFirst(row);
  }
  if (row.ContactLastName2.empty()) {
    row.ContactLastName2 = " ";
    row.ContactFirstName2 = " ";
    row.ContactTitle2 = " ";
    row.Relationship2 = " ";
  }
  for (int i = 0; i < 4; ++i) {
    if (CharCount(PhoneSlot(row, i)) >= 3) continue;
    bool moved = false;
    for (int j = i + 1; j < 5; ++j) {
      if (CharCount(PhoneSlot(row, j)) <= 3) continue;
      PhoneSlot(row, i) = PhoneSlot(row, j);
      PhoneDescSlot(row, i) = PhoneDescSlot(row, j);
      PhoneSlot(row, j) = " ";
      PhoneDescSlot(row, j) = " ";
      if (BlockSlot(row, j) == 1) BlockSlot(row, i) = 1;
      BlockSlot(row, j) = 0;
      moved = true;
      break;
    }
    if (!moved && i == 0) row.DayPhone = "NONE";
  }
}

void RemoveDuplicateNumbers(CallListRow& row) {
  std::string start[5];
  for (int i = 0; i < 5; ++i) start[i] = PhoneSlot(row, i);
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 5; ++j) {
      if (start[i] == start[j]) {
        PhoneSlot(row, j) = " ";
        PhoneDescSlot(row, j) = " ";
      }
    }
  }
  ReplaceSymbols(row.Forename);
  ReplaceSymbols(row.Surname);
  ReplaceSymbols(row.House);
}

void ProperCaseNames(CallListRow& row) {
  for (std::string* field :
       {&row.ContactTitle, &row.ContactTitle2, &row.Forename, &row.Surname, &row.ContactFirstName,
        &row.ContactLastName, &row.ContactFirstName2, &row.ContactLastName2}) {
    ProperCase(*field);
  }
}

int GetLanguageIndex(const std::string& homeLanguageCode, const CallRuleSettings& settings) {
  const bool altSchool = settings.SchID == 765 || settings.SchID == 11737;
  if (homeLanguageCode == "ENG") return 0;
  if (homeLanguageCode == "ALB") return 4;
  if (homeLanguageCode == "TUR") return 9;
  if (homeLanguageCode == "UKR") return 10;
  if (homeLanguageCode == "GUJ") return 11;
  if (homeLanguageCode == "URD") return altSchool ? 7 : 5;
  if (homeLanguageCode == "BEN") return altSchool ? 8 : 6;
  return settings.DefaultScriptID;
}

}  // namespace calllist
