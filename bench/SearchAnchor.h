// The contacts a CMIS search lists a pupil with, worked out straight from an anchor
// backend's reads (AnchorDb.h) by the rules the program applies: each relation counts by
// its parental responsibility or its relationship code's choice, its contact's record
// fills the first or second contact by priority, the numbers are cleaned and described,
// and every value of the pupil's row is cleaned and cut to its column as the program
// writes it. The relationship codes are read once a search.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "calllist/DocRuleSettings.h"
#include "calllist/PhoneNumberRules.h"
#include "core/DocSettings.h"
#include "core/TextHelpers.h"

namespace bench {

// The settings the search's contact rules read.
struct SearchContactRules {
  int parResp = 0;
  bool ignoreHome = false, ignoreDay = false, ignoreMobile = false, ignoreEmail = false;
  bool language = false;
  std::string setId;
  calllist::CallRuleSettings rules;

  static SearchContactRules From(const CDocSettings& doc) {
    SearchContactRules r;
    r.parResp = doc.ParResp;
    r.ignoreHome = doc.IgnoreHomNos != 0;
    r.ignoreDay = doc.IgnoreDayNos != 0;
    r.ignoreMobile = doc.IgnoreMobNos != 0;
    r.ignoreEmail = doc.IgnoreEmail != 0;
    r.language = doc.Language != 0;
    r.setId = CleanString(doc.SetID, 0);
    r.rules = calllist::RuleSettingsFromDocument(doc);
    return r;
  }
};

struct RelationCode {
  int selected = 0;
  std::string name;
};

// The relationship codes the school chose, by code as the NOCASE column compares it.
template <typename Db>
std::map<std::string, RelationCode> ReadRelationCodes(Db& local) {
  std::map<std::string, RelationCode> codes;
  auto read = local.Prepare("SELECT RelCode, Selected, RelName FROM CMISRelations");
  while (read->Step()) {
    std::string code = read->Text(0);
    for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    codes.emplace(code, RelationCode{read->Int(1), read->Text(2)});
  }
  return codes;
}

// One pupil's two contacts, their numbers and the numbers' descriptions.
struct ListedContacts {
  std::string title1, first1, last1, title2, first2, last2;
  std::string home, mobile1, mobile2, work1, work2, email;
  std::string rel1, rel2;
  std::string desc[6];
};

// `relations` (ContactID, ConPriority, ConRelat, ParentalResp by priority and contact,
// set id and pupil id bound 1 and 2) and `contact` (ConTitle, Forename, Surname,
// HomePhone, WorkPhone, MobilePhone, EMailAddr, contact id and set id bound 1 and 2).
template <typename Stmt>
ListedContacts ContactsOf(const std::string& pupilId, const SearchContactRules& r,
                          const std::map<std::string, RelationCode>& codes, Stmt& relations,
                          Stmt& contact) {
  ListedContacts v;
  bool taken1 = false, taken2 = false;
  relations.Bind(1, r.setId);
  relations.Bind(2, pupilId);
  while (relations.Step()) {
    const int contactId = relations.Int(0);
    const int priority = relations.Int(1);
    std::string code = CleanString(relations.Text(2), 0);
    const std::string responsible = relations.Text(3);
    for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const auto known = codes.find(code);
    const std::string relName = known != codes.end() ? known->second.name : std::string();
    int allowed = known != codes.end() ? known->second.selected : 0;
    if (r.parResp == 1 && priority <= 0) allowed = 0;
    if (!((r.parResp == 0 && responsible == "Y") || (r.parResp == 1 && allowed == 1))) continue;
    contact.Bind(1, contactId);
    contact.Bind(2, r.setId);
    const bool found = contact.Step();
    std::string title, first, last, home, work, mobile, email;
    if (found) {
      title = CleanString(contact.Text(0), 0);
      first = CleanString(contact.Text(1), 0);
      last = CleanString(contact.Text(2), 0);
      home = contact.Text(3);
      work = contact.Text(4);
      mobile = contact.Text(5);
      email = contact.Text(6);
    }
    contact.Reset();
    if (!found) continue;
    auto placeFirst = [&] {
      v.title1 = title, v.first1 = first, v.last1 = last, v.rel1 = relName;
      if (!r.ignoreHome) v.home = home;
      if (!r.ignoreDay) v.work1 = work;
      if (!r.ignoreMobile) v.mobile1 = mobile;
      if (!r.ignoreEmail) v.email = email;
    };
    if (!taken1 && priority == 1) {
      placeFirst();
      taken1 = true;
    } else if (!taken2 && priority <= 2) {
      v.title2 = title, v.first2 = first, v.last2 = last, v.rel2 = relName;
      if (v.home.empty() && !r.ignoreHome) v.home = home;
      if (!r.ignoreDay) v.work2 = work;
      if (!r.ignoreMobile) v.mobile2 = mobile;
      if (v.email.empty() && !r.ignoreEmail) v.email = email;
      taken2 = true;
    } else if (!taken1 && priority <= 2) {
      placeFirst();
    }
  }
  relations.Reset();
  for (std::string* s : {&v.home, &v.work1, &v.mobile1, &v.work2, &v.mobile2, &v.email})
    *s = CleanString(*s, 0);
  calllist::MakePhoneDescription(
      r.rules, v.rel1, v.rel2, static_cast<int>(v.home.size()), static_cast<int>(v.mobile1.size()),
      static_cast<int>(v.mobile2.size()), static_cast<int>(v.work1.size()),
      static_cast<int>(v.work2.size()), 0, 0, 0, 0, v.desc[0], v.desc[1], v.desc[2], v.desc[3],
      v.desc[4], v.desc[5]);
  return v;
}

// The pupil's language as the row stores it: its number, 0 for none or for a text.
inline int LanguageNumber(const SearchContactRules& r, const std::string& language) {
  if (!r.language) return 0;
  size_t i = !language.empty() && (language[0] == '-' || language[0] == '+') ? 1 : 0;
  bool digits = i < language.size() && language.size() - i <= 9;
  for (size_t j = i; digits && j < language.size(); ++j)
    digits = std::isdigit(static_cast<unsigned char>(language[j])) != 0;
  return digits ? static_cast<int>(std::strtol(language.c_str(), nullptr, 10)) : 0;
}

// A text value as the row takes it: cleaned and cut to the characters its column holds.
inline std::string ColumnText(const std::string& value, size_t width) {
  return CutToCharacters(CleanString(value, 0), width);
}

}  // namespace bench
