// Two MIS roads through the program, each next to raw SQLite writing the same rows in one
// transaction: a SEEMIS contact report of 2,000 pupils (6,000 contact lines) into Temp2,
// SEEMISParent and Address, and a SIMS 7 absence search over 2,000 pupils of a stand-in
// bridge (334 absent, two contacts each) into CurrentDay.

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/AnchorDb.h"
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
// This sets a step, not the exact count: 2000 / 300 is 6 in whole numbers, so pupils 0, 6, 12 up
// to 1998 are absent, which makes 334. RawSearch and the scripted marks must use the same step.
const int kAbsent = 300;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

// Gives 100000 to 101999. The report, the raw search and the scripted marks all take their ids
// from here, so their rows match.
std::string Id(int i) { return std::to_string(100000 + i); }

// Builds five heading lines, then three lines for each pupil, next to each other. RawReport
// depends on both facts: it skips five lines and steps through the rest in threes.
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
template <typename Db>
double RawReport(const std::string& file, const std::string& db) {
  // Opened before the clock starts; reading and splitting the file are timed, because the program
  // has to do that work too.
  Db local(db);
  const auto t = Clock::now();
  std::ifstream in(file);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n < 6) continue;
    // getline removes the line feed but leaves the carriage return, which would otherwise end up
    // in the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      // A quote switches the state and is itself dropped, so "1 High St, Town" stays one field
      // with its comma.
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        f.push_back(field), field.clear();
      else
        field.push_back(c);
    }
    // No comma follows the last field, so it is added after the loop; here it is the empty
    // sixteenth.
    f.push_back(field);
    rows.push_back(f);
  }
  local.Begin();
  auto pupil = local.Prepare(
      "INSERT INTO Temp2 (Forename,RecID,Surname,Yr_Reg,Yr,Reg,House,Language) "
      "VALUES (?,?,?,?,?,?,?,'0')");
  auto parent = local.Prepare(
      "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1MobileNo,"
      "Par2FirstName,Par2LastName,Par2MobileNo) VALUES (?,?,?,?,?,?,?)");
  auto address =
      local.Prepare("INSERT INTO Address (StudentID,Addr1,Salutation,SchoolID) VALUES (?,?,?,5)");
  // Takes whole groups of three. Writing the test as r + 2 < size avoids subtracting from an
  // unsigned size, so an empty file gives no pass. With 6,000 rows the last group starts at 5997.
  for (size_t r = 0; r + 2 < rows.size(); r += 3) {
    const auto &a = rows[r], &b = rows[r + 1];
    const std::string values[] = {a[2], a[0], a[1], a[3], a[4], a[3], a[5]};
    for (int v = 0; v < 7; ++v) pupil->Bind(v + 1, values[v]);
    pupil->Step();
    pupil->Reset();
    // Fields 11, 10 and 13 are first name, last name and mobile, taken from the pupil's first two
    // lines. The third line, the carer's, is passed over.
    const std::string contacts[] = {a[0], a[11], a[10], a[13], b[11], b[10], b[13]};
    for (int v = 0; v < 7; ++v) parent->Bind(v + 1, contacts[v]);
    parent->Step();
    parent->Reset();
    // For pupil 0 this gives "Mrs & Mrs Surname0".
    const std::string salutation = a[9] + " & " + b[9] + " " + a[10];
    address->Bind(1, a[0]);
    address->Bind(2, a[6]);
    address->Bind(3, salutation);
    address->Step();
    address->Reset();
  }
  local.Commit();
  const double seconds = Seconds(t);
  return seconds;
}

// The raw anchor of the search: for each absent pupil its Temp2 row read, its CurrentDay
// row written and the pupil marked selected.
template <typename Db>
double RawSearch(const std::string& db, int* rows) {
  // Needs the Temp2 rows that RawReport left in the same database. Without them the names would
  // stay empty, though the CurrentDay rows would still be written.
  Db local(db);
  const auto t = Clock::now();
  local.Begin();
  auto pupil = local.Prepare("SELECT Forename, Surname, Yr_Reg FROM Temp2 WHERE RecID = ?");
  // The fixed names, numbers, session and mark repeat what main scripts for the bridge, so both
  // sides store the same contacts.
  auto row = local.Prepare(
      "INSERT INTO CurrentDay (CallID, RecID, Surname, Forename, ContactFirstName,"
      " ContactFirstName2, Phone2, Phone3, Session, Marks, SchoolID) VALUES "
      "(0,?,?,?,'Ann','Tom','07700900001','07700900002','AM','N',5)");
  auto selected = local.Prepare("UPDATE Temp2 SET Selected = 1 WHERE RecID = ?");
  *rows = 0;
  for (int i = 0; i < kPupils; i += kPupils / kAbsent) {
    const std::string id = Id(i);
    pupil->Bind(1, id);
    std::string names[2];
    if (pupil->Step())
      for (int c = 0; c < 2; ++c) names[c] = pupil->Text(c);
    // Ends the read before the UPDATE below writes to the same table.
    pupil->Reset();
    row->Bind(1, id);
    // The SELECT returns forename then surname, while the INSERT wants surname first, hence the
    // swapped indexes.
    row->Bind(2, names[1]);
    row->Bind(3, names[0]);
    row->Step();
    row->Reset();
    selected->Bind(1, id);
    selected->Step();
    selected->Reset();
    ++*rows;
  }
  local.Commit();
  const double seconds = Seconds(t);
  return seconds;
}

}  // namespace

int main() {
  setenv("TZ", "Europe/London", 1);
  tzset();
  // The same day as the report's date line. The time zone is set first because this moment is a
  // local time.
  pv::CFixedClock clock(bench::LocalMoment(2026, 12, 17, 10));
  pv::SetClock(&clock);

  OdbcTestEnv env;
  // The two anchors get a database each: RawReport does not empty its tables, and RawSearch later
  // needs what it wrote there.
  if (!env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema()) ||
      !env.MakeDatabase("PV_BARE", "bare.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  // The file that the document is told to open as S:\contacts.csv.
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

  const double rawReport = RawReport<bench::SqliteDb>(reportFile, env.File("raw.db"));
  const double bareReport = RawReport<bench::BareOdbcDb>(reportFile, "PV_BARE");
  auto t = Clock::now();
  {
    // The dialog is created and destroyed inside the timed span.
    CExportDlg dlg;
    dlg.GetSEEMISStudentData(&doc);
  }
  const double programReport = Seconds(t);

  // The search: the session marks of every pupil, 300 of them absent.
  standin::CFixtureMisComponents bridge;
  // One row per pupil, with the mark first, the session third and the id fourth; "/" stands for
  // every pupil off the step of 6.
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
  // Switches the document from the report to the SIMS 7 search. The reason code and the morning
  // session match the N and AM of the scripted marks.
  doc.InterfaceType = 1;
  doc.m_nMISKind = 0;
  doc.SIMSAttendance7 = 1;
  doc.ReasonCodes = "N;";
  doc.AM = 1;
  doc.PM = doc.LATE = doc.LATEPM = 0;
  int rawRows = 0;
  const double rawSearch = RawSearch<bench::SqliteDb>(env.File("raw.db"), &rawRows);
  const double bareSearch = RawSearch<bench::BareOdbcDb>("PV_BARE", &rawRows);
  t = Clock::now();
  const int found = doc.GetAbsentStudentsSIMS(0);
  const double programSearch = Seconds(t);
  // Bridge and clock are locals handed over by pointer, so both are withdrawn before they are
  // destroyed.
  pv::SetMisComponents(nullptr);
  pv::SetClock(nullptr);

  std::printf("raw SQLite, SEEMIS report of %d pupils (%d lines): %.3f s (anchor)\n", kPupils,
              3 * kPupils, rawReport);
  std::printf("the same statements through the same driver by bare ODBC calls: %.3f s (anchor)\n",
              bareReport);
  std::printf("SEEMIS report through the program: %.3f s, ratio %.2f (to bare ODBC %.2f)\n",
              programReport, programReport / rawReport, programReport / bareReport);
  std::printf("raw SQLite, %d absent of %d pupils: %.3f s (anchor)\n", rawRows, kPupils, rawSearch);
  std::printf("the same statements through the same driver by bare ODBC calls: %.3f s (anchor)\n",
              bareSearch);
  std::printf(
      "SIMS 7 absence search through the program, %d found: %.3f s, ratio %.2f (to bare ODBC "
      "%.2f)\n",
      found, programSearch, programSearch / rawSearch, programSearch / bareSearch);
  return 0;
}
