// pv_demo_school: makes the demo school's CMIS database once and adds each school day's
// absent and late pupils to its registers; or, for the other MIS kinds, writes the same
// school with the day's marks as a fixture school, the file their stand-ins and fake
// helper programs serve; or sets up a whole workstation on one of the other MIS roads.
//
//   pv_demo_school (--cmis FILE | --fixture FILE | --seemis DIR | --vadide DIR)
//                  [--local FILE] [--pupils N] [--absent N] [--late N] [--set-id ID]
//                  [--seed N] [--day YYYY-MM-DD]
//   pv_demo_school --road KIND DIR --program FILE --fakes DIR --helpers DIR --www DIR
//                  [--service URL] [--local-ini FILE] [--central-ini FILE] [--local FILE]
//                  [the school's options as above]
//   pv_demo_school --roads
//
// A missing CMIS or fixture file is made with the school (and --local, the shared local
// database, gets the school's blocked numbers); then the day (today unless given) gets
// its marks, unless its registers hold marks already. A fixture file, and the report files
// of a SEEMIS or Vadide Zuzuze school (--seemis, --vadide: into that folder), are written
// anew for each day.
//
// --road writes the school in that MIS's shape under the workstation folder DIR (S: is
// DIR/drives/s), the MIS's files, helper program and stand-in beside the program (from
// the build's --fakes and --helpers folders), the road's settings into the INI files
// given, and DIR/road.sh: what a start on the road needs, as shell variables. --roads
// lists the kinds.
#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/demo/DemoRoads.h"
#include "testing/demo/DemoSchool.h"
#include "testing/demo/DemoSchoolFiles.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: pv_demo_school (--cmis FILE | --fixture FILE | --seemis DIR | --vadide DIR "
               "| --road KIND DIR) [--local FILE] [--pupils N] [--absent N] [--late N] "
               "[--set-id ID] [--seed N] [--day YYYY-MM-DD]\n"
               "       (--road also: --program FILE --fakes DIR --helpers DIR --www DIR "
               "[--service URL] [--local-ini FILE] [--central-ini FILE])\n"
               "       pv_demo_school --roads\n");
  return 2;
}

bool Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "pv_demo_school: %s\n", error ? error : "SQLite error");
  sqlite3_free(error);
  return false;
}

long long Count(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  long long n = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    n = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return n;
}

bool ParseDay(const std::string& text, std::time_t* day) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3)
    return false;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  *day = std::mktime(&tm);
  return *day != static_cast<std::time_t>(-1);
}

bool AddBlockedNumbers(const pv::demo::DemoSchool& school, const std::string& local) {
  if (local.empty()) return true;
  sqlite3* localDb = nullptr;
  const bool ok =
      sqlite3_open_v2(local.c_str(), &localDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      Exec(localDb, "BEGIN;" + school.BlockedNumbersSql() + "COMMIT;");
  sqlite3_close(localDb);
  return ok;
}

bool MakeSchool(const pv::demo::DemoSchool& school, const std::string& cmis,
                const std::string& local) {
  const std::string part = cmis + ".part";
  std::filesystem::remove(part);
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(part.c_str(), &db) == SQLITE_OK &&
            Exec(db, "BEGIN;" + school.CmisSql() + "COMMIT;");
  sqlite3_close(db);
  ok = ok && AddBlockedNumbers(school, local);
  std::error_code error;
  if (ok) std::filesystem::rename(part, cmis, error);
  if (!ok || error) {
    std::filesystem::remove(part);
    return false;
  }
  return true;
}

// The day's marks on the morning register: one row a pupil and month, the day's column
// set; the calendar gets the day as a normal school day.
bool AddMarks(const pv::demo::DemoSchool& school, const std::string& cmis, const std::string& setId,
              std::time_t day, int* absent, int* late) {
  std::tm tm{};
  localtime_r(&day, &tm);
  const std::string column = "Day" + std::to_string(tm.tm_mday);
  const std::string year = std::to_string(tm.tm_year + 1900);
  const std::string month = std::to_string(tm.tm_mon + 1);
  // The calendar's date column holds the day's midnight, as a real CMIS database keeps it.
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d 00:00:00", &tm);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(cmis.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  const std::string set = "'" + setId + "'";
  *absent = *late = 0;
  if (Count(db, "SELECT COUNT(*) FROM NSTUATTDATA WHERE SetId=" + set + " AND CalYear=" + year +
                    " AND CalMonth=" + month + " AND " + column + " IS NOT NULL") > 0) {
    sqlite3_close(db);
    return true;
  }
  std::string sql = "BEGIN;";
  for (const pv::demo::DemoMark& m : school.MarksOf(day)) {
    const std::string where = " WHERE StudentId='" + m.pupilId + "' AND RollCallId='MORN' AND " +
                              "SetId=" + set + " AND CalYear=" + year + " AND CalMonth=" + month;
    sql += "INSERT INTO NSTUATTDATA (StudentId, RollCallId, SetId, CalYear, CalMonth) SELECT '" +
           m.pupilId + "','MORN'," + set + "," + year + "," + month +
           " WHERE NOT EXISTS (SELECT 1 FROM NSTUATTDATA" + where + ");";
    sql += "UPDATE NSTUATTDATA SET " + column + "=" +
           std::to_string(pv::demo::DemoSchool::CategoryValue(m.code)) + where + ";";
    ++(m.code == "L" ? *late : *absent);
  }
  sql += "INSERT INTO ATTCALENDAR (DayEnd, CDate, SetId, CAttr, DayStart) SELECT 1530, '" +
         std::string(date) + "'," + set + ",'-',845 WHERE NOT EXISTS (SELECT 1 FROM ATTCALENDAR " +
         "WHERE julianday(CDate)=julianday('" + date + "') AND SetId=" + set + ");COMMIT;";
  const bool ok = Exec(db, sql);
  sqlite3_close(db);
  return ok;
}

// A file written under a name of its own first, so that a reader never reads half of it.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  return !error;
}

// The school in a file shape (a fixture school, or a SEEMIS or Vadide Zuzuze school's
// report files) into `folder`, anew for `day`; the blocked numbers go into `local` once.
int WriteSchoolFiles(const pv::demo::DemoSchool& school, const pv::demo::DemoOptions& options,
                     const std::string& folder, const pv::demo::DemoFiles& files,
                     const std::string& local, std::time_t day) {
  const std::string marker = folder + "/.demo-school-made";
  const bool made = std::filesystem::exists(marker);
  bool ok = made || AddBlockedNumbers(school, local);
  for (const auto& [name, text] : files) ok = ok && WriteWhole(folder + "/" + name, text);
  if (!ok) {
    std::fprintf(stderr, "pv_demo_school: the demo school could not be written to %s\n",
                 folder.c_str());
    return 1;
  }
  if (!made) {
    std::ofstream(marker) << "made\n";
    std::printf("Made the demo school: %d pupils in %s\n", options.pupils, folder.c_str());
  }
  int absent = 0, late = 0;
  for (const pv::demo::DemoMark& m : school.MarksOf(day)) ++(m.code == "L" ? late : absent);
  std::printf("Registers of today: %d absent, %d late\n", absent, late);
  return 0;
}

// A value in single quotes for the shell, and a prompt script's lines with their ends as
// printf %b writes them.
std::string ShellWord(const std::string& text) {
  std::string word = "'";
  for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}
std::string Escaped(const std::string& answers) {
  std::string text;
  for (char c : answers) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return text;
}

struct RoadArgs {
  std::string kind, service, localIni, centralIni;
  pv::demo::RoadPlaces places;
};

// The whole workstation on one MIS road: the school in that MIS's shape, the MIS's side
// of the workstation, the road's settings, and what a start on it needs (road.sh).
int WriteRoad(const pv::demo::DemoSchool& school, const pv::demo::DemoOptions& options,
              const RoadArgs& args, const std::string& local, std::time_t day) {
  const pv::demo::MisRoad* road = pv::demo::FindMisRoad(args.kind);
  if (!road) {
    std::fprintf(stderr, "pv_demo_school: no MIS road %s (pv_demo_school --roads lists them)\n",
                 args.kind.c_str());
    return 2;
  }
  const pv::demo::RoadPlaces& places = args.places;
  const std::string fixtureFile = pv::demo::RoadFixtureFile(places.root);
  const std::filesystem::path fixturePath(fixtureFile);
  std::error_code failed;
  std::filesystem::create_directories(fixturePath.parent_path(), failed);
  if (WriteSchoolFiles(school, options, fixturePath.parent_path().string(),
                       {{fixturePath.filename().string(), school.FixtureXml(day)}}, local,
                       day) != 0)
    return 1;
  const std::string shape = road->shape;
  const std::string shapeFolder = pv::demo::RoadShapeFolder(*road, places.root);
  if (!shapeFolder.empty()) {
    std::filesystem::create_directories(shapeFolder, failed);
    // The blocked numbers are in the local database already, from the fixture school.
    if (WriteSchoolFiles(school, options, shapeFolder,
                         shape == "seemis" ? pv::demo::SeemisFiles(school, day)
                                           : pv::demo::VadideFiles(school, day),
                         "", day) != 0)
      return 1;
  }
  std::string error;
  const bool ok =
      pv::demo::SetUpRoad(*road, places, day, &error) &&
      (args.localIni.empty() ||
       pv::demo::SetIniKeys(args.localIni, pv::demo::RoadLocalSettings(*road, places.root),
                            &error)) &&
      (args.centralIni.empty() ||
       pv::demo::SetIniKeys(args.centralIni, pv::demo::RoadCentralSettings(*road, args.service),
                            &error));
  std::ofstream env(places.root + "/road.sh", std::ios::trunc);
  env << "ROAD_NAME=" << ShellWord(road->name) << "\n"
      << "ROAD_PROGRAM=" << ShellWord(pv::demo::RoadProgram(*road, places))
      << "\n"
      // SIMS 7: a plain start hands over to the bridge, which starts the program from the
      // SIMS sidebar, logged in by its command line.
      << "ROAD_SIDEBAR=" << (road->sims7Bridge ? 1 : 0) << "\n"
      << "ROAD_FIRST_ANSWERS=" << ShellWord(Escaped(road->firstStartAnswers)) << "\n"
      << "ROAD_FIXTURE=" << ShellWord(fixtureFile) << "\n"
      << "ROAD_SERVICE_DATA=" << ShellWord(road->progressoRest ? places.root + "/service" : "")
      << "\n";
  if (!ok || !env.flush()) {
    std::fprintf(stderr, "pv_demo_school: the %s workstation could not be set up: %s\n",
                 args.kind.c_str(), error.empty() ? "road.sh not written" : error.c_str());
    return 1;
  }
  std::printf("The workstation is set up for %s in %s\n", road->name, places.root.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--roads") {
    for (const pv::demo::MisRoad& road : pv::demo::MisRoads())
      std::printf("%s\t%s\n", road.kind, road.name);
    return 0;
  }
  pv::demo::DemoOptions options;
  RoadArgs road;
  std::string cmis, fixtureFile, seemisDir, vadideDir, local, dayText;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--cmis")
      cmis = value;
    else if (arg == "--road") {
      if (i + 1 >= argc) return Usage();
      road.kind = value;
      road.places.root = argv[++i];
    } else if (arg == "--program")
      road.places.program = value;
    else if (arg == "--fakes")
      road.places.fakes = value;
    else if (arg == "--helpers")
      road.places.helpers = value;
    else if (arg == "--www")
      road.places.www = value;
    else if (arg == "--service")
      road.service = value;
    else if (arg == "--local-ini")
      road.localIni = value;
    else if (arg == "--central-ini")
      road.centralIni = value;
    else if (arg == "--fixture")
      fixtureFile = value;
    else if (arg == "--seemis")
      seemisDir = value;
    else if (arg == "--vadide")
      vadideDir = value;
    else if (arg == "--local")
      local = value;
    else if (arg == "--pupils")
      options.pupils = std::atoi(value.c_str());
    else if (arg == "--absent")
      options.absent = std::atoi(value.c_str());
    else if (arg == "--late")
      options.late = std::atoi(value.c_str());
    else if (arg == "--set-id")
      options.setId = value;
    else if (arg == "--seed")
      options.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    else if (arg == "--day")
      dayText = value;
    else
      return Usage();
  }
  const int outputs = !cmis.empty() + !fixtureFile.empty() + !seemisDir.empty() +
                      !vadideDir.empty() + !road.kind.empty();
  if (outputs != 1 || options.pupils <= 0 || options.absent < 0 || options.late < 0) return Usage();
  for (char c : options.setId)
    if (!std::isalnum(static_cast<unsigned char>(c))) return Usage();
  std::time_t day = std::time(nullptr);
  if (!dayText.empty() && !ParseDay(dayText, &day)) return Usage();

  if (!road.kind.empty() && (road.places.program.empty() || road.places.fakes.empty() ||
                             road.places.helpers.empty() || road.places.www.empty()))
    return Usage();

  const pv::demo::DemoSchool school(options);
  if (!road.kind.empty()) return WriteRoad(school, options, road, local, day);
  if (cmis.empty()) {
    // The other MIS kinds: the school is written anew each day, in that MIS's shape.
    pv::demo::DemoFiles files;
    std::string folder;
    if (!fixtureFile.empty()) {
      const std::filesystem::path path(fixtureFile);
      folder = path.parent_path().string();
      files = {{path.filename().string(), school.FixtureXml(day)}};
    } else {
      folder = seemisDir.empty() ? vadideDir : seemisDir;
      files = seemisDir.empty() ? pv::demo::VadideFiles(school, day)
                                : pv::demo::SeemisFiles(school, day);
    }
    if (folder.empty()) folder = ".";
    return WriteSchoolFiles(school, options, folder, files, local, day);
  }
  if (!std::filesystem::exists(cmis)) {
    if (!MakeSchool(school, cmis, local)) {
      std::fprintf(stderr, "pv_demo_school: the demo school could not be made in %s\n",
                   cmis.c_str());
      return 1;
    }
    std::printf("Made the demo school: %d pupils in %s\n", options.pupils, cmis.c_str());
  }
  int absent = 0, late = 0;
  if (!AddMarks(school, cmis, options.setId, day, &absent, &late)) {
    std::fprintf(stderr, "pv_demo_school: the day's marks could not be added to %s\n",
                 cmis.c_str());
    return 1;
  }
  char date[16];
  std::tm tm{};
  localtime_r(&day, &tm);
  std::strftime(date, sizeof date, "%d/%m/%Y", &tm);
  if (absent + late > 0)
    std::printf("Registers of %s: %d absent, %d late\n", date, absent, late);
  else
    std::printf("Registers of %s already marked\n", date);
  return 0;
}
