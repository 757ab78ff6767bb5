// Imports 2,000 CMIS pupils and searches the day's absences (300 absent, two contacts
// each) through the program, and prints the time next to raw SQLite doing the same rows
// (the same reads of the CMIS file, the same rows written, each stage in one transaction).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cmis/CMIS.h"
#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "testing/cmisfixture/CmisFixture.h"
#include "bench/BenchHelpers.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kPupils = 2000;
const int kAbsent = 300;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

std::string School(std::time_t today) {
  CmisFixture f("2026", 0);
  for (int i = 0; i < kPupils; ++i) {
    const std::string id = std::to_string(100000 + i);
    CmisFixture::Pupil p;
    p.id = id;
    p.surname = "Surname" + std::to_string(i);
    p.forename = "Forename";
    p.courseYear = 7 + i % 5;
    p.classGroup = "G" + std::to_string(i % 5);
    p.house = 1 + i % 4;
    p.cat12 = "0";
    f.AddPupil(p);
    for (int c = 0; c < 2; ++c) {
      const int contact = 2 * i + c + 1;
      f.AddContact({contact, c ? "Mr" : "Mrs", "Parent", "Surname" + std::to_string(i),
                    "01632 96" + std::to_string(1000 + i % 9000),
                    "01632 97" + std::to_string(1000 + i % 9000),
                    "07700 9" + std::to_string(10000 + contact), "p@example.org"});
      f.AddRelContact(id, contact, c + 1, c ? "PAF" : "PAM", "Y");
    }
    if (i % (kPupils / kAbsent) == 0 && i / (kPupils / kAbsent) < kAbsent)
      f.AddMark(id, "MORN", today, 5);
  }
  for (int h = 1; h <= 4; ++h) f.AddHouse(h, "House" + std::to_string(h));
  f.AddCategory("N", "No reason", 5, "ABS");
  f.AddCategory("-", "All should attend", 0, "CAL", "Y");
  f.AddRollCall("MORN", 900);
  f.AddRollCall("AFTER", 1330);
  f.AddRelationCode("PAM", "Mother");
  f.AddRelationCode("PAF", "Father");
  return f.Sql();
}

// The same reads and writes straight through SQLite: pupils into Temp2; then for each
// absent pupil its Temp2 row, its relations and contacts, and one CurrentDay row.
double RawSqlite(const std::string& cmisFile, const std::string& localFile, int* rows) {
  sqlite3* cmis = nullptr;
  sqlite3* local = nullptr;
  sqlite3_open(cmisFile.c_str(), &cmis);
  sqlite3_open(localFile.c_str(), &local);
  const auto t = Clock::now();
  sqlite3_exec(local, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *read = nullptr, *insert = nullptr;
  sqlite3_prepare_v2(cmis,
                     "SELECT P.StudentId, Surname, Forename, CourseYear, ClassGroupID, S.House1, "
                     "Cat12 FROM NSTUPERSONAL P, STUDENTS S WHERE P.setId='2026' AND "
                     "S.SetId='2026' AND LeftSchool='N' AND P.StudentId=S.StudentId",
                     -1, &read, nullptr);
  sqlite3_prepare_v2(local,
                     "INSERT INTO Temp2 (Forename, RecID, Surname, Yr_Reg, Yr, Reg, House, "
                     "Language) VALUES (?,?,?,?,?,?,?,?)",
                     -1, &insert, nullptr);
  while (sqlite3_step(read) == SQLITE_ROW) {
    auto text = [&](int c) { return reinterpret_cast<const char*>(sqlite3_column_text(read, c)); };
    const std::string yrReg = std::string(text(3)) + text(4);
    sqlite3_bind_text(insert, 1, text(2), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, text(0), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, text(1), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, yrReg.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 5, text(3), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 6, text(4), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 7, text(5), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 8, text(6), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(read);
  sqlite3_finalize(insert);
  sqlite3_exec(local, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *marks = nullptr, *pupil = nullptr, *relations = nullptr, *contact = nullptr,
               *row = nullptr;
  sqlite3_prepare_v2(cmis, "SELECT StudentId, RollCallId FROM NSTUATTDATA WHERE Day17 = 5", -1,
                     &marks, nullptr);
  sqlite3_prepare_v2(local, "SELECT Forename, Surname, Yr_Reg FROM Temp2 WHERE RecID = ?", -1,
                     &pupil, nullptr);
  sqlite3_prepare_v2(cmis,
                     "SELECT ContactID, ConPriority FROM NSTURELCONTACTS WHERE StudentId = ? "
                     "ORDER BY ConPriority",
                     -1, &relations, nullptr);
  sqlite3_prepare_v2(cmis,
                     "SELECT Surname, HomePhone, MobilePhone FROM NSCONTACTS WHERE ContactId = ?",
                     -1, &contact, nullptr);
  sqlite3_prepare_v2(local,
                     "INSERT INTO CurrentDay (CallID, RecID, Surname, ContactLastName, "
                     "ContactLastName2, DayPhone, Phone2, Phone3, SchoolID) VALUES "
                     "(0,?,?,?,?,?,?,?,5)",
                     -1, &row, nullptr);
  *rows = 0;
  while (sqlite3_step(marks) == SQLITE_ROW) {
    const std::string id = reinterpret_cast<const char*>(sqlite3_column_text(marks, 0));
    sqlite3_bind_text(pupil, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    std::string surname;
    if (sqlite3_step(pupil) == SQLITE_ROW)
      surname = reinterpret_cast<const char*>(sqlite3_column_text(pupil, 1));
    sqlite3_reset(pupil);
    sqlite3_bind_text(relations, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    std::string names[2], phones[3];
    int n = 0;
    while (sqlite3_step(relations) == SQLITE_ROW && n < 2) {
      sqlite3_bind_int(contact, 1, sqlite3_column_int(relations, 0));
      if (sqlite3_step(contact) == SQLITE_ROW) {
        names[n] = reinterpret_cast<const char*>(sqlite3_column_text(contact, 0));
        if (n == 0) phones[0] = reinterpret_cast<const char*>(sqlite3_column_text(contact, 1));
        phones[n + 1] = reinterpret_cast<const char*>(sqlite3_column_text(contact, 2));
      }
      sqlite3_reset(contact);
      ++n;
    }
    sqlite3_reset(relations);
    const std::string values[] = {id, surname, names[0], names[1], phones[0], phones[1], phones[2]};
    for (int v = 0; v < 7; ++v)
      sqlite3_bind_text(row, v + 1, values[v].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(row);
    sqlite3_reset(row);
    ++*rows;
  }
  for (sqlite3_stmt* s : {marks, pupil, relations, contact, row}) sqlite3_finalize(s);
  sqlite3_exec(local, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(t);
  sqlite3_close(cmis);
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
  const std::string cmisSql = School(clock.Now());
  if (!env.MakeDatabase("PV_CMIS", "cmis.db", cmisSql) ||
      !env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  pv::SetProgramFolder(env.Dir());

  int rawRows = 0;
  const double raw = RawSqlite(env.File("cmis.db"), env.File("raw.db"), &rawRows);

  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetPrompter(&prompter);
  doc.SetProgramFolder(env.Dir());
  doc.SchID = 5;
  doc.InterfaceType = 2;
  doc.m_nMISKind = 1;
  doc.SetID = "2026";
  doc.ReasonCodes = "N;";
  doc.AM = 1;
  doc.PM = 0;
  doc.LogFilePath = "S:\\Logs";
  doc.OpenLog();
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.CreateAttCodeArray() != 0) {
    std::fprintf(stderr, "cannot open the databases\n");
    return 1;
  }
  // Reference data as the start-up and the first run of the day load it, outside the timing.
  CCMIS cmis;
  cmis.GetSessionTimes(&doc);
  cmis.GetRelationCodes(&doc);
  const auto t = Clock::now();
  doc.GetTempStudentDataCMIS();
  const int found = doc.GetAbsentStudentsCMIS(0);
  const double program = Seconds(t);
  pv::SetClock(nullptr);
  std::printf("raw SQLite, %d pupils and %d absent rows: %.3f s (anchor)\n", kPupils, rawRows, raw);
  std::printf("import and absence search through the program, %d found: %.3f s\n", found, program);
  std::printf("ratio: %.2f (target within 3)\n", program / raw);
  return 0;
}
