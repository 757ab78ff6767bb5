// Two MIS roads through the program, each next to raw SQLite writing the same rows in one
// transaction: a SEEMIS contact report of 2,000 pupils (6,000 contact lines) into Temp2,
// SEEMISParent and Address, and a SIMS 7 absence search over 2,000 pupils of a stand-in
// bridge (334 absent, two contacts each) into CurrentDay.
#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "mis/ExportDlg.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kPupils = 2000;
const int kAbsent = 300;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

std::string Id(int i) { return std::to_string(100000 + i); }

std::string Report() {
  std::ostringstream out;
  out << "\"Report Date: 2026/12/17 10:15\"\r\nx\r\nx\r\nx\r\nx\r\n";
  const char* rels[] = {"Parent", "Parent", "Carer"};
  for (int i = 0; i < kPupils; ++i)
    for (int c = 0; c < 3; ++c)
      out << "\"" << Id(i) << "\",\"Surname" << i << "\",\"Forename\",\"7A\",\"7\",\"Red\",\"" << i
          << " High St, Town\",\"" << (c == 2 ? 2 : 1) << "\",\"" << rels[c]
          << "\",\"Mrs\",\"Surname" << i << "\",\"Parent" << c << "\",\"01632 96" << 1000 + i
          << "\",\"07700 9" << 10000 + 3 * i + c << "\",\"p" << i << "@example.org\",\"\"\r\n";
  return out.str();
}

// The raw anchor of the report: the lines split at commas, the first two contacts of each
// pupil kept, three rows written per pupil with prepared statements.
double RawReport(const std::string& file, const std::string& db) {
  sqlite3* local = nullptr;
  sqlite3_open(db.c_str(), &local);
  const auto t = Clock::now();
  std::ifstream in(file);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n < 6) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        f.push_back(field), field.clear();
      else
        field.push_back(c);
    }
    f.push_back(field);
    rows.push_back(f);
  }
  sqlite3_exec(local, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *pupil = nullptr, *parent = nullptr, *address = nullptr;
  sqlite3_prepare_v2(local,
                     "INSERT INTO Temp2 (Forename,RecID,Surname,Yr_Reg,Yr,Reg,House,Language) "
                     "VALUES (?,?,?,?,?,?,?,'0')",
                     -1, &pupil, nullptr);
  sqlite3_prepare_v2(local,
                     "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1MobileNo,"
                     "Par2FirstName,Par2LastName,Par2MobileNo) VALUES (?,?,?,?,?,?,?)",
                     -1, &parent, nullptr);
  sqlite3_prepare_v2(local,
                     "INSERT INTO Address (StudentID,Addr1,Salutation,SchoolID) VALUES (?,?,?,5)",
                     -1, &address, nullptr);
  for (size_t r = 0; r + 2 < rows.size(); r += 3) {
    const auto &a = rows[r], &b = rows[r + 1];
    const std::string values[] = {a[2], a[0], a[1], a[3], a[4], a[3], a[5]};
    for (int v = 0; v < 7; ++v)
      sqlite3_bind_text(pupil, v + 1, values[v].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(pupil);
    sqlite3_reset(pupil);
    const std::string contacts[] = {a[0], a[11], a[10], a[13], b[11], b[10], b[13]};
    for (int v = 0; v < 7; ++v)
      sqlite3_bind_text(parent, v + 1, contacts[v].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(parent);
    sqlite3_reset(parent);
    const std::string salutation = a[9] + " & " + b[9] + " " + a[10];
    sqlite3_bind_text(address, 1, a[0].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(address, 2, a[6].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(address, 3, salutation.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(address);
    sqlite3_reset(address);
  }
  for (sqlite3_stmt* s : {pupil, parent, address}) sqlite3_finalize(s);
  sqlite3_exec(local, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(t);
  sqlite3_close(local);
  return seconds;
}

// The raw anchor of the search: for each absent pupil its Temp2 row read, its CurrentDay
// row written and the pupil marked selected.
double RawSearch(const std::string& db, int* rows) {
  sqlite3* local = nullptr;
  sqlite3_open(db.c_str(), &local);
  const auto t = Clock::now();
  sqlite3_exec(local, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *pupil = nullptr, *row = nullptr, *selected = nullptr;
  sqlite3_prepare_v2(local, "SELECT Forename, Surname, Yr_Reg FROM Temp2 WHERE RecID = ?", -1,
                     &pupil, nullptr);
  sqlite3_prepare_v2(local,
                     "INSERT INTO CurrentDay (CallID, RecID, Surname, Forename, ContactFirstName,"
                     " ContactFirstName2, Phone2, Phone3, Session, Marks, SchoolID) VALUES "
                     "(0,?,?,?,'Ann','Tom','07700900001','07700900002','AM','N',5)",
                     -1, &row, nullptr);
  sqlite3_prepare_v2(local, "UPDATE Temp2 SET Selected = 1 WHERE RecID = ?", -1, &selected,
                     nullptr);
  *rows = 0;
  for (int i = 0; i < kPupils; i += kPupils / kAbsent) {
    const std::string id = Id(i);
    sqlite3_bind_text(pupil, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    std::string names[2];
    if (sqlite3_step(pupil) == SQLITE_ROW)
      for (int c = 0; c < 2; ++c)
        names[c] = reinterpret_cast<const char*>(sqlite3_column_text(pupil, c));
    sqlite3_reset(pupil);
    sqlite3_bind_text(row, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(row, 2, names[1].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(row, 3, names[0].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(row);
    sqlite3_reset(row);
    sqlite3_bind_text(selected, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(selected);
    sqlite3_reset(selected);
    ++*rows;
  }
  for (sqlite3_stmt* s : {pupil, row, selected}) sqlite3_finalize(s);
  sqlite3_exec(local, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(t);
  sqlite3_close(local);
  return seconds;
}

}  // namespace

int main() {
  setenv("TZ", "Europe/London", 1);
  tzset();
  pv::CFixedClock clock(bench::LocalMoment(2026, 12, 17, 10));
  pv::SetClock(&clock);

  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  const std::string reportFile = env.File("drives/s/contacts.csv");
  std::ofstream(reportFile, std::ios::binary) << Report();
  pv::SetProgramFolder(env.Dir());

  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetPrompter(&prompter);
  doc.SetProgramFolder(env.Dir());
  doc.SchID = 5;
  doc.m_strSchID = "5";
  doc.LogFilePath = "S:\\Logs";
  doc.SheetFileName = "S:\\contacts.csv";
  doc.OpenLog();
  if (doc.OpenCurrentDay("PV_DATA_P") != 1) {
    std::fprintf(stderr, "cannot open the database\n");
    return 1;
  }

  const double rawReport = RawReport(reportFile, env.File("raw.db"));
  auto t = Clock::now();
  {
    CExportDlg dlg;
    dlg.GetSEEMISStudentData(&doc);
  }
  const double programReport = Seconds(t);

  // The search: the session marks of every pupil, 300 of them absent.
  standin::CFixtureMisComponents bridge;
  TextTable marks;
  for (int i = 0; i < kPupils; ++i)
    marks.push_back(
        {i % (kPupils / kAbsent) == 0 ? "N" : "/", "", "AM", Id(i), "", "", "0", "", ""});
  bridge.state().scripted["sims7.GetSessionMarks"] = marks;
  bridge.state().scripted["sims7.GetParentData"] = {
      {"True", "1", "Ann", "Surname", "Mrs", "", "", "Mother", "", "", "07700900001", "", "", "",
       ""},
      {"True", "1", "Tom", "Surname", "Mr", "", "", "Father", "", "", "07700900002", "", "", "",
       ""}};
  pv::SetMisComponents(&bridge);
  doc.InterfaceType = 1;
  doc.m_nMISKind = 0;
  doc.SIMSAttendance7 = 1;
  doc.ReasonCodes = "N;";
  doc.AM = 1;
  doc.PM = doc.LATE = doc.LATEPM = 0;
  int rawRows = 0;
  const double rawSearch = RawSearch(env.File("raw.db"), &rawRows);
  t = Clock::now();
  const int found = doc.GetAbsentStudentsSIMS(0);
  const double programSearch = Seconds(t);
  pv::SetMisComponents(nullptr);
  pv::SetClock(nullptr);

  std::printf("raw SQLite, SEEMIS report of %d pupils (%d lines): %.3f s (anchor)\n", kPupils,
              3 * kPupils, rawReport);
  std::printf("SEEMIS report through the program: %.3f s, ratio %.2f\n", programReport,
              programReport / rawReport);
  std::printf("raw SQLite, %d absent of %d pupils: %.3f s (anchor)\n", rawRows, kPupils, rawSearch);
  std::printf("SIMS 7 absence search through the program, %d found: %.3f s, ratio %.2f\n", found,
              programSearch, programSearch / rawSearch);
  return 0;
}
