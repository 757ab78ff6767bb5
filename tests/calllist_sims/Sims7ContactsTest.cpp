// One pupil's contacts from the SIMS 7 bridge into its call-list row: the rule that keeps
// two, the numbers' slots and descriptions, insert and refresh.
#include <gtest/gtest.h>

#include "tests/calllist_sims/SimsDb.h"

namespace {

// One contact as the bridge gives it: flag, priority, forename, surname, title, -, -,
// relationship, home, work, mobile, work e-mail, home e-mail, language, -.
TextList Contact(const std::string& flag, const std::string& priority, const std::string& first,
                 const std::string& rel, const std::string& home, const std::string& work,
                 const std::string& mobile, const std::string& workEmail = "",
                 const std::string& homeEmail = "") {
  return {flag, priority, first,  first + "son", "Mrs",     "",    "", rel,
          home, work,     mobile, workEmail,     homeEmail, "POL", ""};
}

class Sims7Contacts : public SimsDb {
 protected:
  void Add(const std::string& recId = "4711", const std::string& tongue = "") {
    Doc().GetParentDataAndSave(recId, "Smith", "Anna", "77B", "7", "7B", "AM", "N", "P1", 0, "Red",
                               "3", tongue);
  }
  std::string Row() {
    return Local(
        "SELECT Relationship1, ContactFirstName, Relationship2, ContactFirstName2, DayPhone, "
        "Phone2, Phone3, Phone4, Phone5, Email, Phone1Desc, Phone2Desc, Phone3Desc, Phone4Desc, "
        "Phone5Desc, EmailDesc, MotherTongue FROM CurrentDay WHERE RecID='4711'");
  }
  TextTable& Bridge() { return components->state().scripted["sims7.GetParentData"]; }
};

TEST_F(Sims7Contacts, TwoPassingContactsFillTheSlotsInArrayOrder) {
  Doc().ParResp = 0;
  Bridge() = {Contact("true", "1", "Lower", "Aunt", "1", "2", "3"),
              Contact("True", "3", "Ann", "Mother", "01632960001", "", "07700900001", "",
                      "ann@home.example"),
              {"True", "", "", "", "Mr", "", "", "Nobody", "", "", "07700900099", "", "", "", ""},
              Contact("True", "1", "Tom", "Father", "01632960002", "01632960022", "07700900002",
                      "tom@work.example"),
              Contact("True", "1", "Cy", "Gran", "", "", "07700900004")};
  Add();
  // A lower-case flag fails; a contact without names leaves its slot free for the next;
  // priority does not reorder; the third passing contact is logged.
  EXPECT_EQ(
      "Mother|Ann|Father|Tom|01632960001|07700900001|07700900002||01632960022|tom@work.example|"
      "Mother Home|Mother Mobile|Father Mobile||Father Work|Father Work|POL\n",
      Row());
  EXPECT_TRUE(Logged("ul0: 15: ul1: 5\n"));
  EXPECT_EQ(1u, CountLogged("Failed validation: ParResp="));
  EXPECT_TRUE(Logged("Failed validation: ParResp=True Desc=Gran ContactPrior=1"));
  const auto asked = components->state().CallsOf("sims7.GetParentData");
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ((std::vector<std::string>{"4711", "0"}), asked[0].args);
  EXPECT_EQ("4711|Smith|AM|N|P1|Red|3|0\n",
            Local("SELECT RecID, Surname, Session, Marks, ParRecID, House, Language, Block1 FROM "
                  "CurrentDay"));
  EXPECT_EQ("4711\n", Selected());
}

TEST_F(Sims7Contacts, SettingsChooseContactsAndNumbers) {
  Exec("INSERT INTO CMISRelations (RelCode, RelName, Selected) VALUES ('M', 'Mother', 1)");
  Exec("INSERT INTO CMISRelations (RelCode, RelName, Selected) VALUES ('F', 'Father', 0)");
  const TextTable contacts = {
      Contact("False", "1", "Ann", "Mother", "01632960001", "01632960011", "07700900001", "",
              "ann@home.example"),
      Contact("True", "1", "Tom", "Father", "01632960002", "", "07700900002"),
      Contact("True", "3", "Mo", "Mother", "", "", "07700900003"),
      // Shorter than the bridge's fifteen fields: the rest reads as empty.
      {"True", "2", "Sue", "Short", "Ms", "", "", "Mother", "01632960005"}};
  struct Case {
    int parResp, ignoreHome, ignoreEmail;
    const char* row;
  } cases[] = {
      // Relationship rule: a selected relationship of priority 1 or 2 only.
      {1, 0, 0,
       "Mother|Ann|Mother|Sue|01632960001|07700900001||01632960011||ann@home.example|Mother "
       "Home|Mother Mobile||Mother Work||Mother Home|POL\n"},
      {1, 1, 1,
       "Mother|Ann|Mother|Sue||07700900001||01632960011|||"
       "|Mother Mobile||Mother Work|||POL\n"},
      // Responsibility rule: the flag must be exactly True; the second slot's home number
      // has no column.
      {0, 0, 0,
       "Father|Tom|Mother|Mo|01632960002|07700900002|07700900003||||Father Home|Father "
       "Mobile|Mother Mobile||||POL\n"},
      // Any other rule takes nobody, and the row is still written.
      {2, 0, 0, "||||||||||||||||\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parResp * 100 + c.ignoreHome * 10 + c.ignoreEmail);
    Exec("DELETE FROM CurrentDay");
    Doc().ParResp = c.parResp;
    Doc().IgnoreHomNos = c.ignoreHome;
    Doc().IgnoreEmail = c.ignoreEmail;
    Bridge() = contacts;
    Add();
    EXPECT_EQ(c.row, Row());
  }
}

TEST_F(Sims7Contacts, RefreshRewritesOnlyTheContacts) {
  Doc().ParResp = 0;
  Bridge() = {Contact("True", "1", "Ann", "Mother", "", "", "07700900001")};
  Add("4711", "URD");
  Exec("UPDATE CurrentDay SET Block2 = 1, Status = 'OK'");
  Bridge() = {Contact("True", "1", "Bo", "Father", "", "", "07700900009")};
  Doc().GetParentDataAndSave("4711", "", "", "", "", "", "", "", "", 1, "", "", "");
  EXPECT_EQ("Smith|AM|N|Father|Bo|07700900009|Father Mobile|0|POL|OK\n",
            Local("SELECT Surname, Session, Marks, Relationship1, ContactFirstName, Phone2, "
                  "Phone2Desc, Block2, MotherTongue, Status FROM CurrentDay"));
  EXPECT_TRUE(Logged("Student/Parent data: [ContactLastName2]='', [DayPhone]=''"));
  // Another school's row of the same pupil id is left alone.
  Exec("UPDATE CurrentDay SET SchoolID = 6");
  Bridge() = {Contact("True", "1", "Cy", "Gran", "", "", "07700900010")};
  Doc().GetParentDataAndSave("4711", "", "", "", "", "", "", "", "", 1, "", "", "");
  EXPECT_EQ("Bo\n", Local("SELECT ContactFirstName FROM CurrentDay"));
}

TEST_F(Sims7Contacts, NoContactsStillGiveTheRow) {
  Bridge() = {};
  Add();
  EXPECT_TRUE(Logged("No data found on TP7_GetParentData, RecID=4711"));
  EXPECT_TRUE(Logged("psa3 was NULL"));
  EXPECT_EQ("||||||||||||||||\n", Row());
  EXPECT_EQ("4711\n", Selected());
  // A pupil id that is not a number asks the bridge nothing; the row is still written.
  components->state().calls.clear();
  Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('A-1', 'Al', 'Dash')");
  Add("A-1");
  EXPECT_TRUE(components->state().CallsOf("sims7.GetParentData").empty());
  EXPECT_TRUE(Logged("Contacts not read from SIMS: the pupil id 'A-1' is not a whole number"));
  EXPECT_EQ("1\n", Local("SELECT COUNT(*) FROM CurrentDay WHERE RecID='A-1'"));
}

}  // namespace
