// A CMIS pupil's address and salutation for letters: which contacts give them, the
// salutation sources, the cleaning and cutting of the stored values, and an existing row.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "cmis/CMIS.h"
#include "tests/cmis/CmisDb.h"

namespace {

// One contact linked to pupil S1. `resp` is the flag that decides whether the contact counts: in
// the cases below, one with "N" gives neither address nor salutation, whatever its priority.
struct ContactSpec {
  int id, priority;
  const char* resp;
  const char* address;
  const char* postCode;
  const char* salutation;
};

// One run of GetAddressData for S1: what CMIS holds, the salutation setting, and the expected
// return value and local Address row. `cmisSalutation` picks the source: 0 joins the contacts'
// salutations, 1 takes `postalTitle`, 2 takes `pupilSalut`. With 1 an empty title stays empty;
// neither the contact's "Mr Brown" nor "The Parents" stands in for it.
struct Case {
  const char* name;
  std::vector<ContactSpec> contacts;
  int cmisSalutation;
  const char* postalTitle;
  const char* pupilSalut;
  bool existingRow;
  int result;
  std::string row;  // StudentID|Addr1|Salutation|SchoolID
};

std::string Long(char c, size_t n) { return std::string(n, c); }

// The parameter is an index into Cases(), so a failing test is reported by number; the
// SCOPED_TRACE in the body adds the case's name.
class CmisAddressTest : public CmisDb, public ::testing::WithParamInterface<size_t> {};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"first and second contact at one address: the first's address, both salutations",
       {{11, 1, "Y", "1 High St", "AB1 2CD", "Mr Brown"},
        {12, 2, "Y", "1 High St", "AB1 2CD", "Mrs Brown"}},
       0,
       "",
       "",
       false,
       0,
       "S1|1 High St\r\nAB1 2CD|Mr Brown and Mrs Brown|5"},
      {"an empty first salutation stays empty",
       {{11, 1, "Y", "1 High St", "AB1 2CD", ""},
        {12, 2, "Y", "1 High St", "AB1 2CD", "Mrs Brown"}},
       0,
       "",
       "",
       false,
       0,
       "S1|1 High St\r\nAB1 2CD||5"},
      {"only a priority 2 contact counts",
       {{11, 1, "N", "1 High St", "AB1 2CD", "Mr Brown"},
        {12, 2, "Y", "2 Low Rd", "EF3 4GH", "Mrs Green"}},
       0,
       "",
       "",
       false,
       0,
       "S1|2 Low Rd\r\nEF3 4GH|Mrs Green|5"},
      {"equal priorities are taken in contact id order",
       {{14, 1, "Y", "4 Late Ln", "ZZ1 1ZZ", "Mr Late"},
        {13, 1, "Y", "3 Early Rd", "AA1 1AA", "Ms Early"}},
       0,
       "",
       "",
       false,
       0,
       "S1|3 Early Rd\r\nAA1 1AA|Ms Early and Mr Late|5"},
      {"the pupil record's postal title, even when empty",
       {{11, 1, "Y", "1 High St", "AB1 2CD", "Mr Brown"}},
       1,
       "",
       "The Parents",
       false,
       0,
       "S1|1 High St\r\nAB1 2CD||5"},
      {"the pupil record's salutation",
       {{11, 1, "Y", "1 High St", "AB1 2CD", "Mr Brown"}},
       2,
       "Mr B",
       "Dear Family",
       false,
       0,
       "S1|1 High St\r\nAB1 2CD|Dear Family|5"},
      {"no counting contact: an empty address, result 1",
       {{11, 1, "N", "1 High St", "X", "Mr"}},
       0,
       "",
       "",
       false,
       1,
       "S1|\r\n||5"},
      {"apostrophes removed",
       {{11, 1, "Y", "7 O'Neill Road", "AB1 2CD", "Mr O'Neill"}},
       0,
       "",
       "",
       false,
       0,
       "S1|7 ONeill Road\r\nAB1 2CD|Mr ONeill|5"},
      {"an existing row is updated; its school id stays",
       {{11, 1, "Y", "1 High St", "AB1 2CD", "Mr Brown"}},
       0,
       "",
       "",
       true,
       0,
       "S1|1 High St\r\nAB1 2CD|Mr Brown|99"},
      {"values longer than their columns are cut",
       {{11, 1, "Y", "", "", ""}},
       0,
       "",
       "",
       false,
       0,
       "S1|" + Long('a', 250) + "\r\n" + Long('p', 3) + "|" + Long('s', 200) + "|5"},
  };
  return cases;
}

}  // namespace

TEST_P(CmisAddressTest, AddressAndSalutation) {
  const Case& c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  // The word "cut" in a case's name switches on the long values and the log checks, so renaming
  // that case, or using the word in another name, changes what is tested.
  const bool cut = std::string(c.name).find("cut") != std::string::npos;
  CmisFixture f("2026", 0);
  CmisFixture::Pupil p;
  p.id = "S1";
  p.surname = "Brown";
  p.forename = "Bo";
  p.postalTitle = c.postalTitle;
  p.homeSalut = c.pupilSalut;
  f.AddPupil(p);
  for (const ContactSpec& s : c.contacts) {
    f.AddContact({s.id, "", "", "", "", "", "", ""});
    // The address and post code share 255 characters: 250 letters and the two of the line break
    // leave room for 3 of the 10 in the post code. The salutation goes from 260 to 200.
    if (cut)
      f.SetContactAddress(s.id, Long('a', 250), Long('p', 10), Long('s', 260));
    else
      f.SetContactAddress(s.id, s.address, s.postCode, s.salutation);
    f.AddRelContact("S1", s.id, s.priority, "PAR", s.resp);
  }
  OpenCmis(f, "", 0);
  Doc().CMISSalutation = c.cmisSalutation;
  // School id 99 differs from the 5 a new row gets, so the result shows whether the row was
  // updated or replaced.
  if (c.existingRow) Exec("INSERT INTO Address VALUES ('S1', 'old', 'old', 99)");
  EXPECT_EQ(c.result, CCMIS().GetAddressData("S1", &Doc()));
  // The query has no WHERE, so a second row left beside the expected one fails the comparison too.
  EXPECT_EQ(c.row + "\n", Local("SELECT StudentID, Addr1, Salutation, SchoolID FROM Address"));
  if (cut) {
    EXPECT_TRUE(Logged("Address of S1 cut to 255 characters"));
    EXPECT_TRUE(Logged("Salutation of S1 cut to 200 characters"));
  }
  // Holds for result 1 as well: a pupil with no counting contact gets an empty address without a
  // message.
  EXPECT_EQ(0u, Prompter().Calls().size());
}

// The end of the range is exclusive, giving indices 0 to 9 for the ten cases. It must follow the
// list: a case added without raising it never runs, and a higher end reads past the vector.
INSTANTIATE_TEST_SUITE_P(Cases, CmisAddressTest, ::testing::Range<size_t>(0, 10));

// Result 1 is also what a pupil without counting contacts gives, but there a blank row is stored
// silently. Here the failed read is logged and shown, and no Address row is written.
TEST_F(CmisDb, AddressWithoutTheRelationTableShowsTheContactError) {
  CmisFixture f("2026", 0);
  f.AddSql("DROP TABLE NSTURELCONTACTS;");
  OpenCmis(f, "", 0);
  EXPECT_EQ(1, CCMIS().GetAddressData("S1", &Doc()));
  EXPECT_TRUE(Logged("An error occured getting Parent Contact Data"));
  ASSERT_EQ(1u, Prompter().Calls().size());
  EXPECT_EQ(0u, Prompter().Calls()[0].text.find("Parvisto was unable to retrieve parent contact"));
  EXPECT_EQ("", Local("SELECT * FROM Address"));
}
