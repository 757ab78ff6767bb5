// The SEEMIS contact report into the staging tables, its relationship codes, NoParents.txt
// and the absence report into the call list, each reached as the running program reaches it.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "config/DisplayandReportPage.h"
#include "mis/ExportDlg.h"
#include "platform/OdbcSession.h"
#include "platform/Prompter.h"
#include "tests/core/OtherWorkstation.h"
#include "tests/mis_reports/ReportDb.h"
#include "tests/mis_reports/Seen.h"

namespace {

// Writes contact and absence reports to drive S: and loads them through CExportDlg, the document
// or the options page, then checks the tables, the log and the boxes shown. A contact report fills
// Temp2, SEEMISParent and Address; an absence report then picks pupils already in Temp2 for the
// call list, so the pupils must be there first. Two tests also let another workstation write to
// the shared database while a box is open. The report's path is held in the document, in
// SheetFileName or SEEMISAttendPath, and must be set before a load.
struct Contact {
  std::string priority, rel, title, last, first, home, mobile, email, work, address;
};

// One line of a version 2 (16-column) report; an empty house moves the contact fields one
// further right, as the exporter leaves it (the work number then falls off the 16 columns).
std::string V2(const std::string& id, const std::string& surname, const std::string& forename,
               const std::string& house, const Contact& c) {
  // Six pupil columns here and ten contact columns below make the 16.
  std::vector<std::string> f = {id, surname, forename, "7A", "7", house};
  if (house.empty()) f.push_back("");
  for (const std::string& v :
       {c.address, c.priority, c.rel, c.title, c.last, c.first, c.home, c.mobile, c.email, c.work})
    f.push_back(v);
  // With the extra empty field there are 17, so the last one, the work number, is dropped to get
  // back to 16.
  if (house.empty()) f.pop_back();
  std::string line;
  // Quoting every field lets an address such as 12 High St, Town keep its comma. Quotes inside a
  // value are not doubled, so test values must not contain any.
  for (size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + ("\"" + f[i] + "\"");
  return line;
}

// This is the fixture's fixed day, so a report with this heading counts as today's and no question
// about its date is asked.
const char kHead[] = "\"Report Date: 2026/12/17 10:15\"";

class MisSeemis : public ReportDb {
 protected:
  void SetUp() override {
    ReportDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().InterfaceType = 8;
    Doc().m_nMISKind = 3;
    // The last value is the Selected flag: Parent and Carer are selected, Guardian is not.
    Exec(
        "INSERT INTO CMISRelations VALUES ('Parent','Parent',1),('Carer','Carer',1),"
        "('Guardian','Guardian',0)");
  }
  // Puts five heading lines, the dated one and four fillers, before the data, so the pupils start
  // on the sixth line. The path goes into SheetFileName, where Import finds it.
  void ContactReport(const std::vector<std::string>& data, int daysAgo = 0) {
    std::vector<std::string> lines = {kHead, "\"x\"", "\"x\"", "\"x\"", "\"x\""};
    lines.insert(lines.end(), data.begin(), data.end());
    Doc().SheetFileName = Report("contacts.csv", Lines(lines), daysAgo);
  }
  // A new dialog object for each load means that nothing kept in it can pass from one import to
  // the next.
  int Import() {
    CExportDlg dlg;
    return dlg.GetSEEMISStudentData(&Doc());
  }
  std::string Parents() {
    return Dump(
        "SELECT RecID,Par1FirstName,Par1LastName,Par1Title,Par1HomeNo,Par1MobileNo,Par1WorkNo,"
        "Par1Email,Par1Rel,Par2FirstName,Par2LastName,Par2Title,Par2HomeNo,Par2MobileNo,"
        "Par2WorkNo,Par2Email,Par2Rel FROM SEEMISParent ORDER BY RecID");
  }
};

TEST_F(MisSeemis, ContactReportFillsTheStagingTables) {
  const Contact mum{"1",          "Parent",     "Mrs",       "Adams",      "Ann",
                    "0163296001", "0770090001", "ann@x.org", "0163296002", "1 Low Rd"};
  const Contact dad{"1", "Parent", "Mr", "Adams", "Al", "", "0770090002", "al@x.org", "", "2 Rd"};
  const Contact gran{"2", "Parent", "Ms", "Old", "Gran", "", "0770090003", "", "", ""};
  const Contact carer1{"1", "Carer", "Mr", "Care", "Cy", "", "0770090004", "", "", ""};
  const Contact carer2{"2", "Carer", "Ms", "Care", "Di", "", "0770090005", "", "", ""};
  // The home number has 25 digits; the staging row is expected to hold the first 20.
  const Contact longHome{"1", "Parent", "Mr", "Long", "Lu", "0123456789012345678901234",
                         "",  "",       "",   ""};
  // The names are in Windows-1252, where the last letter is the single byte EB; the tables must
  // hold it in UTF-8, as the bytes C3 AB.
  const Contact zoe{"1", "Parent",     "Ms", "Zo\xEB", "Zo\xEB",
                    "",  "0770090006", "",   "",       "12 High St, Town"};
  // The work number is left empty because V2 drops that column when the house is empty.
  const Contact last{"1",          "Parent",     "Mrs",       "Adams", "Ann",
                     "0163296001", "0770090001", "ann@x.org", "",      "1 Low Rd"};
  // Guardian is not a selected relationship, yet with priority 1 this contact is expected in the
  // free second slot of pupil 1004.
  const Contact second{"1", "Guardian", "Mr", "Bird", "Bo", "", "0770090007", "", "", ""};
  ContactReport({
      // Three parents: the first two fill the slots, priority 2 finds none free.
      V2("1001", "Adams", "Amy", "Red", mum),
      V2("1001", "Adams", "Amy", "Red", dad),
      V2("1001", "Adams", "Amy", "Red", gran),
      // A carer of priority 1 fills a free slot even though not a parent; priority 2 is
      // dropped.
      V2("1003", "Care", "Cat", "Red", carer1),
      V2("1003", "Care", "Cat", "Red", carer2),
      // A pupil whose lines are apart is gathered and written once.
      V2("1004", "Bird", "Bea", "Blue", longHome),
      V2("1005", "Zo\xEB", "Zo\xEB", "Blue", zoe),
      V2("1004", "Bird", "Bea", "Blue", second),
      // The last pupil, a single line with an empty house (contact fields two further on).
      V2("1006", "Last", "Lia", "", last),
  });
  EXPECT_EQ(1, Import());
  // The text of the first box is read only if the check fails, which is when there is a box to
  // read.
  EXPECT_TRUE(Prompter().Calls().empty()) << Prompter().Calls()[0].text;
  EXPECT_TRUE(Logged("Version 2 Seemis Report(16 cols)"));
  EXPECT_EQ(
      "1001|Adams|Amy|7|7A|7A|Red|0\n1003|Care|Cat|7|7A|7A|Red|0\n1004|Bird|Bea|7|7A|7A|Blue|0\n"
      "1005|Zo\xC3\xAB|Zo\xC3\xAB|7|7A|7A|Blue|0\n1006|Last|Lia|7|7A|7A||0\n",
      Dump("SELECT RecID,Surname,Forename,Yr,Reg,Yr_Reg,House,Language FROM Temp2 ORDER BY RecID"));
  EXPECT_EQ(
      // Both e-mail columns hold the first contact's address.
      "1001|Ann|Adams|Mrs|0163296001|0770090001|0163296002|ann@x.org|Parent|Al|Adams|Mr||"
      "0770090002||ann@x.org|Parent\n"
      "1003|Cy|Care|Mr||0770090004|||Carer||||||||\n"
      "1004|Lu|Long|Mr|01234567890123456789||||Parent|Bo|Bird|Mr||0770090007|||Guardian\n"
      "1005|Zo\xC3\xAB|Zo\xC3\xAB|Ms||0770090006|||Parent||||||||\n"
      "1006|Ann|Adams|Mrs|0163296001|0770090001||ann@x.org|Parent|||||||ann@x.org|\n",
      Parents());
  // Addr1 is the first contact's address: 1001 gets 1 Low Rd and not the second parent's 2 Rd. Two
  // contacts with one surname share it, as in Mrs & Mr Adams, while different surnames are both
  // written out, as in Mr Long & Mr Bird.
  EXPECT_EQ(
      "1001|1 Low Rd|Mrs & Mr Adams|5\n1003||Mr Care|5\n1004||Mr Long & Mr Bird|5\n"
      "1005|12 High St, Town|Ms Zo\xC3\xAB|5\n1006|1 Low Rd|Mrs Adams|5\n",
      Dump("SELECT StudentID,Addr1,Salutation,SchoolID FROM Address ORDER BY StudentID"));
  // Pupil 1004 has two lines with 1005 between them; a single insert shows that they were gathered
  // before writing.
  EXPECT_EQ(1u, CountLogged("Student data: INSERT INTO Temp2 ([Forename],[RecID],[Surname],"
                            "[Yr_Reg],[Yr],[Reg],[House],[Language]) VALUES('Bea','1004',"));
  EXPECT_TRUE(std::filesystem::exists(DriveS("Reports/contacts.csv.bak")));

  // The same day's reload (Recheck) replaces the pupils' contact rows.
  Exec("DELETE FROM Temp2");
  EXPECT_EQ(1, Import());
  // Five pupils give five rows; had the reload added to the old rows there would be ten.
  EXPECT_EQ("5\n", Dump("SELECT COUNT(*) FROM SEEMISParent"));
}

TEST_F(MisSeemis, ContactReportRefusedOrEmpty) {
  const Contact mum{"1", "Parent", "Mrs", "Adams", "Ann", "", "0770090001", "", "", ""};
  struct Case {
    const char* name;
    std::string text;
    int daysAgo;
    // An answer is queued just for the cases that expect the question, so the others must get by
    // without one.
    int answer;  // to the out-of-date question, 0 when none is asked
    int result;
    const char* shown;
    int pupils;
  };
  // The files are all last modified on the fixed day, so the out-of-date question comes from the
  // date in the first line. Refusing it gives 0 and leaves Temp2 empty; accepting it gives 1 and
  // loads the one pupil. The cases with too little data still return 1, so the result alone does
  // not tell that pupils were loaded.
  const std::vector<Case> cases = {
      {"one line", Lines({kHead}), 0, 0, 1, "Please ensure this path points to your SEEMIS", 0},
      {"short", Lines({kHead, "a,b,c"}), 0, 0, 1, "Please export the contact report out of Seemis",
       0},
      {"dated otherwise, No",
       Lines({"\"Date: 2026/12/16\"", "x", "x", "x", "x", V2("1", "Ab", "Cd", "R", mum)}), 0, IDNO,
       0, "Please note that the Report is dated 2026-12-16 doesnt agree", 0},
      {"dated otherwise, Yes",
       Lines({"\"Date: 2026/12/16\"", "x", "x", "x", "x", V2("1", "Ab", "Cd", "R", mum)}), 0, IDYES,
       1, "Please note that the Report is dated 2026-12-16", 1},
      // Junk is read as lines too short to hold a contact.
      {"junk", Lines({kHead, "\x01\x02", "x", "x", "x", "<html>,<body>,,,,,,"}), 0, 0, 1, nullptr,
       0},
  };
  for (const Case& c : cases) {
    Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent;");
    // A fresh prompter drops the boxes of the case before, so that the first call looked at below
    // belongs to this one.
    Prompter() = CScriptedPrompter();
    if (c.answer != 0) Prompter().Push(c.answer);
    Doc().SheetFileName = Report("c.txt", c.text, c.daysAgo);
    EXPECT_EQ(c.result, Import()) << c.name;
    if (c.shown != nullptr) {
      ASSERT_FALSE(Prompter().Calls().empty()) << c.name;
      EXPECT_NE(std::string::npos, Prompter().Calls()[0].text.find(c.shown))
          << c.name << ": " << Prompter().Calls()[0].text;
    } else {
      EXPECT_TRUE(Prompter().Calls().empty()) << c.name;
    }
    EXPECT_EQ(std::to_string(c.pupils) + "\n", Dump("SELECT COUNT(*) FROM Temp2")) << c.name;
  }
  // A workbook cannot be read here: the database error is shown and logged, nothing lost.
  Prompter() = CScriptedPrompter();
  // The .xls ending makes the reader raise a database exception whatever the file holds; the
  // import catches it, shows it in a box and still returns 1.
  Doc().SheetFileName = Report("c.xls", "x");
  EXPECT_EQ(1, Import());
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(0u, Prompter().Calls()[0].text.find(
                    "An error has occured while trying to import your data:\n\n"));
  EXPECT_TRUE(Logged("Problem in GetSEEMISStudentData: "));
}

// The date is found after a label or without one, with slashes or dashes, and any time after it is
// dropped. Month and day are padded to two digits, so 2007/5/3 becomes 2007-05-03, and an empty
// cell gives 0.
TEST_F(MisSeemis, Datestamps) {
  struct Case {
    const char* cell;
    const char* date;
  } cases[] = {{"Report Date: 2007/5/3 10:15", "2007-05-03"},
               {"Report Date: 2007/05/03", "2007-05-03"},
               {"Date: 2007-12-3", "2007-12-03"},
               {"2007/5/13", "2007-05-13"},
               {"", "0"}};
  CExportDlg dlg;
  for (const Case& c : cases) EXPECT_EQ(c.date, dlg.ValidateDatestamp(c.cell)) << c.cell;
}

TEST_F(MisSeemis, RelationCodesAtTheFirstRunOfTheDay) {
  // The relationships added in SetUp would otherwise count as known, and Parent would not be
  // reported as added.
  Exec("DELETE FROM CMISRelations");
  const Contact a{"1", "Parent", "Mrs", "A", "B", "", "", "", "", ""};
  const Contact b{"1", "Step Parent", "Mr", "A", "C", "", "", "", "", ""};
  const Contact c{"2", "Uncle & Aunt", "Mr", "A", "D", "", "", "", "", ""};
  // The second line has an empty house, so its relationship stands one column further right and
  // must still be found. The last line has two fields, which is where the 2 in the log message
  // comes from.
  ContactReport({V2("1", "A", "Aa", "R", a), V2("1", "A", "Aa", "", b), V2("2", "A", "Bb", "R", c),
                 "\"short\",\"line\""});
  Doc().ConnectMisImportServices();
  // The service is set by ConnectMisImportServices; the test stops here if it is not, since the
  // next line calls it.
  ASSERT_TRUE(Doc().m_DayServices.GetSEEMISRelationCodes);
  EXPECT_EQ(0, Doc().m_DayServices.GetSEEMISRelationCodes());
  // The ampersand is stored as the word and. Step Parent comes in selected as Parent does, while
  // Uncle and Aunt does not.
  EXPECT_EQ("Parent|1\nStep Parent|1\nUncle and Aunt|0\n",
            Dump("SELECT RelCode,Selected FROM CMISRelations ORDER BY RelCode"));
  EXPECT_TRUE(Logged("Added Relationship: Step Parent 1"));
  EXPECT_TRUE(Logged("Row size too short: 2"));
  // A second run adds nothing and logs nothing new: the codes are there, and are looked
  // up rather than inserted and refused.
  std::vector<std::string> inserts;
  // The observer sees the statements sent to the session, so an insert that the database refused
  // would be noticed too; the row count alone could not show that.
  Doc().GetLocalSession()->SetStatementObserver([&](const std::string& sql) {
    if (sql.find("INSERT INTO [CMISRelations]") != std::string::npos) inserts.push_back(sql);
  });
  EXPECT_EQ(0, Doc().m_DayServices.GetSEEMISRelationCodes());
  // The observer holds a reference to the local list, so it is taken off before the list goes out
  // of scope.
  Doc().GetLocalSession()->SetStatementObserver(nullptr);
  EXPECT_EQ(1u, CountLogged("Added Relationship: Parent 1"));
  EXPECT_TRUE(inserts.empty()) << inserts.size() << " inserts of known codes";

  // A report with nothing but its heading line gives -1, unlike the 0 of a run that finds no new
  // codes.
  Doc().SheetFileName = Report("one.csv", Lines({kHead}));
  EXPECT_EQ(-1, Doc().m_DayServices.GetSEEMISRelationCodes());
}

TEST_F(MisSeemis, PupilLoadListsPupilsWithoutAContact) {
  const Contact none{"3", "Parent", "Mr", "Nobody", "No", "", "", "", "", ""};
  const Contact mum{"1", "Parent", "Mrs", "Adams", "Ann", "", "0770090001", "", "", ""};
  ContactReport({V2("2001", "Nash", "Ned", "R", none), V2("2002", "Adams", "Amy", "R", mum),
                 V2("2003", "O&Neil", "Ola", "R", none)});
  // The answer is queued beforehand because the question is asked inside GetStudentData.
  Prompter().Push(IDYES);
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_TRUE(Logged("2Students have no valid parent data - warning given"));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(
      "Parvisto has detected 2 student(s) have not got any valid parent data\n\nDo you want to "
      "view this report?",
      Prompter().Calls()[0].text);
  EXPECT_EQ(std::vector<std::string>{"S:\\Logs\\NoParents.txt"}, opener.Targets());
  // The list holds 2001 and 2003 but not 2002, who has a contact. The surname O&Neil appears as
  // OandNeil, the ampersand replaced as in the relationship codes.
  EXPECT_EQ(
      "Parvisto - Students retrieved without a Main Contact\r\n\r\n"
      "Student ID\tYear\tReg\tSurname\tForename\r\n"
      "2001\t7\t7A\tNash\tNed\r\n2003\t7\t7A\tOandNeil\tOla\r\n\r\n"
      "To ensure that we are able to contact the parent/carer for the above student(s), please "
      "ensure that each has a 'Main Contact'\r\n\r\n"
      "For more help with this, please take a look at our help file at:\r\n"
      "https://www.parvisto.net/2006/help/logged_in/seemis_setup.cfm#contacts\r\n",
      Read(DriveS("Logs/NoParents.txt")));

  // Every pupil with a contact: the file is left empty and nothing is asked.
  Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent;");
  ContactReport({V2("2002", "Adams", "Amy", "R", mum)});
  Prompter() = CScriptedPrompter();
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_TRUE(Prompter().Calls().empty());
  // The file still held the first load's two pupils, so an empty one shows that the old list was
  // cleared.
  EXPECT_EQ("", Read(DriveS("Logs/NoParents.txt")));
}

// The question about pupils without a contact meets another workstation's write to the
// shared database, refused at once if this workstation held it: Recheck data asks it once
// its list is stored and the database given back, as the start of the day does; the
// answer still opens the report.
TEST_F(MisSeemis, PupilsWithoutAContactAreAskedAboutWithTheDatabaseFree) {
  const Contact none{"3", "Parent", "Mr", "Nobody", "No", "", "", "", "", ""};
  const Contact mum{"1", "Parent", "Mrs", "Adams", "Ann", "", "0770090001", "", "", ""};
  // Both ways of running the load go through the same checks; run holds the step during which the
  // question must appear.
  struct Path {
    const char* name;
    std::function<void()> run;
  } const paths[] = {
      {"start of the day", [&] { EXPECT_EQ(1, Doc().GetStudentData()); }},
      {"Recheck data",
       [&] {
         // As the office runs it: a new year-group choice on the Display and Report options
         // page, then OK.
         CDisplayandReportPage page;
         page.SetDocument(&Doc());
         page.OnInitDialog();
         page.OnYearGroup(1);
         page.OnOK();
       }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent; DELETE FROM CurrentDay;");
    ContactReport({V2("2001", "Nash", "Ned", "R", none), V2("2002", "Adams", "Amy", "R", mum)});
    // Recheck works on a day already loaded, so the pupils are read once first and that load's own
    // question is answered with No. The call-list row is given the group old, which the recheck
    // must replace with 7A.
    if (std::string(path.name) == "Recheck data") {
      Prompter().Push(IDNO);
      ASSERT_EQ(1, Doc().GetStudentData());
      Exec("INSERT INTO CurrentDay (SchoolID, RecID, Session, Yr_Reg) VALUES (" +
           std::to_string(Doc().SchID) + ", '2002', 'AM', 'old')");
    }
    // The prompter and the opener are assigned anew in place, so pointers to them stay valid,
    // while the box and the file opened during the preparation are forgotten.
    Prompter() = CScriptedPrompter();
    opener = pv::CRecordingOpener();
    // The other workstation works on the same database file under the next school number, which
    // keeps its rows apart from this school's.
    OtherWorkstation other(env.File("PV_DATA_P.db"), Doc().SchID + 1);
    PrompterWithOtherWorkstation shown(Prompter(), other);
    Doc().SetPrompter(&shown);
    Prompter().Push(IDYES);
    path.run();
    // The wrapper exists for one turn of the loop, so the document goes back to the fixture's
    // prompter before it is destroyed.
    Doc().SetPrompter(&Prompter());
    std::printf("[ %s ] other workstation's writes refused %d of %d\n", path.name, other.Refused(),
                other.writes);
    // Without this check, no refusals could simply mean that no write was tried.
    EXPECT_EQ(1, other.writes);
    EXPECT_EQ(0, other.Refused()) << other.Where();
    ASSERT_EQ(1u, Prompter().Calls().size());
    EXPECT_EQ(
        "Parvisto has detected 1 student(s) have not got any valid parent data\n\nDo you want "
        "to view this report?",
        Prompter().Calls()[0].text);
    EXPECT_EQ(std::vector<std::string>{"S:\\Logs\\NoParents.txt"}, opener.Targets());
    EXPECT_EQ("2001\n2002\n", Dump("SELECT RecID FROM Temp2 ORDER BY RecID"));
    if (std::string(path.name) == "Recheck data") {
      EXPECT_EQ("7A\n", Dump("SELECT Yr_Reg FROM CurrentDay WHERE RecID = '2002'"));
    }
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
  }
}

// Adds four pupils to Temp2 and the session switches to MisSeemis, since an absence report names
// pupils by id and they must already be known. AM, PM and LATE are on and LATEPM is off.
class MisSeemisAbsences : public MisSeemis {
 protected:
  void SetUp() override {
    MisSeemis::SetUp();
    if (HasFatalFailure()) return;
    for (const char* id : {"3001", "3002", "3003", "3004"})
      Pupil(id, "Pupil" + std::string(id), "Pat");
    Doc().AM = 1;
    Doc().PM = 1;
    Doc().LATE = 1;
    Doc().LATEPM = 0;
  }
  // Two dated heading lines and three fillers precede the rows. The four known pupils have the
  // codes N, u, L and /, and 9999 is a pupil who is not in Temp2, so a match on N that finds no
  // pupil is covered too.
  void AbsenceReport(const std::string& date, const std::string& rollCall, int daysAgo = 0) {
    Doc().SEEMISAttendPath =
        Report("absences.txt",
               Lines({"\"Date: " + date + "\"", "\"Roll Call: " + rollCall + "\"", "\"x\"", "\"x\"",
                      "\"x\"", "\"3001\",\"N\"", "\"3002\",\"u\"", "\"3003\",\"L\"",
                      "\"3004\",\"/\"", "\"9999\",\"N\""}),
               daysAgo);
  }
};

TEST_F(MisSeemisAbsences, ReportSessionsCodesAndDates) {
  struct Case {
    const char* name;
    const char* date;
    const char* rollCall;
    const char* reasonCodes;
    int mode;
    int result;
    const char* added;  // the pupils AddStudent took, in order
    const char* shown;  // first message, nullptr for none
  };
  // In mode 0 the codes are matched against ReasonCodes and in mode 1 against LateCodes. With N;U;
  // pupil 3001 matches N and pupil 3002 matches U although the report has a small u, which gives
  // 2. Roll call 9:15, with or without its leading zero, means AM and 13:15 means PM; 11:00 is
  // neither and is refused with a message.
  const Case cases[] = {
      {"AM report", "2026/12/17", "09:15", "N;U;", 0, 2, "3001 AM,3002 AM,", nullptr},
      // A last code without its ";" is not a code.
      {"N;U", "2026/12/17", "9:15", "N;U", 0, 1, "3001 AM,", nullptr},
      {"PM report", "2026/12/17", "13:15", "N;", 0, 1, "3001 PM,", nullptr},
      {"lates AM", "2026/12/17", "9:15", "N;", 1, 1, "3003 LATE AM,", nullptr},
      // LATEPM is off.
      {"lates PM", "2026/12/17", "13:15", "N;", 1, 0, "", nullptr},
      {"unknown roll call", "2026/12/17", "11:00", "N;", 0, 0, "",
       "Please check that you are importing the correct Roll-Call Timestamp\n\nThe time set in "
       "Parvisto is : 9:15\n\nThe time on your import file is : 11:00"},
  };
  for (const Case& c : cases) {
    // Without unmarking the pupils and emptying the call list, a pupil added by one case could be
    // passed over in the next.
    Exec("UPDATE Temp2 SET Selected = 0; DELETE FROM CurrentDay;");
    Prompter() = CScriptedPrompter();
    Doc().ReasonCodes = c.reasonCodes;
    Doc().LateCodes = "L;";
    AbsenceReport(c.date, c.rollCall);
    // The log grows through all the cases, so its length before the call marks where this case's
    // lines begin.
    const size_t logStart = DayLog().size();
    CExportDlg dlg;
    EXPECT_EQ(c.result, dlg.GetSEEMISAbsences(&Doc(), c.mode)) << c.name;
    // The pupils AddStudent took, from its log lines.
    std::string added;
    const std::string log = DayLog().substr(logStart);
    // The pupils' surnames are Pupil followed by their id, so the four characters after this text
    // are the id.
    const std::string head = "Adding student: 'Pupil";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
      const size_t id = at + head.size();
      // The searched text is 8 characters long, so adding 8 lands on the first letter of the
      // session, which runs up to the next quote.
      const size_t session = log.find("' '7A' '", id) + 8;
      added +=
          log.substr(id, 4) + " " + log.substr(session, log.find('\'', session) - session) + ",";
    }
    EXPECT_EQ(c.added, added) << c.name;
    if (c.shown != nullptr) {
      ASSERT_EQ(1u, Prompter().Calls().size()) << c.name;
      EXPECT_EQ(c.shown, Prompter().Calls()[0].text) << c.name;
    } else {
      EXPECT_TRUE(Prompter().Calls().empty()) << c.name;
    }
  }
  EXPECT_TRUE(Logged("Failed to add : 9999"));
}

TEST_F(MisSeemisAbsences, OutOfDateOrEmptyReport) {
  // Yesterday's report: problem 290 and nobody added.
  AbsenceReport("2026/12/16", "09:15");
  CExportDlg dlg;
  Prompter().Push(IDOK);
  // An out-of-date report gives 0, while one with only its heading, below, gives -1 and a box that
  // names the file.
  EXPECT_EQ(0, dlg.GetSEEMISAbsences(&Doc(), 0));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ("CMessageBox", Prompter().Calls()[0].name);
  EXPECT_EQ("Absence Report is out of date", Prompter().Calls()[0].fields.at("title"));
  EXPECT_EQ(0u, CountLogged("Adding student: "));

  Prompter() = CScriptedPrompter();
  Doc().SEEMISAttendPath = Report("one.txt", Lines({"\"Date: 2026/12/17\""}));
  EXPECT_EQ(-1, dlg.GetSEEMISAbsences(&Doc(), 0));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_NE(std::string::npos, Prompter().Calls()[0].text.find("one.txt"));
}

TEST_F(MisSeemisAbsences, GetAbsentStudentsReadsTheReport) {
  Doc().ReasonCodes = "N;U;";
  Doc().SEEMISAttendPath.clear();
  AbsenceReport("2026/12/17", "09:15");
  // AbsenceReport sets the path itself, so it is kept here and cleared again to make the program
  // ask for it.
  const std::string chosen = Doc().SEEMISAttendPath;
  Doc().SEEMISAttendPath.clear();
  // The path is asked for first when none is set.
  Prompter().Push(IDOK);
  // The box is answered first and the file chosen after it, so both replies are queued in advance.
  Prompter().PushPath(chosen);
  Doc().OnGetAbsentStudents();
  EXPECT_EQ(chosen, Doc().SEEMISAttendPath);
  // Pupils 3001 with N and 3002 with u make the two.
  EXPECT_TRUE(Logged("2 new absences found"));
}

}  // namespace

namespace {

// The reports' boxes meet another workstation's write to the shared database, refused at
// once if this workstation held it. Recheck data asks about an out-of-date contact report
// before it takes the database, and its load goes by that answer; Get Absent's problem
// 290 for an out-of-date absence report waits for the database to be given back.
TEST_F(MisSeemisAbsences, NoReportBoxWaitsForTheDatabase) {
  // This contact has priority 1 and a mobile number, so pupil 2001 does not cause the further
  // question about pupils without a contact.
  const Contact mum{"1", "Parent", "Mrs", "Adams", "Ann", "", "0770090001", "", "", ""};
  // The heading is one day behind the fixed clock, which brings up the question; the file itself
  // was last modified today.
  auto oldContactReport = [&] {
    Doc().SheetFileName =
        Report("contacts.csv", Lines({"\"Report Date: 2026/12/16 10:15\"", "\"x\"", "\"x\"",
                                      "\"x\"", "\"x\"", V2("2001", "Adams", "Amy", "R", mum)}));
  };
  auto recheck = [&] {
    CDisplayandReportPage page;
    page.SetDocument(&Doc());
    page.OnInitDialog();
    page.OnYearGroup(1);
    page.OnOK();
  };
  const char* const kOld = "Please note that the Report is dated 2026-12-16 doesnt agree";
  // Each path prepares its report, runs one user action with the queued answers, and lists the
  // boxes expected in order.
  struct Path {
    const char* name;
    std::function<void()> prepare, run;
    std::vector<int> answers;
    std::vector<std::string> seen;  // the start of each
    const char* pupils;             // Temp2 after
  } const paths[] = {
      {"Recheck data, an old contact report taken", oldContactReport, recheck, {IDYES}, {kOld},
       "2001\n"},
      {"Recheck data, an old contact report refused", oldContactReport, recheck, {IDNO},
       {kOld, "Parvisto has been unable to download a list of student data"},
       "3001\n3002\n3003\n3004\n"},
      {"Get Absent, yesterday's absence report",
       [&] {
         // Refusing yesterday's absence report makes two boxes: the problem itself, then the
         // message that Get Absent could not read the data. Two answers are therefore queued.
         Doc().ReasonCodes = "N;";
         AbsenceReport("2026/12/16", "09:15");
       },
       [&] { Doc().OnGetAbsentStudents(); },
       {IDOK, IDOK},
       {"problem: Absence Report is out of date",
        "Get Absent Students could not read the school's data from the MIS: the absence report"},
       "3001\n3002\n3003\n3004\n"},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    Exec("DELETE FROM Temp2; DELETE FROM SEEMISParent; DELETE FROM CurrentDay;");
    // These pupils are the data at risk: an accepted contact report replaces them with 2001, and a
    // refused one must leave all four in place.
    for (const char* id : {"3001", "3002", "3003", "3004"})
      Pupil(id, "Pupil" + std::string(id), "Pat");
    path.prepare();
    Prompter() = CScriptedPrompter();
    for (int answer : path.answers) Prompter().Push(answer);
    OtherWorkstation other(env.File("PV_DATA_P.db"), Doc().SchID + 1);
    PrompterWithOtherWorkstation shown(Prompter(), other);
    Doc().SetPrompter(&shown);
    path.run();
    // The wrapper and the other workstation end with this turn of the loop, so the document must
    // not keep pointing to the wrapper.
    Doc().SetPrompter(&Prompter());
    std::printf("[ %s ] other workstation's writes refused %d of %d\n", path.name, other.Refused(),
                other.writes);
    EXPECT_EQ(0, other.Refused()) << other.Where();
    const std::vector<std::string> seen = Seen(Prompter());
    // The sizes must agree before the loop below uses one index for both lists.
    ASSERT_EQ(path.seen.size(), seen.size()) << ::testing::PrintToString(seen);
    // Searching backwards from position 0 can match only at the start, so this checks that each
    // box begins with the expected text.
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(0u, seen[i].rfind(path.seen[i], 0)) << seen[i];
    EXPECT_EQ(path.pupils, Dump("SELECT RecID FROM Temp2 ORDER BY RecID"));
    // The count is limited to this school because the other workstation's rows are in the same
    // table under the next number.
    EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM CurrentDay WHERE SchoolID = " +
                          std::to_string(Doc().SchID)));
    // Clears the other workstation's rows and leaves this school's alone.
    Exec("DELETE FROM CurrentDay WHERE SchoolID <> " + std::to_string(Doc().SchID));
  }
}

}  // namespace
