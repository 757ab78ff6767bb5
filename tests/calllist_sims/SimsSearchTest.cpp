// The SIMS absence and late search through the SIMS 7 bridge and through the SIMS .net
// objects, on the stand-ins serving the fixture school.
#include <gtest/gtest.h>

#include <vector>

#include "mis/SIMS.h"
#include "platform/ProcessRunner.h"
#include "tests/calllist_sims/SimsDb.h"

namespace {

class SimsSearch : public SimsDb {
 protected:
  std::vector<std::string> LessonsAsked() {
    std::vector<std::string> lessons;
    for (const standin::Call& c : components->state().CallsOf("sims7.GetLessonMarks"))
      lessons.push_back(c.args.back());
    return lessons;
  }
  size_t Logins() { return components->state().CallsOf("sims.Login").size(); }
};

TEST_F(SimsSearch, LessonListsSearchAtMostFiveLessons) {
  Doc().AM = Doc().PM = Doc().LATE = Doc().LATEPM = 0;
  Doc().LESSON = Doc().LATELESSON = 1;
  struct Case {
    int mode;
    const char* list;
    std::vector<std::string> lessons;
  } cases[] = {{0, "1;3;", {"1", "3"}},
               {0, "1;3", {"1"}},
               {0, "1;2;3;4;5;6;", {"1", "2", "3", "4", "5"}},
               {0, ";1;", {}},
               // Not a positive number: logged and shown, never asked for.
               {0, "x;2;", {"2"}},
               {1, "4;", {"4"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    components->state().calls.clear();
    (c.mode == 0 ? Doc().LessonCodes : Doc().LateLessonCodes) = c.list;
    (c.mode == 0 ? Doc().LateLessonCodes : Doc().LessonCodes) = "9;";
    Doc().GetAbsentStudentsSIMS(c.mode);
    EXPECT_EQ(c.lessons, LessonsAsked());
    // The session marks are asked only while a session switch is on.
    EXPECT_TRUE(components->state().CallsOf("sims7.GetSessionMarks").empty());
  }
  EXPECT_TRUE(Logged("Searching for absences for lesson: x"));
  EXPECT_TRUE(Logged("Searching for Lates for lesson: 4"));
}

TEST_F(SimsSearch, BridgeSessionMarksAddEachPupilOnce) {
  EXPECT_EQ(6, Doc().GetAbsentStudentsSIMS(0));
  const auto asked = components->state().CallsOf("sims7.GetSessionMarks");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ((std::vector<std::string>{"0", "0", "0", "0", "0", "0", "REGGP", "ALL"}),
            asked[0].args);
  EXPECT_TRUE(Logged("ul0: 9: ul1: 9\n"));
  // 4712 is absent in the morning and late in the afternoon: added for the morning, the
  // afternoon row completes its marks.
  EXPECT_EQ("4711|AM|N\n4712|AM|NL\n4714|AM|N\n4715|AM|N\n4716|AM|N\n4717|PM|N\n", Listed());
  EXPECT_EQ("4711\n4712\n4714\n4715\n4716\n4717\n", Selected());
  // The contacts came through the SIMS 7 contact reader.
  EXPECT_EQ("Mother|Mary|07700900001\n",
            Local("SELECT Relationship1, ContactFirstName, Phone2 FROM CurrentDay WHERE "
                  "RecID='4711'"));

  // Lates from the command: only the late switches let a row through, and a pupil already
  // listed is refused.
  Doc().LATEPM = 0;
  Doc().OnGetLateStudents();
  EXPECT_TRUE(Logged("1 new lates found"));
  EXPECT_EQ("4719|LATE AM|L\n",
            Local("SELECT RecID, Session, Marks FROM CurrentDay WHERE Session LIKE 'LATE%'"));
}

TEST_F(SimsSearch, BridgeLessonMarksUseTheLessonMapping) {
  Doc().AM = Doc().PM = 0;
  Doc().LESSON = 1;
  Doc().LessonCodes = "1;";
  Doc().m_LessonMappings[0] = {"1", "Maths"};
  EXPECT_EQ(1, Doc().GetAbsentStudentsSIMS(0));
  EXPECT_EQ("4718|LESSON Maths|N\n", Listed());
  EXPECT_TRUE(Logged(
      "PersonID: 4718 Mark: N Lesson: 1 Comment:  minslate:  teachername: Ms Kay roomname: R1"));
  // Without marks the bridge answers no array.
  components->state().scripted["sims7.GetLessonMarks"] = {};
  EXPECT_EQ(0, Doc().GetAbsentStudentsSIMS(0));
  EXPECT_TRUE(Logged("No data found on TP7_getLessonMarks"));
}

TEST_F(SimsSearch, NetRouteLogsInAgainAndTakesBothHalvesOnce) {
  Kind(1, 0, 0);
  // A pupil whose id reads "NULL" is never added.
  fixture::Pupil nobody;
  nobody.id = "NULL";
  nobody.forename = "No";
  nobody.surname = "Body";
  nobody.marks.emplace_back();
  nobody.marks.back().date = "today";
  nobody.marks.back().session = "AM";
  nobody.marks.back().code = "N";
  components->state().school.pupils.push_back(nobody);
  Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('NULL', 'No', 'Body')");
  // No session yet: the recordset cannot be opened until the search logs in again.
  ASSERT_EQ(0, Doc().m_nSIMSLoginHandle);
  EXPECT_EQ(6, Doc().GetAbsentStudentsSIMS(0));
  EXPECT_EQ(1u, Logins());
  EXPECT_TRUE(Logged("Re-connecting to SIMS for : 1 times"));
  EXPECT_NE(0, Doc().m_nSIMSLoginHandle);
  EXPECT_EQ(0, Doc().m_nSIMSReconnect);
  // Both halves of 4712 are absences: one row for the morning with both marks.
  EXPECT_EQ("4711|AM|N-\n4712|AM|NL\n4714|AM|N-\n4715|AM|N-\n4716|AM|N-\n4717|PM|-N\n", Listed());
  EXPECT_TRUE(Logged("4712 O'Neil Ben NL"));

  // A reconnection during a late search searches lates again.
  components->Fail("sims.GetStudents", "no-result", 1);
  EXPECT_EQ(1, Doc().GetAbsentStudentsSIMS(1));
  EXPECT_EQ(2u, Logins());
  EXPECT_EQ("4719|LATE AM|L-\n",
            Local("SELECT RecID, Session, Marks FROM CurrentDay WHERE Session LIKE 'LATE%'"));
}

TEST_F(SimsSearch, NetRecordsetThatNeverOpensGivesUpAfterThreeLogIns) {
  Kind(1, 0, 0);
  components->Fail("sims.GetStudents", "no-result", 4);
  EXPECT_EQ(0, Doc().GetAbsentStudentsSIMS(0));
  EXPECT_EQ(4u, components->state().CallsOf("sims.GetStudents").size());
  EXPECT_EQ(3u, Logins());
  EXPECT_EQ(1u, CountLogged("Aborted SIMS re-connection"));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(0u, Prompter().Calls()[0].text.find("Parvisto has lost connection with SIMS"));
  EXPECT_EQ(0, Doc().m_nSIMSReconnect);
  EXPECT_EQ("", Listed());
}

TEST_F(SimsSearch, NetMoveThatFailsStopsTheSearch) {
  Kind(1, 0, 0);
  Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  // The reader alone stops at the move that failed, with -1 and the pupils before it.
  components->Fail("sims.StudentsMoveNext", "other", 1);
  EXPECT_EQ(-1, Doc().GetAbsentStudentsSIMS(0));
  EXPECT_EQ(1u, CountLogged("Move next failed - exiting"));
  EXPECT_EQ("4711|AM|N-\n", Listed());
  // A command takes a list broken off for no answer: it lists nobody from it and says so.
  Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
  components->Fail("sims.StudentsMoveNext", "other", 1);
  Doc().OnGetAbsentStudents();
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(0u, Prompter().Calls()[0].text.find(
                    "Get Absent Students could not read the school's data from the MIS: SIMS "
                    "stopped answering part way through the list of pupils, after 1 pupil"))
      << Prompter().Calls()[0].text;
  EXPECT_NE(std::string::npos, Prompter().Calls()[0].text.find("Nothing has been changed"));
  EXPECT_EQ("", Listed());
}

// The command asks SIMS first and runs the search on the answers after: each line of the
// search is logged once.
TEST_F(SimsSearch, TheCommandLogsEachSearchLineOnce) {
  struct Case {
    const char* route;
    int sims7, lessons;
    std::vector<std::string> lines;
  } const cases[] = {
      {"SIMS 7 session marks",
       1,
       0,
       {"TP7_getSessionMarks: ", "ul0: 9: ul1: 9", "4711 N AM", "Getting data for : 4711 AM N"}},
      {"SIMS 7 lesson marks",
       1,
       1,
       {"Searching for absences for lesson: 1", "calling SQLsims.TP7_getLessonMarks",
        "PersonID: 4718 Mark: N Lesson: 1"}},
      {"SIMS .net", 0, 0, {"4711 Smith Anna N-", "4712 O'Neil Ben NL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    Exec("DELETE FROM CurrentDay; UPDATE Temp2 SET Selected = 0;");
    Kind(1, 0, c.sims7);
    Doc().AM = Doc().PM = c.lessons ? 0 : 1;
    Doc().LESSON = c.lessons;
    Doc().LessonCodes = "1;";
    if (c.sims7 == 0) Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
    const size_t before = DayLog().size();
    Doc().OnGetAbsentStudents();
    const std::string log = DayLog().substr(before);
    for (const std::string& line : c.lines) {
      size_t n = 0;
      for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
      EXPECT_EQ(1u, n) << line << "\n" << log;
    }
  }
}

TEST_F(SimsSearch, StartUpAndCloseReachTheReader) {
  // The SIMS 7 start-up's hook runs the configuration writer through the document's
  // process runner, with a time limit.
  pv::CRecordingProcessRunner runner;
  Doc().SetProcessRunner(&runner);
  Doc().ConnectMisImportServices();
  WriteDriveS("SIMS .net/Corvasin.exe", "");
  ASSERT_TRUE(Doc().m_fnRunCorvasin);
  EXPECT_EQ(1, Doc().m_fnRunCorvasin("S:\\SIMS .net"));
  ASSERT_EQ(1u, runner.Calls().size());
  EXPECT_EQ(28u, runner.Calls()[0].args.size());
  EXPECT_GT(runner.Calls()[0].timeoutMs, 0);

  // A SIMS .net school's document logs out when it closes; a SIMS 7 school's has nothing to
  // log out of.
  for (int sims7 : {0, 1}) {
    SCOPED_TRACE(sims7);
    components->state().calls.clear();
    {
      CParvistoPDoc doc;
      doc.SetProgramFolder(Prog(""));
      doc.InterfaceType = 1;
      doc.SIMSAttendance7 = sims7;
      doc.m_nSIMSLoginHandle = doc.GetSIMS().Login("simsuser", "simspw", "PC1");
    }
    EXPECT_EQ(sims7 == 0 ? 1u : 0u, components->state().CallsOf("sims.Logout").size());
  }
}

}  // namespace
