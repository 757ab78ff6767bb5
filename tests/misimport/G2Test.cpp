// Integris G2 pupils and contacts through the stand-in link serving the fixture school.
#include <gtest/gtest.h>

#include "core/DocSettings.h"
#include "misimport/G2Link.h"
#include "tests/misimport/MisImportDb.h"

namespace {

class G2Test : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    Kind(12, 2);
    Doc().G2Url = "https://g2.example";
    Doc().G2Sc = "SC1";
    Doc().G2Un = "g2user";
    Doc().G2Pw = "g2pw";
  }
};

TEST(G2Arguments, ProxyAndSettings) {
  CDocSettings s;
  s.G2Url = "u";
  s.G2Sc = "s";
  s.G2Un = "n";
  s.G2Pw = "p";
  s.ParResp = 1;
  s.Timeout = 30;
  s.ProxyAddress = "plain";
  s.ProxyPort = "80";
  s.ProxyAddress_sec = "secure";
  s.ProxyPort_sec = "443";
  // Proxy type 1 passes no proxy, types 2 and 3 pass address:port. The secure link takes the pair
  // ending in _sec, so type 2 gives secure:443 with it and plain:80 without.
  struct Case {
    int proxyType, secure;
    const char* proxy;
  } cases[] = {{1, 1, ""}, {2, 1, "secure:443"}, {2, 0, "plain:80"}, {3, 1, "secure:443"}};
  for (const Case& c : cases) {
    s.ProxyType = c.proxyType;
    s.m_bSecureLink = c.secure;
    const G2Arguments a = misimport::MakeG2Arguments(s);
    EXPECT_EQ(c.proxy, a.proxy);
    // Joining the fields lets one comparison cover all six; ParResp 1 arrives as the contact rule
    // and Timeout 30 as the time limit.
    EXPECT_EQ("u|s|n|p|1|30", a.address + "|" + a.scope + "|" + a.user + "|" + a.password + "|" +
                                  std::to_string(a.contactRule) + "|" + std::to_string(a.timeout));
  }
}

TEST_F(G2Test, PupilsInsertedThenUpdatedKeepingSelected) {
  EXPECT_EQ(0, Doc().GetTempStudentDataG2(0));
  EXPECT_EQ("10\n", Local("SELECT COUNT(*) FROM Temp2"));
  // Yr_Reg is the year followed by the registration group, so 7 and 7B give 77B. The surname is
  // stored with a space and no apostrophe.
  EXPECT_EQ("4712|Ben|O Neil|77B|7|7B|Blue and Gold|0||0\n",
            Local("SELECT RecID, Forename, Surname, Yr_Reg, Yr, Reg, House, Language, "
                  "HomeLanguage, Selected FROM Temp2 WHERE RecID='4712'"));
  // The settings reach the link as one string with bars between them: the contact rule 0 follows
  // the password and the time limit 20 comes last.
  EXPECT_EQ("https://g2.example|SC1|g2user|g2pw|0||||20",
            components->state().CallsOf("g2.GetPupils").at(0).args[0]);
  EXPECT_EQ("FULL", components->state().CallsOf("g2.GetPupils").at(0).args[1]);

  // Both columns are changed by hand to show which one a second load overwrites: the forename
  // comes back from the MIS, while Selected keeps its -1. The row count stays at ten because known
  // pupils are updated, not inserted again.
  Exec("UPDATE Temp2 SET Selected=-1, Forename='Old' WHERE RecID='4711'");
  EXPECT_EQ(0, Doc().GetTempStudentDataG2(0));
  EXPECT_EQ("10\n", Local("SELECT COUNT(*) FROM Temp2"));
  EXPECT_EQ("Anna|-1\n", Local("SELECT Forename, Selected FROM Temp2 WHERE RecID='4711'"));
}

TEST_F(G2Test, ErrorRowsShortRowsAndFailures) {
  // A first row holding an error word is shown and logged, yet the load still returns 0. The
  // answer is queued beforehand because the message appears during the call.
  components->ErrorRow("g2.GetPupils", {"ERROR", "Bad scope"}, 1);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().GetTempStudentDataG2(0));
  components->ErrorRow("g2.GetPupils", {"No dat", "x"}, 1);
  EXPECT_EQ(0, Doc().GetTempStudentDataG2(0));
  EXPECT_EQ("An error has occured whilst connecting to Integris G2\n\nERROR\nBad scope",
            Prompter().Calls().at(0).text);
  // Two loads gave a single message, so the second row was not taken for an error.
  EXPECT_EQ(1u, Prompter().Calls().size());
  EXPECT_TRUE(Logged("G2 error in GetTempStudentDetailsG2: ERROR\nBad scope"));
  // "No dat" is no error word: its row is a pupil without a surname, logged and skipped.
  EXPECT_TRUE(
      Logged("INSERT INTO Temp2 ([Forename],[RecID],[Surname],[Yr_Reg],[Yr],[Reg],[House],"
             "[Language],[HomeLanguage],[Selected]) VALUES('x','No dat',''"));
  // The ten pupils are there in spite of both bad rows, and the failed INSERT left no eleventh.
  EXPECT_EQ("10\n", Local("SELECT COUNT(*) FROM Temp2"));

  // A call that succeeds without handing back a result is reported as E_OUTOFMEMORY, whereas a COM
  // error is logged with its description.
  components->Fail("g2.GetPupils", "no-result", 1);
  EXPECT_EQ(E_OUTOFMEMORY, Doc().GetTempStudentDataG2(0));
  components->FailCom("g2.GetPupils", static_cast<long>(0x80004005L), "Unspecified error", "G2",
                      "x", 1);
  Doc().GetTempStudentDataG2(0);
  EXPECT_TRUE(Logged("com error (GetTempStudentDataG2): Unspecified error\r\n"));
  // The link stays unavailable from here on, so this step has to come last in the test. The two
  // answers serve the messages of the two loads below.
  components->state().unavailable.push_back("g2");
  Prompter().Push(IDOK);
  Prompter().Push(IDOK);
  Doc().GetTempStudentDataG2(0);
  EXPECT_TRUE(Logged("General Exception occured while logging into G2 - the Integris G2 link"));
  EXPECT_EQ(-1, Doc().GetParentContactDataG2All());
  EXPECT_EQ("Unknown exception occurred in GetParentContactDataG2All",
            Prompter().Calls().back().text);
}

TEST_F(G2Test, ContactsOrderedByPriority) {
  // The contacts keep their order only when the first one's priority wins: 1 against 2 stays, but
  // 2 against 1 and also 1 against 1 are switched. An empty priority loses to 3, while two empty
  // ones stay as they are. The text x1 loses to 2.
  struct Case {
    const char* name;
    std::string priorityA, priorityB;
    const char* expected;  // Par1FirstName, Par1Rel, Par2FirstName, Par2Rel
    const char* logged;    // "" when no switch is logged
  } cases[] = {
      {"1 and 2", "1", "2", "Mary|Mother|John|Father", ""},
      {"2 and 1", "2", "1", "John|Father|Mary|Mother",
       "Priorities switched around: Father 1 Mother 2"},
      {"equal", "1", "1", "John|Father|Mary|Mother",
       "Priorities switched around: Father 1 Mother 1"},
      {"both empty: 50 against 51", "", "", "Mary|Mother|John|Father", ""},
      {"A empty, B 3", "", "3", "John|Father|Mary|Mother",
       "Priorities switched around: Father 3 Mother \r\n"},
      {"not a number counts 0", "x1", "2", "John|Father|Mary|Mother",
       "Priorities switched around: Father 2 Mother x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row of the previous case is removed, so each order is built afresh.
    Exec("DELETE FROM SEEMISParent");
    // The expected names show that contacts[0] is Mary and contacts[1] is John, each with the
    // first link on pupil 4711.
    components->state().school.contacts[0].links[0].priority = c.priorityA;
    components->state().school.contacts[1].links[0].priority = c.priorityB;
    EXPECT_EQ(0, Doc().GetParentContactDataG2All());
    EXPECT_EQ(std::string(c.expected) + "\n",
              Local("SELECT Par1FirstName, Par1Rel, Par2FirstName, Par2Rel FROM SEEMISParent "
                    "WHERE RecID='4711'"));
    // The log grows over all cases, so each switched case looks for a text of its own; an empty
    // text is not looked up.
    if (*c.logged) {
      EXPECT_TRUE(Logged(c.logged));
    }
  }
  // The home number is the first found over both contacts; Par2HomeNo stays empty.
  EXPECT_EQ("01632960001||mary.smith@example.org|mary.smith@example.org\n",
            Local("SELECT Par1HomeNo, Par2HomeNo, Par1Email, Par2Email FROM SEEMISParent WHERE "
                  "RecID='4711'"));
  // Six loads leave one row for each relationship. Carer is the one that comes out selected.
  EXPECT_EQ("Carer|1\nFather|0\nMother|0\nOther|0\n",
            Local("SELECT RelCode, Selected FROM CMISRelations ORDER BY RelCode"));
  EXPECT_TRUE(Logged("Added Relationship: Mother 0\r\n"));
}

TEST_F(G2Test, ContactsOnePupilRowAcrossRuns) {
  // This relationship exists before the load and is selected; the check below shows that loading
  // does not reset it to 0.
  Exec("INSERT INTO CMISRelations (RelCode, RelName, Selected) VALUES ('Mother','Mother',1)");
  components->ErrorRow("g2.GetParentContacts", {"No data", "none"}, 1);
  Prompter().Push(IDOK);
  EXPECT_EQ(0, Doc().GetParentContactDataG2All());
  EXPECT_EQ("No data none", Prompter().Calls().at(0).text);
  EXPECT_EQ(0, Doc().GetParentContactDataG2All());
  // Equal counts of rows and of distinct pupils show that a second run adds no second row for a
  // pupil.
  EXPECT_EQ("10|10\n", Local("SELECT COUNT(*), COUNT(DISTINCT RecID) FROM SEEMISParent"));
  EXPECT_EQ("1\n", Local("SELECT Selected FROM CMISRelations WHERE RelCode='Mother'"));
  components->Fail("g2.GetParentContacts", "no-result", 1);
  EXPECT_EQ(E_OUTOFMEMORY, Doc().GetParentContactDataG2All());
}

}  // namespace
