// SIMS .net pupils into Temp2 and one pupil's contacts into CurrentDay, on the stand-in
// objects serving the fixture school.
#include <gtest/gtest.h>

#include "mis/SIMS.h"
#include "tests/misimport/MisImportDb.h"

namespace {

class SimsNetTest : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    Kind(1, 0);
    Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  }
  // The closing '4' is the language number: it is stored when the Language setting is 1, and 0 is
  // stored when it is 0.
  void Contacts(const std::string& recId, int update = 0) {
    Doc().GetParentContactDataSIMS(recId, "Sn", "Fn", "7B", "7", "B", "AM", "N", "", update, "Red",
                                   "4");
  }
  // There is no ORDER BY or limit, so a pupil imported twice would give two lines.
  std::string Row(const std::string& recId) {
    return Local(
        "SELECT ContactTitle, ContactFirstName, ContactLastName, Relationship1, ContactFirstName2, "
        "Relationship2, DayPhone, Phone2, Phone3, Phone4, Phone5, Email, Language, "
        "IFNULL(Phone1Desc, '') "
        "FROM CurrentDay WHERE RecID='" +
        recId + "'");
  }
};

// StripTrailing goes by length, not by content: it cuts as many characters as the trimmed
// reference has, so '10C' loses two and leaves '1'. Both functions return the text unchanged when
// it is no longer than the reference, as with '10' and '10'. StripLeading removes the matching 7
// at both ends of '7A7', and gives an empty string for 'B' in '7B'.
TEST(SimsStrip, YearAndRegistrationGroups) {
  struct Case {
    const char* reference;
    const char* text;
    const char* leading;   // StripLeading(reference, text)
    const char* trailing;  // StripTrailing(text, reference)
  } cases[] = {
      {"7", "7B", "B", "7"},   {" 7 ", "7ABC", "ABC", "7AB"}, {"7", "7A7", "A", "7A"},
      {"10", "10C", "C", "1"}, {"10", "10", "10", "10"},      {"B", "7B", "", "7"},
      {"7A", "7", "7", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.reference) + " / " + c.text);
    EXPECT_EQ(c.leading, StripLeading(c.reference, c.text));
    EXPECT_EQ(c.trailing, StripTrailing(c.text, c.reference));
  }
}

// Unlike the SIMS 7 load, this one leaves out pupils with an unusable roll mode, so 4714 and 4715
// are missing. Finn's past leaving date is only logged, and he is added with Selected 0.
// m_nPupilCount still says 10, since it counts the pupils SIMS delivered.
TEST_F(SimsNetTest, PupilsOnRollAreAddedOrBroughtUpToDate) {
  Doc().DefaultScriptID = 2;
  // This row is already there and gets the new names and groups, but its Selected and HomeLanguage
  // have to survive the load.
  Exec(
      "INSERT INTO Temp2 (RecID, Forename, Surname, Selected, HomeLanguage) VALUES "
      "('4711','Old','Name',-1,'ENG')");
  EXPECT_EQ(1, Doc().AddTempData());
  EXPECT_EQ(
      "4711|Anna|Smith|77B|7|7B|Red|2|-1|ENG\n"
      "4712|Ben|O Neil|77B|7|7B|Blue and Gold|2|0|\n"
      "4713|Cara|Jones|88A|8|8A|Green|2|0|\n"
      "4716|Finn|Left|99C|9|9C|Green|2|0|\n"
      "4717|Gail|Brown|1010C|10|10C|Red|2|0|\n"
      "4718|Hal|White|1010C|10|10C|Blue|2|0|\n"
      "4719|Ivy|Green|1111A|11|11A|Green|2|0|\n"
      "4720|Jo|Black|1111A|11|11A|Red|2|0|\n",
      Local("SELECT RecID, Forename, Surname, Yr_Reg, Yr, Reg, House, Language, Selected, "
            "IFNULL(HomeLanguage, '') FROM Temp2 ORDER BY RecID"));
  EXPECT_TRUE(Logged("Rollmode invalid for: Dan Guest guest\r\n"));
  EXPECT_TRUE(Logged("Rollmode invalid for: Eve Nullroll null\r\n"));
  EXPECT_TRUE(Logged("DOL: 2001-07-20T00:00:00\r\n"));
  EXPECT_TRUE(Logged("Total students found : 10\r\n"));
  EXPECT_TRUE(Logged("1 Anna 4711 Smith yr_reg=77B yr=7 reg=7B house=Red roll=on roll\r\n"));
  EXPECT_EQ(10, Doc().m_nPupilCount);
}

// Only the value 1 trims: the year 10 is cut from 10C, Reg becomes C and Yr_Reg 10C. With 0 or 2
// the group stays whole and Yr_Reg is 1010C.
TEST_F(SimsNetTest, AddYrTrimsTheGroups) {
  struct Case {
    int addyr;
    const char* expected;
  } cases[] = {{1, "4717|10|C|10C\n"}, {2, "4717|10|10C|1010C\n"}, {0, "4717|10|10C|1010C\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addyr);
    Exec("DELETE FROM Temp2");
    Doc().AddYr = c.addyr;
    Doc().AddTempData();
    EXPECT_EQ(c.expected, Local("SELECT RecID, Yr, Reg, Yr_Reg FROM Temp2 WHERE RecID='4717'"));
  }
}

// A missing recordset and an empty one both return 1 and must not clear Temp2, so the row X
// survives both. Only the empty one leads to another log-in and a second request.
TEST_F(SimsNetTest, NoRecordsetLeavesTemp2AndAnEmptyOneLogsInOnce) {
  components->Fail("sims.GetStudents", "no-result", 1);
  Exec("INSERT INTO Temp2 (RecID, Surname) VALUES ('X','Kept')");
  EXPECT_EQ(1, Doc().AddTempData());
  EXPECT_EQ("X\n", Local("SELECT RecID FROM Temp2"));

  standin::CFixtureMisComponents empty;
  pv::SetMisComponents(&empty);
  EXPECT_EQ(1, Doc().AddTempData());
  // The log-in made in SetUp went to the other components object, so this one is the re-connection
  // alone.
  EXPECT_EQ(1u, empty.state().CallsOf("sims.Login").size());
  EXPECT_EQ(2u, empty.state().CallsOf("sims.GetStudents").size());
  EXPECT_TRUE(Logged("Re-connecting to SIMS\r\n"));
  EXPECT_EQ("X\n", Local("SELECT RecID FROM Temp2"));
}

// SIMS stops answering part way through the pupils: the start of the day does not go on
// with the pupils read so far, the office is told, and once SIMS answers again the whole
// list loads.
TEST_F(SimsNetTest, APupilWalkThatStopsPartWayLoadsNoPupilsAndSaysSo) {
  struct Case {
    const char* name;
    int after;    // moves that pass before every later one fails
    int counted;  // the pupils the count found
  } const cases[] = {
      // The count finds no pupils, and the walk stops after the first one.
      {"every move fails", 0, 0},
      // The count's ten moves pass, then the walk's move to the third pupil fails.
      {"the move after the second pupil fails", 10 + 1, 10},
  };
  // Older faults are cleared first, so the number of moves that may pass starts afresh with each
  // use.
  const auto failMoves = [&](int after) {
    components->state().faults.clear();
    fixture::Fault fault;
    fault.call = "sims.StudentsMoveNext";
    fault.action = "com-error";
    fault.after = after;
    components->state().faults.push_back(fault);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM Temp2");
    failMoves(c.after);
    // -1 sets a broken walk apart from the 1 that a missing or empty list gives.
    EXPECT_EQ(-1, Doc().AddTempData());
    EXPECT_EQ(c.counted, Doc().m_nPupilCount);
    EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2"));

    failMoves(c.after);
    // The recorded boxes pile up over the cases, so the new one is found by comparing with the
    // count before the call.
    const size_t asked = Prompter().Calls().size();
    // The same break one level up: GetStudentData turns the -1 into 0, logs the interface type and
    // tells the office.
    EXPECT_EQ(0, Doc().GetStudentData());
    EXPECT_TRUE(Logged("Move next failed - exiting"));
    EXPECT_TRUE(Logged("Student data could not be loaded from the MIS (interface type 1)"));
    ASSERT_EQ(asked + 1, Prompter().Calls().size());
    EXPECT_EQ(
        "Parvisto has been unable to download a list of student data from your MIS\nPlease "
        "restart the application to try again",
        Prompter().Calls().back().text);
    // In the second case two pupils had been read before the break, and neither may remain.
    EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM Temp2"));

    components->state().faults.clear();
    EXPECT_EQ(1, Doc().GetStudentData());
    // Eight of the ten, because two have a roll mode that is not accepted.
    EXPECT_EQ("8\n", Local("SELECT COUNT(*) FROM Temp2"));
  }
}

TEST_F(SimsNetTest, StudentCountByRoute) {
  struct Case {
    int interfaceType, sims7;
    int expected;
  } cases[] = {{2, 0, 0}, {1, 0, 10}, {1, 1, 10}};
  for (const Case& c : cases) {
    Doc().InterfaceType = c.interfaceType;
    Doc().SIMSAttendance7 = c.sims7;
    EXPECT_EQ(c.expected, Doc().GetMISStudentCount());
  }
  EXPECT_TRUE(Logged("Total students found in MIS: 0\r\n"));
  // A negative count from the bridge: one log-in, then the count once more.
  components->Fail("sims7.GetStudentsCount", "no-result", 1);
  // The settings of the last case still apply, so this count goes to the SIMS 7 bridge.
  EXPECT_EQ(10, Doc().GetMISStudentCount());
  EXPECT_EQ(1u, components->state().CallsOf("sims7.LoginToSIMS").size());
}

// Codes are replaced in place by their numbers: URD becomes 7 and ENG 0. A value that is already a
// number stays, and the unknown XYZ gets DefaultScriptID, here 3.
TEST_F(SimsNetTest, LanguageIndexFromHomeLanguage) {
  Doc().SchID = 765;
  Doc().DefaultScriptID = 3;
  Exec("INSERT INTO Temp2 (RecID, Language) VALUES ('A','URD'),('B','ENG'),('C','3'),('D','XYZ')");
  Doc().SetupLanguageData();
  EXPECT_EQ("A|7\nB|0\nC|3\nD|3\n", Local("SELECT RecID, Language FROM Temp2 ORDER BY RecID"));
}

// A row is written even when no contact qualifies, with just the language filled in, as for 4718.
// That pupil fails under both rules, for different reasons: no 'T' contact under the first, a
// relationship outside the list under the second.
TEST_F(SimsNetTest, ContactsByPriorityWithTheirNumbers) {
  Doc().Language = 1;
  Exec("INSERT INTO Temp2 (RecID, Selected) VALUES ('4711', 0)");
  Contacts("4711");
  EXPECT_EQ(
      "Mrs|Mary|Smith|PAM|John|PAF|01632960001|07700900001|07700900002||01632960002|"
      "mary.smith@example.org|4|\n",
      Row("4711"));
  EXPECT_EQ("-1\n", Local("SELECT Selected FROM Temp2 WHERE RecID='4711'"));
  // Ivy's home number has three characters: never used; her mobile is.
  Contacts("4719");
  EXPECT_EQ("Mrs|Ida|Green|CAR||||07700900007|||||4|\n", Row("4719"));
  // Only "T" contacts count under the priority rule; the relationship rule takes codes.
  Contacts("4718");
  EXPECT_EQ("||||||||||||4|\n", Row("4718"));
  Doc().ParResp = 1;
  Exec("DELETE FROM CurrentDay");
  // The earlier row of 4718 had to be deleted first, or Row would return both.
  Contacts("4718");
  EXPECT_EQ("||||||||||||4|\n", Row("4718"));  // OTH is not in the relationship list
  Contacts("4713");
  EXPECT_EQ("Mr|Carl|Jones|PAF||||07700900004|||||4|\n", Row("4713"));
}

TEST_F(SimsNetTest, RulesPickTheContacts) {
  fixture::School school;
  school.pupils.push_back({"1", "P", "Q", "7", "7B", "", "Single", false, "", "", "", "", "", {}});
  // The numbers are built from the contact's id, so a result shows whose they are: contact 2 has
  // the home numbers 01002 and 02002 and the mobile 07002.
  auto add = [&](const std::string& id, const std::string& name, const std::string& resp,
                 const std::string& priority, const std::string& relation) {
    fixture::Contact c;
    c.id = id;
    c.forename = name;
    c.surname = "S" + name;
    c.responsibility = resp;
    c.phones = {{"H", "T", "0100" + id}, {"H", "T", "0200" + id}, {"M", "T", "0700" + id}};
    c.links = {{"1", priority, relation, "", "1"}};
    school.contacts.push_back(c);
  };
  // A contact with priority 1 replaces the home number and its last one wins, so John's 02002
  // stands although Mary's row came first. Without priority 1 the first number read stays, which
  // is why Ann leads but 01001 is Mary's. Phone2 belongs to the first contact and Phone3 to the
  // second: with two Marys the first place and Phone2 stay empty.
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> contacts;  // id, name, resp, priority, relation
    int parResp;
    const char* expected;  // first, rel1, second, rel2, home, mobile1, mobile2
  } cases[] = {
      {"priority 1 first; a T row before it becomes second without relationship",
       {{"1", "Mary", "T", "2", "PAM"},
        {"2", "John", "T", "1", "PAF"},
        {"3", "Ann", "F", "1", "PAM"}},
       0,
       "John|PAF|Mary||02002|07002|07001\n"},
      {"no priority 1: second, then provisional first replaced by a later one",
       {{"1", "Mary", "T", "2", "PAM"},
        {"2", "John", "T", "3", "PAF"},
        {"3", "Ann", "T", "4", "CAR"}},
       0,
       "Ann|CAR|Mary|PAM|01001|07003|07001\n"},
      {"same forename twice without priority 1",
       {{"1", "Mary", "T", "2", "PAM"}, {"2", "Mary", "T", "3", "PAF"}},
       0,
       "||Mary|PAM|01001||07001\n"},
      {"relationship rule: two priority 1 rows",
       {{"1", "Pat", "F", "1", "PAM"}, {"2", "Sam", "F", "1", "PAF"}},
       1,
       "Pat|PAM|Sam|PAF|02001|07001|07002\n"},
      {"relationship rule: code outside the list", {{"1", "Pat", "T", "1", "OTH"}}, 1, "||||||\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    school.contacts.clear();
    for (const auto& v : c.contacts) add(v[0], v[1], v[2], v[3], v[4]);
    standin::CFixtureMisComponents sims(school);
    pv::SetMisComponents(&sims);
    // The handle from SetUp came from another components object, so each case logs in to its own.
    Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("u", "p", "PC");
    Exec("DELETE FROM CurrentDay");
    Doc().ParResp = c.parResp;
    Contacts("1");
    EXPECT_EQ(c.expected, Local("SELECT ContactFirstName, Relationship1, ContactFirstName2, "
                                "Relationship2, DayPhone, Phone2, Phone3 FROM CurrentDay"));
    // The bridge of this case is destroyed at the end of the loop body, so the pointer has to go
    // back to the shared one before that.
    pv::SetMisComponents(components.get());
  }
}

TEST_F(SimsNetTest, SettingsAndFlags) {
  Doc().IgnoreEmail = 1;
  Doc().Language = 0;
  Contacts("4711");
  EXPECT_EQ("|0\n", Local("SELECT Email, Language FROM CurrentDay"));
  // An update without a row creates none, and still marks the pupil.
  Exec("UPDATE Temp2 SET Selected=0");
  // 4713 has no row yet and an update adds none, so the single row counted is that of 4711.
  Contacts("4713", 1);
  EXPECT_EQ("1\n", Local("SELECT COUNT(*) FROM CurrentDay"));
}

TEST_F(SimsNetTest, PupilIdThatIsNoWholeNumberIsNeverSent) {
  Contacts("47A1");
  EXPECT_TRUE(components->state().CallsOf("sims.GetContacts").empty());
  // The call-list row is written all the same, without any contact data.
  EXPECT_EQ("||||||||||||0|\n", Row("47A1"));
  EXPECT_TRUE(Logged("the pupil id '47A1' is not a whole number"));
}

// The fault is set without a count and lasts for the whole test. The code logs in again for three
// pupils and then stops trying, but the message appears for all five. AddStudent still returns 1
// and each pupil gets a row without a contact name.
TEST_F(SimsNetTest, SimsDownForFivePupils) {
  components->Fail("sims.GetContacts", "no-result");
  for (int i = 0; i < 5; ++i)
    Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('47" + std::to_string(30 + i) +
         "','Pupil','Number')");
  // One answer is queued for each of the five boxes before the first call.
  for (int i = 0; i < 5; ++i) Prompter().Push(IDOK);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(1, Doc().AddStudent("47" + std::to_string(30 + i), "AM", "N"));
  EXPECT_EQ(1u + 3u, components->state().CallsOf("sims.Login").size());  // set-up + three
  size_t messages = 0;
  for (const auto& call : Prompter().Calls())
    if (call.text.find("Parvisto has lost connection with SIMS") == 0) ++messages;
  EXPECT_EQ(5u, messages);
  EXPECT_EQ("5|0\n", Local("SELECT COUNT(*), SUM(ContactFirstName <> '') FROM CurrentDay"));
  EXPECT_EQ(3u, CountLogged("Re-connecting to SIMS for : "));
  EXPECT_EQ(5u, CountLogged("Aborted SIMS re-connection"));
}

// A reply that is well formed but holds no numbers counts as answered, while a broken, empty or
// absent one does not. The five records are blanked on each read, so nothing from the case before
// shows through, and a sixth number is logged instead of stored.
TEST_F(SimsNetTest, TelephoneReply) {
  struct Case {
    const char* name;
    std::string reply;
    const char* expected;  // Number/Location/Device of the five records
    bool answered = true;  // a telephone list, however short
  } cases[] = {
      {"number only", "<T><Telephone><Number>0163</Number></Telephone></T>", "0163||;||;||;||;||;"},
      {"no numbers", "<T/>", "||;||;||;||;||;"},
      {"six elements keep five",
       "<T><Telephone><Number>1</Number><Location>H</Location><Device>T</Device></Telephone>"
       "<Telephone><Number>2</Number></Telephone><Telephone><Number>3</Number></Telephone>"
       "<Telephone><Number>4</Number></Telephone><Telephone><Number>5</Number></Telephone>"
       "<Telephone><Number>6</Number></Telephone></T>",
       "1|H|T;2||;3||;4||;5||;"},
      {"broken reply", "<T><Telephone>", "||;||;||;||;||;", false},
      {"empty reply", "", "||;||;||;||;||;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.answered, Doc().ReadSIMSSQLPhoneNumbers(c.reply));
    std::string got;
    for (const ThreeStringRecord& r : Doc().m_SIMSPhones)
      got += r.One + "|" + r.Two + "|" + r.Three + ";";
    EXPECT_EQ(c.expected, got);
  }
  EXPECT_FALSE(Doc().ReadSIMSSQLPhoneNumbers(std::nullopt));
  EXPECT_TRUE(Logged("Telephone number skipped (more than five):  6\r\n"));
  // The person id goes into the request as it is; one that is not all digits is never sent.
  Doc().GetSIMS().GetTelephoneNumbers("1234", Doc().m_nSIMSLoginHandle);
  // The id stands between single quotes in the request, so a quote or '<' inside it would change
  // the XML around it.
  EXPECT_EQ(
      "<?xml version='1.0' encoding='utf-8' ?><IrboPerson_XmlGetTelephoneNumbersRequest><Persons>"
      "<Person id='1234'/></Persons></IrboPerson_XmlGetTelephoneNumbersRequest>",
      components->state().CallsOf("sims.PersonXml").back().args[1]);
  // The number of requests is taken before the call, because a false result alone would not show
  // that nothing was sent.
  const size_t asked = components->state().CallsOf("sims.PersonXml").size();
  EXPECT_FALSE(Doc().GetSIMS().GetTelephoneNumbers("90'01<", Doc().m_nSIMSLoginHandle));
  EXPECT_EQ(asked, components->state().CallsOf("sims.PersonXml").size());
}

}  // namespace
