// A global block over a call list of 2,000 rows, next to one UPDATE of the same rows
// through the database layer and to the validation pass over them; the block is meant to
// cost no more than the validation pass.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/BenchHelpers.h"
#include "calllist/DbContactLookup.h"
#include "calllist/DocRuleSettings.h"
#include "calllist/ValidationPass.h"
#include "config/GlobalBlockPage.h"
#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "platform/Prompter.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// Half of these rows, the odd ones, hold the blocked number as their first phone, and main checks
// the outcome against kRows / 2.
const int kRows = 2000;
const char kBlocked[] = "07700900000";
using bench::Clock;
using bench::Seconds;

// Spreads the blocked number over DayPhone (odd rows) and Phone3 (rows not divisible by 3). Row 1
// has it in both, row 2 only in Phone3, row 3 only in DayPhone and row 6 in neither. In all, 1,666
// of the 2,000 rows hold it somewhere.
std::string FillStatements() {
  std::string sql = "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string id = "P" + std::to_string(i);
    sql +=
        "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, Forename, Surname,"
        " ContactTitle, ContactFirstName, ContactLastName, DayPhone, Phone2, Phone3, Block1,"
        " Block2, Block3) VALUES ('" +
        id + "', 5, 0, 'AM', 'Ready to Call', 'ann', 'SMITH', 'MRS', 'jo', 'SMITH', '" +
        (i % 2 ? kBlocked : "01632 961000") + "', '07700 9" + std::to_string(10000 + i) + "', '" +
        (i % 3 ? kBlocked : "") + "', 0, 0, 0);";
    sql += "INSERT INTO Temp2 (RecID) VALUES ('" + id + "');";
  }
  return sql + "COMMIT;";
}

}  // namespace

int main() {
  // The process id in the name keeps two runs at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pv_bench_blocks_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "prog");
  setenv("PV_DRIVE_ROOT", (root / "drives").c_str(), 1);
  setenv("PV_PROFILE_FILE", (root / "profile.ini").c_str(), 1);
  pv::SetProgramFolder((root / "prog").string());

  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH_BLOCKS", "bench.db", bench::Schema()) ||
      !env.Exec("bench.db", FillStatements())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetProgramFolder((root / "prog").string());
  doc.SetPrompter(&prompter);
  doc.SchID = 5;
  doc.Country = 1;
  doc.CallMode = 1;
  doc.SchSTD = "01632";
  if (doc.OpenCurrentDay("PV_BENCH_BLOCKS") != 1) {
    std::fprintf(stderr, "could not open the data source\n");
    return 1;
  }
  CCurrentDayTable& table = doc.GetCurrentDayTable();

  // Anchor 1: the validation pass over the same rows.
  calllist::DbContactLookup lookup(*table.m_pSession, nullptr);
  // The settings are taken from the document, so the school, country, call mode and dialling code
  // must be set on it before this line.
  const calllist::CallRuleSettings settings = calllist::RuleSettingsFromDocument(doc);
  calllist::ValidationPass pass(table, settings, lookup, nullptr);
  auto t = Clock::now();
  const calllist::ValidationPassResult validated = pass.Run();
  const double validate = Seconds(t);

  // Anchor 2: one UPDATE of the same rows through the layer.
  t = Clock::now();
  // Declared outside the block because it is checked after the transaction has ended.
  HRESULT hr;
  {
    OdbcTransaction transaction(*table.m_pSession);
    // Matches the same 1,666 rows that hold the number but writes zeros, so the flags are still
    // clear when the page adds its block. Run after OnAdd, it would wipe the flags that the final
    // count reads.
    hr = table.m_pSession->ExecuteSQL(
        "UPDATE CurrentDay SET Block1 = 0, Block2 = 0, Block3 = 0 WHERE DayPhone = ? OR Phone2 = ? "
        "OR Phone3 = ?",
        {OdbcParam::Text(kBlocked), OdbcParam::Text(kBlocked), OdbcParam::Text(kBlocked)});
    if (SUCCEEDED(hr)) hr = transaction.Commit();
  }
  const double update = Seconds(t);

  CGlobalBlockPage page;
  page.SetDocument(&doc);
  page.m_strNumber = kBlocked;
  t = Clock::now();
  page.OnAdd();
  const double block = Seconds(t);
  // Counted after the timer has stopped. Only odd rows have the number as their first phone, so
  // 1,000 rows should have Block1 set; any other count fails the run.
  const long blocked =
      std::atol(env.Dump("bench.db", "SELECT COUNT(*) FROM CurrentDay WHERE Block1 <> 0").c_str());
  if (FAILED(validated.Outcome) || validated.Rows != kRows || FAILED(hr) || blocked != kRows / 2) {
    std::fprintf(stderr, "a run failed (validated %d rows, %ld first numbers blocked)\n",
                 validated.Rows, blocked);
    return 1;
  }
  std::printf("rows %d\n", kRows);
  std::printf(
      "global block           %8.3f s  (%6.0f rows/s)  %5.2fx the validation pass  %6.1fx the one "
      "UPDATE\n",
      block, kRows / block, block / validate, block / update);
  std::printf("validation pass        %8.3f s  (%6.0f rows/s)\n", validate, kRows / validate);
  std::printf("one UPDATE of the rows %8.3f s\n", update);
  std::filesystem::remove_all(root);
  // The exit code tells a slow run (2) from a failed one (1). The block may take up to one and a
  // half times the validation pass: with a pass of 0.4 s, anything up to 0.6 s returns 0.
  return block <= validate * 1.5 ? 0 : 2;
}
