// Fills the call list's model (what the virtual list shows) from 2,000 CurrentDay rows and
// re-sorts it by three headings, and prints each beside a plain query of the same rows
// through the database layer, with the ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calllist/CallListModel.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcSession.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// The number of rows inserted, and also the count that the plain query, the fill and the sorts
// must reach to be accepted, so the data set grows or shrinks by this one figure.
const int kRows = 2000;
const int kRepeats = 5;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// PV_SCHEMA_FILE has to be defined by the build. A file that cannot be opened gives an empty
// string and no error here; the inserts that follow then have no table to go into.
std::string Schema() {
  std::ifstream in(PV_SCHEMA_FILE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Values come from remainders of i, so each run gets the same rows. Row 7 has CallID 4007, session
// AM, no mark, status "Cancelled by user ", year 9, reg X7 and House3. The whole fill is one
// transaction, which spares a commit for each insert.
std::string FillStatements() {
  const char* statuses[] = {"Ready to Call", "Called", "Cancelled by user ", "UNABLE to Call",
                            "Answered "};
  std::string sql = "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    // 7919 shares no factor with 2000, so the surname numbers are all different and out of
    // insertion order: rows 1, 2 and 3 get 1919, 1838 and 1757. That gives a sort by surname real
    // work to do.
    sql +=
        "INSERT INTO CurrentDay (RecID, SchoolID, CallID, Session, Marks, Status, Forename,"
        " Surname, Yr, Reg, Yr_Reg, House, Response1, Response2, DateExpected, TextMessage,"
        " TimeAdded, TimeResponse, LastAbsent, Language, DayPhone, ContactLastName) VALUES ('P" +
        n + "', 5, " + std::to_string(i % 2 ? 4000 + i : 0) + ", '" + (i % 3 ? "AM" : "PM") +
        "', '" + (i % 4 ? "" : "N") + "', '" + statuses[i % 5] + "', 'Pupil" + n + "', 'Surname" +
        std::to_string((i * 7919) % kRows) + "', '" + std::to_string(7 + i % 5) + "', 'X" +
        std::to_string(i % 9) + "', '7 X', 'House" + std::to_string(i % 4) +
        "', 'Voice message /Txt reply', '', '05/03/2024', 'note', '09:00', '09:30',"
        " '01/03/2024', 1, '07700900001', 'Parent');";
  }
  // The WSID of 3 and the SchoolID of 5 above match what main sets on the document. The fill must
  // still give all kRows lines with these filter rows present, or main reports a failed run.
  sql +=
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (1, '13', 3), (0, 'Z9', 3), (2, 'None', "
      "3), (3, 'P99999', 3);";
  return sql + "COMMIT;";
}

// The anchor: every row of the school, every column read once through the layer.
bool PlainQuery(OdbcSession& session, double* seconds, long* rows) {
  const auto t = Clock::now();
  OdbcQuery query;
  if (FAILED(query.Open(session, "SELECT * FROM CurrentDay WHERE SchoolID = 5 ORDER BY Surname")))
    return false;
  size_t bytes = 0;
  *rows = 0;
  // Any result but S_OK ends the loop, an error as well as the end of the rows. A read cut short
  // is caught in main, where the row count is compared with kRows.
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext()) {
    for (const std::string& value : query.Values()) bytes += value.size();
    ++*rows;
  }
  *seconds = Seconds(t);
  return bytes > 0;
}

// Takes the fastest of kRepeats runs, which keeps passing load on the machine out of the figure.
// The first failed run gives -1 at once, so callers must test for a result of zero or less before
// dividing by it.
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
  if (!env.MakeDatabase("PV_BENCH_CALLLIST", "bench.db", Schema()) ||
      !env.Exec("bench.db", FillStatements())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  const std::string logs = std::filesystem::temp_directory_path() / "pv_bench_calllist_logs";
  std::filesystem::create_directories(logs);
  CParvistoPDoc doc;
  doc.LogFilePath = logs + "/";
  doc.SchID = 5;
  doc.WSID = 3;
  doc.Filtersetup = 1;
  doc.m_nLanguageCount = 1;
  doc.m_Languages[0].LanguageID = 1;
  doc.m_Languages[0].Description = "English";
  if (doc.OpenCurrentDay("PV_BENCH_CALLLIST") != 1) {
    std::fprintf(stderr, "could not open the data source\n");
    return 1;
  }
  calllist::CallListModel model(doc);

  long rows = 0;
  // Runs on the session the document opened, so this must stay after OpenCurrentDay has succeeded.
  const double plain =
      Best([&](double* s) { return PlainQuery(*doc.GetCurrentDayTable().m_pSession, s, &rows); });
  const double fill = Best([&](double* s) {
    const auto t = Clock::now();
    model.FillList("");
    *s = Seconds(t);
    return model.LineCount() == static_cast<size_t>(kRows);
  });
  if (plain <= 0 || fill <= 0 || rows != kRows) {
    std::fprintf(stderr, "a run failed (%ld rows, %zu lines)\n", rows, model.LineCount());
    return 1;
  }
  std::printf("rows %d, best of %d runs each\n", kRows, kRepeats);
  std::printf("plain query through the layer (anchor) %8.4f s\n", plain);
  std::printf("fill of the list                       %8.4f s  ratio %5.2f\n", fill, fill / plain);
  bool withinTarget = fill <= 2 * plain;
  const struct {
    int column;
    const char* name;
  } sorts[] = {{1, "Last Name"}, {9, "Status"}, {6, "Session"}};
  for (const auto& sort : sorts) {
    // Repeats click the same heading on the list as the last click left it, without a fresh fill
    // between them. Only the click is timed; the line count is checked afterwards.
    const double s = Best([&](double* seconds) {
      const auto t = Clock::now();
      const bool done = model.OnColumnClick(sort.column);
      *seconds = Seconds(t);
      return done && model.LineCount() == static_cast<size_t>(kRows);
    });
    if (s <= 0) {
      std::fprintf(stderr, "sorting by %s failed\n", sort.name);
      return 1;
    }
    std::printf("re-sort by %-28s %8.4f s  ratio %5.2f\n", sort.name, s, s / plain);
    withinTarget = withinTarget && s <= 2 * plain;
  }
  // A missed target changes only this text. The exit code is 1 for a failed run and 0 otherwise.
  std::printf("target (each within twice the plain query): %s\n", withinTarget ? "met" : "missed");
  std::filesystem::remove_all(logs);
  return 0;
}
