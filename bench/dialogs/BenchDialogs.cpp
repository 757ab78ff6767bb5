// Select Students over a school of 2,000 pupils: the whole-school lookup, Add All and OK
// (each pupil handed to the MIS kind's contact reader), printed beside the anchor, the same
// rows read and put on the call list through raw SQLite in one transaction, with the ratio.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"
#include "pupildialogs/SelectPupils.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kPupils = 2000;
const int kRepeats = 3;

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
  return sql + "INSERT INTO Filter (ID, FilterData, WSID) VALUES (2, 'None', 3);COMMIT;";
}

const char* const kRawCopy =
    "BEGIN;"
    "INSERT INTO CurrentDay (RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language, "
    "ParRecID, SchoolID, Session, Status, CallID) SELECT RecID, Surname, Forename, Yr_Reg, Yr, "
    "Reg, House, Language, ParentRecID, 5, 'AM', 'Ready to Call', 0 FROM Temp2 WHERE "
    "Selected = 0 ORDER BY Yr_Reg, Surname, Forename;"
    "UPDATE Temp2 SET Selected = 1;"
    "COMMIT;";

double Best(const std::function<bool(double*)>& run) {
  double best = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    double s = 0;
    if (!run(&s)) return -1;
    best = std::min(best, s);
  }
  return best;
}

}  // namespace

int main() {
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH_DIALOGS", "bench.db", bench::Schema()) ||
      !env.Exec("bench.db", Pupils())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  const std::string logs = std::filesystem::temp_directory_path() / "pv_bench_dialogs_logs";
  std::filesystem::create_directories(logs);
  CParvistoPDoc doc;
  doc.LogFilePath = logs + "/";
  doc.SchID = 5;
  doc.WSID = 3;
  doc.Filtersetup = 1;
  // A kind whose contact reader is handed each pupil; the readers themselves are timed
  // by their own benches.
  doc.m_nMISKind = 3;
  if (doc.OpenCurrentDay("PV_BENCH_DIALOGS") != 1) {
    std::fprintf(stderr, "could not open the data source\n");
    return 1;
  }
  auto reset = [&env] {
    return env.Exec("bench.db", "DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
  };
  const double raw = Best([&](double* s) {
    if (!reset()) return false;
    const auto t = bench::Clock::now();
    const bool ok = env.Exec("bench.db", kRawCopy);
    *s = bench::Seconds(t);
    return ok;
  });
  size_t chosen = 0;
  const double dialog = Best([&](double* s) {
    if (!reset()) return false;
    const auto t = bench::Clock::now();
    CSelectPupilsDlg dlg(doc);
    dlg.OnInitDialog();
    dlg.OnSelChangeGroup(pupildialogs::kGroupWholeSchool);
    dlg.OnAddAll();
    chosen = dlg.m_Chosen.size();
    const bool ok = dlg.OnOK() == IDOK;
    *s = bench::Seconds(t);
    return ok;
  });
  if (raw <= 0 || dialog <= 0 || chosen != static_cast<size_t>(kPupils)) {
    std::fprintf(stderr, "a run failed (%zu pupils chosen)\n", chosen);
    return 1;
  }
  std::printf("pupils %d, best of %d runs each\n", kPupils, kRepeats);
  std::printf("raw SQLite, one transaction (anchor)      %8.4f s\n", raw);
  std::printf("Select Students: lookup, Add All and OK   %8.4f s  ratio %6.2f\n", dialog,
              dialog / raw);
  std::filesystem::remove_all(logs);
  return 0;
}
