// Each helper-program reader's import of 2,000 pupils and 4,000 contacts from prepared
// files (the helper not run), printed next to raw SQLite: the same files parsed with
// pugixml and the same Temp2, SEEMISParent and Address rows written with prepared
// statements in one transaction.
#include <pugixml.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperReaders.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"
#include "testing/helperschool/HelperSchool.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

const int kPupils = 2000;
const int kRuns = 3;
using bench::Clock;
using bench::Schema;
using bench::Seconds;
using pv::testing::HelperSchool;

struct Reader {
  const char* name;
  int interfaceType, misKind;
  const char* program;  // whose files; "" for Progresso REST
  std::vector<const char*> commands;
  bool addresses;  // the reader caches the pupils' addresses
  std::function<void(CParvistoPDoc&)> import;
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The same files parsed, and the rows the import leaves written in one transaction.
double Raw(const std::string& dbFile, const std::vector<std::string>& files,
           const HelperSchool& school, bool addresses) {
  sqlite3* db = nullptr;
  sqlite3_open(dbFile.c_str(), &db);
  sqlite3_exec(db, "DELETE FROM Temp2; DELETE FROM SEEMISParent; DELETE FROM Address", nullptr,
               nullptr, nullptr);
  const auto t = Clock::now();
  size_t elements = 0;
  for (const std::string& file : files) {
    pugi::xml_document doc;
    doc.load_file(file.c_str());
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) ++elements;
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *pupil = nullptr, *contact = nullptr, *address = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Temp2 (Forename,RecID,Surname,Yr_Reg,Yr,Reg,House,ParentRecID,"
                     "ParentRecID2,Language) VALUES (?,?,?,?,?,?,?,?,?,'0')",
                     -1, &pupil, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1Title,"
                     "Par1HomeNo,Par1MobileNo,Par1WorkNo,Par1Email,Par1Rel,Par1ContactNo) VALUES "
                     "(?,?,?,?,?,?,?,?,?,?)",
                     -1, &contact, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO Address (StudentID,Addr1,Salutation,SchoolID) VALUES (?,?,'',5)",
                     -1, &address, nullptr);
  auto text = [](sqlite3_stmt* st, int i, const std::string& v) {
    sqlite3_bind_text(st, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  };
  for (const pv::testing::HelperPupil& p : school.pupils) {
    const std::string values[] = {p.forename,
                                  p.id,
                                  p.surname,
                                  p.year + p.reg,
                                  p.year,
                                  p.reg,
                                  p.house,
                                  school.contacts[p.contacts[0]].id,
                                  school.contacts[p.contacts[1]].id};
    for (int i = 0; i < 9; ++i) text(pupil, i + 1, values[i]);
    sqlite3_step(pupil);
    sqlite3_reset(pupil);
    if (addresses) {
      text(address, 1, p.id);
      text(address, 2, p.address + p.postcode);
      sqlite3_step(address);
      sqlite3_reset(address);
    }
  }
  for (const pv::testing::HelperContact& c : school.contacts) {
    const std::string values[] = {c.id,     c.forename, c.surname, c.title,       c.home,
                                  c.mobile, c.work,     c.email,   c.relationship};
    for (int i = 0; i < 9; ++i) text(contact, i + 1, values[i]);
    sqlite3_bind_int(contact, 10, c.priority);
    sqlite3_step(contact);
    sqlite3_reset(contact);
  }
  sqlite3_finalize(pupil);
  sqlite3_finalize(contact);
  sqlite3_finalize(address);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  const double seconds = Seconds(t);
  sqlite3_close(db);
  return elements > 0 ? seconds : -1;
}

}  // namespace

int main() {
  setenv("TZ", "Europe/London", 1);
  tzset();
  OdbcTestEnv env;
  if (!env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  std::filesystem::create_directories(env.File("drives/s/Logs"));
  const std::string prog = env.File("prog");
  std::filesystem::create_directories(prog);
  pv::SetProgramFolder(prog);

  const HelperSchool school = HelperSchool::Generated(kPupils);
  const std::string today = pv::testing::TodayText();
  const Reader readers[] = {
      {"Integris DataShare",
       20,
       9,
       "Delmarek",
       {"students", "contacts"},
       true,
       [](CParvistoPDoc& d) {
         CIntegrisDataShare r(&d);
         r.ReadStudents();
         r.ReadContacts();
       }},
      {"Progresso v1",
       16,
       5,
       "Fennimor",
       {"students", "contacts"},
       true,
       [](CParvistoPDoc& d) {
         CProgresso(&d).ReadStudents();
         d.GetParentContactDataProgresso();
       }},
      {"Progresso REST",
       18,
       6,
       "",
       {},
       false,
       [](CParvistoPDoc& d) { CProgresso(&d).ReadLearners(); }},
      {"Scholarpack",
       17,
       7,
       "Gaskolin",
       {"students", "contacts"},
       true,
       [](CParvistoPDoc& d) {
         CScholarpack r(&d);
         r.ReadStudents();
         r.ReadContacts();
       }},
      {"TeacherCentre", 19, 8, "Halvaret", {"students"}, false, [](CParvistoPDoc& d) {
         CTeacherCenter(&d).ReadStudents();
       }}};

  pv::CScriptedPrompter prompter;
  CParvistoPDoc doc;
  doc.SetPrompter(&prompter);
  doc.SetProgramFolder(prog);
  doc.SchID = 5;
  doc.m_strSchID = "5";
  doc.CallProgressoApp = 0;
  doc.ParResp = 1;
  doc.LogFilePath = "S:\\Logs";
  doc.OpenLog();
  if (doc.OpenCurrentDay("PV_DATA_P") != 1) {
    std::fprintf(stderr, "cannot open the local database\n");
    return 1;
  }
  bool met = true;
  for (const Reader& reader : readers) {
    for (const auto& entry : std::filesystem::directory_iterator(prog))
      std::filesystem::remove(entry.path());
    std::vector<std::string> files;
    pv::testing::HelperFiles written;
    if (reader.program[0] == '\0') {
      for (const char* kind : {"learners", "contacts"})
        written.push_back({std::string(kind) == "learners" ? "Learners.xml" : "Contacts.xml",
                           pv::testing::ProgressoRestXml(school, kind, today)});
    } else {
      for (const char* command : reader.commands)
        for (const auto& f : pv::testing::WriteHelperFiles(school, reader.program, command, today))
          written.push_back(f);
    }
    for (const auto& f : written) {
      WriteFile(prog + "/" + f.first, f.second);
      files.push_back(prog + "/" + f.first);
    }
    // Best of three for both sides: a shared machine's other work only ever adds time.
    double raw = -1, program = -1;
    doc.InterfaceType = reader.interfaceType;
    doc.m_nMISKind = reader.misKind;
    for (int run = 0; run < kRuns; ++run) {
      const double r = Raw(env.File("raw.db"), files, school, reader.addresses);
      if (raw < 0 || r < raw) raw = r;
      doc.GetCurrentDayTable().ExecuteSQL("DELETE FROM Temp2");
      doc.GetCurrentDayTable().ExecuteSQL("DELETE FROM SEEMISParent");
      doc.GetCurrentDayTable().ExecuteSQL("DELETE FROM Address");
      const auto t = Clock::now();
      reader.import(doc);
      const double p = Seconds(t);
      if (program < 0 || p < program) program = p;
    }
    const int pupils = doc.CountTemp2();
    std::printf(
        "%s: raw SQLite %.3f s (anchor), the reader %.3f s (best of %d each), %d pupils "
        "staged, ratio %.2f\n",
        reader.name, raw, program, kRuns, pupils, program / raw);
    met = met && program / raw <= 3;
  }
  std::printf("target: within 3x for every reader: %s\n", met ? "met" : "not met");
  return 0;
}
