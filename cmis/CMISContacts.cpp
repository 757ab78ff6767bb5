// CMIS parent contacts of one pupil into its CurrentDay row: from the related contacts
// or from the pupil's own record.
#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cmis/CMIS.h"
#include "core/BoundIdTable.h"
#include "core/FetchStep.h"
#include "core/ParvistoPDoc.h"
#include "core/TextHelpers.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"

namespace {

const char* const kContactError =
    "Parvisto was unable to retrieve parent contact information for your selected "
    "pupil(s)\nThis is likely to be a problem in the settings\nPlease contact Parvisto Support "
    "for advise";

// The values of one pupil's row as the two forms collect them.
struct ContactValues {
  std::string Title1, First1, Last1, Title2, First2, Last2;
  std::string Home, Mobile1, Mobile2, Work1, Work2, Email;
  std::string Rel1, Rel2;
  std::string Desc[6];
};

// One column of the statement: its name, its value and the width the column holds. The
// value is the caller's text, not a copy of it: it is copied once, into its parameter.
struct Column {
  const char* name;
  std::string_view value;
  size_t width;
  bool number = false;
};

// A row's columns, in room kept from one row to the next: the writer's rows are many, one
// after another, and the room for their columns is not small.
std::vector<Column>& RowColumns(std::initializer_list<Column> columns) {
  static thread_local std::vector<Column> room;
  room.assign(columns);
  return room;
}

// The pupil's language as a number: the column takes a bare number, so anything else
// becomes 0 rather than text inside the statement.
std::string LanguageNumber(CParvistoPDoc* pDoc, const std::string& recId, std::string language) {
  if (pDoc->Language == 0) return "0";
  size_t i = 0;
  if (!language.empty() && (language[0] == '-' || language[0] == '+')) i = 1;
  bool digits = i < language.size() && language.size() - i <= 9;
  for (size_t j = i; digits && j < language.size(); ++j)
    digits = std::isdigit(static_cast<unsigned char>(language[j])) != 0;
  if (!digits) {
    CCMIS::Log(pDoc, "Language of " + recId + " is not a number: '" + language + "' - 0 used");
    return "0";
  }
  return std::to_string(std::strtol(language.c_str(), nullptr, 10));
}

// Cleans each text value for the statement and cuts it to its column's width (logged). A
// cleaned value is kept in `cleaned`, which has room for every column, so that the values
// pointing into it stay put; most values need no cleaning and no cut and are not copied.
void Prepare(CParvistoPDoc* pDoc, const std::string& recId, std::vector<Column>& columns,
             std::vector<std::string>& cleaned) {
  for (Column& c : columns) {
    if (c.number) continue;
    if (NeedsSqlCleaning(c.value)) {
      if (cleaned.capacity() < columns.size()) cleaned.reserve(columns.size());
      cleaned.push_back(pDoc->CleanString(std::string(c.value), 0));
      c.value = cleaned.back();
    }
    const size_t kept = Utf8CharsLength(c.value, c.width);
    if (kept >= c.value.size()) continue;
    pDoc->WriteLog("Value of " + std::string(c.name) + " for " + recId + " cut to " +
                   std::to_string(c.width) + " characters: " + std::string(c.value));
    c.value = c.value.substr(0, kept);
  }
}

// The column's value as the log shows it, after `to`.
void AppendLiteral(std::string& to, const Column& c) {
  if (!c.number) to += '\'';
  to.append(c.value.data(), c.value.size());
  if (!c.number) to += '\'';
}

// Sets `p` to the column's value, reusing the room its text had for an earlier row.
void SetParam(OdbcParam& p, const Column& c) {
  if (c.number) {
    // The numbers the writer puts together are short; a longer one is read from a copy.
    char digits[32];
    const std::string longer =
        c.value.size() < sizeof digits ? std::string() : std::string(c.value);
    if (longer.empty()) {
      c.value.copy(digits, c.value.size());
      digits[c.value.size()] = '\0';
    }
    p.kind = OdbcParam::Kind::Integer;
    p.integer = std::strtoll(longer.empty() ? digits : longer.c_str(), nullptr, 10);
    p.text.clear();
  } else {
    p.kind = OdbcParam::Kind::Text;
    p.text.assign(c.value.data(), c.value.size());
  }
}

// The statement that inserts a row with `columns` (`update` false) or updates those
// columns of the pupil's row. The values are bound, so the text depends only on the
// columns' names and order, which are fixed for each of the writer's row forms: each
// form's text is built once, from its first row, and the same prepared statement serves
// every pupil.
std::string RowSql(const std::vector<Column>& columns, bool update) {
  std::string sql = update ? "UPDATE CurrentDay SET " : "INSERT INTO CurrentDay (";
  std::string marks;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) sql += ',';
    sql.append("[").append(columns[i].name).append(update ? "]=?" : "]");
    if (!update) marks += i > 0 ? ",?" : "?";
  }
  // The school is named too: another school's pupil may share the MIS id.
  return update ? sql + " WHERE [RecID]=? AND [SchoolID]=?" : sql + ") VALUES (" + marks + ")";
}

// Inserts the pupil's row with `columns` (`rowExists` 0) or updates its contact columns
// with them, by `sql` (RowSql of the columns' form); logs the values part. A command's
// fetch step reads only: its callers write nothing then.
void WriteRow(CParvistoPDoc* pDoc, const std::string& recId, std::vector<Column>& columns,
              int rowExists, const std::string& sql) {
  std::vector<std::string> cleaned;
  Prepare(pDoc, recId, columns, cleaned);
  // The parameters and the log line of one row after another are put together in the same
  // room: the statement and the log take them as they stand and keep nothing of them.
  static thread_local std::vector<OdbcParam> params;
  static thread_local std::string logged;
  params.resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) SetParam(params[i], columns[i]);
  logged.reserve(768);
  logged.assign("Student/Parent data: ");
  if (rowExists == 0) {
    logged += '(';
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) logged += ',';
      AppendLiteral(logged, columns[i]);
    }
    logged += ')';
  } else {
    // The log shows the statement from the second contact's surname on.
    size_t from = 0;
    for (size_t i = 0; i < columns.size(); ++i)
      if (std::strcmp(columns[i].name, "ContactLastName2") == 0) from = i;
    for (size_t i = from; i < columns.size(); ++i) {
      if (i > from) logged += ',';
      logged.append("[").append(columns[i].name).append("]=");
      AppendLiteral(logged, columns[i]);
    }
    const std::string cleanId = pDoc->CleanString(recId, 0);
    logged.append(" WHERE [RecID]='").append(cleanId).append("' AND [SchoolID]=");
    logged += std::to_string(pDoc->SchID);
    params.push_back(OdbcParam::Text(cleanId));
    params.push_back(OdbcParam::Int(pDoc->SchID));
  }
  pDoc->WriteLog(logged);
  CCurrentDayTable& table = pDoc->GetCurrentDayTable();
  table.m_hr = table.m_pSession != nullptr && table.m_pSession->IsOpen()
                   ? table.m_pSession->ExecuteSQL(sql, params)
                   : E_FAIL;
}

struct PupilValues {
  std::string RecID, Surname, Forename, Yr_Reg, Yr, Reg, Session, Mark, House, Language;
};

// The worked-out contacts as a command's fetch step keeps them: the values move into it.
PupilContactRecord ToRecord(ContactValues&& v) {
  PupilContactRecord r;
  r.ContactTitle = std::move(v.Title1), r.ContactFirstName = std::move(v.First1);
  r.ContactLastName = std::move(v.Last1), r.ContactTitle2 = std::move(v.Title2);
  r.ContactFirstName2 = std::move(v.First2), r.ContactLastName2 = std::move(v.Last2);
  r.DayPhone = std::move(v.Home), r.Phone2 = std::move(v.Mobile1);
  r.Phone3 = std::move(v.Mobile2), r.Phone4 = std::move(v.Work1), r.Phone5 = std::move(v.Work2);
  r.Email = std::move(v.Email), r.Relationship1 = std::move(v.Rel1);
  r.Relationship2 = std::move(v.Rel2), r.Phone1Desc = std::move(v.Desc[0]);
  r.Phone2Desc = std::move(v.Desc[1]), r.Phone3Desc = std::move(v.Desc[2]);
  r.Phone4Desc = std::move(v.Desc[3]), r.Phone5Desc = std::move(v.Desc[4]);
  r.EmailDesc = std::move(v.Desc[5]);
  return r;
}

// The values a row is written from, over the worked-out contacts where they are kept: the
// row's parameters copy them once.
struct ContactView {
  std::string_view Title1, First1, Last1, Title2, First2, Last2;
  std::string_view Home, Mobile1, Mobile2, Work1, Work2, Email;
  std::string_view Rel1, Rel2;
  std::string_view Desc[6];

  explicit ContactView(const ContactValues& v)
      : Title1(v.Title1),
        First1(v.First1),
        Last1(v.Last1),
        Title2(v.Title2),
        First2(v.First2),
        Last2(v.Last2),
        Home(v.Home),
        Mobile1(v.Mobile1),
        Mobile2(v.Mobile2),
        Work1(v.Work1),
        Work2(v.Work2),
        Email(v.Email),
        Rel1(v.Rel1),
        Rel2(v.Rel2),
        Desc{v.Desc[0], v.Desc[1], v.Desc[2], v.Desc[3], v.Desc[4], v.Desc[5]} {}
  explicit ContactView(const PupilContactRecord& r)
      : Title1(r.ContactTitle),
        First1(r.ContactFirstName),
        Last1(r.ContactLastName),
        Title2(r.ContactTitle2),
        First2(r.ContactFirstName2),
        Last2(r.ContactLastName2),
        Home(r.DayPhone),
        Mobile1(r.Phone2),
        Mobile2(r.Phone3),
        Work1(r.Phone4),
        Work2(r.Phone5),
        Email(r.Email),
        Rel1(r.Relationship1),
        Rel2(r.Relationship2),
        Desc{r.Phone1Desc, r.Phone2Desc, r.Phone3Desc, r.Phone4Desc, r.Phone5Desc, r.EmailDesc} {}
};

}  // namespace

bool CCMIS::GetParentContactsFromPupil(const std::string& RecID, const std::string& Surname,
                                       const std::string& Forename, const std::string& Yr_Reg,
                                       const std::string& Yr, const std::string& Reg,
                                       const std::string& Session, const std::string& Mark,
                                       int rowExists, const std::string& House, CParvistoPDoc* pDoc,
                                       const std::string& Language) {
  std::string home, mobile, email, other, motherHome, motherWork, fatherWork, last1, last2;
  bool haveRow = false;
  const int rows = ForEachCMISRow(
      pDoc,
      "SELECT studentid,homephone,mobilephone,emailaddr,PostalTitle,MotherNm,MotherHTel,"
      "MotherWTel,FatherNm,FatherWTel,OtherPhone  FROM " +
          Prefix(pDoc) + "[NSTUPERSONAL] WHERE setid = ? AND studentid = ?",
      {OdbcParam::Text(pDoc->CleanString(pDoc->SetID, 0)),
       OdbcParam::Text(pDoc->CleanString(RecID, 0))},
      [&](const CCMIS::Row& q) {
        haveRow = true;
        home = pDoc->IgnoreHomNos ? "" : Text(q, 2);
        mobile = pDoc->IgnoreMobNos ? "" : Text(q, 3);
        email = pDoc->IgnoreEmail ? "" : Text(q, 4);
        other = pDoc->UseROIOther != 0 ? Text(q, 11) : "";
        motherHome = pDoc->UseROIMotherHome != 0 ? Text(q, 7) : "";
        motherWork = pDoc->IgnoreDayNos ? "" : Text(q, 8);
        fatherWork = pDoc->IgnoreDayNos ? "" : Text(q, 10);
        const std::string postal = Text(q, 5);
        last1 = postal.empty() ? Text(q, 6) : postal;
        last2 = postal.empty() ? Text(q, 9) : "";
        if (!other.empty()) {
          std::string* slots[] = {&fatherWork, &motherWork, &mobile, &motherHome, &home};
          bool placed = false;
          for (std::string* slot : slots) {
            if (slot->empty()) {
              *slot = other;
              placed = true;
              break;
            }
          }
          if (!placed) Log(pDoc, "No room for Other Phone: " + other);
        }
      });
  if (rows < 0) {
    // A command's fetch step leaves the pupil out and says so once, at its end.
    if (CFetchStep::Fetching()) return false;
    pDoc->WriteLog("An error occured getting Parent Contact Data");
    EndMisReads(pDoc);
    pDoc->MessageBox(kContactError, "Parvisto", MB_OK);
  }
  // Without its record the pupil is still listed, with empty contacts; an existing row
  // keeps what it had.
  if (!haveRow && rowExists != 0) return rows >= 0;
  const std::string language = LanguageNumber(pDoc, RecID, Language);
  // A command's fetch step has read what the row needs; its write step writes it. A row
  // is inserted or its contact columns updated: only that one's columns are put together.
  if (CFetchStep::Fetching()) return rows >= 0;
  if (rowExists != 0) {
    std::vector<Column>& update = RowColumns({{"ContactTitle", "", 20},
                                              {"ContactFirstName", "", 50},
                                              {"ContactLastName", last1, 50},
                                              {"ContactTitle2", "", 20},
                                              {"ContactFirstName2", "", 50},
                                              {"MotherTongue", language, 50},
                                              {"ContactLastName2", last2, 50},
                                              {"DayPhone", home, 20},
                                              {"Phone2", motherHome, 20},
                                              {"Phone3", mobile, 20},
                                              {"Phone4", motherWork, 20},
                                              {"Phone5", fatherWork, 20},
                                              {"Email", email, 75},
                                              {"Block1", "0", 0, true},
                                              {"Block2", "0", 0, true},
                                              {"Block3", "0", 0, true},
                                              {"Block4", "0", 0, true},
                                              {"Block5", "0", 0, true}});
    static const std::string kUpdate = RowSql(update, true);
    WriteRow(pDoc, RecID, update, rowExists, kUpdate);
    return rows >= 0;
  }
  const std::string school = std::to_string(pDoc->SchID);
  std::vector<Column>& insert = RowColumns({{"CallID", "0", 0, true},
                                            {"RecID", RecID, 50},
                                            {"Surname", Surname, 50},
                                            {"Forename", Forename, 50},
                                            {"Yr_Reg", Yr_Reg, 50},
                                            {"Yr", Yr, 50},
                                            {"Reg", Reg, 50},
                                            {"Session", Session, 50},
                                            {"Relationship1", "", 50},
                                            {"SchoolID", school, 0, true},
                                            {"ContactTitle", "", 20},
                                            {"ContactFirstName", "", 50},
                                            {"ContactLastName", last1, 50},
                                            {"ContactTitle2", "", 20},
                                            {"ContactFirstName2", "", 50},
                                            {"ContactLastName2", last2, 50},
                                            {"DayPhone", home, 20},
                                            {"Phone2", motherHome, 20},
                                            {"Phone3", mobile, 20},
                                            {"Phone4", motherWork, 20},
                                            {"Phone5", fatherWork, 20},
                                            {"Email", email, 75},
                                            {"Marks", Mark, 20},
                                            {"Block1", "0", 0, true},
                                            {"Block2", "0", 0, true},
                                            {"Block3", "0", 0, true},
                                            {"Block4", "0", 0, true},
                                            {"Block5", "0", 0, true},
                                            {"House", House, 50},
                                            {"Language", language, 0, true},
                                            {"MotherTongue", language, 50}});
  static const std::string kInsert = RowSql(insert, false);
  WriteRow(pDoc, RecID, insert, 0, kInsert);
  return rows >= 0;
}

namespace {

// One pupil's related contacts, and one contact's record: the statements and their values,
// the same text for the read of one pupil and for the answers a read of many keeps.
std::string RelationsSql(const CParvistoPDoc* pDoc) {
  // Equal priorities are taken in the order of the contacts' ids, the same on every run.
  return "SELECT [ContactID],[ConPriority],[ConRelat],[ParentalResp] FROM " + CCMIS::Prefix(pDoc) +
         "[NSTURELCONTACTS] WHERE [SetId]=? AND [StudentId]=? ORDER BY [ConPriority],[ContactID]";
}

std::vector<OdbcParam> RelationsParams(const std::string& set, const std::string& studentId) {
  return {OdbcParam::Text(set), OdbcParam::Text(studentId)};
}

std::string ContactSql(const CParvistoPDoc* pDoc) {
  return "SELECT [ConTitle],[Forename],[Surname],[HomePhone],[WorkPhone],"
         "[MobilePhone],[EMailAddr] FROM " +
         CCMIS::Prefix(pDoc) + "[NSCONTACTS] WHERE [ContactId]=? AND [SetId]=?";
}

std::vector<OdbcParam> ContactParams(int contactId, const std::string& set) {
  return {OdbcParam::Int(contactId), OdbcParam::Text(set)};
}

// Reads `sql` (its first column the id asked for, the others the answer of one; the ids
// bound first, then `after`) for `ids` in chunks, and keeps each id's rows as the answer
// of one, by `keep`; a chunk that cannot be read keeps nothing of its ids.
template <typename Id, typename Bind, typename Keep>
void ReadAhead(CParvistoPDoc* pDoc, const std::vector<Id>& ids, const std::string& sql, Bind bind,
               const std::vector<OdbcParam>& after, Keep keep) {
  for (size_t from = 0; from < ids.size(); from += kBoundIdsAtOnce) {
    const size_t count = std::min(kBoundIdsAtOnce, ids.size() - from);
    std::vector<OdbcParam> params = BoundIds(ids, from, bind);
    params.insert(params.end(), after.begin(), after.end());
    // Each id's answer, by the id as the statement binds it.
    auto key = [](const OdbcParam& p) {
      return p.kind == OdbcParam::Kind::Text ? p.text : std::to_string(p.integer);
    };
    std::map<std::string, CFetchStep::Rows, std::less<>> answers;
    for (size_t i = 0; i < count; ++i) answers[key(params[i])];
    // A row that names no id asked for (a database that gives the id back in another
    // form) leaves the chunk unread, rather than some pupil without its contacts.
    bool strange = false;
    std::vector<std::string_view> values;
    std::vector<bool> nulls;
    const int read = CCMIS::ReadCMISRows(pDoc, sql, params, [&](const CCMIS::Row& q) {
      const auto found = answers.find(q.GetText(0));
      if (found == answers.end()) {
        strange = true;
        return;
      }
      values.clear();
      nulls.clear();
      for (size_t c = 1; c < q.ColumnCount(); ++c) {
        values.push_back(q.GetText(c));
        nulls.push_back(q.IsNull(c));
      }
      found->second.Add(values.data(), values.size(), nulls);
    });
    if (read < 0 || strange) continue;
    for (size_t i = 0; i < count; ++i) {
      const Id& id = ids[from + i];
      keep(id, std::move(answers.find(key(params[i]))->second));
    }
  }
}

// Works the pupil's two contacts and their numbers out of its related contacts (in the
// order CMIS gives them), each contact's record read by `contact(id, row)` (its rows
// handed to `row`; -1 when it could not be read). False when a record could not be read
// in a command's fetch step: the pupil is left out then.
template <typename Contact>
bool WorkOut(CCMIS& cmis, CParvistoPDoc* pDoc, const std::vector<CCMIS::Relation>& relations,
             ContactValues& v, Contact contact) {
  bool taken1 = false, taken2 = false;
  for (const CCMIS::Relation& r : relations) {
    std::string relName;
    if (!cmis.ContactCounts(r, pDoc, &relName)) continue;
    bool found = false;
    std::string title, first, last, home, work, mobile, email;
    const int contactRows = contact(r.ContactID, [&](const CCMIS::Row& q) {
      if (found) return;
      found = true;
      title = pDoc->CleanString(CCMIS::Text(q, 1), 0);
      first = pDoc->CleanString(CCMIS::Text(q, 2), 0);
      last = pDoc->CleanString(CCMIS::Text(q, 3), 0);
      home = CCMIS::Text(q, 4);
      work = CCMIS::Text(q, 5);
      mobile = CCMIS::Text(q, 6);
      email = CCMIS::Text(q, 7);
    });
    // A contact CMIS could not be read for is not taken for one without numbers: a
    // command's fetch step leaves the pupil out and says so at its end.
    if (contactRows < 0 && CFetchStep::Fetching()) return false;
    if (!found) continue;
    // Contact 1 takes every number of its own.
    auto placeFirst = [&] {
      v.Title1 = title, v.First1 = first, v.Last1 = last, v.Rel1 = relName;
      if (!pDoc->IgnoreHomNos) v.Home = home;
      if (!pDoc->IgnoreDayNos) v.Work1 = work;
      if (!pDoc->IgnoreMobNos) v.Mobile1 = mobile;
      if (!pDoc->IgnoreEmail) v.Email = email;
    };
    if (!taken1 && r.Priority == 1) {
      placeFirst();
      taken1 = true;
    } else if (!taken2 && r.Priority <= 2) {
      v.Title2 = title, v.First2 = first, v.Last2 = last, v.Rel2 = relName;
      if (v.Home.empty() && !pDoc->IgnoreHomNos) v.Home = home;
      if (!pDoc->IgnoreDayNos) v.Work2 = work;
      if (!pDoc->IgnoreMobNos) v.Mobile2 = mobile;
      if (v.Email.empty() && !pDoc->IgnoreEmail) v.Email = email;
      taken2 = true;
    } else if (!taken1 && r.Priority <= 2) {
      // Contact 1 stays open: a later contact of this kind overwrites it again.
      placeFirst();
    }
  }
  // Only a value with a character to clean is copied (most numbers and addresses have none).
  for (std::string* s : {&v.Home, &v.Work1, &v.Mobile1, &v.Work2, &v.Mobile2, &v.Email})
    if (NeedsSqlCleaning(*s)) *s = pDoc->CleanString(*s, 0);
  pDoc->MakePhoneDescription(v.Rel1, v.Rel2, static_cast<int>(v.Home.size()),
                             static_cast<int>(v.Mobile1.size()), static_cast<int>(v.Mobile2.size()),
                             static_cast<int>(v.Work1.size()), static_cast<int>(v.Work2.size()), 0,
                             0, 0, 0, v.Desc);
  return true;
}

}  // namespace

int CCMIS::ReadRelations(const std::string& studentId, CParvistoPDoc* pDoc,
                         std::vector<Relation>& relations) {
  return ForEachCMISRow(
      pDoc, RelationsSql(pDoc),
      RelationsParams(pDoc->CleanString(pDoc->SetID, 0), pDoc->CleanString(studentId, 0)),
      [&](const CCMIS::Row& q) {
        relations.push_back({Int(q, 1), Int(q, 2), Text(q, 3), Text(q, 4)});
      });
}

void CCMIS::ReadParentContactsAhead(const std::vector<std::string>& studentIds,
                                    CParvistoPDoc* pDoc) {
  if (!CFetchStep::Fetching() || pDoc->UseRepublic != 0) return;
  const std::string P = Prefix(pDoc);
  const std::string set = pDoc->CleanString(pDoc->SetID, 0);
  // Each pupil once, as its own statement binds it.
  std::vector<std::string> pupils;
  pupils.reserve(studentIds.size());
  std::unordered_set<std::string_view> seen;  // over `pupils`, whose room is not moved
  seen.reserve(studentIds.size());
  for (const std::string& id : studentIds) {
    std::string clean = pDoc->CleanString(id, 0);
    if (seen.count(clean) != 0) continue;
    pupils.push_back(std::move(clean));
    seen.insert(pupils.back());
  }
  const std::string relationsSql = RelationsSql(pDoc), contactSql = ContactSql(pDoc);
  // The relations of the pupils, each pupil's in the order its own statement gives them.
  std::vector<int> contacts;
  std::set<int> contactSeen;
  std::map<std::string, CFetchStep::Rows> relationsOf;  // by the pupil's id as bound
  std::map<int, CFetchStep::Rows> records;              // by contact
  ReadAhead(
      pDoc, pupils,
      "SELECT [Ids].[Id],[R].[ContactID],[R].[ConPriority],[R].[ConRelat],[R].[ParentalResp] "
      "FROM " +
          BoundIdTable() + " AS [Ids] JOIN " + P +
          "[NSTURELCONTACTS] AS [R] ON [R].[StudentId]=[Ids].[Id] AND [R].[SetId]=? "
          "ORDER BY [Ids].[Id],[R].[ConPriority],[R].[ContactID]",
      [](const std::string& id) { return OdbcParam::Text(id); }, {OdbcParam::Text(set)},
      [&](const std::string& id, CFetchStep::Rows rows) {
        for (size_t i = 0; i < rows.count; ++i) {
          const std::string_view first = rows.Value(i, 0);
          const int contact = Int(Row(&first, 1, rows.nulls, i * rows.columns), 1);
          if (contactSeen.insert(contact).second) contacts.push_back(contact);
        }
        relationsOf[id] = std::move(rows);
      });
  // Their contacts' records.
  ReadAhead(
      pDoc, contacts,
      "SELECT [Ids].[Id],[C].[ConTitle],[C].[Forename],[C].[Surname],[C].[HomePhone],"
      "[C].[WorkPhone],[C].[MobilePhone],[C].[EMailAddr] FROM " +
          BoundIdTable() + " AS [Ids] JOIN " + P +
          "[NSCONTACTS] AS [C] ON [C].[ContactId]=[Ids].[Id] AND [C].[SetId]=?",
      [](int id) { return OdbcParam::Int(id); }, {OdbcParam::Text(set)},
      [&](int id, CFetchStep::Rows rows) { records[id] = std::move(rows); });
  // Each pupil whose relations and whose counted contacts' records all came has its
  // contacts worked out now, as its own reads would work them out from these answers.
  // By the id as the search has it (over `studentIds`) / as bound (over `relationsOf`).
  std::unordered_set<std::string_view> worked, done;
  // Room for one pupil's relations and one answer's row at a time, the same for each.
  std::vector<Relation> relations;
  std::vector<std::string_view> values, fields;
  for (const std::string& id : studentIds) {
    if (!worked.insert(id).second) continue;
    const auto found = relationsOf.find(pDoc->CleanString(id, 0));
    if (found == relationsOf.end()) continue;
    const CFetchStep::Rows& answer = found->second;
    relations.clear();
    values.resize(answer.columns);
    for (size_t i = 0; i < answer.count; ++i) {
      for (size_t c = 0; c < answer.columns; ++c) values[c] = answer.Value(i, c);
      const Row q(values.data(), answer.columns, answer.nulls, i * answer.columns);
      relations.push_back({Int(q, 1), Int(q, 2), Text(q, 3), Text(q, 4)});
    }
    ContactValues v;
    const bool complete = WorkOut(*this, pDoc, relations, v, [&](int contactId, auto&& row) {
      const auto record = records.find(contactId);
      if (record == records.end()) return -1;
      const CFetchStep::Rows& r = record->second;
      fields.resize(r.columns);
      for (size_t i = 0; i < r.count; ++i) {
        for (size_t c = 0; c < r.columns; ++c) fields[c] = r.Value(i, c);
        row(Row(fields.data(), r.columns, r.nulls, i * r.columns));
      }
      return static_cast<int>(r.count);
    });
    if (!complete) continue;
    CFetchStep::KeepWorkedContacts(id, ToRecord(std::move(v)));
    done.insert(found->first);
  }
  // The answers themselves, for a pupil whose contacts were not worked out here: its own
  // statements ask them (a pupil worked out asks nothing more).
  bool anyLeft = false;
  for (auto& [id, rows] : relationsOf) {
    if (done.count(id) != 0) continue;
    anyLeft = true;
    KeepAnswerAhead(relationsSql, RelationsParams(set, id), std::move(rows));
  }
  if (anyLeft)
    for (auto& [id, rows] : records)
      KeepAnswerAhead(contactSql, ContactParams(id, set), std::move(rows));
}

bool CCMIS::ContactCounts(const Relation& r, CParvistoPDoc* pDoc, std::string* relName) {
  std::string name;
  int allowed = IsRelationSelected(r.Relat, pDoc, name);
  if (relName) *relName = name;
  if (pDoc->ParResp == 1 && r.Priority <= 0) allowed = 0;
  return (pDoc->ParResp == 0 && r.Resp == "Y") || (pDoc->ParResp == 1 && allowed == 1);
}

bool CCMIS::GetParentContacts(const std::string& RecID, const std::string& Surname,
                              const std::string& Forename, const std::string& Yr_Reg,
                              const std::string& Yr, const std::string& Reg,
                              const std::string& Session, const std::string& Mark, int rowExists,
                              const std::string& House, CParvistoPDoc* pDoc,
                              const std::string& Language) {
  ContactValues workedOut;
  int rows = 0;
  // The contacts a command's fetch step worked out from CMIS's answers (reading many
  // pupils at once, or this one's own) are taken as they were worked out: the same
  // answers, kept then, would give the same by the same rules and settings.
  const PupilContactRecord* worked = CFetchStep::WorkedContacts(RecID);
  if (worked != nullptr && CFetchStep::Fetching()) return true;
  if (worked == nullptr) {
    ContactValues& v = workedOut;
    const std::string set = pDoc->CleanString(pDoc->SetID, 0);
    std::vector<Relation> relations;
    rows = ReadRelations(RecID, pDoc, relations);
    if (rows < 0) {
      // A command's fetch step leaves the pupil out and says so once, at its end.
      if (CFetchStep::Fetching()) return false;
      pDoc->WriteLog("An error occured getting Parent Contact Data");
      EndMisReads(pDoc);
      pDoc->MessageBox(kContactError, "Parvisto", MB_OK);
      if (rowExists != 0) return false;
    }

    const std::string contactSql = ContactSql(pDoc);
    if (!WorkOut(*this, pDoc, relations, v, [&](int contactId, auto&& row) {
          return ForEachCMISRow(pDoc, contactSql, ContactParams(contactId, set), row);
        }))
      return false;
  }
  const std::string language = LanguageNumber(pDoc, RecID, Language);
  // A command's fetch step has read what the row needs, and keeps it worked out; its
  // write step writes it. A row is inserted or its contact columns updated: only that
  // one's columns are put together.
  if (CFetchStep::Fetching()) {
    if (rows >= 0) CFetchStep::KeepWorkedContacts(RecID, ToRecord(std::move(workedOut)));
    return rows >= 0;
  }
  const ContactView v = worked != nullptr ? ContactView(*worked) : ContactView(workedOut);
  if (rowExists != 0) {
    std::vector<Column>& update = RowColumns({{"ContactTitle", v.Title1, 20},
                                              {"ContactFirstName", v.First1, 50},
                                              {"ContactLastName", v.Last1, 50},
                                              {"ContactTitle2", v.Title2, 20},
                                              {"ContactFirstName2", v.First2, 50},
                                              {"Phone1Desc", v.Desc[0], 50},
                                              {"Phone2Desc", v.Desc[1], 50},
                                              {"Phone3Desc", v.Desc[2], 50},
                                              {"Phone4Desc", v.Desc[3], 50},
                                              {"Phone5Desc", v.Desc[4], 50},
                                              {"EmailDesc", v.Desc[5], 50},
                                              {"MotherTongue", language, 50},
                                              {"ContactLastName2", v.Last2, 50},
                                              {"DayPhone", v.Home, 20},
                                              {"Phone2", v.Mobile1, 20},
                                              {"Phone3", v.Mobile2, 20},
                                              {"Phone4", v.Work1, 20},
                                              {"Phone5", v.Work2, 20},
                                              {"Email", v.Email, 75},
                                              {"Block1", "0", 0, true},
                                              {"Block2", "0", 0, true},
                                              {"Block3", "0", 0, true},
                                              {"Block4", "0", 0, true},
                                              {"Block5", "0", 0, true},
                                              {"Relationship1", v.Rel1, 50},
                                              {"Relationship2", v.Rel2, 50}});
    static const std::string kUpdate = RowSql(update, true);
    WriteRow(pDoc, RecID, update, rowExists, kUpdate);
    return rows >= 0;
  }
  const std::string school = std::to_string(pDoc->SchID);
  std::vector<Column>& insert = RowColumns({{"CallID", "0", 0, true},
                                            {"RecID", RecID, 50},
                                            {"Surname", Surname, 50},
                                            {"Forename", Forename, 50},
                                            {"Yr_Reg", Yr_Reg, 50},
                                            {"Yr", Yr, 50},
                                            {"Reg", Reg, 50},
                                            {"Session", Session, 50},
                                            {"Relationship1", v.Rel1, 50},
                                            {"Relationship2", v.Rel2, 50},
                                            {"SchoolID", school, 0, true},
                                            {"ContactTitle", v.Title1, 20},
                                            {"ContactFirstName", v.First1, 50},
                                            {"ContactLastName", v.Last1, 50},
                                            {"ContactTitle2", v.Title2, 20},
                                            {"ContactFirstName2", v.First2, 50},
                                            {"ContactLastName2", v.Last2, 50},
                                            {"DayPhone", v.Home, 20},
                                            {"Phone2", v.Mobile1, 20},
                                            {"Phone3", v.Mobile2, 20},
                                            {"Phone4", v.Work1, 20},
                                            {"Phone5", v.Work2, 20},
                                            {"Email", v.Email, 75},
                                            {"Marks", Mark, 20},
                                            {"Block1", "0", 0, true},
                                            {"Block2", "0", 0, true},
                                            {"Block3", "0", 0, true},
                                            {"Block4", "0", 0, true},
                                            {"Block5", "0", 0, true},
                                            {"House", House, 50},
                                            {"Language", language, 0, true},
                                            {"Phone1Desc", v.Desc[0], 50},
                                            {"Phone2Desc", v.Desc[1], 50},
                                            {"Phone3Desc", v.Desc[2], 50},
                                            {"Phone4Desc", v.Desc[3], 50},
                                            {"Phone5Desc", v.Desc[4], 50},
                                            {"EmailDesc", v.Desc[5], 50},
                                            {"MotherTongue", language, 50}});
  static const std::string kInsert = RowSql(insert, false);
  WriteRow(pDoc, RecID, insert, 0, kInsert);
  return rows >= 0;
}
