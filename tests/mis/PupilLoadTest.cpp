// The day's pupil list of the helper-program schools through GetStudentData: what each
// interface type runs and returns, and a helper that fails in each way the office must
// hear of, with the next start loading the day again.
#include <cstdlib>

#include "mis/HelperReaders.h"
#include "testing/helperschool/HelperSchool.h"
#include "tests/mis/MisDb.h"

namespace {

const char* const kNoPupils =
    "Parvisto has been unable to download a list of student data from your MIS\nPlease restart "
    "the application to try again";
const char* const kNoProgressoContacts =
    "Parvisto has been unable to download a list of contact data from Progresso\nPlease restart "
    "the application to try again";

class PupilLoad : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().ConnectStartupServices();
    Doc().G2Un = "prog-id";
    Doc().G2Url = "sch-1";
  }
  void TearDown() override {
    for (const char* name : {"PV_FAKE_CUT", "PV_FAKE_SLEEP_MS", "PV_FAKE_NOWRITE", "PV_FAKE_EXIT"})
      unsetenv(name);
    MisDb::TearDown();
  }
  bool Shown(const std::string& text) {
    for (const auto& call : Prompter().Calls())
      if (call.text == text) return true;
    return false;
  }
  // The files an earlier case's helper left (two helpers write "students.xml").
  void RemoveHelperFiles() {
    for (const char* name :
         {"Learners.xml", "Contacts.xml", "students.xml", "contacts.xml", "StudentData.xml",
          "ParentContacts.xml", "ScholarPackStudents.xml", "ScholarPackContacts.xml"})
      std::filesystem::remove(Prog(name));
  }
  std::string DateRows() { return Rows("SELECT count(*) FROM [Date]"); }
};

TEST_F(PupilLoad, EachHelperTypeLoadsItsPupilsAndReturnsTheReadersResult) {
  struct Case {
    int type;
    int result;
    const char* p01;  // the pupil's row with its two contacts
  } const cases[] = {{16, 1, "Amy|Smith|C01|C02\n"},
                     {17, 15, "Amy|Smith|C01|C02\n"},
                     {19, 1, "Amy|Smith|C01|C02\n"},
                     {20, 1, "Amy|Smith|C01|C02\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Exec("DELETE FROM Temp2");
    Exec("DELETE FROM SEEMISParent");
    RemoveHelperFiles();
    School(c.type);
    const size_t asked = Prompter().Calls().size();
    EXPECT_EQ(c.result, Doc().GetStudentData());
    EXPECT_EQ(c.p01, Rows("SELECT Forename,Surname,ParentRecID,ParentRecID2 FROM Temp2 WHERE "
                          "RecID='P01'"));
    EXPECT_EQ(asked, Prompter().Calls().size());
  }
  EXPECT_TRUE(Logged("Executing app to get progresso data"));
}

// Each way a helper can fail, for each helper type: the pupil list is not taken as
// loaded, the office is told, nothing is staged, and once the helper works again the
// next start of the day loads the pupils.
TEST_F(PupilLoad, AFailedHelperIsSaidAndTheNextStartLoadsTheDayAgain) {
  // Only the case that wants the time-out waits briefly; every other start, and the next
  // start with the helper working again, waits as long as the program does.
  const int helperWait = Doc().m_nHelperWaitMs;
  const int progressoWait = Doc().m_nProgressoWaitMs;
  struct Failure {
    const char* what;
    const char* env;
    const char* value;
    const char* logged;
    bool writesFiles = false;  // the helper writes its files whole before it ends
  } const failures[] = {
      {"exits non-zero and writes nothing", "PV_FAKE_EXIT", "3", "ended with exit code 3"},
      {"exits non-zero after writing its files", "PV_FAKE_EXIT", "3", "ended with exit code 3",
       true},
      {"times out", "PV_FAKE_SLEEP_MS", "3000", "Helper program timed out"},
      {"writes nothing", "PV_FAKE_NOWRITE", "1", ""},
      {"writes half a file", "PV_FAKE_CUT", "300", "could not be read"}};
  for (int type : {16, 17, 18, 19, 20}) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::to_string(type) + " " + f.what);
      Exec("DELETE FROM Temp2");
      Exec("DELETE FROM SEEMISParent");
      Exec("DELETE FROM [Date]");
      School(type);
      RemoveHelperFiles();
      setenv(f.env, f.value, 1);
      if (std::string(f.env) == "PV_FAKE_EXIT" && !f.writesFiles) setenv("PV_FAKE_NOWRITE", "1", 1);
      const bool timesOut = std::string(f.env) == "PV_FAKE_SLEEP_MS";
      Doc().m_nHelperWaitMs = timesOut ? 400 : helperWait;
      Doc().m_nProgressoWaitMs = timesOut ? 400 : progressoWait;
      EXPECT_EQ(0, Doc().FirstTimeRunToday());
      EXPECT_TRUE(Shown(kNoPupils));
      EXPECT_TRUE(
          Logged("Student data could not be loaded from the MIS helper program "
                 "(interface type " +
                 std::to_string(type) + ")"));
      if (*f.logged != '\0' && type != 18) {
        EXPECT_TRUE(Logged(f.logged));
      }
      EXPECT_EQ("0\n", Rows("SELECT count(*) FROM Temp2"));
      if (type == 16) {
        // The contact download failed too: its own message, and the day is not kept.
        EXPECT_TRUE(Shown(kNoProgressoContacts));
        EXPECT_EQ("0\n", DateRows());
      }
      unsetenv(f.env);
      unsetenv("PV_FAKE_NOWRITE");
      Doc().m_nHelperWaitMs = helperWait;
      Doc().m_nProgressoWaitMs = progressoWait;
      if (type == 18) continue;  // its helper needs the REST service (mis_progresso)
      EXPECT_EQ(1, Doc().FirstTimeRunToday());
      EXPECT_EQ("Amy|Smith\n", Rows("SELECT Forename,Surname FROM Temp2 WHERE RecID='P01'"));
      EXPECT_EQ("1\n", DateRows());
    }
  }
}

// A Progresso contact download that fails once the day's pupils are there (a re-check of
// the pupil data during the day): the stored day goes only while no call of the day has
// gone out, as at a failed start, so that the next start does not roll a day with sent
// calls over; either way the office is told what to do.
TEST_F(PupilLoad, AFailedProgressoContactDownloadKeepsADayWithSentCalls) {
  const char* const kKept =
      "Parvisto has been unable to download a list of contact data from Progresso\n\nCalls "
      "have already been sent today, so today's list is kept.\nPlease use 'Re-check parent "
      "contacts' on the Settings menu to try again";
  const struct Case {
    const char* name;
    int sent;
    const char* dateRows;
    const char* shown;
    const char* logged;
  } cases[] = {
      {"no call sent yet", 0, "0\n", kNoProgressoContacts,
       "Progresso contact data not downloaded - deleting Date"},
      {"calls sent today", 2, "1\n", kKept,
       "Progresso contact data not downloaded - NOT deleting Date as calls sent today"},
      {"one call sent today", 1, "1\n", kKept,
       "Progresso contact data not downloaded - NOT deleting Date as calls sent today"},
  };
  School(16);
  Doc().CallProgressoApp = 0;  // the files as the helper left them
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveHelperFiles();
    for (const auto& file : pv::testing::WriteHelperFiles(pv::testing::HelperSchool::Standard(),
                                                          "Fennimor", "students", "07/03/2024"))
      WriteProg(file.first, file.second);
    Exec("DELETE FROM [Date]");
    Exec("DELETE FROM CurrentDay");
    Exec("INSERT INTO [Date] ([Date]) VALUES ('2024-03-07 00:00:00')");
    for (int i = 1; i <= c.sent; ++i)
      Exec("INSERT INTO CurrentDay (DOSRecID, CallID, SchoolID, RecID) VALUES (" +
           std::to_string(i) + ", " + std::to_string(100 + i) + ", " + std::to_string(Doc().SchID) +
           ", 'P0" + std::to_string(i) + "')");
    Doc().GetStudentData();
    EXPECT_TRUE(Shown(c.shown));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(c.dateRows, DateRows());
  }
}

// Bad input in the pupil file: an empty file and one cut in the middle are refused, the
// office told; yesterday's contact file is never read as today's.
TEST_F(PupilLoad, AnEmptyOrCutFileLoadsNothingAndYesterdaysContactsStayUnread) {
  School(17);
  const std::string good = pv::testing::WriteHelperFiles(pv::testing::HelperSchool::Standard(),
                                                         "Gaskolin", "students", "07/03/2024")
                               .front()
                               .second;
  struct Case {
    const char* what;
    std::string text;
  } const cases[] = {{"empty", ""}, {"cut", good.substr(0, good.size() / 2)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doc().CallProgressoApp = 0;
    WriteProg("ScholarPackStudents.xml", c.text);
    EXPECT_EQ(0, Doc().GetStudentData());
    EXPECT_TRUE(Shown(kNoPupils));
    EXPECT_TRUE(Logged("ScholarPackStudents.xml could not be read"));
    EXPECT_EQ("0\n", Rows("SELECT count(*) FROM Temp2"));
  }
  // Yesterday's contacts are left in the folder; today's helper writes none.
  Doc().CallProgressoApp = 1;
  WriteProg("ScholarPackContacts.xml",
            "<x><row RELATIONTOPUPIL=\"Mother\" CONTACTID=\"OLD\" PARENTALRESPONSIBILITY=\"1\" "
            "LEGALSURNAME=\"Old\" FORENAME=\"Ola\" TITLE=\"Ms\" SOSPRIORITY=\"1\" PUPILID=\"P01\" "
            "TELEPHONENUMBER_MOBILE=\"077\" HOMEEMAIL=\"\" TELEPHONENUMBER_WORK=\"\" "
            "TELEPHONENUMBER_HOME=\"\"/></x>");
  CScholarpack reader(&Doc());
  EXPECT_EQ(15, reader.ReadStudents());
  setenv("PV_FAKE_NOWRITE", "1", 1);
  reader.ReadContacts();
  EXPECT_EQ("0\n", Rows("SELECT count(*) FROM SEEMISParent WHERE RecID='OLD'"));
  EXPECT_EQ("0|0\n", Rows("SELECT ParentRecID,ParentRecID2 FROM Temp2 WHERE RecID='P01'"));
}

// AddStudent leaves out the pupils of this workstation's house and pupil filters, and
// takes a pupil whose Selected value an older database left empty.
TEST_F(PupilLoad, AddStudentFollowsTheWorkstationFilters) {
  School(20);
  // Temp2 as an older database has it: Selected may be empty.
  Exec("CREATE TABLE OldTemp2 AS SELECT * FROM Temp2");
  Exec("DROP TABLE Temp2");
  Exec("ALTER TABLE OldTemp2 RENAME TO Temp2");
  ASSERT_EQ(1, Doc().GetStudentData());
  Exec("UPDATE Temp2 SET Selected = NULL");
  Exec(
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (2, 'Blue', 1), (3, 'P06', 1), "
      "(2, 'Red', 2)");
  struct Case {
    const char* pupil;
    int added;
  } const cases[] = {{"P01", 1},   // Red house: another workstation's filter
                     {"P03", 0},   // Blue house
                     {"P06", 0},   // the pupil filter
                     {"P09", 1}};  // Green house
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pupil);
    EXPECT_EQ(c.added, Doc().AddStudent(c.pupil, "AM", "N"));
  }
  EXPECT_EQ("P01\nP09\n", Rows("SELECT RecID FROM CurrentDay ORDER BY RecID"));
}

// The class and year filters as Filtersetup says: with it on a class row matches Reg and a
// year row Yr; with it off any row of the workstation matches Yr_Reg. An empty value is
// never filtered out, and only this workstation's rows count.
TEST_F(PupilLoad, AddStudentFiltersClassesAndYearsAsFiltersetupSays) {
  School(20);
  ASSERT_EQ(1, Doc().GetStudentData());
  Exec("UPDATE Temp2 SET House = NULL");
  Exec("UPDATE Temp2 SET Yr = '7', Reg = '7A', Yr_Reg = '7A' WHERE RecID = 'P01'");
  Exec("UPDATE Temp2 SET Yr = '9', Reg = '9C', Yr_Reg = '9C' WHERE RecID = 'P02'");
  Exec("UPDATE Temp2 SET Yr = '8', Reg = '8B', Yr_Reg = '8B' WHERE RecID = 'P03'");
  Exec("UPDATE Temp2 SET Yr = NULL, Reg = NULL, Yr_Reg = NULL WHERE RecID = 'P09'");
  Exec("UPDATE Temp2 SET Yr = '10', Reg = '10D', Yr_Reg = '10D' WHERE RecID = 'P05'");
  Exec(
      "INSERT INTO Filter (ID, FilterData, WSID) VALUES (0, '7A', 1), (1, '9', 1), "
      "(2, '8B', 1), (0, '10D', 2), (1, NULL, 1)");
  struct Case {
    int filtersetup;
    const char* pupil;
    int added;
  } const cases[] = {{1, "P01", 0},   // class 7A
                     {1, "P02", 0},   // year 9
                     {1, "P03", 1},   // 8B is a house row: Reg is not matched with it
                     {1, "P09", 1},   // no class or year
                     {1, "P05", 1},   // another workstation's class
                     {0, "P01", 0},   // 7A is a row of the workstation
                     {0, "P02", 1},   // year 9 is not 9C
                     {0, "P03", 0},   // a house row whose data is the Yr_Reg
                     {0, "P09", 1},   // no Yr_Reg
                     {0, "P05", 1}};  // another workstation's row
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.filtersetup) + " " + c.pupil);
    Exec("DELETE FROM CurrentDay");
    Exec("UPDATE Temp2 SET Selected = 0");
    Doc().Filtersetup = c.filtersetup;
    EXPECT_EQ(c.added, Doc().AddStudent(c.pupil, "AM", "N"));
  }
}

}  // namespace
