// The Integris G2 absence and late search on the stand-in link serving the fixture school.
#include <gtest/gtest.h>

#include "tests/calllist_sims/SimsDb.h"

namespace {

class G2Search : public SimsDb {
 protected:
  void SetUp() override {
    SimsDb::SetUp();
    if (HasFatalFailure()) return;
    Kind(12, 2);
    // These settings reach the link joined by bars into one argument, with the secure proxy
    // address and port combined as proxy:3128.
    Doc().G2Url = "https://g2.example";
    Doc().G2Sc = "SC1";
    Doc().G2Un = "office";
    Doc().G2Pw = "g2-Secret";
    Doc().ParResp = 0;
    Doc().ProxyType = 2;
    Doc().m_bSecureLink = 1;
    Doc().ProxyAddress_sec = "proxy";
    Doc().ProxyPort_sec = "3128";
    Doc().Timeout = 30;
  }
  // The calls add up within a test, so index 0 is the first search and index 2 the third.
  std::vector<standin::Call> Asked() { return components->state().CallsOf("g2.GetAbsences"); }
};

TEST_F(G2Search, OneRequestWithTheSchoolsCodesAndTheDay) {
  EXPECT_EQ(6, Doc().GetAbsentG2Students(0));
  ASSERT_EQ(1u, Asked().size());
  // After the settings come the absence codes, each followed by a colon, and then the same day
  // twice, as a range of one day.
  EXPECT_EQ((std::vector<std::string>{"https://g2.example|SC1|office|g2-Secret|0|proxy:3128|||30",
                                      "N:U:", "17/12/2026", "17/12/2026"}),
            Asked()[0].args);
  EXPECT_EQ("4711|AM|N\n4712|AM|N\n4714|AM|N\n4715|AM|N\n4716|AM|N\n4717|PM|N\n", Listed());
  // The password has to go out with the request but must not appear in the day log.
  EXPECT_EQ(std::string::npos, DayLog().find("g2-Secret"));

  // Lates: only the late switches count, and another mode value asks for no codes.
  Doc().LATEPM = 0;
  // With LATEPM off only the LATE AM pupil is added, which gives the count of 1.
  EXPECT_EQ(1, Doc().GetAbsentG2Students(1));
  EXPECT_EQ("L:", Asked()[1].args[1]);
  EXPECT_EQ("4719|LATE AM|L\n",
            Local("SELECT RecID, Session, Marks FROM CurrentDay WHERE Session LIKE 'LATE%'"));
  Doc().GetAbsentG2Students(2);
  EXPECT_EQ("", Asked()[2].args[1]);
}

TEST_F(G2Search, ErrorRowsAreShownOneByOne) {
  Doc().PM = 0;
  components->state().scripted["g2.GetAbsences"] = {
      {"error: login", "bad password", "", "", "", ""},
      {"ERROR", "upper case", "", "", "", ""},
      {"General exception", "timeout", "", "", "", ""},
      {"Exception", "capital", "", "", "", ""},
      {"No absences found", "", "", "", "", ""},
      {"AM", "N", "17/12/2026", "Anna", "Smith", "4711"},
      {"PM", "N", "17/12/2026", "Gail", "Brown", "4717"},
      {"AM", "N", "17/12/2026", "Not", "Listed", "9999"}};
  // Of the three absence rows only 4711 counts: 4717 is a PM row while PM is off, and 9999 cannot
  // be added. The 'No absences found' row does not end the reading, as 4711 comes after it.
  EXPECT_EQ(1, Doc().GetAbsentG2Students(0));
  // Four rows speak of an error or exception but three boxes appear, so at least one of them
  // passes without a box.
  ASSERT_EQ(3u, Prompter().Calls().size());
  EXPECT_EQ("An error has occured whilst connecting to Integris G2\n\nerror: login\nbad password",
            Prompter().Calls()[0].text);
  EXPECT_EQ(1u, CountLogged("G2 error in GetAbsentG2Students: General exception\ntimeout"));
  EXPECT_TRUE(Logged("No absences found"));
  EXPECT_TRUE(Logged("Anna Smith ID: 4711 Session: AM Code: N Date 17/12/2026"));
  EXPECT_TRUE(Logged("Failed to add : 9999"));
  EXPECT_EQ("4711|AM|N\n", Listed());
}

TEST_F(G2Search, LinkFailuresFindNothing) {
  // The error text and its description both end up in the one box, on separate lines.
  components->FailCom("g2.GetAbsences", 0x80004005L, "Unspecified error", "PV_G2Link",
                      "Integris G2 did not answer", 1);
  EXPECT_EQ(0, Doc().GetAbsentG2Students(0));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(
      "An error has occured whilst connecting to Integris G2\n\nUnspecified error\nIntegris G2 "
      "did not answer",
      Prompter().Calls()[0].text);
  components->Fail("g2.GetAbsences", "no-result", 1);
  EXPECT_EQ(0, Doc().GetAbsentG2Students(0));
  // Here the link object itself cannot be made. As with the two failures before, the search
  // returns 0 and the list stays empty.
  components->state().unavailable = {"g2"};
  EXPECT_EQ(0, Doc().GetAbsentG2Students(0));
  EXPECT_TRUE(Logged("GetAbsentG2Students: the Integris G2 link could not be created"));
  EXPECT_EQ("", Listed());
}

}  // namespace
