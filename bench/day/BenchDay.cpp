// The demo school's day in one run, at 2,000 pupils (about 300 absent or late) and at
// 10,000 (the same share absent), or at the sizes given: pv_bench_day [--pupils N[,N...]]
// [--absent N] (--absent: the absent pupils of the largest school). After the tables of
// each size, the smallest and the largest school side by side with each figure's growth.
//
// First the real program goes through the day, one start a step as staff would: the first
// start of the day (rollover and pupil import), a later start, Get Absent Students, Get
// Late Students and Send/Receive twice; each start is timed to its main window and the
// peak resident memory of every run is kept.
//
// Then the day's phases run through the document one after the other, each beside its
// anchor, which does the work the program must do and no more, the fastest way the
// libraries allow: raw SQLite (and, as a second anchor, bare ODBC calls through the same
// driver) and bare libcurl over one kept connection a run. The pupil import, counted first
// and its houses named; the absence and the late search, each in a transaction of its own
// as each command makes it, listing only free pupils not listed already, each with its
// contacts by the program's rules and every column the program writes (SearchAnchor.h); the
// validation pass's reads, row rules and changed columns (ValidationAnchor.h); the
// last-absent lookup; and each Send/Receive's steps: the version and amended reports, the
// calls up under the upload lock with their bodies built from the rows (UploadFloor.h),
// the identifier check with its reply read and the rows it names looked up, the results
// applied onto the rows they merge with, read first, and the blocked and added numbers
// read, built and posted (BlocksAnchor.h).
// Each anchor posts to a simulator of its own, reset and set up as the program's is when the
// phases begin and sent the requests the program sent, so that each reply an anchor reads
// is the one the program read, not one its own or the program's requests filled.
// Each phase's work check counts what both sides did, from their databases where they
// hold it; the identifier checks count the pairs each side read, from the replies. Under
// callgrind (bench/count-instructions.sh) each side of each phase is
// counted under its name. Prints the table, the ratio of the whole day to the anchors'
// sum, each command of the program beside the phases it runs, and the targets.
//
// pv_bench_day --mis KIND (a kind of scripts/run-demo.sh --mis, or all) instead goes
// through the day of that MIS (each MIS in turn), the school given in its shape: each phase
// of the real program beside its anchor (MisDayPhases.h).
#include <curl/curl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/AnchorDb.h"
#include "bench/BenchHelpers.h"
#include "calllist/CallListModel.h"
#include "calllist/CallListRow.h"
#include "calllist/UnableReason.h"
#include "cmis/CMIS.h"
#include "core/FetchStep.h"
#include "core/MainFrameModel.h"
#include "core/ParvistoPDoc.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/XmlDocument.h"
#include "server/BlockUpload.h"
#include "server/ResultsXml.h"
#include "server/UploadPending.h"
#include "bench/BareCurlLoop.h"
#include "bench/BlocksAnchor.h"
#include "bench/CountCalibration.h"
#include "bench/InstructionCount.h"
#include "bench/UploadFloor.h"
#include "bench/SearchAnchor.h"
#include "bench/ValidationAnchor.h"
#include "calllist/DocRuleSettings.h"
#include "bench/day/BenchWorkstation.h"
#include "bench/day/MisDayPhases.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

using bench::Clock;
using bench::RowsOf;
using bench::Seconds;
using pv::testing::SimProcess;
using namespace bench::day;

// ---- The anchors ----

// What the pupil import did: the pupils it wrote, and those it counted on roll first.
struct ImportCounts {
  int rows = 0;
  int counted = -1;  // -1: CMIS gave no count
};

// The pupils into Temp2, in one transaction: the pupils on roll counted first (nothing is
// read or written for a school without pupils, nor when CMIS gives no count: the list is
// emptied at the day's rollover, so no house of it is left to name), the set's house
// names read, and each pupil of the list written with its house's name where the set
// names its house number (a name that is itself a house number is followed on, as the
// program's rename of the numbers does).
template <typename Db>
double RawImport(const std::string& cmisFile, const std::string& localFile, ImportCounts* counts) {
  bench::UncountedOpen<Db> cmisOpen(cmisFile), localOpen(localFile);
  Db &cmis = *cmisOpen, &local = *localOpen;
  const auto start = Clock::now();
  const std::string set = "'" + SetId() + "'";
  *counts = ImportCounts();
  {
    auto count =
        cmis.Prepare("SELECT COUNT(*) FROM NSTUPERSONAL P, STUDENTS S WHERE P.setId=" + set +
                     " AND S.SetId=" + set + " AND LeftSchool='N' AND P.StudentId=S.StudentId");
    if (!count->Step()) return Seconds(start);
    counts->counted = count->Int(0);
  }
  if (counts->counted == 0) return Seconds(start);
  // The house names first, so that each pupil is written named as it is read.
  std::vector<std::pair<std::string, std::string>> houses;  // number, name
  {
    auto read = cmis.Prepare("SELECT NAME, RecordNum FROM NSTUHOUSE1 WHERE SetId=" + set);
    while (read->Step()) houses.emplace_back(read->Text(1), read->Text(0));
  }
  // Each house number's final name: its name, followed on where that is a number too.
  std::unordered_map<std::string, std::string> named;
  for (const auto& [number, name] : houses) {
    if (named.count(number) != 0) continue;
    std::string value = number;
    for (const auto& [laterNumber, laterName] : houses)
      if (value == laterNumber) value = laterName;
    named.emplace(number, value);
  }
  local.Begin();
  auto read = cmis.Prepare(
      "SELECT P.StudentId, Surname, Forename, CourseYear, S.ClassGroupID, S.House1, Cat12 "
      "FROM NSTUPERSONAL P, STUDENTS S WHERE P.setId=" +
      set + " AND S.SetId=" + set + " AND LeftSchool='N' AND P.StudentId=S.StudentId");
  auto insert = local.Prepare(
      "INSERT INTO Temp2 (Forename, RecID, Surname, Yr_Reg, Yr, Reg, House, Language) VALUES "
      "(?,?,?,?,?,?,?,?)");
  while (read->Step()) {
    std::string house = read->Text(5);
    const auto name = named.find(house);
    if (name != named.end()) house = name->second;
    // A school without class group names: the class is the year and the group.
    const std::string values[] = {
        read->Text(2), read->Text(0), read->Text(1), read->Text(3) + read->Text(4),
        read->Text(3), read->Text(4), house,         read->Text(6)};
    for (int v = 0; v < 8; ++v) insert->Bind(v + 1, values[v]);
    insert->Step();
    insert->Reset();
    ++counts->rows;
  }
  insert.reset();
  local.Commit();
  return Seconds(start);
}

// The count of pupils on roll that the program logged at its pupil import, -1 when it
// logged none: its log files under `folder` read.
int LoggedPupilCount(const std::string& folder) {
  const std::string said = "Students for setid " + SetId() + " : ";
  int count = -1;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(said);
      if (at != std::string::npos) count = std::atoi(line.c_str() + at + said.size());
    }
  }
  return count;
}

// A workstation's filters of the pupils the searches may list, read once a search.
struct PupilFilters {
  bool byRegAndYear = false;  // a filter setup: the class and the year filtered apart
  std::vector<std::pair<int, std::string>> rows;  // kind, value (upper case)
};

// Text as the NOCASE columns compare it.
std::string Upper(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// One of the two searches, as each command makes its own: the day's pupils with one of
// `categories` (the mark values of its codes), each with its relations and contacts by the
// program's rules (SearchAnchor.h), into one CurrentDay row of
// `session` with every column the program writes, in one transaction. A pupil is listed
// only when it is free (not taken, not left out by the workstation's filters) and not on
// the session's call list already; one that is there stays marked as taken.
template <typename Db>
double RawSearch(const std::string& cmisFile, const std::string& localFile,
                 const std::string& categories, const std::string& session, int workstation,
                 bool filterSetup, const bench::SearchContactRules& contactRules, int* rows) {
  bench::UncountedOpen<Db> cmisOpen(cmisFile), localOpen(localFile);
  Db &cmis = *cmisOpen, &local = *localOpen;
  const std::tm tm = Now();
  const std::string day = "Day" + std::to_string(tm.tm_mday);
  const auto start = Clock::now();
  local.Begin();
  auto marks = cmis.Prepare(
      "SELECT StudentId, RollCallId, " + day + " FROM NSTUATTDATA WHERE " + day + " IN (" +
      categories + ") AND CalYear=" + std::to_string(tm.tm_year + 1900) +
      " AND CalMonth=" + std::to_string(tm.tm_mon + 1) + " ORDER BY " + day + ", rowid");
  // The mark as its code, as the list shows it.
  auto code = [](const std::string& value) {
    static const char* const codes[] = {"N", "I", "M", "O", "L"};
    const int v = std::atoi(value.c_str());
    return v >= 5 && v <= 9 ? std::string(codes[v - 5]) : value;
  };
  // The workstation's filters, and the session's call list, each read once.
  PupilFilters filters;
  filters.byRegAndYear = filterSetup;
  {
    auto read = local.Prepare("SELECT ID, FilterData FROM Filter WHERE WSID = ?");
    read->Bind(1, workstation);
    while (read->Step()) {
      const int kind = read->Int(0);
      const std::string value = read->Text(1);
      if (!read->Null(1)) filters.rows.emplace_back(kind, Upper(value));
    }
  }
  std::unordered_set<std::string> listed;
  {
    auto read = local.Prepare("SELECT RecID FROM CurrentDay WHERE SchoolID = ? AND Session = ?");
    read->Bind(1, kSchool);
    read->Bind(2, session);
    while (read->Step()) {
      const std::string id = read->Text(0);
      if (!read->Null(0)) listed.insert(Upper(id));
    }
  }
  // Whether a filter of `kind` (any kind: -1) leaves out a pupil's value.
  auto leftOut = [&filters](const std::string& value, bool null, int kind) {
    if (null || filters.rows.empty()) return false;
    const std::string key = Upper(value);
    for (const auto& [k, v] : filters.rows)
      if ((kind < 0 || k == kind) && v == key) return true;
    return false;
  };
  const std::map<std::string, bench::RelationCode> codes = bench::ReadRelationCodes(local);
  auto pupil = local.Prepare(
      "SELECT Forename, Surname, Yr_Reg, Yr, Reg, House, Language FROM Temp2 WHERE RecID = ? "
      "AND (Selected = 0 OR Selected IS NULL)");
  auto taken = local.Prepare("UPDATE Temp2 SET Selected = -1 WHERE RecID = ?");
  auto relations = cmis.Prepare(
      "SELECT ContactID, ConPriority, ConRelat, ParentalResp FROM NSTURELCONTACTS WHERE SetId = ? "
      "AND StudentId = ? ORDER BY ConPriority, ContactID");
  auto contact = cmis.Prepare(
      "SELECT ConTitle, Forename, Surname, HomePhone, WorkPhone, MobilePhone, EMailAddr FROM "
      "NSCONTACTS WHERE ContactId = ? AND SetId = ?");
  // The program's columns; its constants (the call id, the school, the five blocks) as
  // literals.
  auto row = local.Prepare(
      "INSERT INTO CurrentDay (CallID, RecID, Surname, Forename, Yr_Reg, Yr, Reg, Session, "
      "Relationship1, Relationship2, SchoolID, ContactTitle, ContactFirstName, ContactLastName, "
      "ContactTitle2, ContactFirstName2, ContactLastName2, DayPhone, Phone2, Phone3, Phone4, "
      "Phone5, Email, Marks, Block1, Block2, Block3, Block4, Block5, House, Language, Phone1Desc, "
      "Phone2Desc, Phone3Desc, Phone4Desc, Phone5Desc, EmailDesc, MotherTongue) VALUES "
      "(0,?,?,?,?,?,?,?,?,?," +
      std::to_string(kSchool) + ",?,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0,0,0,?,?,?,?,?,?,?,?,?)");
  while (marks->Step()) {
    const std::string id = marks->Text(0);
    std::string p[7];
    bool null[7] = {};
    bool free = false;
    pupil->Bind(1, id);
    if (pupil->Step()) {
      free = true;
      for (int c = 0; c < 7; ++c) {
        p[c] = pupil->Text(c);
        null[c] = pupil->Null(c);
      }
    }
    pupil->Reset();
    // Forename, Surname, Yr_Reg, Yr, Reg, House: the filters by kind (class 0, year 1,
    // house 2, pupil 3), the class and year apart under a filter setup.
    if (free && !filters.rows.empty())
      free = !(filters.byRegAndYear ? leftOut(p[4], null[4], 0) || leftOut(p[3], null[3], 1)
                                    : leftOut(p[2], null[2], -1)) &&
             !leftOut(p[5], null[5], 2) && !leftOut(id, false, 3);
    // A pupil without a name is not listed.
    if (!free || p[0].size() < 2 || p[1].size() < 2) continue;
    if (!listed.insert(Upper(id)).second) {
      taken->Bind(1, id);
      taken->Step();
      taken->Reset();
      continue;
    }
    const bench::ListedContacts c =
        bench::ContactsOf(CleanString(id, 0), contactRules, codes, *relations, *contact);
    const int language = bench::LanguageNumber(contactRules, p[6]);
    // Forename, Surname, Yr_Reg, Yr, Reg, House are p[0] to p[5].
    const std::pair<const std::string*, size_t> texts[] = {
        {&id, 50},       {&p[1], 50},      {&p[0], 50},      {&p[2], 50},     {&p[3], 50},
        {&p[4], 50},     {&session, 50},   {&c.rel1, 50},    {&c.rel2, 50},   {&c.title1, 20},
        {&c.first1, 50}, {&c.last1, 50},   {&c.title2, 20},  {&c.first2, 50}, {&c.last2, 50},
        {&c.home, 20},   {&c.mobile1, 20}, {&c.mobile2, 20}, {&c.work1, 20},  {&c.work2, 20},
        {&c.email, 75}};
    int at = 1;
    for (const auto& [value, width] : texts) row->Bind(at++, bench::ColumnText(*value, width));
    row->Bind(at++, bench::ColumnText(code(marks->Text(2)), 20));
    row->Bind(at++, bench::ColumnText(p[5], 50));
    row->Bind(at++, language);
    for (const std::string& desc : c.desc) row->Bind(at++, bench::ColumnText(desc, 50));
    row->Bind(at++, bench::ColumnText(std::to_string(language), 50));
    row->Step();
    row->Reset();
    ++*rows;
  }
  pupil.reset();
  taken.reset();
  row.reset();
  local.Commit();
  return Seconds(start);
}

// The validation pass's reads and writes (ValidationAnchor.h), in one transaction.
template <typename Db>
double RawValidation(const std::string& localFile, const calllist::CallRuleSettings& settings,
                     bench::ValidationCounts* counts) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  local.Begin();
  *counts = bench::ValidateListedRows(local, settings);
  local.Commit();
  return Seconds(start);
}

// The identifier check after the upload: its request built and posted, the reply's pairs
// read, the rows they name looked up by one statement and the pairs that change a row
// written in one transaction (none, when the upload gave every row its identifier).
template <typename Db>
double RawCallIdCheck(bench::BarePoster& poster, const std::string& localFile,
                      const SimProcess::Request& program, int* pairs, int* changed) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  SimProcess::Request request = program;
  request.body = "SchoolID=" + std::to_string(kSchool);
  CXmlDocument xml;
  xml.LoadXML(poster.Post(request));
  std::vector<std::pair<int, int>> ids;
  std::string rows;
  for (const CXmlNode& r : xml.GetElementsByTagName("Anything")) {
    ids.emplace_back(std::atoi(r.ChildText("ClientRecID").c_str()),
                     std::atoi(r.ChildText("call_ID").c_str()));
    rows += (rows.empty() ? "" : ",") + std::to_string(ids.back().first);
  }
  *pairs = static_cast<int>(ids.size());
  *changed = 0;
  std::unordered_map<int, int> held;
  if (!rows.empty()) {
    auto read = local.Prepare(
        "SELECT DOSRecID, CallID FROM CurrentDay WHERE CallID IS NOT NULL AND DOSRecID IN (" +
        rows + ")");
    while (read->Step()) held[read->Int(0)] = read->Int(1);
  }
  std::unique_ptr<typename Db::Stmt> give;
  for (const auto& [row, id] : ids) {
    const auto found = held.find(row);
    if (found == held.end() || found->second >= id) continue;
    if (!give) {
      local.Begin();
      give = local.Prepare(
          "UPDATE CurrentDay SET CallID = ?, Status = 'Press send/rec again to update', "
          "Response1 = 'None', TimeAdded = ? WHERE DOSRecID = ? AND CallID < ?");
    }
    give->Bind(1, id);
    give->Bind(2, std::string("09:00:00"));
    give->Bind(3, row);
    give->Bind(4, id);
    give->Step();
    give->Reset();
    found->second = id;
    ++*changed;
  }
  if (give) {
    give.reset();
    local.Commit();
  }
  return Seconds(start);
}

// The blocked and added numbers (BlocksAnchor.h) posted over one connection.
template <typename Db>
double RawBlocks(bench::BarePoster& poster, const std::string& localFile,
                 const std::vector<std::string>& queries,
                 const std::vector<SimProcess::Request>& program, bench::BlocksCounts* counts) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  *counts = bench::PostBlocks(poster, local, queries, program);
  return Seconds(start);
}

// What the results written did: the records applied and the call rows read for them.
struct ResultCounts {
  int records = 0;
  int rowsRead = 0;
};

// The results of a GetResp reply written into CurrentDay in one transaction. Each result
// is merged with its call's row, so the rows are read first, all by one statement (each
// call's first row in the list's order `orderBy`): a name the reply brings back with
// letters lost keeps the row's, and a text message is joined onto the one the row holds
// when the result before was the same call's. Each row is then written by its key; its
// indexed columns (session and school) only when the result changes them.
template <typename Db>
double RawResults(const std::string& localFile, const std::string& reply,
                  const std::string& orderBy, ResultCounts* counts) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  CXmlDocument xml;
  xml.LoadXML(reply);
  const std::vector<CXmlNode> calls = xml.GetElementsByTagName("Call");
  // The columns merged with the row's, as the read gives them.
  static const char* const kMerged[] = {"Forename",      "Surname",           "Yr_Reg",
                                        "ContactTitle",  "ContactFirstName",  "ContactLastName",
                                        "ContactTitle2", "ContactFirstName2", "ContactLastName2",
                                        "TextMessage"};
  static const char* const kNames[] = {"first_name", "last_name",         "class_ID",
                                       "title1",     "parent_firstname",  "parent_lastname",
                                       "title2",     "parent2_firstname", "parent2_lastname"};
  struct Held {
    int key = 0;
    int school = 0;
    std::string session;
    std::string merged[10];
  };
  // The rows are read under the transaction that writes them, so that no other
  // workstation changes them in between.
  local.Begin();
  std::unordered_map<int, Held> rows;
  std::string ids;
  for (const CXmlNode& r : calls) {
    // A call identifier is a whole number, written into the statement as one.
    const int id = std::atoi(r.ChildText("call_ID").c_str());
    if (id > 0) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  }
  if (!ids.empty()) {
    std::string select = "SELECT CallID, DOSRecID, SchoolID, Session";
    for (const char* column : kMerged) select += std::string(", ") + column;
    select += " FROM CurrentDay WHERE CallID IN (" + ids + ")" +
              (orderBy.empty() ? std::string() : " ORDER BY " + orderBy);
    auto read = local.Prepare(select);
    while (read->Step()) {
      Held& held = rows[read->Int(0)];
      if (held.key != 0) continue;  // the call's first row only
      held.key = read->Int(1);
      held.school = read->Int(2);
      held.session = read->Text(3);
      for (int c = 0; c < 10; ++c) held.merged[c] = read->Text(c + 4);
      ++counts->rowsRead;
    }
  }
  const std::string set =
      "Response1 = ?, MsgPath = ?, TimeResponse = ?, TimeAdded = ?, Response2 = ?, "
      "DateExpected = ?, Forename = ?, Surname = ?, Yr_Reg = ?, ContactTitle = ?, "
      "ContactFirstName = ?, ContactLastName = ?, ContactTitle2 = ?, ContactFirstName2 = ?, "
      "ContactLastName2 = ?, Language = ?, Status = ?, TextReplyNo = ?, LastNo = ?, "
      "TextMessage = ?";
  auto write = local.Prepare("UPDATE CurrentDay SET " + set + " WHERE DOSRecID = ?");
  std::unique_ptr<typename Db::Stmt> moved;
  int last = 0;
  for (const CXmlNode& r : calls) {
    const int id = std::atoi(r.ChildText("call_ID").c_str());
    const auto found = rows.find(id);
    if (found == rows.end() || found->second.key == 0) continue;
    Held& held = found->second;
    // The session as the list names it.
    std::string session = r.ChildText("reason");
    static const std::pair<const char*, const char*> kSessions[] = {{"pre", "AM"},
                                                                    {"post", "PM"},
                                                                    {"late am", "LATE AM"},
                                                                    {"late pm", "LATE PM"},
                                                                    {"late", "LATE"}};
    for (const auto& [word, name] : kSessions)
      if (session == word) session = name;
    const bool same = held.session == session && held.school == kSchool;
    if (!same && !moved)
      moved = local.Prepare("UPDATE CurrentDay SET " + set +
                            ", Session = ?, SchoolID = ? WHERE DOSRecID = ?");
    typename Db::Stmt& statement = same ? *write : *moved;
    const char* plain[] = {"action2", "msgpath",     "time2",
                           "date_in", "main_reason", "date_expected"};
    int i = 1;
    for (const char* name : plain) statement.Bind(i++, r.ChildText(name));
    for (int n = 0; n < 9; ++n) {
      std::string value = r.ChildText(kNames[n]);
      if (results::IsLossierCopy(value, held.merged[n])) value = held.merged[n];
      statement.Bind(i++, value);
      held.merged[n] = value;
    }
    statement.Bind(i++, std::atoi(r.ChildText("language_id").c_str()));
    statement.Bind(i++, r.ChildText("action1"));
    std::string mobile = r.ChildText("lastmobile");
    if (mobile.compare(0, 3, "(44") == 0) mobile = "(0" + mobile.substr(3);
    statement.Bind(i++, mobile);
    statement.Bind(i++, r.ChildText("last_no"));
    const std::string text = r.ChildText("reply");
    held.merged[9] = results::JoinResultText(held.merged[9], text.empty() ? text : "<" + text + ">",
                                             mobile, id == last);
    last = id;
    statement.Bind(i++, held.merged[9]);
    if (!same) {
      statement.Bind(i++, session);
      statement.Bind(i++, kSchool);
      held.session = session;
      held.school = kSchool;
    }
    statement.Bind(i, held.key);
    statement.Step();
    statement.Reset();
    ++counts->records;
  }
  write.reset();
  moved.reset();
  local.Commit();
  return Seconds(start);
}

// The calls of a GetResp reply that have a row in a database file: the rows a side must
// read before it applies the reply's results (read outside any timer).
long long CallRowsOf(const std::string& file, const std::string& reply) {
  CXmlDocument xml;
  xml.LoadXML(reply);
  std::string ids;
  for (const CXmlNode& r : xml.GetElementsByTagName("Call")) {
    const int id = std::atoi(r.ChildText("call_ID").c_str());
    if (id > 0) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  }
  if (ids.empty()) return 0;
  return RowsOf(file, "(SELECT DISTINCT CallID FROM CurrentDay WHERE CallID IN (" + ids + "))",
                "1");
}

// The last-absence dates of `rows` rows written in one transaction.
template <typename Db>
double RawLastAbsent(const std::string& localFile, const std::vector<std::string>& replies) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  // The rows still without a last absence, read as the program reads them before it asks:
  // the replies answer them in that order (the program posted them so).
  std::vector<std::string> recIds;
  {
    auto rows = local.Prepare(
        "SELECT RecID, Language FROM CurrentDay WHERE LastAbsent IS NULL AND SchoolID = ?");
    rows->Bind(1, kSchool);
    while (rows->Step()) recIds.push_back(rows->Text(0));
  }
  local.Begin();
  {
    auto write = local.Prepare(
        "UPDATE CurrentDay SET LastAbsent = ?, DateExpected = ? WHERE RecID = ? AND SchoolID "
        "= ? AND LastAbsent IS NULL");
    static const char* const kDays[] = {"", "Mon ", "Tue ", "Wed ", "Thu ", "Fri ", ""};
    for (size_t i = 0; i < replies.size(); ++i) {
      // Each reply read: the last absence, its weekday before it, and the date expected.
      std::string last, expected;
      CXmlDocument xml;
      if (xml.LoadXML(replies[i]))
        for (const CXmlNode& absent : xml.GetElementsByTagName("Absent")) {
          last = absent.ChildText("last_absent");
          expected = absent.ChildText("date_expected");
          break;
        }
      std::tm day{};
      if (last.size() > 1 &&
          std::sscanf(last.c_str(), "%d/%d/%d", &day.tm_mday, &day.tm_mon, &day.tm_year) == 3) {
        day.tm_mon -= 1;
        day.tm_year -= 1900;
        day.tm_hour = 12;
        day.tm_isdst = -1;
        std::mktime(&day);
        last = kDays[day.tm_wday] + last;
      }
      write->Bind(1, last.empty() ? std::string("-") : last);
      // A date expected is kept only when it is still to come.
      std::tm when{};
      bool toCome = false;
      if (std::sscanf(expected.c_str(), "%d/%d/%d", &when.tm_mday, &when.tm_mon, &when.tm_year) ==
          3) {
        when.tm_mon -= 1;
        when.tm_year -= 1900;
        when.tm_isdst = -1;
        toCome = std::mktime(&when) > std::time(nullptr);
      }
      write->Bind(2, toCome ? expected : std::string("No date provided"));
      write->Bind(3, i < recIds.size() ? recIds[i] : std::string());
      write->Bind(4, kSchool);
      write->Step();
      write->Reset();
    }
  }
  local.Commit();
  return Seconds(start);
}

// What the list's fill takes from the document: the workstation's filters as the view's
// WHERE, its order, and what the lines are built with.
struct ListSettings {
  std::string where, orderBy;
  int filtersetup = 0;
  bool hideCancelled = false;
  const LanguageEntry* languages = nullptr;
  int languageCount = 0;
  calllist::CallRuleSettings rules;
};

// The list filled as the view fills it: the school's rows the workstation's filters leave,
// read in the view's order, each built into the line the list shows (its reason, its
// script's name, why a row cannot be called).
template <typename Db>
double RawList(const std::string& localFile, const ListSettings& settings,
               std::vector<CallListLine>* lines) {
  bench::UncountedOpen<Db> localOpen(localFile);
  Db& local = *localOpen;
  const auto start = Clock::now();
  lines->clear();
  auto read = local.Prepare(
      "SELECT DOSRecID, RecID, Surname, Forename, Yr, Reg, Yr_Reg, Session, Marks, Status, "
      "Response1, Response2, MsgPath, DateExpected, TextMessage, TimeAdded, TimeResponse, House, "
      "LastAbsent, ContactFirstName, ContactLastName, DayPhone, Phone2, Phone3, Phone4, Phone5, "
      "CallID, Language, Block1, Block2, Block3, Block4, Block5 FROM CurrentDay WHERE " +
      settings.where + (settings.orderBy.empty() ? "" : " ORDER BY " + settings.orderBy));
  // Every line is dated today.
  const std::tm today = pv::LocalTime(pv::GetClock().Now());
  char date[32];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", today.tm_mday, today.tm_mon + 1,
                today.tm_year + 1900);
  std::string text[25];
  while (read->Step()) {
    const long long key = read->Int(0);
    for (int c = 0; c < 25; ++c) text[c] = read->Text(c + 1);
    const int callId = read->Int(26), language = read->Int(27);
    const std::string& status = text[8];
    if (settings.hideCancelled && status == "Cancelled by user ") continue;
    CallListLine line;
    line.key = key;
    auto& c = line.cells;
    c[calllist::kColRecID] = text[0];
    c[calllist::kColSurname] = text[1];
    c[calllist::kColForename] = text[2];
    c[calllist::kColYear] = text[3];
    c[calllist::kColClass] = calllist::ClassText(settings.filtersetup, text[4], text[5]);
    c[calllist::kColLastCalled] = text[17];
    c[calllist::kColSession] = text[7].empty() ? text[6] : text[6] + " (" + text[7] + ")";
    c[calllist::kColDate] = date;
    c[calllist::kColScript] =
        calllist::ScriptDescription(settings.languages, settings.languageCount, language);
    c[calllist::kColStatus] = status;
    c[calllist::kColResponse] = text[9];
    c[calllist::kColCallID] = std::to_string(callId);
    c[calllist::kColReason] = calllist::ReasonText(text[9], text[10], text[11]);
    if (c[calllist::kColReason].empty() && status.compare(0, 6, "UNABLE") == 0) {
      calllist::CallListRow row;
      row.Status = status;
      row.Session = text[6];
      row.ContactFirstName = text[18];
      row.ContactLastName = text[19];
      for (int i = 0; i < 5; ++i) {
        calllist::PhoneSlot(row, i) = text[20 + i];
        calllist::BlockSlot(row, i) = read->Int(28 + i);
      }
      c[calllist::kColReason] = calllist::UnableCause(row, settings.rules);
    }
    c[calllist::kColDateExpected] = text[12];
    c[calllist::kColRecID2] = text[0];
    c[calllist::kColFurtherInfo] = text[13];
    c[calllist::kColTimeAdded] = text[14];
    c[calllist::kColTimeResponded] = text[15];
    c[calllist::kColHouse] = text[16];
    lines->push_back(std::move(line));
  }
  return Seconds(start);
}

// The program's rows of `table` put in place of the anchor's (outside any timer), so that
// the next phase's anchor starts from what the program's phase starts from.
bool CopyTable(const std::string& from, const std::string& to, const std::string& table) {
  sqlite3* db = nullptr;
  const std::string sql = "ATTACH '" + from + "' AS program; DELETE FROM main." + table +
                          "; INSERT INTO main." + table + " SELECT * FROM program." + table +
                          "; DETACH program;";
  const bool ok = sqlite3_open(to.c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The columns a search writes into a pupil's row.
const char* const kSearchColumns[] = {"CallID",
                                      "RecID",
                                      "Surname",
                                      "Forename",
                                      "Yr_Reg",
                                      "Yr",
                                      "Reg",
                                      "Session",
                                      "Relationship1",
                                      "Relationship2",
                                      "SchoolID",
                                      "ContactTitle",
                                      "ContactFirstName",
                                      "ContactLastName",
                                      "ContactTitle2",
                                      "ContactFirstName2",
                                      "ContactLastName2",
                                      "DayPhone",
                                      "Phone2",
                                      "Phone3",
                                      "Phone4",
                                      "Phone5",
                                      "Email",
                                      "Marks",
                                      "Block1",
                                      "Block2",
                                      "Block3",
                                      "Block4",
                                      "Block5",
                                      "House",
                                      "Language",
                                      "Phone1Desc",
                                      "Phone2Desc",
                                      "Phone3Desc",
                                      "Phone4Desc",
                                      "Phone5Desc",
                                      "EmailDesc",
                                      "MotherTongue"};

// The rows of `table` in `anchor` that the program's file holds too, alike in every one of
// `columns` (compared byte for byte, NULL only with NULL); -1 when they cannot be compared.
int SameRows(const std::string& program, const std::string& anchor, const std::string& table,
             const std::vector<std::string>& columns) {
  std::string alike;
  for (const std::string& c : columns)
    alike +=
        std::string(alike.empty() ? "" : " AND ") + "p." + c + " IS a." + c + " COLLATE BINARY";
  const std::string sql = "SELECT COUNT(*) FROM main." + table +
                          " AS a WHERE EXISTS (SELECT 1 FROM "
                          "program." +
                          table + " AS p WHERE " + alike + ")";
  sqlite3* db = nullptr;
  sqlite3_stmt* count = nullptr;
  int same = -1;
  if (sqlite3_open(anchor.c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db, ("ATTACH '" + program + "' AS program").c_str(), nullptr, nullptr,
                   nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW)
    same = sqlite3_column_int(count, 0);
  sqlite3_finalize(count);
  sqlite3_close(db);
  return same;
}

std::vector<SimProcess::Request> Posts(SimProcess& sim, const std::string& method) {
  std::vector<SimProcess::Request> posts;
  for (const auto& r : sim.Requests())
    if (r.verb == "POST" &&
        (method.empty() ? r.path.rfind("/__control", 0) != 0 : r.method == method))
      posts.push_back(r);
  return posts;
}

struct Phase {
  std::string name;
  int command = 0;  // the menu command of the real program that runs this phase
  double program = 0;
  double anchor = 0;  // raw SQLite (and the same bare libcurl posts)
  double bare = 0;    // the same statements through the same driver by bare ODBC calls
};

// One size of school through the day.
struct SchoolSize {
  int pupils = 2000;
  int absent = 270;
  int late = 30;
};

struct DayFigures {
  std::vector<std::pair<std::string, double>> steps;     // the real program's starts and commands
  std::vector<std::pair<std::string, double>> commands;  // the same commands' document phases
  std::vector<Phase> phases;
  double program = 0, anchor = 0, bare = 0, worst = 0, laterStart = -1;
  long peakKb = 0;
  bool ok = true;
};

// The simulators of a day: the program's, and one for each anchor, each set up as the
// program's at the same moment and sent the same requests, so that each side reads the
// replies the program read and no side's requests reach another's service.
struct DaySims {
  SimProcess& program;
  SimProcess& raw;
  SimProcess& bare;
};

// The pairs of identifiers a reply of the identifier check or an upload holds.
long long PairsIn(const std::string& reply) {
  CXmlDocument xml;
  if (reply.empty() || !xml.LoadXML(reply)) return 0;
  return static_cast<long long>(xml.GetElementsByTagName("Anything").size());
}

// The real program through the day, then the day's phases through the document, on a demo
// school of the given size; prints both tables and keeps the figures.
bool RunDay(const DaySims& sims, const std::function<bool(SimProcess&)>& school,
            const SchoolSize& size, DayFigures* figures) {
  SimProcess& sim = sims.program;
  std::printf("==== %d pupils, %d absent, %d late ====\n", size.pupils, size.absent, size.late);
  sim.Reset();
  school(sim);
  OdbcTestEnv env;
  const std::string schema = bench::Schema();
  if (!env.MakeDatabase("PV_DATA_P", "day.db", schema)) {
    std::fprintf(stderr, "the local database could not be made: %s\n", env.LastError().c_str());
    return false;
  }
  const std::string generate = std::string(PV_DEMO_SCHOOL_EXE) + " --cmis " + env.File("cmis.db") +
                               " --local " + env.File("day.db") + " --set-id " + SetId() +
                               " --pupils " + std::to_string(size.pupils) + " --absent " +
                               std::to_string(size.absent) + " --late " +
                               std::to_string(size.late) + " > /dev/null";
  if (std::system(generate.c_str()) != 0 || !env.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;")) {
    std::fprintf(stderr, "the demo school could not be made\n");
    return false;
  }

  // ---- The real program through the day ----
  const std::string root = env.File("workstation");
  // No text-message window at start-up: each start runs its command and closes, and the
  // first Send/Receive is told yes when it asks to send the day's calls.
  Workstation workstation(root, sim, "ShowSMSDlg=1\r\n");
  struct Step {
    const char* name;
    int command;
    const char* answers;
  } steps[] = {
      {"first start of the day (rollover, pupil import)", 0, ""},
      {"later start", 0, ""},
      {"Get Absent Students", ID_GET_ABSENT, ""},
      // The lates too, so that Send/Receive sends the calls the document's runs send.
      {"Get Late Students", ID_GET_LATE, "IDOK\nIDOK\n"},
      {"Send/Receive (calls up)", ID_SEND_RECEIVE, "IDYES\n"},
      {"Send/Receive (results back)", ID_SEND_RECEIVE, ""},
  };
  std::printf("The real program, one start a step (%s)\n", PV_PROGRAM_FILE);
  std::printf("%-50s %10s %10s %10s %10s\n", "step", "window s", "command s", "run s", "peak MB");
  long peakKb = 0;
  std::vector<std::pair<int, double>> commandSeconds;
  double laterStart = -1;
  bool allOk = true;
  // The requests of each Send/Receive start, to show beside the document's runs.
  std::vector<std::map<std::string, int>> programPosts;
  for (const Step& step : steps) {
    sim.ClearRequests();
    const ProgramRun run = workstation.Run(step.command, step.answers);
    if (step.command == ID_SEND_RECEIVE) {
      programPosts.emplace_back();
      for (const auto& r : Posts(sim, "")) ++programPosts.back()[r.method];
    }
    std::printf("%-50s %10.3f %10.3f %10.3f %10.1f%s\n", step.name, run.toWindow, run.command,
                run.total, run.peakKb * 1024 / 1e6, run.ok ? "" : "  (did not end cleanly)");
    if (step.command > 0) commandSeconds.emplace_back(step.command, run.command);
    figures->steps.emplace_back(step.name, step.command > 0 ? run.command : run.toWindow);
    peakKb = std::max(peakKb, run.peakKb);
    if (std::string(step.name) == "later start") laterStart = run.toWindow;
    allOk = allOk && run.ok;
  }
  std::printf("calls the service took in: %zu\n\n", sim.Calls().size());

  // ---- The phases through the document, each beside its anchor ----
  for (SimProcess* each : {&sims.program, &sims.raw, &sims.bare}) {
    each->Reset();
    school(*each);
  }
  if (!env.MakeDatabase("PV_DATA_P", "phases.db", schema) ||
      !env.Exec("phases.db",
                "ATTACH '" + env.File("day.db") +
                    "' AS day; INSERT INTO Restricted SELECT * FROM day.Restricted;") ||
      !env.MakeDatabase("PV_RAW", "raw.db", schema) ||
      !env.MakeDatabase("PV_BARE", "bare.db", schema) ||
      !env.Exec("bare.db", "ATTACH '" + env.File("day.db") +
                               "' AS day; INSERT INTO Restricted SELECT * FROM day.Restricted;") ||
      !env.Exec("raw.db", "ATTACH '" + env.File("day.db") +
                              "' AS day; INSERT INTO Restricted SELECT * FROM day.Restricted;")) {
    std::fprintf(stderr, "the phase databases could not be made: %s\n", env.LastError().c_str());
    return false;
  }
  const std::string logs = env.File("phase-logs");
  std::filesystem::create_directories(logs + "/s/Logs");
  setenv("PV_DRIVE_ROOT", logs.c_str(), 1);

  CParvistoPDoc doc;
  pv::CScriptedPrompter prompter;
  doc.SetPrompter(&prompter);
  doc.SchID = kSchool;
  doc.m_strSchID = std::to_string(kSchool);
  doc.WSID = 1;
  doc.Country = 1;
  doc.CallMode = 2;
  doc.SchSTD = "01632";
  doc.InterfaceType = 2;
  doc.m_nMISKind = 1;
  doc.SetID = SetId();
  doc.AttendType = 0;
  doc.ReasonCodes = "N;I;M;O;";
  doc.LateCodes = "L;";
  doc.AM = doc.PM = doc.LATE = doc.LATEPM = 1;
  doc.Rep_UN = doc.Rep_CAN = 1;
  doc.DataFilePath = "S:\\";
  doc.LogFilePath = "S:\\Logs";
  doc.BaseUrl = sim.HostPort();
  doc.m_strServiceHost = sim.HostPort();
  doc.m_strWebHost = doc.m_strAudioHost = sim.PlainHostPort();
  doc.m_strTavrelXmlHost = doc.m_strDigestHost = sim.HostPort();
  doc.m_bSecureLink = 1;
  doc.ProxyType = 0;
  doc.Timeout = 30;
  doc.WsUrl = SimProcess::DefaultWsUrl();
  doc.OpenLog();
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.OpenADOConnection("PV_DATA_P") != 1 ||
      doc.OpenCMISDatabase() != 1 || doc.CreateAttCodeArray() != 0) {
    std::fprintf(stderr, "the document could not open its databases\n");
    return false;
  }
  {
    CCMIS cmis;
    cmis.GetSessionTimes(&doc);
    cmis.GetRelationCodes(&doc);
  }
  std::vector<Phase> phases;
  // Each piece's instructions under its name (bench/count-instructions.sh).
  const std::string counted = std::to_string(size.pupils) + " | ";
  auto countTo = [&](const std::string& phase, const char* side) {
    bench::CountTo(counted + phase + " | " + side);
  };
  // What a work check found; the day's figures stand only when each phase's both sides
  // did the same work.
  bool sameWork = true;
  // A check of work done fails when neither side did any: both sides doing nothing (a
  // driver option that stops every statement) is not the same work. `noneIsTheWork` marks
  // a check of what a phase must leave undone (a second upload with nothing to send).
  auto check = [&](const std::string& phase, const std::string& what, long long program,
                   long long anchor, bool noneIsTheWork = false) {
    const bool nothing = program == 0 && anchor == 0;
    const bool same = program == anchor && (noneIsTheWork ? nothing : !nothing);
    sameWork = sameWork && same;
    std::printf("work check: %-44s %-34s program %6lld, anchor %6lld%s\n", phase.c_str(),
                what.c_str(), program, anchor,
                same                ? ""
                : program != anchor ? "  DIFFERENT"
                : nothing           ? "  NOTHING DONE"
                                    : "  NOT NONE");
  };

  // Whether the count takes in every thread's work, before the counted phases.
  bench::CountCalibration(std::to_string(size.pupils));

  bench::CountFrom();
  auto start = Clock::now();
  doc.GetTempStudentDataCMIS();
  Phase import{"pupil import (at the day's first start)"};
  import.program = Seconds(start);
  countTo(import.name, "program");
  int rawRows = 0, bareRows = 0;
  {
    ImportCounts rawImport, bareImport;
    bench::CountFrom();
    import.anchor = RawImport<bench::SqliteDb>(env.File("cmis.db"), env.File("raw.db"), &rawImport);
    countTo(import.name, "raw");
    bench::CountFrom();
    import.bare = RawImport<bench::BareOdbcDb>("PV_CMIS", "PV_BARE", &bareImport);
    countTo(import.name, "bare-odbc");
    rawRows = rawImport.rows;
    check(import.name, "pupils in Temp2", RowsOf(env.File("phases.db"), "Temp2", "1"), rawRows);
    check(import.name, "pupils in Temp2 (bare ODBC)", RowsOf(env.File("phases.db"), "Temp2", "1"),
          bareImport.rows);
    check(import.name, "pupils counted on roll", LoggedPupilCount(logs), rawImport.counted);
    // A house named is one whose number the set's house names turned into a name.
    const std::string named = "House <> '' AND House GLOB '*[^0-9]*'";
    check(import.name, "pupils with a house name", RowsOf(env.File("phases.db"), "Temp2", named),
          RowsOf(env.File("raw.db"), "Temp2", named));
  }
  phases.push_back(import);
  // Each phase's anchor starts from the program's rows (its own differ in columns that the
  // program's readers fill and the anchor's do not).
  auto sameStart = [&](const std::string& table) {
    if (!CopyTable(env.File("phases.db"), env.File("raw.db"), table) ||
        !CopyTable(env.File("phases.db"), env.File("bare.db"), table))
      sameWork = false;
  };
  sameStart("Temp2");
  sameStart("CMISRelations");

  // Get Absent Students and Get Late Students each search on their own, as the commands
  // do: CMIS is read in a fetch step that writes nothing, then the rows are written from
  // the answers kept then.
  auto searchAsTheCommand = [&doc, &sameWork](int mode) {
    CFetchStep fetch;
    CCMIS().SearchAbsences(&doc, mode);
    if (!fetch.End(doc, mode == 1 ? "Get Late Students" : "Get Absent Students")) {
      sameWork = false;
      return 0;
    }
    return CCMIS().SearchAbsences(&doc, mode);
  };
  bench::CountFrom();
  start = Clock::now();
  int found = searchAsTheCommand(0);
  const double absencesOnly = Seconds(start);
  found += searchAsTheCommand(1);
  Phase search{"absence and late search"};
  search.program = Seconds(start);
  countTo(search.name, "program");
  rawRows = bareRows = 0;
  bench::CountFrom();
  const bool filterSetup = doc.Filtersetup != 0;
  const bench::SearchContactRules contactRules = bench::SearchContactRules::From(doc);
  search.anchor =
      RawSearch<bench::SqliteDb>(env.File("cmis.db"), env.File("raw.db"), "5,6,7,8", "AM", doc.WSID,
                                 filterSetup, contactRules, &rawRows) +
      RawSearch<bench::SqliteDb>(env.File("cmis.db"), env.File("raw.db"), "9", "LATE AM", doc.WSID,
                                 filterSetup, contactRules, &rawRows);
  countTo(search.name, "raw");
  bench::CountFrom();
  search.bare = RawSearch<bench::BareOdbcDb>("PV_CMIS", "PV_BARE", "5,6,7,8", "AM", doc.WSID,
                                             filterSetup, contactRules, &bareRows) +
                RawSearch<bench::BareOdbcDb>("PV_CMIS", "PV_BARE", "9", "LATE AM", doc.WSID,
                                             filterSetup, contactRules, &bareRows);
  countTo(search.name, "bare-odbc");
  check(search.name, "rows listed", RowsOf(env.File("phases.db"), "CurrentDay", "1"), rawRows);
  check(search.name, "late rows listed",
        RowsOf(env.File("phases.db"), "CurrentDay", "Session = 'LATE AM'"),
        RowsOf(env.File("raw.db"), "CurrentDay", "Session = 'LATE AM'"));
  // No other workstation took a pupil first.
  check(search.name, "pupils marked taken", RowsOf(env.File("phases.db"), "Temp2", "Selected <> 0"),
        RowsOf(env.File("raw.db"), "Temp2", "Selected <> 0"), true);
  check(search.name, "rows listed (bare ODBC)", RowsOf(env.File("phases.db"), "CurrentDay", "1"),
        bareRows);
  check(search.name, "rows as the program's, every column it writes",
        RowsOf(env.File("phases.db"), "CurrentDay", "1"),
        SameRows(env.File("phases.db"), env.File("raw.db"), "CurrentDay",
                 std::vector<std::string>(std::begin(kSearchColumns), std::end(kSearchColumns))));
  phases.push_back(search);
  sameStart("CurrentDay");

  const calllist::CallRuleSettings rules = calllist::RuleSettingsFromDocument(doc);
  bench::CountFrom();
  start = Clock::now();
  doc.ValidateData();
  Phase validation{"validation pass", ID_GET_ABSENT};
  validation.program = Seconds(start);
  countTo(validation.name, "program");
  bench::ValidationCounts rawCounts, bareCounts;
  bench::CountFrom();
  validation.anchor = RawValidation<bench::SqliteDb>(env.File("raw.db"), rules, &rawCounts);
  countTo(validation.name, "raw");
  bench::CountFrom();
  validation.bare = RawValidation<bench::BareOdbcDb>("PV_BARE", rules, &bareCounts);
  countTo(validation.name, "bare-odbc");
  check(validation.name, "rows read", RowsOf(env.File("phases.db"), "CurrentDay", "1"),
        rawCounts.rows);
  check(validation.name, "rows read (bare ODBC)", RowsOf(env.File("phases.db"), "CurrentDay", "1"),
        bareCounts.rows);
  check(validation.name, "rows ready to call",
        RowsOf(env.File("phases.db"), "CurrentDay", "Status LIKE 'Ready%'"),
        RowsOf(env.File("raw.db"), "CurrentDay", "Status LIKE 'Ready%'"));
  check(validation.name, "rows unable to call",
        RowsOf(env.File("phases.db"), "CurrentDay", "Status LIKE 'UNABLE%'"),
        RowsOf(env.File("raw.db"), "CurrentDay", "Status LIKE 'UNABLE%'"));
  check(validation.name, "pupils marked taken",
        RowsOf(env.File("phases.db"), "Temp2", "Selected <> 0"),
        RowsOf(env.File("raw.db"), "Temp2", "Selected <> 0"));
  {
    // Every column the pass may write, row by row.
    std::vector<std::string> columns = {"DOSRecID"};
    for (const auto& c : calllist::kCallListTextColumns) columns.emplace_back(c.name);
    for (const auto& c : calllist::kCallListIntColumns) columns.emplace_back(c.name);
    check(validation.name, "rows as the program's, every column it may write",
          RowsOf(env.File("phases.db"), "CurrentDay", "1"),
          SameRows(env.File("phases.db"), env.File("raw.db"), "CurrentDay", columns));
  }
  phases.push_back(validation);

  // The lookup the program's Get Absent Students ends with: the service asked for each
  // row's last absence, the dates written.
  sim.ClearRequests();
  bench::CountFrom();
  start = Clock::now();
  doc.GetLastAbsent();
  Phase lastAbsent{"last-absent lookup", ID_GET_ABSENT};
  lastAbsent.program = Seconds(start);
  countTo(lastAbsent.name, "program");
  {
    std::vector<std::string> replies;
    const auto posts = Posts(sim, "");
    bench::CountFrom();
    const double curlSeconds = bench::PostEachBare(sims.raw, posts, &replies);
    lastAbsent.anchor =
        curlSeconds + RawLastAbsent<bench::SqliteDb>(env.File("raw.db"), replies);
    countTo(lastAbsent.name, "raw");
    replies.clear();
    bench::CountFrom();
    lastAbsent.bare = bench::PostEachBare(sims.bare, posts, &replies);
    lastAbsent.bare += RawLastAbsent<bench::BareOdbcDb>("PV_BARE", replies);
    countTo(lastAbsent.name, "bare-odbc");
    check(lastAbsent.name, "rows with a last absence",
          RowsOf(env.File("phases.db"), "CurrentDay", "LastAbsent IS NOT NULL"),
          RowsOf(env.File("raw.db"), "CurrentDay", "LastAbsent IS NOT NULL"));
    // Each reply's dates on the row it answers, as the program wrote them.
    check(lastAbsent.name, "rows with the program's dates",
          RowsOf(env.File("phases.db"), "CurrentDay", "LastAbsent IS NOT NULL"),
          SameRows(env.File("phases.db"), env.File("raw.db"), "CurrentDay",
                   {"RecID", "SchoolID", "Session", "LastAbsent", "DateExpected"}));
  }
  phases.push_back(lastAbsent);

  // Send/Receive twice, as the program runs it: each run's steps through the document in
  // the command's order, each beside its anchor. Each start of the program opens its own
  // connection to the service at the run's first request, and so does each run here: each
  // anchor side keeps one connection for the whole run, opened inside the first timer.
  int results = 0;
  std::vector<std::map<std::string, int>> documentPosts(2);
  // The program's start asks the service's version before any command; the version
  // report of a run only asks when nothing was asked yet.
  if (doc.m_strAnnouncedVersion.empty()) doc.GetVersionXML("3");
  for (int run = 1; run <= 2; ++run) {
    const std::string tag = run == 1 ? "Send/Receive: " : "Send/Receive again: ";
    doc.DeleteInternetSession();
    bench::BarePoster rawPoster(sims.raw), barePoster(sims.bare);
    // The blocked and added numbers go to the Tavrel service, another host with settings
    // of its own (no log-in, the system's proxy): a connection of their own, as the
    // program's, even where the bench points both hosts at the one simulator.
    bench::BarePoster rawTavrel(sims.raw), bareTavrel(sims.bare);
    // A step of the run: its document work timed, then the same requests by bare libcurl.
    std::vector<SimProcess::Request> stepPosts;
    auto step = [&](const std::string& name, const std::function<void()>& work) {
      sim.ClearRequests();
      bench::CountFrom();
      const auto at = Clock::now();
      work();
      Phase phase{tag + name, ID_SEND_RECEIVE};
      phase.program = Seconds(at);
      countTo(phase.name, "program");
      stepPosts = Posts(sim, "");
      for (const auto& r : stepPosts) ++documentPosts[static_cast<size_t>(run - 1)][r.method];
      return phase;
    };
    auto postAll = [&](bench::BarePoster& poster, std::vector<std::string>* replies) {
      const auto at = Clock::now();
      for (const auto& r : stepPosts) replies->push_back(poster.Post(r));
      return Seconds(at);
    };
    auto bareAnchor = [&](Phase* phase) {
      std::vector<std::string> replies;
      bench::CountFrom();
      phase->anchor = postAll(rawPoster, &replies);
      countTo(phase->name, "raw");
      bench::CountFrom();
      phase->bare = postAll(barePoster, &replies);
      countTo(phase->name, "bare-odbc");
    };

    Phase reports = step("version and amended reports", [&] {
      doc.UpdateVersionOnServer();
      doc.UpdateReports();
    });
    bareAnchor(&reports);
    phases.push_back(reports);

    if (run == 1) prompter.Push(IDYES);
    Phase upload = step("calls up", [&] {
      // Under the upload lock, as Send/Receive sends them; as there, a press with nothing
      // to send and nothing in doubt reads that and takes no lock.
      if (uploads::NothingToUpload(doc)) return;
      doc.SetDbBusy(1);
      doc.AddToCallXML();
      doc.AddOtherCallRecords(doc.Rep_UN, doc.Rep_CAN);
      doc.SetDbBusy(0);
    });
    {
      // The anchor is the floor of an upload that never sends a call twice (UploadFloor.h):
      // the lock taken, the rows read and marked before each request, its body built from
      // them, their identifiers written after it. The service keeps the calls: the same
      // rows sent again keep their identifiers.
      const std::vector<bench::FloorPost> posts = bench::FloorPosts(stepPosts);
      int programRows = 0;
      for (const auto& p : posts) programRows += static_cast<int>(p.rows.size());
      bench::FloorTimes floor;
      {
        bench::SqliteDb raw(env.File("raw.db"));
        bench::CountFrom();
        floor = bench::FloorUpload(rawPoster, raw, posts, kSchool, doc.Filtersetup, doc.WSID);
        countTo(upload.name, "raw");
        upload.anchor = floor.seconds;
      }
      // The second run has nothing left to send.
      const bool nothingToSend = run == 2;
      check(upload.name, "rows sent", programRows, floor.marked, nothingToSend);
      check(upload.name, "upload bodies as the program's", floor.bodies, floor.sameBodies,
            nothingToSend);
      // The pairs of identifiers each side read, from the replies to the same requests.
      long long programPairs = 0;
      for (const size_t at : floor.readFrom) programPairs += PairsIn(posts[at].request.reply);
      check(upload.name, "identifier pairs read", programPairs, floor.pairs, nothingToSend);
      check(upload.name, "rows with a call identifier",
            RowsOf(env.File("phases.db"), "CurrentDay", "CallID > 0"),
            RowsOf(env.File("raw.db"), "CurrentDay", "CallID > 0"));
      bench::BareOdbcDb bare("PV_BARE");
      bench::CountFrom();
      const bench::FloorTimes bareFloor =
          bench::FloorUpload(barePoster, bare, posts, kSchool, doc.Filtersetup, doc.WSID);
      countTo(upload.name, "bare-odbc");
      upload.bare = bareFloor.seconds;
      check(upload.name, "rows sent (bare ODBC)", programRows, bareFloor.marked, nothingToSend);
    }
    phases.push_back(upload);

    Phase idCheck = step("identifier check", [&] { doc.CheckCallIDs(0); });
    {
      int pairs = 0, changed = 0, barePairs = 0, bareChanged = 0;
      const SimProcess::Request request = stepPosts.empty() ? SimProcess::Request() : stepPosts[0];
      bench::CountFrom();
      idCheck.anchor =
          RawCallIdCheck<bench::SqliteDb>(rawPoster, env.File("raw.db"), request, &pairs, &changed);
      countTo(idCheck.name, "raw");
      bench::CountFrom();
      idCheck.bare = RawCallIdCheck<bench::BareOdbcDb>(barePoster, "PV_BARE", request, &barePairs,
                                                       &bareChanged);
      countTo(idCheck.name, "bare-odbc");
      check(idCheck.name, "rows with a call identifier",
            RowsOf(env.File("phases.db"), "CurrentDay", "CallID > 0"),
            RowsOf(env.File("raw.db"), "CurrentDay", "CallID > 0"));
      check(idCheck.name, "identifier pairs read", PairsIn(request.reply), pairs);
    }
    phases.push_back(idCheck);

    const std::time_t now = pv::GetClock().Now();
    int applied = 0;
    Phase back = step("results back and applied", [&] {
      applied = doc.GetResponsesXML(now, now, kSchool, 1, "All pupils", "", 0);
    });
    if (run == 1) results = applied;
    {
      std::vector<SimProcess::Request> asks;
      for (const auto& r : stepPosts)
        if (r.method == "GetResp") asks.push_back(r);
      std::vector<std::string> replies;
      bench::CountFrom();
      auto at = Clock::now();
      for (const auto& r : asks) replies.push_back(rawPoster.Post(r));
      const std::string reply = replies.empty() ? "" : replies[0];
      ResultCounts rawResults, bareResults;
      const std::string& orderBy = doc.GetCurrentDayTable().m_strOrderBy;
      back.anchor = Seconds(at) +
                    RawResults<bench::SqliteDb>(env.File("raw.db"), reply, orderBy, &rawResults);
      countTo(back.name, "raw");
      replies.clear();
      bench::CountFrom();
      at = Clock::now();
      for (const auto& r : asks) replies.push_back(barePoster.Post(r));
      back.bare =
          Seconds(at) + RawResults<bench::BareOdbcDb>("PV_BARE", reply, orderBy, &bareResults);
      countTo(back.name, "bare-odbc");
      check(back.name, "results applied", applied, rawResults.records);
      check(back.name, "rows read before the results are applied",
            CallRowsOf(env.File("phases.db"), reply), rawResults.rowsRead);
      check(back.name, "rows with a text message",
            RowsOf(env.File("phases.db"), "CurrentDay", "TextMessage <> ''"),
            RowsOf(env.File("raw.db"), "CurrentDay", "TextMessage <> ''"));
    }
    phases.push_back(back);

    std::vector<std::string> blockQueries;
    Phase blocks = step("blocked and added numbers", [&] {
      {
        CBlockUpload numbers(&doc);
        blockQueries = {numbers.BlockedQuery(), numbers.AddedQuery()};
      }
      doc.DeleteInternetSession();
    });
    {
      bench::BlocksCounts rawBlocks, bareBlocks;
      bench::CountFrom();
      blocks.anchor = RawBlocks<bench::SqliteDb>(rawTavrel, env.File("raw.db"), blockQueries,
                                                 stepPosts, &rawBlocks);
      countTo(blocks.name, "raw");
      bench::CountFrom();
      blocks.bare =
          RawBlocks<bench::BareOdbcDb>(bareTavrel, "PV_BARE", blockQueries, stepPosts, &bareBlocks);
      countTo(blocks.name, "bare-odbc");
      check(blocks.name, "lists posted", static_cast<long long>(stepPosts.size()), rawBlocks.posts);
      check(blocks.name, "list bodies as the program's", rawBlocks.posts, rawBlocks.sameBodies);
    }
    phases.push_back(blocks);
  }

  bench::CountFrom();
  start = Clock::now();
  calllist::CallListModel list(doc);
  list.InitialUpdate();
  list.FillList("");
  Phase fill{"filling the list"};
  fill.program = Seconds(start);
  countTo(fill.name, "program");
  // A fill takes milliseconds: the best of three of each, so that a busy machine's stall
  // does not stand for the phase.
  for (int again = 0; again < 2; ++again) {
    start = Clock::now();
    list.FillList("");
    fill.program = std::min(fill.program, Seconds(start));
  }
  // The anchors list the program's rows, so that each line can be set against its line.
  sameStart("CurrentDay");
  ListSettings listSettings;
  listSettings.where = calllist::FilterExclusions(doc.Filtersetup, doc.WSID, doc.SchID);
  listSettings.orderBy = doc.GetCurrentDayTable().m_strOrderBy;
  listSettings.filtersetup = doc.Filtersetup;
  listSettings.hideCancelled = doc.ShowCancelled == 1;
  listSettings.languages = doc.m_Languages;
  listSettings.languageCount = doc.m_nLanguageCount;
  listSettings.rules = calllist::RuleSettingsFromDocument(doc);
  std::vector<CallListLine> rawLines, bareLines;
  bench::CountFrom();
  fill.anchor = RawList<bench::SqliteDb>(env.File("raw.db"), listSettings, &rawLines);
  countTo(fill.name, "raw");
  bench::CountFrom();
  fill.bare = RawList<bench::BareOdbcDb>("PV_BARE", listSettings, &bareLines);
  countTo(fill.name, "bare-odbc");
  for (int again = 0; again < 2; ++again) {
    fill.anchor = std::min(fill.anchor,
                           RawList<bench::SqliteDb>(env.File("raw.db"), listSettings, &rawLines));
    fill.bare =
        std::min(fill.bare, RawList<bench::BareOdbcDb>("PV_BARE", listSettings, &bareLines));
  }
  const int listed = static_cast<int>(rawLines.size());
  // The lines alike cell by cell and in the same order.
  auto sameLines = [&list](const std::vector<CallListLine>& lines) {
    long long same = 0;
    for (size_t i = 0; i < lines.size() && i < list.LineCount(); ++i)
      same += lines[i].cells == list.Lines()[i].cells && lines[i].key == list.Lines()[i].key;
    return same;
  };
  check(fill.name, "lines listed", static_cast<long long>(list.LineCount()), listed);
  check(fill.name, "lines as the program's", static_cast<long long>(list.LineCount()),
        sameLines(rawLines));
  check(fill.name, "lines as the program's (bare ODBC)", static_cast<long long>(list.LineCount()),
        sameLines(bareLines));
  phases.push_back(fill);
  doc.DeleteInternetSession();

  std::printf(
      "The day's phases through the document (%d marks found, %d calls taken in, %d "
      "results applied, %zu rows listed; anchor: %d rows, %d listed)\n",
      found, static_cast<int>(sim.Calls().size()), results, list.LineCount(), rawRows, listed);
  std::printf("%-50s %11s %11s %11s %7s %7s\n", "phase", "document s", "raw s", "bare s", "/raw",
              "/bare");
  double program = 0, anchor = 0, bare = 0;
  for (const Phase& p : phases) {
    std::printf("%-50s %11.4f %11.4f %11.4f %7.2f %7.2f\n", p.name.c_str(), p.program, p.anchor,
                p.bare, p.anchor > 0 ? p.program / p.anchor : 0,
                p.bare > 0 ? p.program / p.bare : 0);
    program += p.program;
    anchor += p.anchor;
    bare += p.bare;
  }
  std::printf("%-50s %11.4f %11.4f %11.4f %7.2f %7.2f\n", "whole day", program, anchor, bare,
              anchor > 0 ? program / anchor : 0, bare > 0 ? program / bare : 0);

  // The document's Send/Receive runs post what the program's do; what the program's starts
  // post besides (the log-in and the start's own lookups) is said.
  for (size_t run = 0; run < programPosts.size() && run < documentPosts.size(); ++run) {
    std::string extra, missing;
    for (const auto& [method, count] : programPosts[run]) {
      const auto in = documentPosts[run].find(method);
      const int left = count - (in == documentPosts[run].end() ? 0 : in->second);
      if (left > 0) extra += " " + method + " x" + std::to_string(left);
    }
    for (const auto& [method, count] : documentPosts[run]) {
      const auto in = programPosts[run].find(method);
      const int left = count - (in == programPosts[run].end() ? 0 : in->second);
      if (left > 0) missing += " " + method + " x" + std::to_string(left);
    }
    std::printf(
        "Send/Receive run %zu: the program's start and command posted besides the "
        "document's run:%s; the document's run besides the program's:%s\n",
        run + 1, extra.empty() ? " nothing" : extra.c_str(),
        missing.empty() ? " nothing" : missing.c_str());
  }

  // Each menu command of the real program beside the document phases it runs: the
  // program's figure is from the menu command to the refreshed list, as it logs it.
  std::printf("\n%-50s %11s %11s %7s\n", "command (first run of each)", "document s", "program s",
              "ratio");
  double worst = 0;
  for (const int command : {ID_GET_ABSENT, ID_SEND_RECEIVE}) {
    double documentSeconds = 0;
    std::string names;
    for (const Phase& p : phases)
      if (p.command == command) {
        documentSeconds += p.program;
        names += std::string(names.empty() ? "" : " + ") + p.name;
      }
    // Each run of a command ends with the list refilled.
    documentSeconds += (command == ID_SEND_RECEIVE ? 2 : 1) * fill.program;
    if (command == ID_GET_ABSENT) documentSeconds += absencesOnly;
    double programSeconds = 0;
    for (const auto& c : commandSeconds) programSeconds += c.first == command ? c.second : 0;
    const double ratio = documentSeconds > 0 ? programSeconds / documentSeconds : 0;
    worst = std::max(worst, ratio);
    figures->commands.emplace_back(
        command == ID_GET_ABSENT ? "Get Absent Students" : "Send/Receive (both runs)",
        documentSeconds);
    std::printf("%-50s %11.4f %11.4f %7.2f\n",
                command == ID_GET_ABSENT ? "Get Absent Students" : "Send/Receive (both runs)",
                documentSeconds, programSeconds, ratio);
  }
  figures->phases = phases;
  figures->program = program;
  figures->anchor = anchor;
  figures->bare = bare;
  figures->worst = worst;
  figures->laterStart = laterStart;
  figures->peakKb = peakKb;
  figures->ok = allOk && sameWork;
  std::printf(
      "\ntargets: whole day within 2.5x of the raw anchors' sum (%.2f) and within 1.5x of bare "
      "ODBC (%.2f); each command in the program within 1.5x of the document (worst %.2f); later "
      "start to main window under 0.5 s (%.3f s); peak resident memory under 100 MB (%.1f "
      "MB)%s\n\n",
      anchor > 0 ? program / anchor : 0, bare > 0 ? program / bare : 0, worst, laterStart,
      peakKb * 1024 / 1e6, allOk ? "" : "; a run of the program did not end cleanly");
  if (!sameWork) std::printf("a phase's anchor did not do the program's work (work check)\n");
  return true;
}

// "2000,10000" into sizes; each school's absences and lates in the demo school's proportion
// unless --absent gives the largest school's.
bool ParseSizes(const std::string& list, int absentOfLargest, std::vector<SchoolSize>* sizes) {
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ',')) {
    SchoolSize size;
    size.pupils = std::atoi(item.c_str());
    if (size.pupils < 100) return false;
    size.absent = size.pupils * 270 / 2000;
    size.late = size.pupils * 30 / 2000;
    sizes->push_back(size);
  }
  if (sizes->empty()) return false;
  if (absentOfLargest > 0) {
    auto largest = std::max_element(
        sizes->begin(), sizes->end(),
        [](const SchoolSize& a, const SchoolSize& b) { return a.pupils < b.pupils; });
    largest->absent = absentOfLargest;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The program needs a display; without one the bench runs itself on a private one.
  if (!std::getenv("DISPLAY")) return bench::RunOnAPrivateDisplay(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--mis") {
    std::vector<std::string> kinds;
    if (!MisKinds(argv[2], &kinds)) return 2;
    SimProcess::ExportCaFile();
    return RunMisDays(kinds) ? 0 : 1;
  }
  std::string sizeList = "2000,10000";
  int absentOfLargest = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--pupils")
      sizeList = argv[i + 1];
    else if (arg == "--absent")
      absentOfLargest = std::atoi(argv[i + 1]);
    else
      argc = -1;
  }
  std::vector<SchoolSize> sizes;
  if (argc < 1 || argc % 2 == 0 || !ParseSizes(sizeList, absentOfLargest, &sizes)) {
    std::fprintf(stderr, "usage: pv_bench_day [--pupils N[,N...]] [--absent N] | --mis KIND|all\n");
    return 2;
  }
  SimProcess::Options options;
  options.alsoPlainPort = true;
  // A connection kept by one side stands idle while the other side's phase runs (for
  // seconds under callgrind): it is kept, as it is while the program's own steps follow
  // one another, so that no side pays a new handshake for the bench's order of work.
  options.keepAliveSeconds = 600;
  SimProcess sim(options), rawSim(options), bareSim(options);
  if (!sim.Start() || !rawSim.Start() || !bareSim.Start()) {
    std::fprintf(stderr, "the service simulator did not start\n");
    return 1;
  }
  SimProcess::ExportCaFile();
  // Each reply kept with its request, so that a work check counts what the program read.
  std::function<bool(SimProcess&)> school = [](SimProcess& s) {
    return s.Set("school_id", std::to_string(kSchool)) && s.Set("admin_password", "Secret1") &&
           s.Set("result_delay", "0") && s.Set("result_share", "80") &&
           s.Set("contact_mobile", "07700 900999") &&
           s.Set("contact_email", "head@demo-school.example") &&
           s.Set("contact_amended", "2099-01-01T08:00:00") && s.Set("record_replies", "1");
  };
  std::vector<DayFigures> days(sizes.size());
  bool allOk = true;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (!RunDay({sim, rawSim, bareSim}, school, sizes[i], &days[i])) return 1;
    allOk = allOk && days[i].ok;
  }
  if (sizes.size() < 2) return allOk ? 0 : 1;

  // The schools side by side: each figure of the largest school beside the smallest's.
  const SchoolSize& small = sizes.front();
  const SchoolSize& large = sizes.back();
  const DayFigures& a = days.front();
  const DayFigures& b = days.back();
  std::printf("Side by side: %d pupils (%d absent) and %d pupils (%d absent), %.1fx the school\n",
              small.pupils, small.absent, large.pupils, large.absent,
              static_cast<double>(large.pupils) / small.pupils);
  std::printf("%-58s %10s %10s %7s\n", "phase", "small s", "large s", "x");
  double worstGrowth = 0;
  std::string worstName;
  auto row = [&](const std::string& name, double x, double y) {
    const double growth = x > 0 ? y / x : 0;
    std::printf("%-58s %10.4f %10.4f %7.2f\n", name.c_str(), x, y, growth);
    if (growth > worstGrowth) {
      worstGrowth = growth;
      worstName = name;
    }
  };
  for (size_t i = 0; i < a.steps.size() && i < b.steps.size(); ++i)
    row("program: " + a.steps[i].first, a.steps[i].second, b.steps[i].second);
  for (size_t i = 0; i < a.commands.size() && i < b.commands.size(); ++i)
    row("document: " + a.commands[i].first + " (its phases)", a.commands[i].second,
        b.commands[i].second);
  for (size_t i = 0; i < a.phases.size() && i < b.phases.size(); ++i)
    row("document: " + a.phases[i].name, a.phases[i].program, b.phases[i].program);
  // Each anchor's own growth, for the phases whose work grows faster than the school by
  // its nature (the identifier check after each batch lists the whole day's calls).
  for (size_t i = 0; i < a.phases.size() && i < b.phases.size(); ++i) {
    const double x = a.phases[i].anchor, y = b.phases[i].anchor;
    std::printf("%-58s %10.4f %10.4f %7.2f\n", ("raw anchor: " + a.phases[i].name).c_str(), x, y,
                x > 0 ? y / x : 0);
  }
  row("document: whole day", a.program, b.program);
  std::printf("%-58s %10.1f %10.1f\n", "peak resident memory MB", a.peakKb * 1024 / 1e6,
              b.peakKb * 1024 / 1e6);
  std::printf("target: every phase within 6x of the small school's (worst %.2f: %s)\n", worstGrowth,
              worstName.c_str());
  return allOk ? 0 : 1;
}
