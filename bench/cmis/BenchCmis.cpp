// Imports 2,000 CMIS pupils and searches the day's absences (300 absent, two contacts
// each) through the program, and prints the time next to raw SQLite doing the same rows
// (the same reads of the CMIS file, the same rows written, each stage in one transaction)
// and next to the same statements through the same driver by bare ODBC calls.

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
#include "bench/AnchorDb.h"
#include "bench/BenchHelpers.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// With 2,000 pupils and 300 absent, the whole-number quotient used in School is 6, so every sixth
// pupil is a candidate for an absence mark.
const int kPupils = 2000;
const int kAbsent = 300;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

// Builds the SQL of the CMIS database. The set "2026" must match the document's SetID and the
// queries in RawAnchor, and the day of the month in today decides which day column the marks
// belong to.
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
      // Gives each pupil two contact numbers of their own: pupil 0 has 1 and 2, pupil 6 has 13 and
      // 14. The number also goes into the mobile number, so no two contacts share one.
      const int contact = 2 * i + c + 1;
      f.AddContact({contact, c ? "Mr" : "Mrs", "Parent", "Surname" + std::to_string(i),
                    "01632 96" + std::to_string(1000 + i % 9000),
                    "01632 97" + std::to_string(1000 + i % 9000),
                    "07700 9" + std::to_string(10000 + contact), "p@example.org"});
      f.AddRelContact(id, contact, c + 1, c ? "PAF" : "PAM", "Y");
    }
    // Pupils 0, 6, 12 and so on up to 1794 are marked absent. Multiples of 6 below 2,000 number
    // 334, so the second test is needed to stop at 300.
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

// The same reads and writes straight through SQLite (or through the same driver by bare
// ODBC calls; the targets are files or data sources): pupils into Temp2; then for each
// absent pupil its Temp2 row, its relations and contacts, and one CurrentDay row.
template <typename Db>
double RawAnchor(const std::string& cmisTarget, const std::string& localTarget, int* rows) {
  // Both connections are opened before the clock is read, so the time covers only statements and
  // commits. SqliteDb is given file paths and BareOdbcDb data source names.
  Db cmis(cmisTarget), local(localTarget);
  const auto t = Clock::now();
  local.Begin();
  {
    auto read = cmis.Prepare(
        "SELECT P.StudentId, Surname, Forename, CourseYear, ClassGroupID, S.House1, Cat12 FROM "
        "NSTUPERSONAL P, STUDENTS S WHERE P.setId='2026' AND S.SetId='2026' AND LeftSchool='N' "
        "AND P.StudentId=S.StudentId");
    auto insert = local.Prepare(
        "INSERT INTO Temp2 (Forename, RecID, Surname, Yr_Reg, Yr, Reg, House, Language) VALUES "
        "(?,?,?,?,?,?,?,?)");
    while (read->Step()) {
      const std::string yrReg = read->Text(3) + read->Text(4);
      // Puts the columns into the order of the INSERT, which differs from that of the SELECT.
      // Columns are read from 0 but parameters are bound from 1, hence v + 1 below.
      const std::string values[] = {read->Text(2), read->Text(0), read->Text(1), yrReg,
                                    read->Text(3), read->Text(4), read->Text(5), read->Text(6)};
      for (int v = 0; v < 8; ++v) insert->Bind(v + 1, values[v]);
      insert->Step();
      insert->Reset();
    }
  }
  local.Commit();
  local.Begin();
  {
    // Day17 is tied to the fixed clock in main, which stands on the 17th. Moving that date means
    // changing this column too, or no absent pupil is found.
    auto marks = cmis.Prepare("SELECT StudentId, RollCallId FROM NSTUATTDATA WHERE Day17 = 5");
    auto pupil = local.Prepare("SELECT Forename, Surname, Yr_Reg FROM Temp2 WHERE RecID = ?");
    auto relations = cmis.Prepare(
        "SELECT ContactID, ConPriority FROM NSTURELCONTACTS WHERE StudentId = ? ORDER BY "
        "ConPriority");
    auto contact =
        cmis.Prepare("SELECT Surname, HomePhone, MobilePhone FROM NSCONTACTS WHERE ContactId = ?");
    auto row = local.Prepare(
        "INSERT INTO CurrentDay (CallID, RecID, Surname, ContactLastName, ContactLastName2, "
        "DayPhone, Phone2, Phone3, SchoolID) VALUES (0,?,?,?,?,?,?,?,5)");
    *rows = 0;
    while (marks->Step()) {
      const std::string id = marks->Text(0);
      pupil->Bind(1, id);
      std::string surname;
      if (pupil->Step()) surname = pupil->Text(1);
      pupil->Reset();
      relations->Bind(1, id);
      std::string names[2], phones[3];
      int n = 0;
      // The limit of two keeps names and phones within their arrays. The first contact gives the
      // home number and a mobile, the second only a mobile: pupil 6 gets 01632 961006, 07700
      // 910013 and 07700 910014. A contact that is not found still uses up its place and leaves it
      // blank.
      while (relations->Step() && n < 2) {
        contact->Bind(1, relations->Int(0));
        if (contact->Step()) {
          names[n] = contact->Text(0);
          if (n == 0) phones[0] = contact->Text(1);
          phones[n + 1] = contact->Text(2);
        }
        contact->Reset();
        ++n;
      }
      // The loop can stop with rows still unread, and the statement has to be reset before the
      // next pupil's id is bound to it.
      relations->Reset();
      const std::string values[] = {id,        surname,   names[0], names[1],
                                    phones[0], phones[1], phones[2]};
      for (int v = 0; v < 7; ++v) row->Bind(v + 1, values[v]);
      row->Step();
      row->Reset();
      ++*rows;
    }
  }
  local.Commit();
  return Seconds(t);
}

}  // namespace

int main() {
  // The time zone is set before LocalMoment works out the fixed time, so that 10:00 on 17 December
  // 2026 means the same moment on any machine.
  setenv("TZ", "Europe/London", 1);
  tzset();
  pv::CFixedClock clock(bench::LocalMoment(2026, 12, 17, 10));
  pv::SetClock(&clock);

  OdbcTestEnv env;
  const std::string cmisSql = School(clock.Now());
  // The three runs share the CMIS data but write to separate databases made from the same schema,
  // so none of them meets rows that another has inserted.
  if (!env.MakeDatabase("PV_CMIS", "cmis.db", cmisSql) ||
      !env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema()) ||
      !env.MakeDatabase("PV_BARE", "bare.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  // The log folder is made under the drive root before the document, whose log path is S:\Logs,
  // opens its log.
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  pv::SetProgramFolder(env.Dir());

  int rawRows = 0;
  const double raw = RawAnchor<bench::SqliteDb>(env.File("cmis.db"), env.File("raw.db"), &rawRows);
  int bareRows = 0;
  const double bare = RawAnchor<bench::BareOdbcDb>("PV_CMIS", "PV_BARE", &bareRows);

  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetPrompter(&prompter);
  doc.SetProgramFolder(env.Dir());
  doc.SchID = 5;
  doc.InterfaceType = 2;
  doc.m_nMISKind = 1;
  // These settings have to agree with the fixture: the same set, the reason code N that School
  // adds with the value 5, and the morning session alone, since marks are added only for MORN.
  doc.SetID = "2026";
  doc.ReasonCodes = "N;";
  doc.AM = 1;
  doc.PM = 0;
  doc.LogFilePath = "S:\\Logs";
  doc.OpenLog();
  // The two calls report success differently: OpenCurrentDay with 1, CreateAttCodeArray with 0.
  if (doc.OpenCurrentDay("PV_DATA_P") != 1 || doc.CreateAttCodeArray() != 0) {
    std::fprintf(stderr, "cannot open the databases\n");
    return 1;
  }
  // Reference data as the start-up and the first run of the day load it, outside the timing.
  CCMIS cmis;
  cmis.GetSessionTimes(&doc);
  cmis.GetRelationCodes(&doc);
  const auto t = Clock::now();
  // The import goes before the search, the same order as RawAnchor, whose second stage looks up
  // the pupils its first stage put into Temp2.
  doc.GetTempStudentDataCMIS();
  const int found = doc.GetAbsentStudentsCMIS(0);
  const double program = Seconds(t);
  pv::SetClock(nullptr);
  std::printf("raw SQLite, %d pupils and %d absent rows: %.3f s (anchor)\n", kPupils, rawRows, raw);
  std::printf("import and absence search through the program, %d found: %.3f s\n", found, program);
  std::printf("bare ODBC through the same driver, %d absent rows: %.3f s (anchor)\n", bareRows,
              bare);
  // A program time of 0.6 s against 0.2 s for raw SQLite prints 3.00, just at the target. The
  // target is only printed and does not affect the exit code.
  std::printf("ratio: %.2f (target within 3), to bare ODBC %.2f\n", program / raw, program / bare);
  return 0;
}
