// Validates a call list of 2,000 rows and prints the time next to a plain read and
// update of the same rows through the database layer, each in one transaction.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "calllist/DbContactLookup.h"
#include "calllist/ValidationPass.h"
#include "core/CurrentDayTable.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "bench/BenchHelpers.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// Sets the size of the fill, the check on the first pass and the rows per second printed.
const int kRows = 2000;
using bench::Clock;
using bench::Schema;
using bench::Seconds;

// Mixed rows: most callable, some late, some without a contact, some with numbers the
// school added or blocked.
std::string FillStatements() {
  // One script between BEGIN and COMMIT, so the inserts share a single transaction. The remainders
  // overlap: row 45 has session AM and contact SMITH, an empty Phone3 as 45 divides by 3, and both
  // an UnRestricted and a Restricted entry as it divides by 5 and by 9.
  std::string sql = "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string id = "P" + std::to_string(i);
    const std::string session = i % 7 == 0 ? "LATE AM" : "AM";
    // Carries its own quotes, so that NULL goes into the statement as a null and not as text.
    const std::string contact = i % 11 == 0 ? "NULL" : "'SMITH'";
    sql +=
        "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Status, Forename, Surname,"
        " ContactTitle, ContactFirstName, ContactLastName, ContactLastName2, DayPhone, Phone2,"
        " Phone3, Email) VALUES ('" +
        id + "', 5, 0, '" + session +
        "', '', 'ann', 'SMITH', 'MRS',"
        " 'jo', " +
        contact + ", 'JONES', '01632 96" + std::to_string(1000 + i % 9000) + "', '07700 9" +
        std::to_string(10000 + i) + "', '" + (i % 3 ? "07700900000" : "") + "', 'a@b.c');";
    sql += "INSERT INTO Temp2 (RecID, Parent2Block) VALUES ('" + id + "', " +
           (i % 13 == 0 ? "-1" : "0") + ");";
    if (i % 5 == 0)
      sql += "INSERT INTO UnRestricted (StudentID, PhoneNo) VALUES ('" + id + "', '07700900555');";
    if (i % 9 == 0)
      sql += "INSERT INTO Restricted (StudentID, PhoneNo) VALUES ('" + id + "', '07700900000');";
  }
  return sql + "COMMIT;";
}

// The clock covers the query, the updates and the commit. The seconds are written only on success.
bool PlainReadAndUpdate(CCurrentDayTable& table, double* seconds) {
  const auto t = Clock::now();
  OdbcTransaction transaction(*table.m_pSession);
  // A filter left on the table would shorten the read and spoil the comparison.
  table.m_strWhere.clear();
  if (!table.Requery()) return false;
  for (table.MoveFirst(); !table.m_bEOF; table.MoveNext()) {
    // Flips between two texts, so each row gets a status that differs from the one it had.
    table.SetText("Status", std::string(table.Status) == "Called" ? "Ready to Call" : "Called");
    table.m_bChanged = true;
    if (!table.Save()) return false;
  }
  if (FAILED(transaction.Commit())) return false;
  *seconds = Seconds(t);
  return true;
}

}  // namespace

int main() {
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH_VALIDATE", "bench.db", Schema()) ||
      !env.Exec("bench.db", FillStatements())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  CCurrentDayTable table;
  if (FAILED(table.OpenTable(nullptr, "PV_BENCH_VALIDATE"))) {
    std::fprintf(stderr, "could not open the data source\n");
    return 1;
  }

  calllist::CallRuleSettings settings;
  settings.Country = 1;
  settings.CallMode = 1;
  settings.SendLateSMS = 1;
  settings.SchSTD = "01632";
  // The lookup, the pass and later the plain run all work through this one table and its session.
  calllist::DbContactLookup lookup(*table.m_pSession, nullptr);
  long logLines = 0;
  calllist::ValidationPass pass(table, settings, lookup, [&](const std::string&) { ++logLines; });

  auto t = Clock::now();
  const calllist::ValidationPassResult first = pass.Run();
  const double validate = Seconds(t);
  // Copied before the second pass, as the lambda goes on adding to the same counter.
  const long firstLogLines = logLines;
  t = Clock::now();
  const calllist::ValidationPassResult second = pass.Run();
  const double again = Seconds(t);
  double plain = 0;
  // The plain run stands last in the chain, so it starts only when both passes succeeded and the
  // first covered all 2,000 rows. Getting past this check also means that plain was measured
  // before it is used as a divisor below.
  if (FAILED(first.Outcome) || FAILED(second.Outcome) || first.Rows != kRows ||
      !PlainReadAndUpdate(table, &plain)) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("rows %d, log lines of the first pass %ld\n", kRows, firstLogLines);
  std::printf("validation pass        %8.3f s  (%6.0f rows/s)  %5.1fx the plain read and update\n",
              validate, kRows / validate, validate / plain);
  std::printf("validation pass again  %8.3f s  (%6.0f rows/s)  %5.1fx the plain read and update\n",
              again, kRows / again, again / plain);
  std::printf("plain read and update  %8.3f s  (%6.0f rows/s)\n", plain, kRows / plain);
  return 0;
}
