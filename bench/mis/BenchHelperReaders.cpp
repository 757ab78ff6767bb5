// Each helper-program reader's import of 2,000 pupils and 4,000 contacts from prepared
// files (the helper not run), printed next to raw SQLite: the same files parsed with
// pugixml and the same Temp2, SEEMISParent and Address rows written with prepared
// statements in one transaction.
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/AnchorDb.h"
#include "bench/BenchHelpers.h"
#include "core/ParvistoPDoc.h"
#include "mis/HelperReaders.h"
#include "platform/AppPaths.h"
#include "platform/Prompter.h"
#include "testing/helperschool/HelperSchool.h"
#include "tests/platform_db/OdbcTestEnv.h"

namespace {

// Both sides work from this one size: it sets the generated school, and so the files the readers
// parse and the rows the anchors insert.
const int kPupils = 2000;
const int kRuns = 3;
using bench::Clock;
using bench::Schema;
using bench::Seconds;
using pv::testing::HelperSchool;

// One entry of the table main walks. The two numbers are copied into the document before timing,
// program and commands choose the files to generate, and import is the timed call. program must
// not be null, because main tests its first character.
struct Reader {
  const char* name;
  int interfaceType, misKind;
  const char* program;  // whose files; "" for Progresso REST
  std::vector<const char*> commands;
  // Passed on to Raw, so that the anchors write Address rows just for the readers that do so too.
  bool addresses;  // the reader caches the pupils' addresses
  std::function<void(CParvistoPDoc&)> import;
};

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The same files parsed, and the rows the import leaves written in one transaction,
// straight on SQLite or through the same driver by bare ODBC calls (`target`: the file or
// the data source).
template <typename Db>
double Raw(const std::string& target, const std::vector<std::string>& files,
           const HelperSchool& school, bool addresses) {
  // Connecting and emptying the tables come before the clock starts. The deletes let every
  // repeated run insert into empty tables.
  Db db(target);
  for (const char* table : {"Temp2", "SEEMISParent", "Address"})
    db.Exec(std::string("DELETE FROM ") + table);
  const auto t = Clock::now();
  // Counts the top-level nodes, so the parsed result is really used. If no file yields a node the
  // count stays 0 and the function returns -1 in place of a time.
  size_t elements = 0;
  for (const std::string& file : files) {
    pugi::xml_document doc;
    doc.load_file(file.c_str());
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) ++elements;
  }
  db.Begin();
  {
    // The prepared statements live in this inner block, so they go out of scope before the commit,
    // inside the measured time.
    auto pupil = db.Prepare(
        "INSERT INTO Temp2 (Forename,RecID,Surname,Yr_Reg,Yr,Reg,House,ParentRecID,ParentRecID2,"
        "Language) VALUES (?,?,?,?,?,?,?,?,?,'0')");
    auto contact = db.Prepare(
        "INSERT INTO SEEMISParent (RecID,Par1FirstName,Par1LastName,Par1Title,Par1HomeNo,"
        "Par1MobileNo,Par1WorkNo,Par1Email,Par1Rel,Par1ContactNo) VALUES (?,?,?,?,?,?,?,?,?,?)");
    auto address =
        db.Prepare("INSERT INTO Address (StudentID,Addr1,Salutation,SchoolID) VALUES (?,?,'',5)");
    for (const pv::testing::HelperPupil& p : school.pupils) {
      // The order must follow the column list of the Temp2 insert. The pupil's two contact entries
      // are indexes into school.contacts, and the ids found there become ParentRecID and
      // ParentRecID2.
      const std::string values[] = {p.forename,
                                    p.id,
                                    p.surname,
                                    p.year + p.reg,
                                    p.year,
                                    p.reg,
                                    p.house,
                                    school.contacts[p.contacts[0]].id,
                                    school.contacts[p.contacts[1]].id};
      // Parameters count from 1 and the array from 0, hence i + 1. The 9 must stay equal to the
      // number of values and of placeholders.
      for (int i = 0; i < 9; ++i) pupil->Bind(i + 1, values[i]);
      pupil->Step();
      pupil->Reset();
      if (addresses) {
        address->Bind(1, p.id);
        address->Bind(2, p.address + p.postcode);
        address->Step();
        address->Reset();
      }
    }
    // Here a row is one contact, not one pupil: RecID holds the contact's id, the same value that
    // Temp2 keeps as ParentRecID or ParentRecID2.
    for (const pv::testing::HelperContact& c : school.contacts) {
      const std::string values[] = {c.id,     c.forename, c.surname, c.title,       c.home,
                                    c.mobile, c.work,     c.email,   c.relationship};
      for (int i = 0; i < 9; ++i) contact->Bind(i + 1, values[i]);
      // The tenth parameter is bound separately, since the priority is not in the text array.
      contact->Bind(10, c.priority);
      contact->Step();
      contact->Reset();
    }
  }
  // The commit falls inside the timed span, so the cost of making the rows permanent is part of
  // the anchor.
  db.Commit();
  const double seconds = Seconds(t);
  return elements > 0 ? seconds : -1;
}

}  // namespace

int main() {
  // Fixes local time, so the dates put into the files do not depend on the machine's zone. tzset
  // makes the new value take effect.
  setenv("TZ", "Europe/London", 1);
  tzset();
  OdbcTestEnv env;
  // The program has a database to itself. Both anchors share raw.db, one by its file and one by
  // its data source, which works because Raw empties the tables first.
  if (!env.MakeDatabase("PV_DATA_P", "local.db", Schema()) ||
      !env.MakeDatabase("PV_RAW", "raw.db", Schema())) {
    std::fprintf(stderr, "cannot build the databases: %s\n", env.LastError().c_str());
    return 1;
  }
  setenv("PV_DRIVE_ROOT", env.File("drives").c_str(), 1);
  // The folder that the document's log path S:\Logs stands for under the drive root; it is made
  // before OpenLog is called.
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
         // The pupils come through a temporary reader that ends with this statement, the contacts
         // through the document's own method.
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

  // Declared before the document that is given its address, so it is destroyed after it.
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
    // Clears out the previous reader's files, so that each import finds just its own.
    for (const auto& entry : std::filesystem::directory_iterator(prog))
      std::filesystem::remove(entry.path());
    std::vector<std::string> files;
    pv::testing::HelperFiles written;
    // An empty program name means there is no helper to imitate: the two XML texts are built
    // directly. kind is turned into a string because comparing the bare pointers would compare
    // addresses.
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
    double raw = -1, bare = -1, program = -1;
    doc.InterfaceType = reader.interfaceType;
    doc.m_nMISKind = reader.misKind;
    for (int run = 0; run < kRuns; ++run) {
      const double r = Raw<bench::SqliteDb>(env.File("raw.db"), files, school, reader.addresses);
      if (raw < 0 || r < raw) raw = r;
      const double b = Raw<bench::BareOdbcDb>("PV_RAW", files, school, reader.addresses);
      if (bare < 0 || b < bare) bare = b;
      // Emptied before the clock starts, to match Raw. Nothing is deleted after the last run, so
      // CountTemp2 below reports what that run staged.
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
        "%s: raw SQLite %.3f s and bare ODBC through the same driver %.3f s (anchors), the "
        "reader %.3f s (best of %d each), %d pupils staged, ratio %.2f (to bare ODBC %.2f)\n",
        reader.name, raw, bare, program, kRuns, pupils, program / raw, program / bare);
    // Judged against raw SQLite, not bare ODBC: 0.055 s over 0.020 s is 2.75 and passes, 0.070 s
    // is 3.50 and does not. One miss keeps met false for the remaining readers, but the exit code
    // stays 0.
    met = met && program / raw <= 3;
  }
  std::printf("target: within 3x for every reader: %s\n", met ? "met" : "not met");
  return 0;
}
