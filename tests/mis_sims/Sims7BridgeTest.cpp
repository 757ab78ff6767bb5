// The SIMS 7 members of the SIMS reader: what each hands the bridge, and how the log-in
// answer and the bridge's failures come back.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "mis/SIMS.h"
#include "platform/Prompter.h"
#include "testing/misstandins/MisStandIns.h"

namespace {

class MisSims7Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    components = standin::CFixtureMisComponents::FromFile(PV_FIXTURE_SCHOOL);
    // A fixture file that does not load stops the test here, before the components are registered
    // and before the body runs.
    ASSERT_EQ("", components->LoadError());
    pv::SetMisComponents(components.get());
  }
  // Runs before the fixture's members are destroyed, so the raw pointer given out in SetUp is
  // withdrawn while its object still exists.
  void TearDown() override { pv::SetMisComponents(nullptr); }
  // tm counts years from 1900 and months from 0, so Day(2024, 3, 5) fills in 124, 2 and 5 and
  // gives noon of that day in local time.
  static std::time_t Day(int y, int m, int d) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    // Noon stays on the same date even if a summer-time shift moves it by an hour; the -1 below
    // leaves that shift to mktime.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  }
  std::unique_ptr<standin::CFixtureMisComponents> components;
  pv::CScriptedPrompter prompter;
};

TEST_F(MisSims7Bridge, EachMemberHandsItsArgumentsInTheBridgesOrder) {
  CSIMS sims(&prompter);
  struct Case {
    const char* call;
    std::function<void()> run;
    std::vector<std::string> args;
  };
  // Whole argument lists are compared, so a swapped, dropped or added argument fails its row. A
  // time of 0 must arrive as three zeros, not as the date 1970, 1, 1.
  const std::vector<Case> cases = {
      {"sims7.GetSessionMarks",
       [&] { sims.GetSessionMarks7(Day(2024, 3, 5), Day(2024, 3, 6), "REGGP", "ALL"); },
       {"2024", "3", "5", "2024", "3", "6", "REGGP", "ALL"}},
      {"sims7.GetSessionMarks",
       [&] { sims.GetSessionMarks7(0, 0, "INDIVL", "4711"); },
       {"0", "0", "0", "0", "0", "0", "INDIVL", "4711"}},
      {"sims7.GetLessonMarks",
       [&] { sims.GetLessonMarks7(0, 0, "REGGP", "ALL", 3); },
       {"0", "0", "0", "0", "0", "0", "REGGP", "ALL", "3"}},
      // The lesson write takes the person and mark first and hands the lessons on before
      // the mark.
      {"sims7.WriteLessonMark",
       [&] { sims.WriteLessonMark7("4711", "L", 2024, 3, 5, 2024, 3, 6, "bus", 10, 3, 7); },
       {"2024", "3", "5", "2024", "3", "6", "4711", "3", "7", "L", "bus", "10"}},
      {"sims7.WriteSessionMark",
       [&] { sims.WriteSessionMark7("4711", "AM", "N", 2024, 3, 5, 2024, 3, 5, "", 0); },
       {"4711", "AM", "N", "2024", "3", "5", "2024", "3", "5", "", "0"}},
      {"sims7.GetParentData", [&] { sims.GetParentData7(4711, 1); }, {"4711", "1"}},
      {"sims7.GetParentAddressSingle", [&] { sims.GetParentAddress7(4711); }, {"4711"}},
      {"sims7.GetStudentHomeLanguage", [&] { sims.GetStudentHomeLanguage7(4712); }, {"4712"}},
      {"sims7.LoginToSIMS", [&] { sims.LoginToSIMS7("user", "pw"); }, {"user", "pw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Only this row's call is left to count, so the size of one below also shows that the member
    // makes no second bridge call.
    components->state().calls.clear();
    c.run();
    ASSERT_EQ(1u, components->Calls().size());
    EXPECT_EQ(c.call, components->Calls()[0].name);
    EXPECT_EQ(c.args, components->Calls()[0].args);
  }
}

// The log-in returns text: "0" for success, otherwise the reason. The returned text and the shown
// message are checked apart because they can differ: "no array" returns a reason but shows
// nothing.
TEST_F(MisSims7Bridge, LogInAnswers) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    std::string result;
    const char* shown;  // nullptr: nothing shown
  };
  const std::vector<Case> cases = {
      {"locked",
       [&] {
         fixture::Fault f;
         f.call = "sims7.LoginToSIMS";
         f.action = "refuse-login";
         f.message = "user locked";
         // One use only, so the fault is spent on this row's log-in and the "worked" row after it
         // runs clean.
         f.count = 1;
         components->state().faults.push_back(f);
       },
       "Message: user locked",
       "There has been a problem logging into SIMS\n\nDescription: Message: user locked"},
      {"worked", [] {}, "0", nullptr},
      {"no array", [&] { components->Fail("sims7.LoginToSIMS", "no-result", 1); },
       "SafeArray returns NULL in TP7_LoginToSIMS", nullptr},
      {"COM error",
       [&] {
         // The description alone, "SIMS is closed", is the returned text; the message puts the
         // error text "Exception occurred." in front of it.
         components->FailCom("sims7.LoginToSIMS", 0x80020009L, "Exception occurred.", "SIMS",
                             "SIMS is closed", 1);
       },
       "SIMS is closed",
       "An error occured whilst logging into SIMS:\n\nException occurred. SIMS is closed"},
      {"other", [&] { components->Fail("sims7.LoginToSIMS", "other", 1); },
       "Unhandled exception occured when Logging in to SIMS",
       "Unhandled exception occured when Logging in to SIMS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter = pv::CScriptedPrompter();
    c.fault();
    CSIMS sims(&prompter);
    const std::string result = sims.LoginToSIMS7("u", "p");
    EXPECT_EQ(c.result, result);
    // Only a working log-in reads as one.
    EXPECT_EQ(c.result == "0", result[0] == '0');
    if (c.shown == nullptr) {
      EXPECT_TRUE(prompter.Calls().empty());
    } else {
      ASSERT_EQ(1u, prompter.Calls().size());
      EXPECT_EQ(c.shown, prompter.Calls()[0].text);
    }
  }
}

TEST_F(MisSims7Bridge, FailuresGiveEachMembersFailureResult) {
  CSIMS sims(&prompter);
  components->Fail("sims7.GetStudentsCount", "other", 1);
  EXPECT_EQ(0, sims.GetStudentCount7());
  components->Fail("sims7.GetParentData", "other", 1);
  EXPECT_FALSE(sims.GetParentData7(4711, 0));
  // No message for the marks: the search logs that it found no data.
  components->FailCom("sims7.GetSessionMarks", 0x80004005L, "Unspecified error", "", "", 1);
  EXPECT_FALSE(sims.GetSessionMarks7(0, 0, "REGGP", "ALL"));
  components->Fail("sims7.WriteSessionMark", "other", 1);
  EXPECT_EQ(0, sims.WriteSessionMark7("4711", "AM", "N", 0, 0, 0, 0, 0, 0, "", 0));
  // Four calls have failed by now, so a count of two proves that the marks read and the session
  // write failed without a message.
  ASSERT_EQ(2u, prompter.Calls().size());
  EXPECT_EQ("Unhandled exception in TP7_getStudentsCount", prompter.Calls()[0].text);
  EXPECT_EQ("Unhandled exception occured when getting parent data", prompter.Calls()[1].text);
  // A bridge that is not registered fails as a COM error; its version reads "ERROR".
  components->state().unavailable = {"sims7"};
  prompter = pv::CScriptedPrompter();
  EXPECT_EQ(0, sims.GetStudentCount7());
  ASSERT_EQ(1u, prompter.Calls().size());
  // A position of 0 means the message starts with this heading; what follows it is not checked.
  EXPECT_EQ(0u, prompter.Calls()[0].text.find("An error occured in TP7_getStudentsCount:\n\n"));
  EXPECT_EQ("ERROR", sims.GetHelperVersion7());
}

}  // namespace
