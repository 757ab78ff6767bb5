// The CMIS reader's pupil import, codes, session times, set id and relation codes, in
// both dialects, with and without a table owner.
#include <gtest/gtest.h>

#include <tuple>

#include "cmis/CMIS.h"
#include "cmis/PupilListWriter.h"
#include "tests/cmis/CmisDb.h"

namespace {

CmisFixture School(int attendType, std::time_t today) {
  CmisFixture f("2026", attendType);
  auto pupil = [&](const char* id, const char* surname, const char* forename, std::optional<int> yr,
                   const char* group, std::optional<int> house, std::optional<int> ownHouse,
                   const char* left = "N") {
    CmisFixture::Pupil p;
    p.id = id;
    p.surname = surname;
    p.forename = forename;
    p.courseYear = yr;
    p.classGroup = group;
    p.house = house;
    p.ownHouse = ownHouse;
    p.cat12 = "2";
    p.leftSchool = left;
    f.AddPupil(p);
  };
  pupil("1001", "O'Neill", "Ann", 9, "A", 1, 2);
  pupil("1002", "Smith", "Bob", 9, "B", 2, 1);
  pupil("1003", "Gone", "Lee", 9, "A", 1, 1, "Y");
  pupil("1004", "", "Nosurname", 10, "C", 3, 3);
  f.AddClassGroup("A", "9 Alpha", 9);
  f.AddClassGroup("B", "9 Beta", 9);
  f.AddClassGroup("C", "10 Gamma", 10);
  f.AddHouse(1, "Red");
  f.AddHouse(2, "Blue");
  // Another set's pupil is not this year's.
  f.AddSql(
      "INSERT INTO NSTUPERSONAL (StudentId, Surname, Forename, CourseYear, LeftSchool, setId) "
      "VALUES ('900', 'Old', 'Year', 8, 'N', '2025');"
      "INSERT INTO STUDENTS VALUES ('900', '2025', 'A', 1, 'C1');");
  f.AddCategory("N", "No reason yet provided", 5, "ABS", "N", "N;O;");
  f.AddCategory("O", "Unauthorised", 6, "ABS");
  f.AddCategory("U", "Late after registers", 7, "ABS");
  f.AddCategory("L", "Late", 8, "LATE");
  f.AddCategory("-", "All should attend", 0, "cal", "y");
  f.AddCategory("#", "Closed", 1, "CAL", "N");
  f.AddCategory("LA", "Lesson absence", 20, "LABS");
  f.AddCategory("LL", "Lesson late", 21, "LLATE");
  f.AddCategory("NEG", "Not a mark", -1, "ABS");
  f.AddRollCall("A1", 850);
  f.AddRollCall("AM2", 1000);
  f.AddCalendarDay(today, 1530);
  f.AddCalendarDay(today + 86400, 1600);
  f.AddSetYear("2025", 2025);
  f.AddSetYear("2026", 2026);
  f.AddRelationCode("PAR", "Parent");
  f.AddRelationCode("XYZ", "Other");
  f.AddRelationCode("par", "parent lower");
  return f;
}

std::string WithOwner(std::string text, const std::string& owner) {
  const std::string prefix = owner.empty() ? "" : owner + ".";
  for (size_t at = text.find("{P}"); at != std::string::npos; at = text.find("{P}", at))
    text.replace(at, 3, prefix);
  return text;
}

class CmisImportTest : public CmisDb,
                       public ::testing::WithParamInterface<std::tuple<std::string, int>> {
 protected:
  void SetUp() override {
    CmisDb::SetUp();
    if (HasFatalFailure()) return;
    owner = std::get<0>(GetParam());
    attendType = std::get<1>(GetParam());
    OpenCmis(School(attendType, today), owner, attendType);
  }
  std::string owner;
  int attendType = 0;
};

TEST_P(CmisImportTest, PupilsReachTemp2ByEachFormOfTheQuery) {
  const std::string formA =
      "SELECT {P}[NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], [ClassGroupID], "
      "{P}[STUDENTS].[House1],[Cat12] FROM {P}[NSTUPERSONAL], {P}[STUDENTS]  WHERE "
      "{P}[NSTUPERSONAL].[setId] = '2026' AND {P}[STUDENTS].[SetId] = '2026' AND "
      "[LeftSchool]='N' AND {P}[NSTUPERSONAL].[StudentId] = {P}[STUDENTS].[StudentId]";
  const std::string formB =
      "SELECT {P}[NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], "
      "{P}[STUDENTS].[ClassGroupID], {P}[STUDENTS].[House1],[Cat12],[Classgroup].[Name] FROM "
      "{P}[NSTUPERSONAL] JOIN {P}[STUDENTS] ON [NSTUPERSONAL].[StudentId] = "
      "{P}[STUDENTS].[StudentId] JOIN {P}[Classgroup] ON {P}[Classgroup].ClassGroupID = "
      "{P}[STUDENTS].[ClassGroupID] WHERE {P}[NSTUPERSONAL].[setId] = '2026' AND "
      "{P}[STUDENTS].[SetId] = '2026' AND {P}[Classgroup].[SetId] ='2026' AND [LeftSchool]='N' "
      "AND {P}[Classgroup].CrsYear = [CourseYear] and {P}[Classgroup].classgroupid = "
      "{P}students.classgroupid and {P}classgroup.courseid = {P}students.courseid";
  const std::string formC =
      "SELECT [NSTUPERSONAL].[StudentId], [Surname],[Forename],[CourseYear], "
      "[STUDENTS].[ClassGroupID], [STUDENTS].[House1],[Cat12],[Classgroup].[Name] FROM "
      "[NSTUPERSONAL],[STUDENTS] , Classgroup WHERE [NSTUPERSONAL].[StudentId] = "
      "[STUDENTS].[StudentId] AND [Classgroup].ClassGroupID = [STUDENTS].[ClassGroupID] AND "
      "[NSTUPERSONAL].[setId] = '2026' AND [STUDENTS].[SetId] = '2026' AND "
      "[Classgroup].[SetId] ='2026' AND [LeftSchool]='N' AND [Classgroup].CrsYear = "
      "[CourseYear] and [Classgroup].classgroupid = students.classgroupid and "
      "classgroup.courseid = students.courseid";
  std::string formD = formA;
  formD.replace(formD.find("{P}[STUDENTS].[House1]"), 22, "{P}[NSTUPERSONAL].[House1]");

  struct Case {
    int country, schId, addYr;
    std::string statement;
    const char* rows;
  };
  std::vector<Case> cases = {
      {1, 5, 0, formA, "1001|O Neill|Ann|9A|9|A|Red|2\n1002|Smith|Bob|9B|9|B|Blue|2\n"},
      {1, 5, 1, formA, "1001|O Neill|Ann|A|9|A|Red|2\n1002|Smith|Bob|B|9|B|Blue|2\n"},
      {1, 5, 2, formA, "1001|O Neill|Ann|9|9|A|Red|2\n1002|Smith|Bob|9|9|B|Blue|2\n"},
      {0, 3602, 0, formD, "1001|O Neill|Ann|9A|9|A|Blue|2\n1002|Smith|Bob|9B|9|B|Red|2\n"},
  };
  // The Access form of the class-group query names no owner: Access has none.
  if (attendType == 1 || owner.empty())
    cases.push_back({0, 5, 0, attendType == 1 ? formB : formC,
                     "1001|O Neill|Ann|9 Alpha|9|A|Red|2\n1002|Smith|Bob|9 Beta|9|B|Blue|2\n"});
  for (const Case& c : cases) {
    Exec("DELETE FROM Temp2");
    Doc().Country = c.country;
    Doc().SchID = c.schId;
    Doc().AddYr = c.addYr;
    EXPECT_EQ(1, Doc().GetTempStudentDataCMIS());
    EXPECT_EQ(c.rows, Local("SELECT RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language "
                            "FROM Temp2 ORDER BY RecID"))
        << c.statement;
    EXPECT_TRUE(Logged("DEBUG (TempStudentData):  " + WithOwner(c.statement, owner) + "\r\n"))
        << WithOwner(c.statement, owner);
  }
  EXPECT_TRUE(Logged("Students for setid 2026 : 3"));
  EXPECT_TRUE(Logged("FAILED TO ADD: ") && Logged("  sYr: 10"));
  EXPECT_TRUE(Logged("No ClassGroupName using 9A"));
  EXPECT_EQ(3, CCMIS().CountStudents(&Doc()));
  EXPECT_TRUE(Prompter().Calls().empty());
}

// CMIS that does not give the pupils' count, their class groups, their list or the house
// names is said as a MIS that did not answer, never as a set without pupils (nor as pupils
// without class groups or houses, which would stage the list under the wrong class and
// house names), and no pupil is staged for the day. Each change breaks a question that is
// asked before the ones the changes above it broke.
TEST_P(CmisImportTest, ACountOrListThatCMISDoesNotGiveIsSaidAndStagesNothing) {
  const std::string prefix = owner.empty() ? "" : owner + ".";
  Doc().SchID = 5;
  // Country 0: the class groups' names may be used, so that CMIS is asked for them; 1:
  // the list's first form, which names the table owner where there is one.
  struct Case {
    const char* what;
    std::string change;
    int country;
    const char* logged;
  } const cases[] = {
      {"the house names refused", "DROP TABLE " + prefix + "NSTUHOUSE1", 0,
       "CMIS did not answer for the house names of SetID 2026"},
      {"the list refused", "ALTER TABLE " + prefix + "NSTUPERSONAL DROP COLUMN Cat12", 1,
       "CMIS did not answer for the list of pupils of SetID 2026"},
      {"the class groups refused", "DROP TABLE " + prefix + "Classgroup", 0,
       "CMIS did not answer for the count of pupils with a class group of SetID 2026"},
      {"the count refused too", "DROP TABLE " + prefix + "NSTUPERSONAL", 0,
       "CMIS did not answer for the count of pupils on roll of SetID 2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Doc().Country = c.country;
    ASSERT_EQ(S_OK, Doc().GetCMISDatabase().ExecuteSQL(c.change));
    const size_t before = Prompter().Calls().size();
    EXPECT_EQ(0, Doc().GetStudentData());
    ASSERT_EQ(before + 1, Prompter().Calls().size());
    EXPECT_EQ(0u, Prompter().Calls().back().text.find(
                      "Parvisto has been unable to download a list of student data"));
    EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2"));
    EXPECT_TRUE(Logged(c.logged));
  }
}

TEST_P(CmisImportTest, CodesSessionTimesSetIdAndRelationCodes) {
  Doc().AllAttendCode = "";
  Doc().ReasonCodes = "N;O;";
  EXPECT_EQ(0, Doc().CreateAttCodeArray());
  const char* codes[] = {"L", "N", "O", "U", "/", "\\"};
  const char* values[] = {"8", "5", "6", "7", "-2", "-2"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(codes[i], Doc().m_AttCodes[i].Code) << i;
    EXPECT_EQ(values[i], Doc().m_AttCodes[i].CatMapValue) << i;
  }
  EXPECT_EQ("", Doc().m_AttCodes[6].Code);
  EXPECT_EQ("A", Doc().m_AttCodes[1].DType);
  EXPECT_EQ("Present", Doc().m_AttCodes[4].Name);
  EXPECT_EQ("-", Doc().AllAttendCode);
  EXPECT_TRUE(Logged("CAL code : - All should attend"));
  EXPECT_TRUE(
      Logged("ATTCODE: code= N name= No reason yet provided catmapval = 5 dtype= A "
             "expl= N\r\n"));
  EXPECT_TRUE(Logged("DEFAULT: N;O;\r\n"));

  CCMIS cmis;
  cmis.GetSessionTimes(&Doc());
  EXPECT_EQ("A1", Doc().m_strCMISAMRollCall);
  EXPECT_EQ("850", Doc().m_strCMISAMStart);
  EXPECT_EQ("", Doc().m_strCMISPMRollCall);
  // Only a morning register: the morning lasts until today's end in the calendar.
  EXPECT_EQ("1530", Doc().m_strCMISAMEnd);
  EXPECT_TRUE(Logged("sCode=AM2 time=1000"));
  if (attendType == 1) {
    EXPECT_TRUE(
        Logged(WithOwner("SET LANGUAGE british SELECT [DayEnd] FROM {P}[ATTCALENDAR] "
                         "WHERE SetId ='2026' AND [CDate] >= '17/12/2026' AND [CDate] <= "
                         "'17/12/2026'\r\n",
                         owner)));
  }
  EXPECT_EQ("2026", cmis.GetSetID(&Doc()));

  Doc().ParResp = 0;
  EXPECT_EQ(0, cmis.ReadRelationCodes(&Doc()));
  EXPECT_EQ(1, cmis.GetRelationCodes(&Doc()));
  EXPECT_EQ("PAR|Parent|1\nXYZ|Other|0\n",
            Local("SELECT RelCode, RelName, Selected FROM CMISRelations ORDER BY RelCode"));
  EXPECT_EQ(2, cmis.ReadRelationCodes(&Doc()));
  std::string name;
  EXPECT_EQ(1, cmis.IsRelationSelected("par", &Doc(), name));
  EXPECT_EQ("Parent", name);
  EXPECT_EQ(0, cmis.IsRelationSelected("ZZZ", &Doc(), name));
  EXPECT_EQ("", name);
}

// A school larger than a statement's worth of pupils, not a whole number of them: every
// pupil reaches Temp2 once, a pupil that CMIS gives twice costs only its second row, and
// house names that are other houses' numbers end as a house a statement would leave them,
// on the new rows and on one that was there before.
class CmisLargeImportTest : public CmisDb {};

TEST_F(CmisLargeImportTest, EveryPupilOnceAndHouseNamesAsOneRenameAHouse) {
  const int pupils = 2 * static_cast<int>(CPupilListWriter::kRowsPerStatement) + 37;
  CmisFixture f("2026", 0);
  // Each pupil's row in Temp2 up to its house, and its house's record number.
  std::vector<std::pair<std::string, int>> rows;
  for (int i = 0; i < pupils; ++i) {
    CmisFixture::Pupil p;
    p.id = std::to_string(5000 + i);
    p.surname = "Surname" + std::to_string(i);
    p.forename = "Forename" + std::to_string(i);
    p.courseYear = 7 + i % 5;
    p.classGroup = "G";
    p.house = 1 + i % 4;
    p.cat12 = "en";
    f.AddPupil(p);
    // The same enrolment twice: the list gives pupil 5150 twice, in the middle of the
    // second statement's chunk, and Temp2 keeps one row for each RecID.
    if (i == 150) f.AddSql("INSERT INTO STUDENTS VALUES ('5150', '2026', 'G', 3, 'C1');");
    const std::string yr = std::to_string(*p.courseYear);
    rows.emplace_back(p.id + "|" + p.surname + "|" + p.forename + "|" + yr + "G|" + yr + "|G|",
                      *p.house);
  }
  OpenCmis(f, "", 0);
  ASSERT_FALSE(HasFatalFailure());

  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> houses;  // in NSTUHOUSE1's order
    const char* names[4];                             // what houses 1 to 4 end as
  } const cases[] = {
      {"plain names", {{1, "Red"}, {2, "Blue"}, {3, "Green"}}, {"Red", "Blue", "Green", "4"}},
      {"a name that is a later house's number",
       {{1, "Red"}, {2, "4"}, {4, "Gold"}},
       {"Red", "Gold", "3", "Gold"}},
      {"a name that is an earlier house's number", {{1, "Red"}, {2, "1"}}, {"Red", "1", "3", "4"}},
      {"a number named twice", {{3, "Green"}, {3, "Grey"}, {1, "Red"}}, {"Red", "2", "Green", "4"}},
      {"a name with a quote", {{2, "St Mary's"}}, {"1", "St Mary s", "3", "4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(S_OK, Doc().GetCMISDatabase().ExecuteSQL("DELETE FROM NSTUHOUSE1"));
    for (const auto& [number, name] : c.houses)
      ASSERT_EQ(S_OK, Doc().GetCMISDatabase().m_pSession->ExecuteSQL(
                          "INSERT INTO NSTUHOUSE1 VALUES (?, ?, '2026')",
                          {OdbcParam::Text(name), OdbcParam::Int(number)}));
    // A row from an earlier load that day (a later start loads a short list again
    // without emptying it) is renamed with the new ones.
    Exec("DELETE FROM Temp2");
    Exec("INSERT INTO Temp2 (RecID, Surname, House) VALUES ('4999', 'Earlier', '2')");
    EXPECT_EQ(1, Doc().GetTempStudentDataCMIS());
    std::string named =
        std::string("4999|Earlier|<null>|<null>|<null>|<null>|") + c.names[1] + "|<null>\n";
    for (const auto& [row, house] : rows) named += row + c.names[house - 1] + "|en\n";
    EXPECT_EQ(named, Local("SELECT RecID, Surname, Forename, Yr_Reg, Yr, Reg, House, Language "
                           "FROM Temp2 ORDER BY CAST(RecID AS INTEGER)"));
    // The refused rows took no row number: the list is numbered without a gap.
    EXPECT_EQ(std::to_string(pupils) + "\n",
              Local("SELECT MAX(DOSRecID) - MIN(DOSRecID) FROM Temp2"));
  }
  EXPECT_TRUE(Logged("Students for setid 2026 : " + std::to_string(pupils + 1)));
  // Both of its rows were in the list next to each other, the chunk's other rows after.
  EXPECT_TRUE(Logged("151 SN:Surname150 ") && Logged("152 SN:Surname150 "));
}

// The calendar's date column as databases keep a day: its midnight matches today in every
// form; a time of day is no date and matches none.
// An entered reason code is checked against the codes CMIS gives: a table the start
// could not fill is read again first, and while CMIS gives no codes the office is told
// that, never that a valid code is invalid.
class CmisReasonCodeTest : public CmisDb {};

TEST_F(CmisReasonCodeTest, ACodeIsCheckedAgainstWhatCMISGivesNow) {
  OpenCmis(School(0, today), "", 0);
  const char* const kInvalid = "Invalid reason code - please re-enter";
  const char* const kUnread = "The reason code N could not be checked: Parvisto could not read";
  struct Case {
    const char* what;
    bool filledAtStart;     // the start read the codes
    const char* fault;      // done to CMIS before the check ("" for none)
    const char* mend;
    const char* entered;
    const char* result;
    const char* box;        // the start of the one box; "" for none
  } const cases[] = {
      {"codes read at the start", true, "", "", "n", "N - No reason yet provided", ""},
      {"an unknown code", true, "", "", "Q", "", kInvalid},
      {"codes not read at the start, CMIS answering now", false, "", "", "N",
       "N - No reason yet provided", ""},
      {"codes not read at the start nor now", false, "ALTER TABLE ATTCATAGORY RENAME TO Cats",
       "ALTER TABLE Cats RENAME TO ATTCATAGORY", "N", "", kUnread},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (AttendanceCodeEntry& entry : Doc().m_AttCodes) entry = AttendanceCodeEntry();
    if (c.filledAtStart) Doc().CreateAttCodeArray();
    if (*c.fault != '\0') {
      ASSERT_TRUE(env.Exec("cmis.db", c.fault));
    }
    const size_t asked = Prompter().Calls().size();
    Prompter().Push(IDOK);
    EXPECT_EQ(c.result, Doc().ValidateReasonCode(c.entered));
    if (*c.mend != '\0') {
      ASSERT_TRUE(env.Exec("cmis.db", c.mend));
    }
    std::vector<std::string> shown;
    for (size_t i = asked; i < Prompter().Calls().size(); ++i)
      if (Prompter().Calls()[i].kind == "MessageBox") shown.push_back(Prompter().Calls()[i].text);
    if (*c.box == '\0') {
      EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
      continue;
    }
    ASSERT_EQ(1u, shown.size()) << ::testing::PrintToString(shown);
    EXPECT_EQ(0u, shown[0].rfind(c.box, 0)) << shown[0];
  }
}

class CmisCalendarFormTest : public CmisDb {};

TEST_F(CmisCalendarFormTest, TodaysCalendarRowIsFoundInEveryStoredForm) {
  CmisFixture f("2026", 0);
  f.AddCalendarDay(today - 86400, 1500);
  f.AddCalendarDay(today, 1530);
  f.AddCalendarDay(today + 86400, 1600);
  OpenCmis(f, "", 0);
  if (HasFatalFailure()) return;
  struct Case {
    const char* timePart;
    const char* pmEnd;  // "" when today's row is not found
  };
  const Case cases[] = {
      {"", "1530"},          {" 00:00:00", "1530"}, {" 00:00:00.000", "1530"},
      {"T00:00:00", "1530"}, {" 13:15:00", ""},
  };
  const std::string notFound = "Not found an entry in AttCalendar for today...";
  for (const Case& c : cases) {
    ASSERT_TRUE(env.Exec("cmis.db", std::string("UPDATE ATTCALENDAR SET CDate = substr(CDate, 1, "
                                                "10) || '") +
                                        c.timePart + "'"));
    const size_t logged = DayLog().size();
    EXPECT_EQ(c.pmEnd, CCMIS().GetPMEndTime(&Doc())) << "'" << c.timePart << "'";
    EXPECT_EQ(*c.pmEnd == 0, DayLog().find(notFound, logged) != std::string::npos)
        << "'" << c.timePart << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(OwnersAndDialects, CmisImportTest,
                         ::testing::Combine(::testing::Values(std::string(), std::string("dbo")),
                                            ::testing::Values(0, 1)));

}  // namespace
