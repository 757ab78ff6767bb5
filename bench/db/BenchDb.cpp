// Inserts, reads and updates CurrentDay rows through the database layer, then does the
// same work straight on the sqlite3 library and through the same driver by bare ODBC
// calls, and prints rows per second for all three. Then the same layer work, and
// single-statement commits, on a data source in full synchronous mode (as the program
// writes it) against one in normal mode.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/AnchorDb.h"
#include "core/CurrentDayTable.h"
#include "platform/OdbcSession.h"
#include "platform/OdbcTransaction.h"
#include "tests/platform_db/OdbcTestEnv.h"

#include <odbcinst.h>

namespace {

int kRows = 2000;

#define DDL_I(name) ", " #name " INTEGER"
#define DDL_T(name, width) ", " #name " TEXT COLLATE NOCASE"
#define DDL_D(name) ", [" #name "] DATETIME"
const char* const kSchema =
    "CREATE TABLE CurrentDay (DOSRecID INTEGER PRIMARY KEY AUTOINCREMENT" PV_CURRENTDAY_COLUMNS(
        DDL_I, DDL_T, DDL_D) ");";

const char* const kInsert =
    "INSERT INTO CurrentDay (RecID, Surname, Forename, Status, SchoolID, DayPhone, Session) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Report(const char* what, double layer, double direct, double bare) {
  std::printf(
      "%-8s layer %9.0f rows/s   sqlite3 %9.0f rows/s   bare ODBC %9.0f rows/s   layer takes "
      "%5.1fx sqlite3, %4.2fx bare ODBC\n",
      what, kRows / layer, kRows / direct, kRows / bare, layer / direct, layer / bare);
}

void ReportSync(const char* what, int rows, double full, double normal) {
  std::printf("%-8s FULL %10.0f rows/s   NORMAL %10.0f rows/s   FULL takes %5.2fx\n", what,
              rows / full, rows / normal, full / normal);
}

bool RunLayer(const char* dsn, double* insert, double* read, double* update) {
  CCurrentDayTable table;
  if (FAILED(table.OpenTable(nullptr, dsn))) return false;
  OdbcSession& session = *table.m_pSession;

  auto t = Clock::now();
  {
    OdbcTransaction tx(session);
    for (int i = 0; i < kRows; ++i) {
      HRESULT hr = session.ExecuteSQL(
          kInsert, {OdbcParam::Text(std::to_string(i)), OdbcParam::Text("Surname"),
                    OdbcParam::Text("Forename"), OdbcParam::Text("Ready to call"),
                    OdbcParam::Int(5), OdbcParam::Text("0123456789"), OdbcParam::Text("AM")});
      if (FAILED(hr)) return false;
    }
    if (FAILED(tx.Commit())) return false;
  }
  *insert = Seconds(t);

  t = Clock::now();
  if (!table.Requery()) return false;
  int seen = 0;
  for (; !table.m_bEOF; table.MoveNext()) seen += table.RecID[0] != 0;
  *read = Seconds(t);
  if (seen != kRows) return false;

  t = Clock::now();
  {
    OdbcTransaction tx(session);
    for (table.MoveFirst(); !table.m_bEOF; table.MoveNext()) {
      table.SetText("Status", "Called");
      table.m_bChanged = true;
      if (!table.Save()) return false;
    }
    if (FAILED(tx.Commit())) return false;
  }
  *update = Seconds(t);
  return true;
}

// Statements that each commit on their own, as a status change or a result stored
// outside a batch does.
bool RunSingleCommits(const char* dsn, int count, double* seconds) {
  CCurrentDayTable table;
  if (FAILED(table.OpenTable(nullptr, dsn))) return false;
  OdbcSession& session = *table.m_pSession;
  const auto t = Clock::now();
  for (int i = 1; i <= count; ++i) {
    if (FAILED(session.ExecuteSQL(
            "UPDATE CurrentDay SET Status = ? WHERE RecID = ?",
            {OdbcParam::Text("Sent " + std::to_string(i)), OdbcParam::Text(std::to_string(i))})))
      return false;
  }
  *seconds = Seconds(t);
  return true;
}

// The same work straight on the sqlite3 library or through the same driver by bare ODBC
// calls; `target` is the database file or the data source.
template <typename Db>
bool RunAnchor(const std::string& target, double* insert, double* read, double* update) {
  Db db(target);
  if (!db.Ok()) return false;
  db.Exec("DELETE FROM CurrentDay");

  auto t = Clock::now();
  db.Begin();
  {
    auto st = db.Prepare(kInsert);
    for (int i = 0; i < kRows; ++i) {
      st->Bind(1, std::to_string(i));
      st->Bind(2, std::string("Surname"));
      st->Bind(3, std::string("Forename"));
      st->Bind(4, std::string("Ready to call"));
      st->Bind(5, 5);
      st->Bind(6, std::string("0123456789"));
      st->Bind(7, std::string("AM"));
      st->Step();
      st->Reset();
    }
  }
  db.Commit();
  *insert = Seconds(t);

  t = Clock::now();
  std::vector<int> ids;
  {
    auto st = db.Prepare("SELECT * FROM CurrentDay");
    while (st->Step()) {
      ids.push_back(st->Int(0));
      for (int c = 1; c < st->Columns(); ++c) st->Text(c);
    }
  }
  *read = Seconds(t);

  // Each row by the key the read gave (the keys go on from the earlier runs' rows).
  t = Clock::now();
  db.Begin();
  {
    auto st = db.Prepare("UPDATE CurrentDay SET Status = 'Called' WHERE DOSRecID = ?");
    for (const int id : ids) {
      st->Bind(1, id);
      st->Step();
      st->Reset();
    }
  }
  db.Commit();
  *update = Seconds(t);
  return ids.size() == static_cast<size_t>(kRows);
}

}  // namespace

int main(int argc, char** argv) {
  // A larger count (first argument) gives a profiler more to see.
  if (argc > 1 && std::atoi(argv[1]) > 0) kRows = std::atoi(argv[1]);
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_BENCH", "bench.db", kSchema)) {
    std::fprintf(stderr, "cannot build the database: %s\n", env.LastError().c_str());
    return 1;
  }
  double li = 0, lr = 0, lu = 0, di = 0, dr = 0, du = 0, bi = 0, br = 0, bu = 0;
  if (!RunLayer("PV_BENCH", &li, &lr, &lu)) {
    std::fprintf(stderr, "the layer run failed\n");
    return 1;
  }
  if (!RunAnchor<bench::SqliteDb>(env.File("bench.db"), &di, &dr, &du)) {
    std::fprintf(stderr, "the sqlite3 run failed\n");
    return 1;
  }
  if (!RunAnchor<bench::BareOdbcDb>("PV_BENCH", &bi, &br, &bu)) {
    std::fprintf(stderr, "the bare ODBC run failed\n");
    return 1;
  }
  std::printf("%d CurrentDay rows, each step in one transaction\n", kRows);
  Report("insert", li, di, bi);
  Report("read", lr, dr, br);
  Report("update", lu, du, bu);

  // The same layer work on data sources in full synchronous mode (as the program writes
  // them) and in normal mode, the anchor; fresh files each round, the modes taking turns,
  // the best of three rounds of each.
  const int kSingle = 300;
  double best[2][4];
  for (auto& mode : best)
    for (double& b : mode) b = 1e9;
  for (int round = 0; round < 3; ++round) {
    for (int mode = 0; mode < 2; ++mode) {
      const std::string dsn = "PV_SYNC_" + std::to_string(round) + "_" + std::to_string(mode);
      if (!env.MakeDatabase(dsn, dsn + ".db", kSchema) ||
          (mode == 1 &&
           !SQLWritePrivateProfileString(dsn.c_str(), "SyncPragma", "NORMAL", "odbc.ini"))) {
        std::fprintf(stderr, "cannot build %s: %s\n", dsn.c_str(), env.LastError().c_str());
        return 1;
      }
      double t[4];
      if (!RunLayer(dsn.c_str(), &t[0], &t[1], &t[2]) ||
          !RunSingleCommits(dsn.c_str(), kSingle, &t[3])) {
        std::fprintf(stderr, "the run on %s failed\n", dsn.c_str());
        return 1;
      }
      for (int k = 0; k < 4; ++k) best[mode][k] = std::min(best[mode][k], t[k]);
    }
  }
  std::printf("layer in full synchronous mode against normal mode (best of 3)\n");
  ReportSync("insert", kRows, best[0][0], best[1][0]);
  ReportSync("read", kRows, best[0][1], best[1][1]);
  ReportSync("update", kRows, best[0][2], best[1][2]);
  ReportSync("1-commit", kSingle, best[0][3], best[1][3]);
  return 0;
}
