// The contact reader of a SIMS 7 school: one pupil's contacts from the bridge, at most two
// kept by the school's parental-responsibility rule, into the pupil's CurrentDay row.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "misimport/ContactRowWriter.h"
#include "misimport/SimsContacts.h"
#include "platform/OdbcSession.h"

namespace {

struct Slot {
  std::string forename, surname, title, rel, home, work, mobile, workEmail, homeEmail;
  bool Taken() const { return !forename.empty() || !surname.empty(); }
};

bool IsPersonId(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Described(const std::string& value, const std::string& rel, const char* kind) {
  return value.empty() ? std::string() : rel + kind;
}

}  // namespace

namespace misimport {

bool AskSims7Contacts(CParvistoPDoc& doc, const std::string& recId, PupilContactRecord* out,
                      std::string* motherTongue) {
  motherTongue->clear();
  Slot slots[2];
  std::optional<TextTable> contacts;
  bool answered = true;
  if (IsPersonId(recId)) {
    contacts = doc.GetSIMS().GetParentData7(std::atol(recId.c_str()), doc.ParResp);
    answered = !doc.GetSIMS().LastFailure();
  } else {
    // SIMS would be asked for person 0, whose contacts are not this pupil's.
    doc.WriteLog("Contacts not read from SIMS: the pupil id '" + recId + "' is not a whole number");
  }
  if (!contacts) {
    doc.WriteLog("No data found on TP7_GetParentData, RecID=" + recId);
  } else {
    size_t fields = 0;
    for (const TextList& c : *contacts) fields = std::max(fields, c.size());
    char dims[64];
    std::snprintf(dims, sizeof dims, "ul0: %d: ul1: %d\n", static_cast<int>(fields),
                  static_cast<int>(contacts->size()));
    doc.WriteLog(dims);
    for (const TextList& contact : *contacts) {
      // A contact shorter than the bridge's 15 fields reads the missing ones as empty.
      auto f = [&contact](size_t i) { return i < contact.size() ? contact[i] : std::string(); };
      const std::string flag = f(0), priority = f(1), rel = f(7);
      const bool passes = doc.ParResp == 0   ? flag == "True"
                          : doc.ParResp == 1 ? doc.IsRelationSelected(rel, priority) == 1
                                             : false;
      if (!passes) continue;
      Slot* slot = !slots[0].Taken() ? &slots[0] : !slots[1].Taken() ? &slots[1] : nullptr;
      if (slot == nullptr) {
        doc.WriteLog("Failed validation: ParResp=" + flag + " Desc=" + rel +
                     " ContactPrior=" + priority);
        continue;
      }
      slot->forename = f(2);
      slot->surname = f(3);
      slot->title = f(4);
      slot->rel = rel;
      if (doc.IgnoreHomNos == 0) slot->home = f(8);
      if (doc.IgnoreDayNos == 0) slot->work = f(9);
      if (doc.IgnoreMobNos == 0) slot->mobile = f(10);
      if (doc.IgnoreEmail == 0) {
        slot->workEmail = f(11);
        slot->homeEmail = f(12);
      }
      if (slot == &slots[0] && motherTongue->empty()) *motherTongue = f(13);
    }
  }
  if (!contacts) doc.WriteLog("psa3 was NULL");

  const Slot &s1 = slots[0], &s2 = slots[1];
  PupilContactRecord& c = *out;
  c = PupilContactRecord();
  c.Relationship1 = s1.rel;
  c.Relationship2 = s2.rel;
  c.ContactTitle = s1.title;
  c.ContactFirstName = s1.forename;
  c.ContactLastName = s1.surname;
  c.ContactTitle2 = s2.title;
  c.ContactFirstName2 = s2.forename;
  c.ContactLastName2 = s2.surname;
  c.DayPhone = s1.home;
  c.Phone2 = s1.mobile;
  c.Phone3 = s2.mobile;
  c.Phone4 = s1.work;
  c.Phone5 = s2.work;
  c.Phone1Desc = Described(s1.home, s1.rel, " Home");
  c.Phone2Desc = Described(s1.mobile, s1.rel, " Mobile");
  c.Phone3Desc = Described(s2.mobile, s2.rel, " Mobile");
  c.Phone4Desc = Described(s1.work, s1.rel, " Work");
  c.Phone5Desc = Described(s2.work, s2.rel, " Work");
  const std::pair<const std::string*, std::string> emails[] = {{&s1.workEmail, s1.rel + " Work"},
                                                               {&s2.workEmail, s2.rel + " Work"},
                                                               {&s1.homeEmail, s1.rel + " Home"},
                                                               {&s2.homeEmail, s2.rel + " Home"}};
  for (const auto& [address, description] : emails) {
    if (address->empty()) continue;
    c.Email = *address;
    c.EmailDesc = description;
    break;
  }
  return answered;
}

}  // namespace misimport

void CParvistoPDoc::GetParentDataAndSave(const std::string& recId, const std::string& surname,
                                         const std::string& forename, const std::string& yrReg,
                                         const std::string& yr, const std::string& reg,
                                         const std::string& session, const std::string& marks,
                                         const std::string& parRecId, int update,
                                         const std::string& house, const std::string& language,
                                         const std::string& motherTongue) {
  CFetchStep::Contacts contacts;
  misimport::ReadSimsContacts(*this, recId, &contacts);
  const PupilContactRecord& c = contacts.record;
  // The pupil's own mother tongue, else the first contact's as the bridge gave it.
  const std::string tongue = motherTongue.empty() ? contacts.motherTongue : motherTongue;

  if (update == 0) {
    misimport::WriteContactRow(
        *this,
        {recId, surname, forename, yrReg, yr, reg, session, marks, parRecId, house, language}, c,
        misimport::StrictInteger(language), tongue, 0);
    return;
  }
  // A refresh rewrites the contact columns, the blocks and the mother tongue; the pupil's
  // names, session and marks stay as they were.
  auto clean = [this](const std::string& text) { return CleanString(text, 0); };
  const std::pair<const char*, std::string> columns[] = {{"Relationship1", c.Relationship1},
                                                         {"Relationship2", c.Relationship2},
                                                         {"ContactTitle", c.ContactTitle},
                                                         {"ContactFirstName", c.ContactFirstName},
                                                         {"ContactLastName", c.ContactLastName},
                                                         {"ContactTitle2", c.ContactTitle2},
                                                         {"ContactFirstName2", c.ContactFirstName2},
                                                         {"ContactLastName2", c.ContactLastName2},
                                                         {"DayPhone", c.DayPhone},
                                                         {"Phone2", c.Phone2},
                                                         {"Phone3", c.Phone3},
                                                         {"Phone4", c.Phone4},
                                                         {"Phone5", c.Phone5},
                                                         {"Email", c.Email},
                                                         {"Block1", "0"},
                                                         {"Block2", "0"},
                                                         {"Block3", "0"},
                                                         {"Block4", "0"},
                                                         {"Block5", "0"},
                                                         {"Phone1Desc", c.Phone1Desc},
                                                         {"Phone2Desc", c.Phone2Desc},
                                                         {"Phone3Desc", c.Phone3Desc},
                                                         {"Phone4Desc", c.Phone4Desc},
                                                         {"Phone5Desc", c.Phone5Desc},
                                                         {"EmailDesc", c.EmailDesc},
                                                         {"MotherTongue", tongue}};
  std::string sql = "UPDATE CurrentDay SET ", logged;
  std::vector<OdbcParam> params;
  bool tail = false, first = true;
  for (const auto& [name, value] : columns) {
    const bool block = std::string(name).compare(0, 5, "Block") == 0;
    const std::string text = block ? value : clean(value);
    sql += std::string(first ? "" : ", ") + "[" + name + "]=" + (block ? "0" : "?");
    first = false;
    if (!block) params.push_back(OdbcParam::Text(text));
    // The log shows the statement from the second contact's surname on.
    if (std::string(name) == "ContactLastName2") tail = true;
    if (tail)
      logged += std::string(logged.empty() ? "" : ", ") + "[" + name +
                "]=" + (block ? text : "'" + text + "'");
  }
  const std::string key = clean(recId);
  // The row of this school only: the call list holds the rows of every school of the site.
  sql += " WHERE [RecID]=? AND [SchoolID]=?";
  params.push_back(OdbcParam::Text(key));
  params.push_back(OdbcParam::Int(SchID));
  logged += " WHERE [RecID]='" + key + "'";
  WriteLog("Student/Parent data: " + logged);
  OdbcSession* local = GetLocalSession();
  CCurrentDayTable& table = GetCurrentDayTable();
  table.m_hr = local != nullptr ? local->ExecuteSQL(sql, params) : E_FAIL;
  if (SUCCEEDED(table.m_hr)) SetStudentSelected(key, 1);
}
