// Select Students over schools of 2,000 and 10,000 pupils (or the sizes given): the whole-school
// lookup, Add All and OK (each pupil handed to the MIS kind's contact reader, then the list
// validated), printed beside two anchors that do the same work in one transaction: the lookup;
// for each pupil the check that it is not listed already, its contacts read by its RecID, its
// call-list row inserted; then the validation pass's reads and writes: the listed pupils marked
// selected, the added and blocked numbers read, every listed row read back, put through the
// program's own row rules and its changed columns written. One anchor runs straight on SQLite,
// the other through the same driver by bare ODBC calls. The rows copied by one
// INSERT ... SELECT are printed too, as the floor that no pupil-by-pupil reader reaches. The
// sizes are then printed side by side with the growth of each figure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/AnchorDb.h"
#include "bench/BenchHelpers.h"
#include "bench/ValidationAnchor.h"
#include "calllist/CallListColumns.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/ValidationPass.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "pupildialogs/SelectPupils.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

int kPupils = 2000;  // the size being run
// Each figure is the best of its runs. The figures take turns, one run each per round, so
// that a busy spell of the machine falls on all of them rather than on one.
const int kRepeats = 5;

std::string Pupils() {
  std::string sql = "BEGIN;";
  for (int i = 0; i < kPupils; ++i) {
    const std::string n = std::to_string(i);
    const std::string yr = std::to_string(7 + i % 5);
    sql +=
        "INSERT INTO Temp2 (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, "
        "ParentRecID, ParentRecID2, HomeLanguage, Selected) VALUES ('P" +
        n + "', 'Surname" + std::to_string((i * 7919) % kPupils) + "', 'Pupil" + n + "', '" + yr +
        "X', '" + yr + "', '" + yr + "X', 'House" + std::to_string(i % 4) + "', '1', 'C" + n +
        "', '0', '', 0);";
  }
  for (int i = 0; i < kPupils; ++i) {
    const std::string n = std::to_string(i);
    sql +=
        "INSERT INTO SEEMISParent (RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, "
        "Par1MobileNo, Par1WorkNo, Par1Email, Par1Rel, Par2FirstName, Par2LastName, Par2Title, "
        "Par2HomeNo, Par2MobileNo, Par2WorkNo, Par2Email, Par2Rel) VALUES ('P" +
        n + "', 'Ann', 'Parent" + n + "', 'Mrs', '01632 96" + n + "', '07700 90" + n + "', '', 'p" +
        n + "@example.org', 'Mother', 'Bob', 'Parent" + n + "', 'Mr', '', '07700 91" + n +
        "', '', '', 'Father');";
  }
  return sql + "INSERT INTO Filter (ID, FilterData, WSID) VALUES (2, 'None', 3);COMMIT;";
}

// The work of OK on either anchor backend, in one transaction: what the pupils' contact
// reader and the validation pass read and write.
template <typename Db>
bool CommandStatements(Db& db, const calllist::CallRuleSettings& settings) {
  db.Begin();
  auto lookup = db.Prepare(
      "SELECT Surname, Forename, Yr_Reg, RecID, ParentRecID, House, Language, Yr, Reg, "
      "HomeLanguage, ParentRecID2 FROM Temp2 WHERE Reg NOT IN (SELECT FilterData FROM Filter "
      "WHERE ID = 0 AND WSID = 3) AND Yr NOT IN (SELECT FilterData FROM Filter WHERE ID = 1 AND "
      "WSID = 3) AND RecID NOT IN (SELECT FilterData FROM Filter WHERE ID = 3 AND WSID = 3) AND "
      "House NOT IN (SELECT FilterData FROM Filter WHERE ID = 2 AND WSID = 3) AND Selected = 0 "
      "ORDER BY Yr_Reg, Surname, Forename");
  std::vector<std::vector<std::string>> chosen;
  while (lookup->Step()) {
    std::vector<std::string> row;
    for (int c = 0; c < 11; ++c) row.push_back(lookup->Text(c));
    chosen.push_back(row);
  }
  auto listed = db.Prepare(
      "SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = ? AND RecID = ? AND Session = ?");
  // The pupil-keyed contact table: one row per pupil, found by the pupil's own RecID.
  auto contacts = db.Prepare(
      "SELECT RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, Par1MobileNo, "
      "Par1WorkNo, Par1Email, Par1Rel, Par2FirstName, Par2LastName, Par2Title, Par2HomeNo, "
      "Par2MobileNo, Par2WorkNo, Par2Email, Par2Rel FROM SEEMISParent WHERE RecID = ?");
  auto insert = db.Prepare(
      "INSERT INTO CurrentDay (CallID, RecID, Surname, Forename, Yr_Reg, Yr, Reg, Session, "
      "Relationship1, SchoolID, ContactTitle, ContactFirstName, ContactLastName, ContactTitle2, "
      "ContactFirstName2, ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, "
      "Marks, Block1, Block2, Block3, Block4, Block5, Relationship2, ParRecID, House, Language, "
      "Phone1Desc, Phone2Desc, Phone3Desc, Phone4Desc, Phone5Desc, EmailDesc, MotherTongue) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  size_t added = 0;
  for (const auto& pupil : chosen) {
    listed->Bind(1, 5);
    listed->Bind(2, pupil[3]);
    listed->Bind(3, std::string("AM"));
    const bool there = listed->Step() && listed->Int(0) > 0;
    listed->Reset();
    if (there) continue;
    contacts->Bind(1, pupil[3]);
    std::string c[17];
    if (contacts->Step())
      for (int k = 0; k < 17; ++k) c[k] = contacts->Text(k);
    contacts->Reset();
    const std::string text[] = {
        pupil[3], pupil[0], pupil[1], pupil[2], pupil[7], pupil[8], "AM",  c[8], "5",   c[3], c[1],
        c[2],     c[11],    c[9],     c[10],    c[4],     c[5],     c[13], c[6], c[14], c[7], ""};
    int i = 1;
    insert->Bind(i++, 0);
    for (const std::string& t : text) insert->Bind(i++, t);
    for (int b = 0; b < 5; ++b) insert->Bind(i++, 0);
    insert->Bind(i++, c[16]);
    insert->Bind(i++, pupil[4]);
    insert->Bind(i++, pupil[5]);
    insert->Bind(i++, 0);
    for (const char* d : {"Mother 1 Home", "Mother 1 Mobile", "Mother 1 Mobile", "Mother 1 Work",
                          "", "Mother Email", "-"})
      insert->Bind(i++, std::string(d));
    insert->Step();
    insert->Reset();
    ++added;
  }

  // The validation pass: every listed pupil marked selected, the school's number
  // decisions for the listed pupils, and each listed row through the rules.
  bench::ValidateListedRows(db, settings);
  db.Commit();
  return added == static_cast<size_t>(kPupils);
}

const char* const kRawCopy =
    "BEGIN;"
    "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, "
    "ParRecID, SchoolID, Session, Status, CallID) SELECT RecID, Surname, Forename, Yr_Reg, Yr, "
    "Reg, House, Language, ParentRecID, 5, 'AM', 'Ready to Call', 0 FROM Temp2 WHERE "
    "Selected = 0 ORDER BY Yr_Reg, Surname, Forename;"
    "UPDATE Temp2 SET Selected = 1;"
    "COMMIT;";

struct Figures {
  double copy = 0, raw = 0, bare = 0, dialog = 0;
  // The same runs' processor seconds (this process, every thread): on a busy machine the
  // wall clock also counts the waits for a processor and for the disk's flush.
  double copyCpu = 0, rawCpu = 0, bareCpu = 0, dialogCpu = 0;
};

// A run's wall and processor seconds from Start to Stop.
class Stopwatch {
 public:
  void Start() {
    wall_ = bench::Clock::now();
    cpu_ = std::clock();
  }
  void Stop(double* wall, double* cpu) const {
    *wall = bench::Seconds(wall_);
    *cpu = static_cast<double>(std::clock() - cpu_) / CLOCKS_PER_SEC;
  }

 private:
  bench::Clock::time_point wall_;
  std::clock_t cpu_ = 0;
};

bool RunSize(Figures* f) {
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH_DIALOGS", "bench.db", bench::Schema()) ||
      !env.Exec("bench.db", Pupils())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return false;
  }
  const std::string logs = std::filesystem::temp_directory_path() / "pv_bench_dialogs_logs";
  std::filesystem::create_directories(logs);
  CParvistoPDoc doc;
  doc.LogFilePath = logs + "/";
  doc.SchID = 5;
  doc.m_strSchID = "5";
  doc.WSID = 3;
  doc.Filtersetup = 1;
  // A kind whose contact reader is handed each pupil; the readers themselves are timed
  // by their own benches.
  doc.m_nMISKind = 3;
  if (doc.OpenCurrentDay("PV_BENCH_DIALOGS") != 1) {
    std::fprintf(stderr, "could not open the data source\n");
    return false;
  }
  const calllist::CallRuleSettings settings = calllist::RuleSettingsFromDocument(doc);
  auto reset = [&env] {
    return env.Exec("bench.db", "DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
  };
  const std::function<bool(double*, double*)> copy = [&](double* s, double* cpu) {
    if (!reset()) return false;
    Stopwatch t;
    t.Start();
    const bool ok = env.Exec("bench.db", kRawCopy);
    t.Stop(s, cpu);
    return ok;
  };
  const std::function<bool(double*, double*)> raw = [&](double* s, double* cpu) {
    if (!reset()) return false;
    // Opened before the timer, as the program's connection is open before its command.
    bench::SqliteDb db(env.File("bench.db"));
    Stopwatch t;
    t.Start();
    const bool ok = db.Ok() && CommandStatements(db, settings);
    t.Stop(s, cpu);
    return ok;
  };
  const std::function<bool(double*, double*)> bare = [&](double* s, double* cpu) {
    if (!reset()) return false;
    bench::BareOdbcDb db("PV_BENCH_DIALOGS");
    Stopwatch t;
    t.Start();
    const bool ok = db.Ok() && CommandStatements(db, settings);
    t.Stop(s, cpu);
    return ok;
  };
  size_t chosen = 0;
  const std::function<bool(double*, double*)> dialog = [&](double* s, double* cpu) {
    if (!reset()) return false;
    Stopwatch t;
    t.Start();
    CSelectPupilsDlg dlg(doc);
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    dlg.OnAddAll();
    chosen = dlg.m_Chosen.size();
    const bool ok = dlg.OnOK() == IDOK;
    t.Stop(s, cpu);
    return ok;
  };
  const struct {
    const std::function<bool(double*, double*)>* run;
    double Figures::*wall;
    double Figures::*cpu;
  } turns[] = {{&copy, &Figures::copy, &Figures::copyCpu},
               {&raw, &Figures::raw, &Figures::rawCpu},
               {&bare, &Figures::bare, &Figures::bareCpu},
               {&dialog, &Figures::dialog, &Figures::dialogCpu}};
  for (const auto& turn : turns) f->*turn.wall = f->*turn.cpu = 1e9;
  for (int round = 0; round < kRepeats; ++round) {
    for (const auto& turn : turns) {
      double seconds = 0, cpu = 0;
      if (!(*turn.run)(&seconds, &cpu)) {
        f->*turn.wall = -1;
        break;
      }
      f->*turn.wall = std::min(f->*turn.wall, seconds);
      f->*turn.cpu = std::min(f->*turn.cpu, cpu);
    }
  }
  std::filesystem::remove_all(logs);
  if (f->copy <= 0 || f->raw <= 0 || f->bare <= 0 || f->dialog <= 0 ||
      chosen != static_cast<size_t>(kPupils)) {
    std::fprintf(stderr, "a run failed (%zu pupils chosen)\n", chosen);
    return false;
  }
  std::printf("pupils %d, best of %d runs each\n", kPupils, kRepeats);
  std::printf("%-46s %8s %8s\n", "", "wall s", "cpu s");
  std::printf("%-46s %8.4f %8.4f\n", "one INSERT ... SELECT, raw SQLite (floor)", f->copy,
              f->copyCpu);
  std::printf("%-46s %8.4f %8.4f\n", "the same statements, raw SQLite (anchor)", f->raw, f->rawCpu);
  std::printf("%-46s %8.4f %8.4f\n", "the same statements, bare ODBC (anchor)", f->bare,
              f->bareCpu);
  std::printf("%-46s %8.4f %8.4f\n", "Select Students: lookup, Add All and OK", f->dialog,
              f->dialogCpu);
  std::printf(
      "ratios: to raw SQLite %.2f (target 3), to bare ODBC %.2f (target 1.5), "
      "to the floor %.1f\n",
      f->dialog / f->raw, f->dialog / f->bare, f->dialog / f->copy);
  std::printf("processor-time ratios: to raw SQLite %.2f, to bare ODBC %.2f\n\n",
              f->rawCpu > 0 ? f->dialogCpu / f->rawCpu : 0,
              f->bareCpu > 0 ? f->dialogCpu / f->bareCpu : 0);
  return true;
}

}  // namespace

// pv_bench_dialogs [N[,N...]]: the school sizes, 2000,10000 unless given.
int main(int argc, char** argv) {
  std::vector<int> sizes;
  {
    std::stringstream in(argc > 1 ? argv[1] : "2000,10000");
    std::string item;
    while (std::getline(in, item, ','))
      if (std::atoi(item.c_str()) > 0) sizes.push_back(std::atoi(item.c_str()));
  }
  if (sizes.empty()) {
    std::fprintf(stderr, "usage: pv_bench_dialogs [PUPILS[,PUPILS...]]\n");
    return 2;
  }
  std::vector<Figures> figures(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    kPupils = sizes[i];
    if (!RunSize(&figures[i])) return 1;
  }
  if (sizes.size() < 2) return 0;
  const Figures& a = figures.front();
  const Figures& b = figures.back();
  std::printf("Side by side: %d and %d pupils (%.1fx the school)\n", sizes.front(), sizes.back(),
              static_cast<double>(sizes.back()) / sizes.front());
  std::printf("%-46s %10s %10s %7s\n", "figure", "small s", "large s", "x");
  const std::pair<const char*, double Figures::*> rows[] = {
      {"one INSERT ... SELECT, raw SQLite (floor)", &Figures::copy},
      {"the same statements, raw SQLite (anchor)", &Figures::raw},
      {"the same statements, bare ODBC (anchor)", &Figures::bare},
      {"Select Students: lookup, Add All and OK", &Figures::dialog}};
  double worst = 0;
  for (const auto& r : rows) {
    const double growth = a.*r.second > 0 ? b.*r.second / (a.*r.second) : 0;
    worst = std::max(worst, growth);
    std::printf("%-46s %10.4f %10.4f %7.2f\n", r.first, a.*r.second, b.*r.second, growth);
  }
  std::printf("ratio to raw SQLite: %.2f and %.2f (target 3)\n", a.dialog / a.raw,
              b.dialog / b.raw);
  std::printf("target: each figure within 6x of the small school's (worst %.2f)\n", worst);
  return 0;
}
