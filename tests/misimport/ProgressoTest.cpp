// Progresso contacts: the fake helper program writes ParentContacts.xml from the fixture
// school; its contacts become contact-keyed SEEMISParent rows and the pupils' links.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/misimport/MisImportDb.h"

namespace {

// Loads Progresso contacts either through a fake helper program or from a hand-written
// ParentContacts.xml, and checks the staged contacts, the two link columns of the pupils and the
// log. SetUp puts the helper into the program folder and steers it through environment variables.
// It fills Temp2 before any load, because the links are written onto pupil rows that already
// exist. Tests that set CallProgressoApp to 0 skip the helper and read whatever file lies in the
// folder.
class ProgressoTest : public MisImportDb {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    Kind(16, 5);
    // The helper gets this as two arguments, PRG and 42, as its record in runs.txt shows.
    Doc().G2Un = "PRG 42";
    std::filesystem::create_directories(Prog("Progresso"));
    std::filesystem::copy_file(PV_FAKE_FENNIMOR, Prog("Progresso/Fennimor.exe"));
    setenv("PV_FIXTURE_SCHOOL", PV_FIXTURE_SCHOOL, 1);
    setenv("PV_FAKE_RECORD", Prog("runs.txt").c_str(), 1);
    // The environment belongs to the whole process, so a value left by an earlier test would make
    // the helper hang or break here.
    unsetenv("PV_FAKE_HANG_MS");
    unsetenv("PV_FAKE_BROKEN");
    // The names go into the SQL text unescaped; the fixed surname keeps an apostrophe in a fixture
    // surname from ending the string early.
    for (const fixture::Pupil& p : components->state().school.pupils)
      Exec("INSERT INTO Temp2 (RecID, Forename, Surname) VALUES ('" + p.id + "','" + p.forename +
           "','Xy')");
  }
  std::string Links() {
    return Local("SELECT RecID, ParentRecID, ParentRecID2 FROM Temp2 ORDER BY RecID");
  }
};

// Each line holds a pupil and the two contact slots, where 0 is an empty slot. Pupils 4714 to 4716
// share contact 9008 and 4720 has none, so ten pupils need only eight contacts.
const char* const kFixtureLinks =
    "4711|9001|9002\n4712|9003|0\n4713|9004|0\n4714|9008|0\n4715|9008|0\n4716|9008|0\n"
    "4717|9005|0\n4718|9006|0\n4719|9007|0\n4720|0|0\n";

TEST_F(ProgressoTest, HelperRunsAndItsContactsAreStaged) {
  EXPECT_EQ(8, Doc().GetParentContactDataProgresso());
  EXPECT_EQ(kFixtureLinks, Links());
  EXPECT_EQ(
      "9001|Mary|Smith|Mrs|01632960001|07700900001||mary.smith@example.org|Mother|1\n"
      "9002|John|Smith|Mr||07700900002||john.smith@example.com|Father|2\n",
      Local("SELECT RecID, Par1FirstName, Par1LastName, Par1Title, Par1HomeNo, "
            "Par1MobileNo, Par1WorkNo, Par1Email, Par1Rel, Par1ContactNo FROM SEEMISParent "
            "WHERE RecID < '9003' ORDER BY RecID"));
  EXPECT_EQ("8\n", Local("SELECT COUNT(*) FROM SEEMISParent"));
  // Run by full path with an argument vector, in the program folder.
  EXPECT_EQ(std::filesystem::canonical(Prog("")).string() + "\tPRG\t42\tcontacts\n",
            Read(Prog("runs.txt")));
  EXPECT_TRUE(Logged("ParentContacts.xml load ok\r\n"));

  // The staged rows give the call-list row of the contact-keyed reader.
  Doc().ParResp = 0;
  // The pupil's two links lead to the staged rows: Phone2 is the mobile number of the first
  // contact and Phone3 that of the second.
  EXPECT_EQ(1, Doc().AddStudent("4711", "AM", "N"));
  EXPECT_EQ("Mary|Mother|John|Father|01632960001|07700900001|07700900002\n",
            Local("SELECT ContactFirstName, Relationship1, ContactFirstName2, Relationship2, "
                  "DayPhone, Phone2, Phone3 FROM CurrentDay"));
}

TEST_F(ProgressoTest, SwitchedOffReadsTheExistingFile) {
  Doc().CallProgressoApp = 0;
  EXPECT_EQ(0, Doc().GetParentContactDataProgresso());  // no file yet
  // The helper records each run in this file, so its absence proves that it was not started.
  EXPECT_FALSE(Exists(Prog("runs.txt")));
  // Spaces inside a group are dropped, so 47 11 means pupil 4711. The contact's own row takes its
  // relationship and number from the first group, Aunt and 2.
  WriteProg("ParentContacts.xml",
            "<R><Contact><ContactID>C1</ContactID><Surname>Day</Surname><Relationship>(Aunt, 2 ,47 "
            "11)(Uncle,3,4712)</Relationship></Contact></R>");
  // With both columns set to NULL, the zeros found below must have been written by the load.
  Exec("UPDATE Temp2 SET ParentRecID=NULL, ParentRecID2=NULL");
  EXPECT_EQ(1, Doc().GetParentContactDataProgresso());
  EXPECT_FALSE(Exists(Prog("runs.txt")));
  EXPECT_EQ("C1|Day|Aunt|2\n",
            Local("SELECT RecID, Par1LastName, Par1Rel, Par1ContactNo FROM SEEMISParent"));
  // Aunt has number 2 but fills the first slot, as it is free. Uncle has number 3, which gives no
  // link, so 4712 stays at 0. The 19 characters are the first two lines.
  EXPECT_EQ("4711|C1|0\n4712|0|0\n", Links().substr(0, 19));
}

TEST_F(ProgressoTest, FailedRunsNeverReadAStaleFile) {
  struct Case {
    const char* name;
    const char* env;
    const char* value;
  } cases[] = {
      {"broken file", "PV_FAKE_BROKEN", "1"},
      {"helper fails before writing", "PV_FIXTURE_SCHOOL", "/nonexistent.xml"},
      {"hang ends at the limit", "PV_FAKE_HANG_MS", "5000"},
  };
  const int programWait = Doc().m_nProgressoWaitMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the hang waits briefly; the other runs get the program's own limit, so that a
    // slow machine cannot turn them into time-outs.
    Doc().m_nProgressoWaitMs = std::string(c.env) == "PV_FAKE_HANG_MS" ? 500 : programWait;
    // A file from an earlier run lies ready each time; were it read after a failed run, STALE
    // would show up in both checks below.
    WriteProg("ParentContacts.xml",
              "<R><Contact><ContactID>STALE</ContactID><Relationship>"
              "(Mum,1,4711)</Relationship></Contact></R>");
    setenv(c.env, c.value, 1);
    EXPECT_EQ(0, Doc().GetParentContactDataProgresso());
    unsetenv(c.env);
    // The second case points this variable at a missing file and the line above removes it, so it
    // is set again for the next run.
    setenv("PV_FIXTURE_SCHOOL", PV_FIXTURE_SCHOOL, 1);
    EXPECT_EQ("0\n", Local("SELECT COUNT(*) FROM SEEMISParent"));
    EXPECT_EQ("4711|0|0\n", Links().substr(0, 9));
  }
  // After the last failed run no file is left, neither the stale one nor a partial one.
  EXPECT_FALSE(Exists(Prog("ParentContacts.xml")));
  EXPECT_TRUE(Logged("Fennimor.exe did not finish within 500 milliseconds and was stopped"));
}

TEST_F(ProgressoTest, PupilLinks) {
  // A group without commas yields an empty record but keeps its place, so Dad comes second. A
  // group with no relationship yields nothing, and one that is not closed is dropped. At most ten
  // groups are kept: K, the eleventh, is lost.
  struct Case {
    const char* text;
    const char* expected;  // relationship/number/pupil of the links, trailing empty ones left out
  } cases[] = {
      {"(Mother,1,1234)(Mother,2,1240)", "Mother/1/1234;Mother/2/1240;"},
      {"(Mother, 1 ,12 34)", "Mother/1/1234;"},
      {"(Mother 1 1234)(Dad,1,5)", "//;Dad/1/5;"},
      {"(,1,1234)", ""},
      {"(A,1,1)(B,1,2)(C,1,3)(D,1,4)(E,1,5)(F,1,6)(G,1,7)(H,1,8)(I,1,9)(J,1,10)(K,1,11)",
       "A/1/1;B/1/2;C/1/3;D/1/4;E/1/5;F/1/6;G/1/7;H/1/8;I/1/9;J/1/10;"},
      {"no links", ""},
      {"(Step Mum,2,7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Doc().ParsePupilLinks(c.text);
    std::string got;
    for (const ThreeStringRecord& l : Doc().m_ContactGroups)
      got += l.One + "/" + l.Two + "/" + l.Three + ";";
    while (got.size() >= 3 && got.compare(got.size() - 3, 3, "//;") == 0) got.erase(got.size() - 3);
    EXPECT_EQ(c.expected, got);
  }
}

TEST_F(ProgressoTest, LinkRulesFillTheTwoSlots) {
  Doc().CallProgressoApp = 0;
  // The first slot of this pupil already holds 0 instead of NULL. The load treats it as taken, so
  // contact B goes into the second slot.
  Exec("UPDATE Temp2 SET ParentRecID='0' WHERE RecID='4713'");
  WriteProg("ParentContacts.xml",
            "<R><Contact><ContactID>A</ContactID><Relationship>(Dad,2,4711)(Dad,2,4712)"
            "</Relationship></Contact>"
            "<Contact><ContactID>B</ContactID><EmailAddress>b@x</EmailAddress><Relationship>"
            "(Mum,1,4711)(Mum,1,4711)(Mum,1,4713)</Relationship></Contact>"
            "<Contact><ContactID>C</ContactID><Relationship>(Gran,1,4711)(Gran,3,4712)"
            "</Relationship></Contact>"
            "<Contact><ContactID>D</ContactID><Relationship>(Other,3,4714)</Relationship></Contact>"
            "<Contact><ContactID></ContactID><Relationship>(Lost,1,4715)</Relationship></Contact>"
            "<Contact><ContactID>A</ContactID><Relationship>(Dad,1,4716)</Relationship></Contact>"
            "</R>");
  // The result counts the contacts in the file, including D, the one without an ID and the
  // repeated A, though only three rows are staged.
  EXPECT_EQ(6, Doc().GetParentContactDataProgresso());
  // For 4711, A and B fill the slots in file order, B's repeated link adds nothing and C finds no
  // room. Number 3 gives no link, so 4712 does not get C and 4714 gets nobody. The repeated
  // contact A still links 4716.
  EXPECT_EQ("4711|A|B\n4712|A|0\n4713|0|B\n4714|0|0\n4715|0|0\n4716|A|0\n", Links().substr(0, 54));
  EXPECT_EQ(
      "A|Dad|2|\nB|Mum|1|b@x\nC|Gran|1|\n",
      Local("SELECT RecID, Par1Rel, Par1ContactNo, Par1Email FROM SEEMISParent ORDER BY RecID"));
}

}  // namespace

namespace {

// Puts the little-endian byte order mark first and a zero byte after each character, so A becomes
// 41 00. This holds for ASCII text only.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

TEST_F(ProgressoTest, ContactsFilesInOtherValidShapes) {
  Doc().CallProgressoApp = 0;
  // The ID is surrounded by line breaks and spaces that must not become part of the key, and the
  // root element has a namespace prefix while its children have none.
  const std::string pretty =
      "<p:Contacts xmlns:p=\"urn:progresso\">\r\n  <Contact>\r\n    <ContactID>\r\n      C1\r\n"
      "    </ContactID>\r\n    <Surname>Day</Surname>\r\n    <Relationship>(Aunt,1,4711)"
      "</Relationship>\r\n  </Contact>\r\n</p:Contacts>\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* surname;
  };
  // The Latin-1 byte EB is expected back as the UTF-8 pair C3 AB, so names are stored as UTF-8
  // whatever the file's encoding.
  const Case cases[] = {
      {"UTF-16LE with its mark",
       Utf16Le("<?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n" + pretty), "Day"},
      {"Latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Contacts><Contact>"
       "<ContactID>C1</ContactID><Surname>Zo\xEB</Surname><Relationship>(Aunt,1,4711)"
       "</Relationship></Contact></Contacts>",
       "Zo\xC3\xAB"},
      {"UTF-8 mark, pretty-printed, prefixed root", "\xEF\xBB\xBF" + pretty, "Day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases use contact C1, so a row or link left by the one before would hide a failed load.
    Exec("DELETE FROM SEEMISParent");
    Exec("UPDATE Temp2 SET ParentRecID=NULL, ParentRecID2=NULL");
    WriteProg("ParentContacts.xml", c.bytes);
    EXPECT_EQ(1, Doc().GetParentContactDataProgresso());
    EXPECT_EQ("C1|" + std::string(c.surname) + "|Aunt|1\n",
              Local("SELECT RecID, Par1LastName, Par1Rel, Par1ContactNo FROM SEEMISParent"));
    EXPECT_EQ("4711|C1|0\n", Links().substr(0, 10));
  }
  // A file in no valid shape is refused with a log line, and the rows already staged stay.
  for (const std::string& bytes :
       {std::string("<html><body>Error 500</body></html"), std::string("\x00\x01\x02\xFF", 4),
        std::string("<Contacts><Contact><ContactID>C9</Cont")}) {
    WriteProg("ParentContacts.xml", bytes);
    EXPECT_EQ(0, Doc().GetParentContactDataProgresso());
    // The row is that of the last valid file; a refused file neither removes it nor adds C9 from
    // the text that breaks off.
    EXPECT_EQ("C1\n", Local("SELECT RecID FROM SEEMISParent"));
  }
  EXPECT_TRUE(Logged("ParentContacts.xml could not be read: "));
}

}  // namespace
