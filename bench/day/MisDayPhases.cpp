#include "bench/day/MisDayPhases.h"

#include <sqlite3.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BareCurlLoop.h"
#include "bench/day/BenchWorkstation.h"
#include "core/MainFrameModel.h"
#include "testing/demo/DemoRoads.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace bench::day {

namespace {

// A table's rows that a phase wrote: `where` picks them.
struct Rows {
  const char* table;
  std::string where;
};

// A phase: one start of the program, timed to its window (command 0) or its menu command
// as it logs it.
struct DayStep {
  const char* name;
  int command;
  std::string answers;
  bool timed = true;
};

struct PhaseFigures {
  std::string name;
  double program = 0;
  double raw = 0;     // the phase's rows written again by raw SQLite
  double curl = 0;    // the phase's posts posted again by bare libcurl
  double starts = 0;  // for a start: a later start of the program, with nothing to do
  int rows = 0;
  size_t posts = 0;
  long peakKb = 0;  // the run's peak resident memory
  bool ok = true;
  double Anchor() const { return raw + curl + starts; }
  double Ratio() const { return Anchor() > 0 ? program / Anchor() : 0; }
};

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The largest DOSRecID of the day's list, so that a phase's new rows can be told.
long long MaxRow(const std::string& file) {
  sqlite3* db = nullptr;
  long long n = 0;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT IFNULL(MAX(DOSRecID), 0) FROM CurrentDay", -1, &statement,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    n = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return n;
}

// The rows the program wrote, read from its database first (not timed), then written into
// a scratch database of the same schema with one prepared insert in one transaction.
double RawRows(const std::string& programDb, const std::string& scratchDb, const Rows& rows,
               int* count) {
  std::vector<std::vector<sqlite3_value*>> values;
  sqlite3* from = nullptr;
  sqlite3_stmt* read = nullptr;
  int columns = 0;
  if (sqlite3_open_v2(programDb.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(from,
                         (std::string("SELECT * FROM ") + rows.table + " WHERE " + rows.where)
                             .c_str(),
                         -1, &read, nullptr) == SQLITE_OK) {
    columns = sqlite3_column_count(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
      values.emplace_back();
      for (int c = 0; c < columns; ++c) values.back().push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
    }
  }
  sqlite3_finalize(read);
  sqlite3_close(from);
  *count += static_cast<int>(values.size());

  sqlite3* to = nullptr;
  sqlite3_open(scratchDb.c_str(), &to);
  sqlite3_exec(to, (std::string("DELETE FROM ") + rows.table).c_str(), nullptr, nullptr, nullptr);
  std::string sql = std::string("INSERT INTO ") + rows.table + " VALUES (";
  for (int c = 0; c < columns; ++c) sql += c ? ",?" : "?";
  sql += ")";
  const auto start = Clock::now();
  sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* write = nullptr;
  sqlite3_prepare_v2(to, sql.c_str(), -1, &write, nullptr);
  for (const auto& row : values) {
    for (int c = 0; c < columns; ++c) sqlite3_bind_value(write, c + 1, row[c]);
    sqlite3_step(write);
    sqlite3_reset(write);
  }
  sqlite3_finalize(write);
  sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(start);
  sqlite3_close(to);
  for (auto& row : values)
    for (sqlite3_value* v : row) sqlite3_value_free(v);
  return seconds;
}

// The requests the program posted to the service since `from` (the simulator's control
// requests left out).
std::vector<SimProcess::Request> PostsSince(SimProcess& sim, size_t from) {
  std::vector<SimProcess::Request> posts;
  const auto all = sim.Requests();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].verb == "POST" && all[i].path.rfind("/__control", 0) != 0) posts.push_back(all[i]);
  return posts;
}

std::unique_ptr<SimProcess> NewSimulator(const std::string& www) {
  SimProcess::Options options;
  options.alsoPlainPort = true;
  options.rootDir = www;
  auto sim = std::make_unique<SimProcess>(options);
  if (!(sim->Start() && sim->Set("school_id", std::to_string(kSchool)) &&
        sim->Set("admin_password", "Secret1") && sim->Set("result_delay", "0") &&
        sim->Set("result_share", "80") && sim->Set("contact_mobile", "07700 900999") &&
        sim->Set("contact_email", "head@demo-school.example") &&
        sim->Set("contact_amended", "2099-01-01T08:00:00")))
    return nullptr;
  return sim;
}

// One MIS's day; its phases' figures, or none when it could not be set up.
// `calls`: the calls the service took in over the day.
std::vector<PhaseFigures> MisDay(const std::string& kind, OdbcTestEnv& env, size_t* calls) {
  const pv::demo::MisRoad* road = pv::demo::FindMisRoad(kind);
  const std::string root = env.File("ws-" + kind);
  const std::string www = env.File("www-" + kind);
  const std::string dbName = "day-" + kind + ".db";
  const std::string db = env.File(dbName);
  const std::string scratch = "scratch-" + kind + ".db";
  std::filesystem::create_directories(www);
  auto sim = NewSimulator(www);
  const std::string schema = bench::Schema();
  if (!sim || !env.MakeDatabase("PV_DATA_P", dbName, schema) ||
      !env.MakeDatabase("PV_SCRATCH", scratch, schema)) {
    std::fprintf(stderr, "%s: the simulator or the databases could not be made\n", kind.c_str());
    return {};
  }
  // No text-message window at start-up: each start runs its command and closes.
  const std::string local = "ShowSMSDlg=1\r\n";
  std::unique_ptr<Workstation> workstation;
  const std::string generator = PV_DEMO_SCHOOL_EXE;
  std::string command;
  if (!road) {
    workstation = std::make_unique<Workstation>(root, *sim, local);
    const std::string cmis = "cmis-" + kind + ".db";
    command = generator + " --cmis " + env.File(cmis) + " --local " + db + " --set-id " + SetId() +
              " > /dev/null";
    if (std::system(command.c_str()) != 0 || !env.MakeDatabase("PV_CMIS", cmis, "SELECT 1;")) {
      std::fprintf(stderr, "cmis: the demo school could not be made\n");
      return {};
    }
  } else {
    workstation = std::make_unique<Workstation>(
        root, *sim, local + pv::demo::RoadLocalSettings(*road, root),
        pv::demo::RoadCentralSettings(*road, sim->BaseUrl()));
    command = generator + " --road " + kind + " " + root + " --program " + PV_PROGRAM_FILE +
              " --fakes " + PV_FAKES_DIR + " --helpers " + PV_MIS_HELPERS_DIR + " --www " + www +
              " --local " + db + " --set-id " + SetId() + " > " + env.File("generator.txt") +
              " 2>&1";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "%s: the demo school could not be made:\n%s\n", kind.c_str(),
                   ReadAll(env.File("generator.txt")).c_str());
      return {};
    }
    if (road->progressoRest)
      for (const char* data : {"learners", "contacts", "sessionattendance"})
        sim->Control("progresso_data",
                     {{"kind", data},
                      {"xml", ReadAll(root + "/service/progresso_data/" + data + ".xml")}});
    setenv("PV_FIXTURE_SCHOOL", pv::demo::RoadFixtureFile(root).c_str(), 1);
    setenv("PV_WINDOWS_DIR", (root + "/windows").c_str(), 1);
  }
  const std::string firstAnswers = road ? road->firstStartAnswers : "";
  const bool sidebar = road && road->sims7Bridge;
  std::string program = PV_PROGRAM_FILE;
  std::vector<std::string> args;
  if (sidebar) {
    // A plain start hands over to the SIMS 7 bridge, which starts the program from the
    // SIMS sidebar, logged in by its command line.
    workstation->Run(0, "");
    program = pv::demo::RoadProgram(*road, {root, "", "", "", PV_PROGRAM_FILE});
    args = {"/un:admin", "/pw:Secret1", "/sc:" + std::to_string(kSchool)};
  }

  const DayStep steps[] = {
      {"first start (pupil import)", 0, firstAnswers},
      {"later start", 0, ""},
      {"Get Absent Students", ID_GET_ABSENT, ""},
      {"Get Late Students", ID_GET_LATE, ""},
      {"Send/Receive 1 (calls up)", ID_SEND_RECEIVE, "IDYES\n"},
      {"Send/Receive 2 (results back)", ID_SEND_RECEIVE, ""},
      {"Force New Day", ID_FORCE_NEW_DAY, "IDYES\nIDOK\n", false},
      {"next start (rollover)", 0, firstAnswers},
  };
  std::vector<PhaseFigures> phases;
  double laterStart = 0;
  for (const DayStep& step : steps) {
    const long long before = MaxRow(db);
    const size_t requests = sim->Requests().size();
    const ProgramRun run = workstation->Run(step.command, step.answers, program, args);
    if (!step.timed) continue;
    PhaseFigures p;
    p.name = step.name;
    p.ok = run.ok;
    p.peakKb = run.peakKb;
    p.program = step.command > 0 ? run.command : run.toWindow;
    const std::string name = step.name;
    std::vector<Rows> rows;
    if (name == "first start (pupil import)") rows = {{"Temp2", "1"}};
    if (step.command == ID_GET_ABSENT || step.command == ID_GET_LATE)
      rows = {{"CurrentDay", "DOSRecID > " + std::to_string(before)}};
    if (step.command == ID_SEND_RECEIVE) rows = {{"CurrentDay", "1"}};
    if (name == "next start (rollover)") rows = {{"PreviousDay", "1"}, {"Temp2", "1"}};
    for (const Rows& r : rows) p.raw += RawRows(db, env.File(scratch), r, &p.rows);
    const auto posts = PostsSince(*sim, requests);
    p.posts = posts.size();
    // A start's posts are in the later start that stands beside it; the later start is
    // itself the anchor of the starts.
    if (!posts.empty() && step.command > 0) {
      std::vector<std::string> replies;
      p.curl = bench::PostEachBare(*sim, posts, &replies);
    }
    if (name == "later start") laterStart = run.toWindow;
    phases.push_back(p);
  }
  // A start's anchor holds a start of the program that has nothing to import.
  for (PhaseFigures& p : phases)
    if (p.name == "first start (pupil import)" || p.name == "next start (rollover)")
      p.starts = laterStart;
  unsetenv("PV_FIXTURE_SCHOOL");
  unsetenv("PV_WINDOWS_DIR");
  *calls = sim->Calls().size();
  return phases;
}

}  // namespace

bool MisKinds(const std::string& choice, std::vector<std::string>* kinds) {
  kinds->clear();
  if (choice == "all" || choice == "cmis") kinds->push_back("cmis");
  for (const pv::demo::MisRoad& road : pv::demo::MisRoads())
    if (choice == "all" || choice == road.kind) kinds->push_back(road.kind);
  if (!kinds->empty()) return true;
  std::fprintf(stderr, "no MIS kind %s; the kinds: all cmis", choice.c_str());
  for (const pv::demo::MisRoad& road : pv::demo::MisRoads()) std::fprintf(stderr, " %s", road.kind);
  std::fprintf(stderr, "\n");
  return false;
}

bool RunMisDays(const std::vector<std::string>& kinds) {
  OdbcTestEnv env;
  std::map<std::string, std::vector<PhaseFigures>> all;
  bool allOk = true;
  for (const std::string& kind : kinds) {
    size_t calls = 0;
    const auto phases = MisDay(kind, env, &calls);
    std::printf("\nThe day on %s (the demo school, 2,000 pupils; the real program, one start a "
                "phase; %zu calls taken in by the service)\n",
                kind.c_str(), calls);
    std::printf("%-32s %10s %10s %10s %10s %10s %7s %6s %6s %8s\n", "phase", "program s",
                "raw s", "curl s", "start s", "anchor s", "ratio", "rows", "posts", "peak MB");
    if (phases.empty()) allOk = false;
    long peakKb = 0;
    for (const PhaseFigures& p : phases) {
      const std::string ratio = p.Anchor() > 0 ? Fixed(p.Ratio()) : "-";
      std::printf("%-32s %10.3f %10.4f %10.4f %10.3f %10.3f %7s %6d %6zu %8.1f%s\n",
                  p.name.c_str(), p.program, p.raw, p.curl, p.starts, p.Anchor(), ratio.c_str(),
                  p.rows, p.posts, p.peakKb * 1024 / 1e6, p.ok ? "" : "  (did not end cleanly)");
      allOk = allOk && p.ok;
      peakKb = std::max(peakKb, p.peakKb);
    }
    // Megabytes of 1,000,000 bytes; ru_maxrss counts kibibytes.
    std::printf("peak resident memory of the day's runs: %.1f MB (target under 100 MB)\n",
                peakKb * 1024 / 1e6);
    all[kind] = phases;
    std::fflush(stdout);
  }
  if (kinds.size() > 1) {
    // Each MIS's phases side by side: the program's seconds / the anchor's.
    std::printf("\nratio of program to anchor by MIS\n%-14s", "MIS");
    const char* shortNames[] = {"1st start", "later", "Absent", "Late", "S/R 1", "S/R 2",
                                "rollover"};
    for (const char* n : shortNames) std::printf(" %9s", n);
    std::printf("\n");
    for (const std::string& kind : kinds) {
      std::printf("%-14s", kind.c_str());
      for (const PhaseFigures& p : all[kind])
        std::printf(" %9s", p.Anchor() > 0 ? Fixed(p.Ratio()).c_str() : "-");
      std::printf("\n");
    }
  }
  std::printf(
      "\nanchor: the phase's rows written again by raw SQLite in one transaction, a menu "
      "command's posts posted again by bare libcurl over one connection, and for a start a "
      "later start of the program, with nothing to import or roll over (its own row)%s\n",
      allOk ? "" : "; a run of the program did not end cleanly");
  return allOk;
}

}  // namespace bench::day
