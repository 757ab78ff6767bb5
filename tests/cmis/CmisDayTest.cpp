// A CMIS school's day through the commands: Get Absent Students and Get Late Students
// fill the call list, validate it and ask the service for the last-absent dates; the
// re-check reads unsendable rows again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cmis/CMIS.h"
#include "platform/WaitWindow.h"
#include "server/LastAbsentReply.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/cmis/CmisDay.h"
#include "tests/core/ClosingFrame.h"

namespace {

using pv::testing::SimProcess;

class CmisDayTest : public CmisDb, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    CmisDb::SetUp();
    if (HasFatalFailure()) return;
    setenv("PV_CA_FILE", SimProcess::CaFile().c_str(), 1);
    for (const char* v :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
      unsetenv(v);
    SetUpDay(Doc());
    OpenCmis(Day(0, today), "", 0);
    ASSERT_EQ(0, Doc().CreateAttCodeArray());
    CCMIS cmis;
    cmis.GetSessionTimes(&Doc());
    cmis.GetRelationCodes(&Doc());
    ASSERT_EQ(1, Doc().GetTempStudentDataCMIS());
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start());
    Doc().BaseUrl = sim->HostPort();
    Doc().m_strServiceHost = sim->HostPort();
    Doc().m_bSecureLink = 1;
    Doc().ProxyType = 0;
    Doc().Timeout = 10;
    Doc().XMLMode = GetParam();
  }
  void TearDown() override {
    Doc().DeleteInternetSession();
    CmisDb::TearDown();
  }
  int LastAbsentRequests() {
    int n = 0;
    for (const auto& r : sim->Requests())
      if (r.method == "getLastAbsent_cmis3803") ++n;
    return n;
  }
  int Shown(const std::string& text) {
    int n = 0;
    for (const auto& call : Prompter().Calls())
      if (call.text == text) ++n;
    return n;
  }
  std::unique_ptr<SimProcess> sim;
};

TEST_P(CmisDayTest, AbsentThenLateStudentsReachTheCallList) {
  // Wednesday 16th, expected back on the 19th; a Sunday; no date; an invalid date; a
  // text longer than the column.
  sim->AddAbsent("P01", "16/12/2026", "19/12/2026");
  sim->AddAbsent("P03", "13/12/2026", "17/12/2026");
  sim->AddAbsent("P05", "31/02/2026", "banana");
  sim->AddAbsent("P07", "16/12/2026 and then again on the 15th", "");
  // Another school's row of the same pupil id is not this school's to fill.
  Exec("INSERT INTO CurrentDay (RecID, SchoolID, CallID, Status) VALUES ('P01', 9, 0, 'x')");

  Doc().OnGetAbsentStudents();
  EXPECT_EQ(0, Doc().m_bBusy);
  EXPECT_EQ(10, LastAbsentRequests());
  EXPECT_EQ(
      "P01|AM|Not expected today|Wed 16/12/2026|19/12/2026\n"
      "P02|AM|Ready to Call|-|No date provided\n"
      "P03|AM|Ready to Call|13/12/2026|No date provided\n"
      "P05|AM|Ready to Call|Tue 31/02/2026|No date provided\n"
      "P07|AM|Ready to Call|16/12/2026 and then again|No date provided\n",
      Local("SELECT RecID, Session, Status, LastAbsent, DateExpected FROM CurrentDay WHERE "
            "SchoolID = 5 AND RecID IN ('P01','P02','P03','P05','P07') ORDER BY RecID"));
  EXPECT_EQ("x|<null>",
            Local("SELECT Status, LastAbsent FROM CurrentDay WHERE SchoolID = 9").substr(0, 8));
  EXPECT_TRUE(Logged("No absent data found for : P02\r\n"));
  EXPECT_TRUE(Logged("10 new absences found\r\n"));
  EXPECT_TRUE(Logged("Finished GetLastAbsent\r\n"));
  EXPECT_EQ(0, Shown("No new absent pupils found"));
  EXPECT_FALSE(Doc().IsWaitOpen());

  // A second search adds nothing and asks the service for nothing more.
  Doc().OnGetAbsentStudents();
  EXPECT_EQ(1, Shown("No new absent pupils found"));
  EXPECT_TRUE(Logged("0 new absences found\r\n"));
  EXPECT_EQ(10, LastAbsentRequests());

  Doc().OnGetLateStudents();
  EXPECT_TRUE(Logged("1 new lates found\r\n"));
  EXPECT_EQ("P16|LATE AM|L\n",
            Local("SELECT RecID, Session, Marks FROM CurrentDay WHERE Session LIKE 'LATE%'"));

  // While the busy flag is held the command does nothing.
  Doc().m_bBusy = 1;
  Prompter().Push(IDOK);
  Doc().OnGetLateStudents();
  EXPECT_EQ(0, Shown("No new late pupils found"));
  Doc().m_bBusy = 0;
}

TEST_P(CmisDayTest, RecheckRereadsUnsendableRowsAndLeavesSentOnes) {
  Doc().OnGetAbsentStudents();
  EXPECT_EQ("UNABLE to find",
            Local("SELECT Status FROM CurrentDay WHERE RecID = 'P08'").substr(0, 14));
  // The school has since given P08 a contact; P01 has been sent.
  ASSERT_TRUE(
      env.Exec("cmis.db",
               "INSERT INTO NSCONTACTS (ContactId, SetId, ConTitle, Forename, Surname, "
               "MobilePhone) VALUES (801, '2026', 'Mr', 'Hugh', 'Hall', '07700 900801');"
               "INSERT INTO NSTURELCONTACTS VALUES ('P08', '2026', 801, 1, 'PAF', 'Y');"
               "UPDATE NSCONTACTS SET MobilePhone = '07700 999999' WHERE ContactId = 101;"));
  Exec("UPDATE CurrentDay SET CallID = 50, Status = 'Call queuing' WHERE RecID = 'P01'");
  Doc().OnRecheckParentContacts();
  EXPECT_EQ("50|07700900101|Ann\n",
            Local("SELECT CallID, Phone2, ContactFirstName FROM CurrentDay WHERE RecID = 'P01'"));
  EXPECT_EQ("0|Hugh|1\n", Local("SELECT CallID, ContactFirstName, (DayPhone || Phone2) LIKE "
                                "'%07700900801%' FROM CurrentDay WHERE RecID = 'P08'"));
  EXPECT_EQ("Ready to Call",
            Local("SELECT Status FROM CurrentDay WHERE RecID = 'P08'").substr(0, 13));
  EXPECT_TRUE(Logged("Reseting Call IDs for Ready calls"));
}

TEST_P(CmisDayTest, UnreadableRepliesLeaveTheRowsWithoutDates) {
  for (const char* body : {"<xml><Absent><last_absent>16/12/20", "Service unavailable"}) {
    Exec("UPDATE CurrentDay SET LastAbsent = NULL");
    ASSERT_TRUE(sim->Control("reply", {{"method", "getLastAbsent_cmis3803"}, {"body", body}}));
    Exec("INSERT INTO CurrentDay (RecID, SchoolID, CallID) VALUES ('P01', 5, 0)");
    Doc().OnGetLastAbsentReport();
    EXPECT_EQ("-|No date provided\n",
              Local("SELECT LastAbsent, DateExpected FROM CurrentDay WHERE RecID = 'P01'"));
    Exec("DELETE FROM CurrentDay");
  }
  if (GetParam() == 0) {
    EXPECT_TRUE(Logged("Error loading XML document"));
  }
}

TEST_P(CmisDayTest, AServiceAnsweringInAnotherFormFillsTheSameRows) {
  ASSERT_TRUE(sim->Set("reply_shape", "dashes,pretty,utf16"));
  sim->AddAbsent("P01", "16/12/2026", "19/12/2026");
  sim->AddAbsent("P03", "13/12/2026", "17/12/2026");
  sim->AddAbsent("P05", "16/13/2026", "");
  Doc().OnGetAbsentStudents();
  EXPECT_EQ(
      "P01|AM|Not expected today|Wed 16-12-2026|19-12-2026\n"
      "P03|AM|Ready to Call|13-12-2026|No date provided\n"
      "P05|AM|Ready to Call|16-13-2026|No date provided\n",
      Local("SELECT RecID, Session, Status, LastAbsent, DateExpected FROM CurrentDay WHERE "
            "SchoolID = 5 AND RecID IN ('P01','P03','P05') ORDER BY RecID"));
  EXPECT_TRUE(Logged("Last absent data for P05: \"16-13-2026\" is not a valid date"));
  EXPECT_EQ(10, LastAbsentRequests());
}

TEST_P(CmisDayTest, AFailurePartWayEndsTheLookupAndMayRunItAgain) {
  Exec("INSERT INTO CurrentDay (RecID, SchoolID, CallID) VALUES ('P01', 5, 0), ('P02', 5, 0)");
  // A failure in words of its own: shown, and the run ends after the first row.
  int posts = 0;
  RunLastAbsentLookup(
      Doc(),
      [&posts](const std::string&, const std::string&, bool*) -> std::string {
        ++posts;
        throw std::runtime_error("The connection to the service was lost");
      },
      GetParam() == 0);
  EXPECT_EQ(1, posts);
  EXPECT_EQ(1, Shown("The connection to the service was lost"));
  EXPECT_TRUE(Logged("Finished GetLastAbsent"));
  EXPECT_FALSE(Doc().IsWaitOpen());

  // Any other failure: the general message and, in a school of several languages, the
  // question; Yes runs the lookup of the school's transport again, No does not.
  const auto other = [](const std::string&, const std::string&, bool*) -> std::string { throw 42; };
  const char* const unspecified =
      "Unspecified Error occured while getting 'Last Called' Report\n- please check your "
      "internet connection";
  Doc().Language = 1;
  Prompter().Push(IDOK);
  Prompter().Push(IDYES);
  RunLastAbsentLookup(Doc(), other, GetParam() == 0);
  EXPECT_EQ(1, Shown(unspecified));
  EXPECT_EQ(1, Shown("An error occured getting Last Called Data\n\nDo you want to run this "
                     "report again?"));
  EXPECT_TRUE(Logged("Unspecified Error when in GetLastAbsent"));
  EXPECT_TRUE(Logged("Re trying GetLastAbsent"));
  EXPECT_EQ(2, LastAbsentRequests());
  EXPECT_EQ("-|No date provided\n-|No date provided\n",
            Local("SELECT LastAbsent, DateExpected FROM CurrentDay ORDER BY RecID"));

  Exec("UPDATE CurrentDay SET LastAbsent = NULL");
  Prompter().Push(IDOK);
  Prompter().Push(IDNO);
  RunLastAbsentLookup(Doc(), other, GetParam() == 0);
  EXPECT_TRUE(Logged("Not retrying getlastabsent"));
  EXPECT_EQ(2, LastAbsentRequests());
  EXPECT_EQ("<null>\n<null>\n", Local("SELECT LastAbsent FROM CurrentDay ORDER BY RecID"));
  EXPECT_FALSE(Doc().IsWaitOpen());
}

// Hundreds of pupils asked for one after the other: the wait window is brought up to date
// and the program's windows let answer about ten times a second, not for every pupil; a
// click on Cancel is still seen and stops the lookup before the next pupil.
TEST_P(CmisDayTest, TheLookupWaitsOnTheWindowOnlyNowAndThen) {
  constexpr int kRows = 300;
  for (int i = 0; i < kRows; ++i)
    Exec("INSERT INTO CurrentDay (RecID, SchoolID, CallID) VALUES ('R" + std::to_string(i) +
         "', " + std::to_string(Doc().SchID) + ", 0)");
  CRecordingWaitWindow wait;
  struct Frame : ClosingFrame {
    Frame() : ClosingFrame(1 << 30) {}
    std::function<void()> onPump;
    bool PumpMessages() override {
      if (onPump) onPump();
      return ClosingFrame::PumpMessages();
    }
  } frame;
  Doc().SetWaitWindow(&wait);
  Doc().SetMainFrame(&frame);
  int posts = 0;
  const auto post = [&posts](const std::string&, const std::string&, bool* sent) {
    ++posts;
    *sent = true;
    return std::string();
  };
  const auto start = std::chrono::steady_clock::now();
  RunLastAbsentLookup(Doc(), post, GetParam() == 0);
  const long tenths = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count()) /
                      100;
  EXPECT_EQ(kRows, posts);
  EXPECT_LE(frame.pumps, 2 + tenths) << "pumps for " << kRows << " pupils";
  EXPECT_LE(wait.shown, 4 + tenths) << "window updates for " << kRows << " pupils";
  EXPECT_EQ(kRows, wait.pos);
  EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE LastAbsent IS NULL"));

  // A slow service, a lookup of seconds: the window is brought up to date on the way, and
  // Cancel clicked in the middle ends the lookup there: no pupil is asked after it, and
  // the answers had so far are kept.
  Exec("UPDATE CurrentDay SET LastAbsent = NULL");
  posts = 0;
  std::vector<int> shownAt;  // the pupils counted on the window at each pass
  int askedAtCancel = -1;
  frame.onPump = [&] {
    shownAt.push_back(wait.pos);
    if (shownAt.size() == 3) {
      wait.cancelled = true;
      askedAtCancel = posts;
    }
  };
  const auto slowPost = [&post](const std::string& path, const std::string& body, bool* sent) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return post(path, body, sent);
  };
  RunLastAbsentLookup(Doc(), slowPost, GetParam() == 0);
  ASSERT_EQ(3u, shownAt.size()) << "window passes before all " << kRows << " pupils were asked";
  EXPECT_LT(shownAt[0], shownAt[1]);
  EXPECT_LT(shownAt[1], shownAt[2]);
  EXPECT_EQ(askedAtCancel, shownAt[2]);
  EXPECT_EQ(askedAtCancel, posts);
  EXPECT_EQ(std::to_string(kRows - posts) + "\n",
            Local("SELECT COUNT(*) FROM CurrentDay WHERE LastAbsent IS NULL"));
  Doc().SetMainFrame(nullptr);
  Doc().SetWaitWindow(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Transports, CmisDayTest, ::testing::Values(0, 1));

}  // namespace
