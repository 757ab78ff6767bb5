// Imports 2,000 pupils through the SIMS 7 pupil document and 2,000 pupils with their
// contacts through the G2 tables, on the stand-in components, and prints the times next
// to raw SQLite inserting the same rows, each import in one transaction, and to the same
// statements through the same driver by bare ODBC calls.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/AnchorDb.h"
#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kPupils = 2000;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

fixture::School School() {
  fixture::School school;
  for (int i = 0; i < kPupils; ++i) {
    const std::string id = std::to_string(100000 + i);
    fixture::Pupil p;
    p.id = id;
    p.forename = "Forename";
    p.surname = "Surname" + std::to_string(i);
    p.year = std::to_string(7 + i % 5);
    // Years run from 7 to 11 and letters from A to D: pupil 6 gets year 8 and "8C". The cast turns
    // the integer sum back into a character before it is appended.
    p.reg = p.year + static_cast<char>('A' + i % 4);
    p.house = "House" + std::to_string(i % 4);
    p.rollMode = "Single";
    school.pupils.push_back(p);
    for (int c = 0; c < 2; ++c) {
      fixture::Contact contact;
      // Unique across the school: pupil 3's contacts are 500006 and 500007.
      contact.id = std::to_string(500000 + 2 * i + c);
      contact.title = c ? "Mr" : "Mrs";
      contact.forename = "Parent";
      contact.surname = p.surname;
      contact.responsibility = "T";
      contact.homeEmail = "p" + contact.id + "@example.org";
      // Both parents share the home number, and the remainder keeps its ending at four digits. The
      // mobile ending is unique: 10006 and 10007 for pupil 3.
      contact.phones = {{"H", "T", "01632 96" + std::to_string(1000 + i % 9000)},
                        {"M", "T", "07700 9" + std::to_string(10000 + 2 * i + c)}};
      // Ties the contact to its pupil, with the mother in place 1 and the father in place 2.
      contact.links = {{id, std::to_string(c + 1), c ? "PAF" : "PAM", c ? "Father" : "Mother",
                        std::to_string(c + 1)}};
      school.contacts.push_back(contact);
    }
  }
  return school;
}

// The same rows straight into SQLite (or through the same driver by bare ODBC calls;
// `target` is the file or the data source): the SIMS 7 pupils, then the G2 pupils and
// their one SEEMISParent row each, every group in one transaction.
template <typename Db>
double RawRows(const std::string& target, const fixture::School& school) {
  // The connection is opened outside the timed span, preparing the statements is inside it.
  Db db(target);
  const auto t = Clock::now();
  {
    auto pupil = db.Prepare(
        "INSERT OR IGNORE INTO Temp2 (Forename, RecID, Surname, Yr_Reg, Yr, Reg, House, Language, "
        "HomeLanguage, Selected) VALUES (?,?,?,?,?,?,?,'0','',0)");
    auto parent = db.Prepare(
        "INSERT INTO SEEMISParent (RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, "
        "Par1MobileNo, Par1Email, Par1Rel, Par2FirstName, Par2LastName, Par2Title, Par2MobileNo, "
        "Par2Email, Par2Rel) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Pass 0 stands for the SIMS 7 import and writes pupils alone; pass 1 stands for G2 and adds
    // the parent rows. One set of prepared statements serves both.
    for (int pass = 0; pass < 2; ++pass) {
      db.Begin();
      for (const fixture::Pupil& p : school.pupils) {
        const std::string values[] = {p.forename, p.id,  p.surname, p.year + p.reg,
                                      p.year,     p.reg, p.house};
        for (int v = 0; v < 7; ++v) pupil->Bind(v + 1, values[v]);
        pupil->Step();
        pupil->Reset();
      }
      if (pass == 1) {
        for (size_t i = 0; i < school.pupils.size(); ++i) {
          // Finds the pair by position, without searching the links, so the order in which School
          // appends contacts must not change.
          const fixture::Contact& a = school.contacts[2 * i];
          const fixture::Contact& b = school.contacts[2 * i + 1];
          const std::string values[] = {
              school.pupils[i].id, a.forename,     a.surname,   a.title,
              a.PhoneAt("H"),      a.PhoneAt("M"), a.homeEmail, "Mother",
              b.forename,          b.surname,      b.title,     b.PhoneAt("M"),
              a.homeEmail,         "Father"};
          // Fourteen values for fourteen placeholders; a column added to the insert needs a value
          // at the same place in the array.
          for (int v = 0; v < 14; ++v) parent->Bind(v + 1, values[v]);
          parent->Step();
          parent->Reset();
        }
      }
      db.Commit();
      // Runs after the commit, so that the second pass starts from an empty Temp2, as main
      // arranges between its two imports. The second pass's rows stay.
      if (pass == 0) db.Exec("DELETE FROM Temp2");
    }
  }
  return Seconds(t);
}

}  // namespace

int main() {
  setenv("TZ", "Europe/London", 1);
  tzset();
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema()) ||
      !env.MakeDatabase("PV_BARE", "bare.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  pv::SetProgramFolder(env.Dir());
  const fixture::School school = School();
  const double raw = RawRows<bench::SqliteDb>(env.File("raw.db"), school);
  const double bare = RawRows<bench::BareOdbcDb>("PV_BARE", school);

  // Serves the same pupils and contacts that the anchors have just inserted. It is a local handed
  // over by pointer, so it is withdrawn after the last import.
  standin::CFixtureMisComponents components(school);
  pv::SetMisComponents(&components);
  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetPrompter(&prompter);
  doc.SetProgramFolder(env.Dir());
  doc.SchID = 5;
  doc.InterfaceType = 1;
  doc.m_nMISKind = 0;
  doc.SIMSAttendance7 = 1;
  doc.LogFilePath = "S:\\Logs";
  doc.OpenLog();
  if (doc.OpenCurrentDay("PV_DATA_P") != 1) {
    std::fprintf(stderr, "cannot open the database\n");
    return 1;
  }
  auto t = Clock::now();
  // The returned count is what the SIMS 7 line prints, so a short import shows up beside its time.
  const int sims7 = doc.GetTempStudentDataSIMS7(kPupils);
  const double sims7Seconds = Seconds(t);
  // Done between the two timers, so that G2 fills an empty table and the delete is charged to
  // neither import.
  doc.GetCurrentDayTable().ExecuteSQL("DELETE FROM Temp2");
  // From here the document acts as a G2 school; the SIMS 7 settings above no longer select the
  // road.
  doc.InterfaceType = 12;
  doc.m_nMISKind = 2;
  t = Clock::now();
  // Pupils and contacts share one timer, matching the anchor's second pass.
  doc.GetTempStudentDataG2(0);
  doc.GetParentContactDataG2All();
  const double g2Seconds = Seconds(t);
  pv::SetMisComponents(nullptr);
  std::printf("raw SQLite, %d pupils twice and %d contact rows: %.3f s (anchor)\n", kPupils,
              kPupils, raw);
  std::printf("SIMS 7 pupil document, %d pupils: %.3f s\n", sims7, sims7Seconds);
  std::printf("G2 pupil and contact tables, %d pupils: %.3f s\n", kPupils, g2Seconds);
  std::printf("the same rows through the same driver by bare ODBC calls: %.3f s (anchor)\n", bare);
  // Each anchor covers both passes, so the two import times are added before dividing: 0.030 s and
  // 0.050 s over 0.040 s give 2.00.
  std::printf("ratio: %.2f to raw SQLite (target within 3), %.2f to bare ODBC\n",
              (sims7Seconds + g2Seconds) / raw, (sims7Seconds + g2Seconds) / bare);
  return 0;
}
