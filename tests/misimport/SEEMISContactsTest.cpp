// Contacts staged in SEEMISParent into the pupil's call-list row, in the pupil-keyed
// layout (G2, SEEMIS, Vadide Zuzuze) and the contact-keyed one (Progresso, TeacherCentre),
// with SEEMISParent filled directly as the report and helper importers fill it.
#include <gtest/gtest.h>

#include "tests/misimport/MisImportDb.h"

namespace {

// Stages parent rows in SEEMISParent, has the document turn them into a call-list row in
// CurrentDay, and compares that row as text through this query. Values are joined by a bar and a
// row ends in a line break, so an expected string has to follow the column order here. The
// fixture's helpers write the staged rows and make the call, while the tests first change settings
// such as ParResp and Language on the shared document. SetUp puts pupil P1 into Temp2, where the
// call marks it as selected.
const char* const kRow =
    "SELECT RecID, Session, Marks, ContactTitle, ContactFirstName, ContactLastName, "
    "Relationship1, ContactFirstName2, ContactLastName2, Relationship2, DayPhone, Phone2, "
    "Phone3, Phone4, Phone5, Email, Phone1Desc, Phone2Desc, Phone3Desc, Phone4Desc, Phone5Desc, "
    "EmailDesc, MotherTongue, Language, Block1, ParRecID, IFNULL(Status, '') FROM CurrentDay "
    "ORDER BY "
    "DOSRecID";

class SEEMISContactsTest : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    Exec("INSERT INTO Temp2 (RecID, Forename, Surname, Selected) VALUES ('P1','Amy','Ash',0)");
  }
  // Par1 then Par2: first name, last name, title, home, mobile, work, e-mail, relationship.
  void PupilRow(const std::string& recId, const std::string& par1, const std::string& par2) {
    // Both lists go into the statement as they are, so each needs eight SQL values in column
    // order, quotes included.
    Exec(
        "INSERT INTO SEEMISParent (RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, "
        "Par1MobileNo, Par1WorkNo, Par1Email, Par1Rel, Par2FirstName, Par2LastName, Par2Title, "
        "Par2HomeNo, Par2MobileNo, Par2WorkNo, Par2Email, Par2Rel) VALUES ('" +
        recId + "'," + par1 + "," + par2 + ")");
  }
  // recId is the contact's own id here, not the pupil's, and the Par2 columns stay unset because
  // one row holds one person.
  void ContactRow(const std::string& recId, const std::string& par1) {
    Exec(
        "INSERT INTO SEEMISParent (RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, "
        "Par1MobileNo, Par1WorkNo, Par1Email, Par1Rel) VALUES ('" +
        recId + "'," + par1 + ")");
  }
  // 'PR' comes back in ParRecID, and the closing '3' in Language when the Language setting is 1.
  void ByPupil(int update = 0, const std::string& session = "AM") {
    Doc().AddStudentFromSEEMISParent("P1", "Ash", "Amy", "7B", "7", "B", session, "N", "PR", update,
                                     "Red", "3");
  }
  // first and second name SEEMISParent rows by RecID, and first also ends up in ParRecID.
  void ByContact(const std::string& first, const std::string& second, int update = 0) {
    Doc().AddStudentFromSEEMISContacts("P1", "Ash", "Amy", "7B", "7", "B", "AM", "N", first, second,
                                       update, "Red", "3");
  }
};

const char* const kMum = "'Meg','Ash','Mrs','0163 1','0770 1','0163 9','meg@x.org','Mother'";
const char* const kDad = "'Dan','Ash','Mr','0163 2','0770 2','0163 8','dan@x.org','Father'";

// The home number comes from the first staged contact alone, so Dan's 0163 2 appears in no result.
// Mobiles go to Phone2 and Phone3, work numbers to Phone4 and Phone5. Phone labels use the
// relationship of whoever ends up first: Dan's 0770 2 reads 'Mother 1 Mobile', and once he moves
// up, the nameless contact's 0163 1 reads 'Father 1 Home'. The e-mail label follows the owner of
// the address instead.
TEST_F(SEEMISContactsTest, ByPupilFollowsTheSettings) {
  struct Case {
    const char* name;
    std::string par1, par2;
    int parResp, ignoreMob, ignoreEmail, language;
    std::string expected;
  } cases[] = {
      {"both contacts", kMum, kDad, 0, 0, 0, 1,
       "P1|AM|N|Mrs|Meg|Ash|Mother|Dan|Ash|Father|0163 1|0770 1|0770 2|0163 9|0163 8|meg@x.org|"
       "Mother 1 Home|Mother 1 Mobile|Mother 1 Mobile|Mother 1 Work|Mother 1 Work|Mother Email|-|"
       "3|0|PR|\n"},
      {"first without names gives way; home number stays", "'','','','0163 1','','','',''", kDad, 0,
       0, 0, 1,
       "P1|AM|N|Mr|Dan|Ash|Father||||0163 1|0770 2||0163 8||dan@x.org|Father 1 Home|Father 1 "
       "Mobile||Father 1 Work||Father Email|-|3|0|PR|\n"},
      {"mobiles ignored, e-mail from the second",
       "'Meg','Ash','Mrs','0163 1','0770 1','','','Mother'", kDad, 0, 1, 0, 0,
       "P1|AM|N|Mrs|Meg|Ash|Mother|Dan|Ash|Father|0163 1||||0163 8|dan@x.org|Mother 1 Home|||"
       "|Mother 1 Work|Father Email|-|0|0|PR|\n"},
      {"ParResp 2 keeps only the relationships", kMum, kDad, 2, 0, 0, 1,
       "P1|AM|N||||Mother|||Father|||||||||||||-|3|0|PR|\n"},
      {"e-mail ignored; empty relationship", "'Meg','Ash','Mrs','0163 1','','','meg@x.org',''",
       "'','','','','','','',''", 1, 0, 1, 1,
       "P1|AM|N|Mrs|Meg|Ash|||||0163 1||||||1 Home||||||-|3|0|PR|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset a second CurrentDay row would join the compared text, and Selected would
    // still be -1 from the case before.
    Exec("DELETE FROM SEEMISParent; DELETE FROM CurrentDay; UPDATE Temp2 SET Selected=0");
    PupilRow("P1", c.par1, c.par2);
    Doc().ParResp = c.parResp;
    Doc().IgnoreMobNos = c.ignoreMob;
    Doc().IgnoreEmail = c.ignoreEmail;
    Doc().Language = c.language;
    ByPupil();
    EXPECT_EQ(c.expected, Local(kRow));
    EXPECT_EQ("-1\n", Local("SELECT Selected FROM Temp2 WHERE RecID='P1'"));
  }
  Doc().IgnoreMobNos = Doc().IgnoreEmail = 0;
}

// A row is added even when nothing is staged. Language then keeps the 3 passed in although the
// setting is 0, whereas a staged row under the same setting gives 0.
TEST_F(SEEMISContactsTest, ByPupilWithoutRowKeepsTheCallersLanguage) {
  Doc().Language = 0;
  ByPupil();
  EXPECT_EQ("P1|AM|N||||||||||||||||||||-|3|0|PR|\n", Local(kRow));
  EXPECT_TRUE(Logged("Student/Parent data: (0,'P1','Ash','Amy','7B','7','B','AM','','5',"));
}

TEST_F(SEEMISContactsTest, UpdateReachesEverySessionOfTheSchoolOnly) {
  Doc().ParResp = 0;
  Doc().Language = 1;
  PupilRow("P1", kMum, kDad);
  // Two sessions of one school and one row of another. The call passes AM and N, yet the PM row
  // gets the contacts too and keeps its own mark L and status, while Block1 goes from 1 to 0 in
  // both.
  Exec(
      "INSERT INTO CurrentDay (RecID, SchoolID, Session, Marks, Status, Block1, "
      "ContactFirstName, CallID) VALUES ('P1',5,'AM','N','UNABLE to Call',1,'Old',0),"
      "('P1',5,'PM','L','Ready to Call',1,'Old',0),('P1',6,'AM','N','Ready',1,'Other',0)");
  ByPupil(1);
  EXPECT_EQ(
      "AM|N|UNABLE to Call|Meg|Dan|0|0770 1|Mother 1 Mobile\n"
      "PM|L|Ready to Call|Meg|Dan|0|0770 1|Mother 1 Mobile\n"
      "AM|N|Ready|Other||1||\n",
      Local("SELECT Session, Marks, Status, ContactFirstName, IFNULL(ContactFirstName2, ''), "
            "Block1, IFNULL(Phone2, ''), IFNULL(Phone2Desc, '') FROM CurrentDay ORDER BY "
            "DOSRecID"));
  EXPECT_TRUE(Logged("Student/Parent data: [ContactLastName2]='Ash',[DayPhone]='0163 1',"));
}

TEST_F(SEEMISContactsTest, ByContactTakesTheFirstParentRowFirst) {
  Doc().ParResp = 0;
  Doc().Language = 1;
  // The second parent's row stands first in the table; the first parent still leads.
  ContactRow("C2", kDad);
  ContactRow("C1", kMum);
  ByContact("C1", "C2");
  // The same row as for both contacts in the pupil-keyed layout, except that ParRecID holds C1.
  EXPECT_EQ(
      "P1|AM|N|Mrs|Meg|Ash|Mother|Dan|Ash|Father|0163 1|0770 1|0770 2|0163 9|0163 8|meg@x.org|"
      "Mother 1 Home|Mother 1 Mobile|Mother 1 Mobile|Mother 1 Work|Mother 1 Work|Mother Email|-|"
      "3|0|C1|\n",
      Local(kRow));
  EXPECT_EQ("Mother", Doc().m_PupilContact.Relationship1);
}

// A contact that is passed over still uses up its place: with C3 skipped, Dan becomes the first
// contact, but his mobile stays in Phone3 and no home number is stored. A first row that is
// overwritten gives its place up, so with C4 Dan's 0163 2 and 0770 2 land in DayPhone and Phone2.
TEST_F(SEEMISContactsTest, ByContactCases) {
  struct Case {
    const char* name;
    std::string first, second;
    int parResp;
    std::string expected;  // names, relationships, home and mobiles
  } cases[] = {
      {"no second contact (\"0\")", "C1", "0", 0, "Meg|Ash|Mother|||0163 1|0770 1|\n"},
      {"no rows at all", "C8", "C9", 0, "|||||||\n"},
      {"ParResp 1 passes over a contact without relationship; its home number stays unused", "C3",
       "C2", 1, "Dan|Ash|Father||||0770 2|\n"},
      {"first row without a last name is overwritten by the second", "C4", "C2", 0,
       "Dan|Ash|Father|||0163 2|0770 2|\n"},
  };
  ContactRow("C1", kMum);
  ContactRow("C2", kDad);
  ContactRow("C3", "'Sue','Ash','Ms','0163 3','0770 3','','',''");
  ContactRow("C4", "'Sue','','Ms','0163 4','0770 4','','','Aunt'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM CurrentDay");
    Doc().ParResp = c.parResp;
    ByContact(c.first, c.second);
    EXPECT_EQ(c.expected,
              Local("SELECT ContactFirstName, ContactLastName, Relationship1, ContactFirstName2, "
                    "Relationship2, DayPhone, Phone2, Phone3 FROM CurrentDay"));
  }
}

}  // namespace
