// A school day of a school whose pupils and parents are named in five alphabets, through
// the real program on the demo's CMIS school: after Get Absent, two Send/Receives, the
// printed report, the letters and the CSV export, every name is still the one the MIS
// gave, and the service simulator's strict reader could read every request the program
// sent.
#include <iostream>
#include <map>

#include "controls/RtfDocument.h"
#include "platform/PathMap.h"
#include "platform/TextCodec.h"
#include "tests/demo/SchoolDayRun.h"

namespace {

using namespace schoolday;

// Greek letters, 300 of them: longer than any name column.
std::string LongGreekName() {
  const std::string letters =
      "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA";
  std::string name;
  for (int i = 0; i < 30; ++i) name += letters;
  return name;
}

struct Named {
  const char* language;
  std::string forename, surname;              // as the MIS holds them
  std::string listForename, listSurname;      // as the list keeps them ("" = the same)
  std::string parentForename, parentSurname;  // the first contact
  std::string email;                          // the first contact's ("" = the school's own)
  std::string listParent = "";                // the contact's names as the list keeps them
};

const std::vector<Named>& Names() {
  static const std::vector<Named> names = {
      {"Polish", "\xC5\x81ukasz", "Wi\xC5\x9Bniewski", "", "", "Ma\xC5\x82gorzata",
       "Wi\xC5\x9Bniewska", "ma\xC5\x82gorzata@example.org"},
      {"German", "Zo\xC3\xAB", "M\xC3\xBCller", "", "", "J\xC3\xBCrgen", "M\xC3\xBCller", ""},
      {"Spanish", "Jos\xC3\xA9",
       "N\xC3\xBA\xC3\xB1"
       "ez",
       "", "",
       "Mar\xC3\xAD"
       "a",
       "N\xC3\xBA\xC3\xB1"
       "ez",
       ""},
      {"Greek", "\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82",
       "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC\xCF\x82", "", "",
       "\xCE\x95\xCE\xBB\xCE\xAD\xCE\xBD\xCE\xB7", "\xCE\xA0\xCE\xB1\xCF\x80\xCF\x80\xCE\xAC", ""},
      // The parent's surname of two characters: one character counts as no name at all.
      {"Chinese", "\xE8\x8A\xB3", "\xE7\x8E\x8B", "", "", "\xE5\xA8\x9C",
       "\xE6\xAC\xA7\xE9\x98\xB3", ""},
      // Longer than the column: cut there, whole characters only (checked apart).
      {"Greek, 300 letters", "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7", LongGreekName(), "", "", "Ann",
       "Long", ""},
      // The import takes out what the program's SQL cannot hold: * ? < > " go, & reads
      // "and", an apostrophe becomes a blank; then only the first letter stays a capital, and
      // the one after a first letter and an apostrophe.
      {"XML's own characters", "Jo & <Al>", "\"O'Brien\"", "Jo and al", "O Brien", "Tom & Jo",
       "<Smith>", "", "Tom and jo Smith"},
  };
  return names;
}

class NamesDay : public SchoolDayRun {
 protected:
  void SetUp() override {
    SetUpWorkstation("");
    if (HasFatalFailure()) return;
    WriteCentral("InterfaceType=2\r\n");
    const int pupils = static_cast<int>(Names().size());
    // Every pupil of the small school is absent today.
    const std::string generate = std::string(PV_DEMO_SCHOOL_EXE) + " --cmis " +
                                 odbc.File("cmis.db") + " --local " + odbc.File("PV_DATA_P.db") +
                                 " --pupils " + std::to_string(pupils) + " --absent " +
                                 std::to_string(pupils) + " --late 0 --set-id " + SetId() + " > " +
                                 root.File("generator.txt") + " 2>&1";
    ASSERT_EQ(0, std::system(generate.c_str())) << ReadAll(root.File("generator.txt"));
    ASSERT_TRUE(odbc.MakeDatabase("PV_CMIS", "cmis.db", "SELECT 1;")) << odbc.LastError();
    std::istringstream ids(odbc.Dump("cmis.db", "SELECT StudentId FROM NSTUPERSONAL ORDER BY 1"));
    std::string sql;
    size_t i = 0;
    for (std::string id; std::getline(ids, id) && i < Names().size(); ++i) {
      const Named& n = Names()[i];
      ids_[id] = i;
      sql += "UPDATE NSTUPERSONAL SET Forename = " + Quote(n.forename) +
             ", Surname = " + Quote(n.surname) + " WHERE StudentId = " + Quote(id) + ";";
      const std::string first =
          "(SELECT ContactID FROM NSTURELCONTACTS WHERE StudentId = " + Quote(id) +
          " ORDER BY ConPriority LIMIT 1)";
      sql += "UPDATE NSCONTACTS SET Forename = " + Quote(n.parentForename) +
             ", Surname = " + Quote(n.parentSurname) +
             (n.email.empty() ? std::string() : ", EMailAddr = " + Quote(n.email)) +
             " WHERE ContactId = " + first + ";";
    }
    ASSERT_EQ(Names().size(), i);
    ASSERT_TRUE(odbc.Exec("cmis.db", sql)) << odbc.LastError();
  }
  static std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  }
  // The pupils of the call list: RecID -> forename, surname, first contact's names, e-mail.
  std::map<std::string, std::vector<std::string>> ListNames() {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream rows(
        Db("SELECT RecID, Forename, Surname, ContactFirstName, ContactLastName, Email FROM "
           "CurrentDay WHERE SchoolID = 42"));
    for (std::string row; std::getline(rows, row);) {
      std::vector<std::string> cells;
      std::istringstream in(row);
      for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
      cells.resize(6);
      out[cells[0]] = {cells[1], cells[2], cells[3], cells[4], cells[5]};
    }
    return out;
  }
  // The list holds every pupil under the name the MIS gave (the long one cut to its
  // column, between two characters).
  void ExpectNamesKept(const char* step) {
    const auto list = ListNames();
    EXPECT_EQ(Names().size(), list.size()) << step << "\n" << Db(kCalls);
    for (const auto& [id, index] : ids_) {
      const Named& n = Names()[index];
      SCOPED_TRACE(std::string(step) + ", " + n.language);
      const auto row = list.find(id);
      ASSERT_NE(list.end(), row);
      const std::vector<std::string>& got = row->second;
      EXPECT_EQ(n.listForename.empty() ? n.forename : n.listForename, got[0]);
      if (n.surname.size() > 200) {
        EXPECT_EQ(0u, n.surname.find(got[1])) << got[1];
        EXPECT_GE(got[1].size(), 40u) << got[1];
        EXPECT_EQ(0, got[1].size() % 2) << "cut inside a letter: " << got[1];
      } else {
        EXPECT_EQ(n.listSurname.empty() ? n.surname : n.listSurname, got[1]);
      }
      EXPECT_EQ(n.listParent.empty() ? n.parentForename + " " + n.parentSurname : n.listParent,
                got[2] + " " + got[3]);
      if (!n.email.empty()) {
        EXPECT_EQ(n.email, got[4]);
      }
    }
  }
  // No request the program sent was refused by the service's readers.
  void ExpectEveryRequestRead(const char* step) {
    int read = 0;
    for (const auto& r : sim->Requests()) {
      EXPECT_EQ(std::string::npos, r.note.find("unreadable"))
          << step << ": " << r.method << " " << r.note << "\n"
          << r.body.substr(0, 400);
      ++read;
    }
    EXPECT_GT(read, 0) << step;
  }

  std::map<std::string, size_t> ids_;  // the pupil's StudentId -> its entry of Names()
};

TEST_F(NamesDay, EveryNameStaysAsTheMisGaveIt) {
  RunResult r = Run("", 0);
  std::string log = NewLog();
  ExpectClean(r, log, "start-up");

  r = Run("", ID_GET_ABSENT);
  log = NewLog();
  ExpectClean(r, log, "Get Absent Students");
  ExpectNamesKept("Get Absent Students");

  // Twice: the calls go up, then their results come back over the list's names.
  r = Run("IDYES\n", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "first Send/Receive");
  EXPECT_GE(Requests("AddCallNewSP"), 1) << log;
  EXPECT_GE(Requests("AddInterfaceBlocksAdded"), 2) << log;
  EXPECT_NE(std::string::npos, log.find("Blocked Numbers sent Ok")) << log;
  ExpectNamesKept("first Send/Receive");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  r = Run("", ID_SEND_RECEIVE);
  log = NewLog();
  ExpectClean(r, log, "second Send/Receive");
  EXPECT_EQ(std::string::npos, log.find("not valid UTF-8")) << log;
  ExpectNamesKept("second Send/Receive");
  // The calls the service took carry the names whole.
  std::string uploads;
  for (const auto& request : sim->Requests())
    if (request.method == "AddCallNewSP" || request.method == "AddCall2New")
      uploads += SimProcess::FormDecode(request.body);
  for (const char* name : {"&#321;ukasz", "Wi&#347;niewski", "&#29579;", "Zo&#235;"})
    EXPECT_NE(std::string::npos, uploads.find(name)) << name << "\n" << uploads.substr(0, 600);

  // The printed activity report.
  const std::string pdf = root.File("activity.pdf");
  r = Run("IDOK File=" + pdf + ";FromPage=1;ToPage=65535\nIDOK\n", ID_FILE_PRINT);
  log = NewLog();
  ExpectClean(r, log, "print");
  const std::string text = root.File("activity.txt");
  ASSERT_EQ(0, std::system(("pdftotext -layout " + pdf + " " + text).c_str()));
  const std::string report = ReadAll(text);

  // The CSV export, full form.
  const std::string csv = root.File("export.csv");
  r = Run("IDOK ReportType=1\nPATH " + csv + "\nIDOK\n", ID_EXPORT_DATA);
  log = NewLog();
  ExpectClean(r, log, "Export Data");
  // The file's own encoding: UTF-8 after its mark, else the code page.
  std::string exported = ReadAll(csv);
  ASSERT_FALSE(exported.empty()) << log;
  exported =
      exported.rfind("\xEF\xBB\xBF", 0) == 0 ? exported.substr(3) : pv::Cp1252ToUtf8(exported);

  // A letter for each pupil: the pupil's line chosen (opened, as a double-click does, and
  // its window closed), Send Letter, the absence letter created, its audit trail kept.
  std::map<std::string, std::string> letters;
  for (const auto& [id, index] : ids_) {
    openRow = id;
    r = Run("IDCANCEL\nWINDOW 1022=Absence letter;1104\nIDYES\nIDYES\n", ID_SEND_LETTER);
    log = NewLog();
    ExpectClean(r, log, "Send Letter");
    const size_t at = log.find("Letters created at: ");
    ASSERT_NE(std::string::npos, at) << r.errors << log;
    const std::string file = log.substr(at + 20, log.find_first_of("\r\n", at) - at - 20);
    letters[id] = rtf::Read(ReadAll(pv::MapPath(file))).PlainText();
    EXPECT_NE(std::string::npos, log.find("Letter Audit Trail added")) << log;
    // The letters went to the desktop's opener (the test's stand-in, which ends at once).
    ASSERT_FALSE(Opened().empty()) << log;
    EXPECT_EQ(std::filesystem::absolute(pv::MapPath(file)).string(), Opened().back());
  }
  openRow.clear();
  EXPECT_EQ(Names().size(), Opened().size());
  EXPECT_EQ(static_cast<int>(Names().size()), Requests("AddLetterAuditTrail"));

  std::cout << "| language | MIS forename surname | list after the day | first contact in the "
               "list | report | letter | CSV |\n|---|---|---|---|---|---|---|\n";
  const auto list = ListNames();
  for (const auto& [id, index] : ids_) {
    const Named& n = Names()[index];
    SCOPED_TRACE(n.language);
    const std::vector<std::string>& got = list.at(id);
    const std::string shortSurname = got[1].substr(0, std::min<size_t>(got[1].size(), 20));
    const bool inReport =
        report.find(got[0]) != std::string::npos && report.find(shortSurname) != std::string::npos;
    const bool inCsv =
        exported.find(got[0]) != std::string::npos && exported.find(got[1]) != std::string::npos;
    EXPECT_TRUE(inReport) << got[0] << " " << got[1] << "\n" << report;
    EXPECT_TRUE(inCsv) << got[0] << " " << got[1] << "\n" << exported;
    const bool inLetter = letters[id].find(got[0] + " " + got[1]) != std::string::npos;
    EXPECT_TRUE(inLetter) << got[0] << " " << got[1] << "\n" << letters[id];
    std::cout << "| " << n.language << " | " << n.forename << " "
              << n.surname.substr(0, std::min<size_t>(n.surname.size(), 24))
              << (n.surname.size() > 24 ? "..." : "") << " | " << got[0] << " "
              << got[1].substr(0, std::min<size_t>(got[1].size(), 24))
              << (got[1].size() > 24 ? "... (" + std::to_string(got[1].size() / 2) + " letters)"
                                     : "")
              << " | " << got[2] << " " << got[3] << (got[4].empty() ? "" : " <" + got[4] + ">")
              << " | " << (inReport ? "same" : "LOST") << " | " << (inLetter ? "same" : "LOST")
              << " | " << (inCsv ? "same" : "LOST") << " |\n";
  }
  ExpectEveryRequestRead("the whole day");
}

}  // namespace
