// A Full export of 5,000 CurrentDay rows, next to the same query read into memory through
// the database layer (the anchor); the export should stay within twice the anchor.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "reports/Excel.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kRows = 5000;
// Both sides are repeated this often and the fastest round of each is kept.
const int kRounds = 5;
using bench::Clock;
using bench::Seconds;

// Builds one script for all the rows. The surrounding BEGIN and COMMIT make it one transaction;
// otherwise every insert would be committed by itself.
std::string FillStatements() {
  std::string sql = "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    // Rows differ in surname and RecID alone. 'Ill, at home' contains a comma, so the CSV has a
    // value that cannot go out as bare text.
    sql +=
        "INSERT INTO CurrentDay (Surname, Forename, Yr, Reg, Yr_Reg, House, Session, LastAbsent,"
        " Status, Response1, Response2, DateExpected, TextMessage, RecID, Marks, TimeAdded,"
        " TimeResponse, ContactTitle, ContactFirstName, ContactLastName, ContactTitle2,"
        " ContactFirstName2, ContactLastName2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email,"
        " LastNo, SchoolID) VALUES ('Surname" +
        n +
        "', 'Forename', '7', 'B', '7B', 'Red', 'AM',"
        " '01/03/2024', 'Answered ', 'Parent aware', 'Ill, at home', '05/03/2024',"
        " 'Back tomorrow', 'P" +
        n +
        "', 'N', '08:55', '09:10', 'Mrs', 'Ann', 'Smith', 'Mr',"
        " 'Bob', 'Smith', '01632960001', '07700900001', '', '', '', 'ann@example.org',"
        " '01632960001', 5);";
  }
  return sql + "COMMIT;";
}

}  // namespace

int main() {
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH_REPORTS", "bench.db", bench::Schema()) ||
      !env.Exec("bench.db", FillStatements())) {
    std::fprintf(stderr, "could not build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  CParvistoPDoc doc;
  // Matches the SchoolID of 5 in the inserted rows.
  doc.SchID = 5;
  doc.WSID = 3;
  doc.Filtersetup = 1;
  if (doc.OpenCurrentDay("PV_BENCH_REPORTS") != 1 || !doc.GetLocalSession()) {
    std::fprintf(stderr, "could not open the data source\n");
    return 1;
  }
  const std::string out = (std::filesystem::temp_directory_path() / "pv_bench_export.csv").string();
  // Used just to obtain the query text, so that the anchor reads with the same SQL as the export.
  CExcel probe(&doc);
  const std::string query = probe.BuildQuery(CExcel::kFull);

  // Higher than any real time, so the first round replaces both.
  double anchor = 1e9, exported = 1e9;
  int rows = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      const auto t = Clock::now();
      OdbcQuery q;
      std::vector<std::vector<std::string>> memory;
      if (FAILED(q.Open(*doc.GetLocalSession(), query))) return 1;
      // Any result other than S_OK ends the loop, an error as well as the end of the rows. The
      // size check below tells a short read from a full one.
      for (HRESULT hr = q.MoveFirst(); hr == S_OK; hr = q.MoveNext()) memory.push_back(q.Values());
      anchor = std::min(anchor, Seconds(t));
      if (memory.size() != static_cast<size_t>(kRows)) return 1;
    }
    {
      // Removes the last round's file before the clock starts; a file that does not exist is no
      // error.
      std::filesystem::remove(out);
      const auto t = Clock::now();
      // The timed span runs from creating the exporter to closing the file, and includes building
      // the query.
      CExcel excel(&doc);
      if (!excel.OpenFile(out)) return 1;
      excel.WriteLine(CExcel::GetHeaderLine(CExcel::kFull));
      rows = excel.Export(excel.BuildQuery(CExcel::kFull), CExcel::kFull);
      excel.CloseFile();
      exported = std::min(exported, Seconds(t));
    }
  }
  std::printf("rows: %d (file %ju bytes)\n", rows,
              static_cast<uintmax_t>(std::filesystem::file_size(out)));
  std::printf("anchor, query read into memory: %.1f ms\n", anchor * 1000);
  std::printf("Full export to CSV:             %.1f ms\n", exported * 1000);
  std::printf("ratio export / anchor: %.2f (should stay within 2)\n", exported / anchor);
  std::filesystem::remove(out);
  // Success depends on the row count of the last round, without the heading line; the ratio is
  // printed but does not affect the exit code.
  return rows == kRows ? 0 : 1;
}
