// The SIMS .net members of the SIMS reader on the stand-in objects: the log-in, the column
// readers and row walks, the requests, and the configuration writer's run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "mis/SIMS.h"
#include "platform/Prompter.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/platform/TempFolder.h"

namespace {

// The values are chosen for the readers' special cases: ampersands in names, blanks around the
// year and group, a null roll mode. Returned by value, so a test can also assign a fresh school
// over one it has changed.
fixture::School OnePupil() {
  fixture::School school;
  fixture::Pupil p;
  p.id = "1234";
  p.forename = "Se&an";
  p.surname = "O&Brien";
  p.year = "  7";
  p.reg = " 7B ";
  p.rollModeNull = true;
  // The pupil's only mark is a PM one, so the AM column has nothing to give and must read "-".
  p.marks.emplace_back();
  p.marks.back().date = "today";
  p.marks.back().session = "PM";
  p.marks.back().code = "N";
  school.pupils.push_back(p);
  fixture::Contact c;
  c.id = "9001";
  c.title = "Mr & Mrs";
  c.forename = "Pat";
  c.surname = "O&Brien";
  c.responsibility = "T";
  // The first field is the pupil's id, which ties this contact to GetParentalContacts(1234); the
  // third, "PAM", comes back as the relation code.
  c.links.push_back({"1234", "1", "PAM", "Mother", "1"});
  school.contacts.push_back(c);
  return school;
}

// Here the components are a plain member built from OnePupil, and gtest makes a new fixture for
// each test, so changes to the school or the faults do not reach the next test.
class MisSimsNet : public ::testing::Test {
 protected:
  void SetUp() override { pv::SetMisComponents(&components); }
  void TearDown() override { pv::SetMisComponents(nullptr); }
  standin::CFixtureMisComponents components{OnePupil()};
  pv::CScriptedPrompter prompter;
};

TEST_F(MisSimsNet, ColumnReadersGiveTheirTextsOrTheirFailureValues) {
  CSIMS sims(&prompter);
  sims.SetApplicationId("{APP}");
  // The handle returned here is passed to the later requests; 0 would mean that the log-in failed.
  const long session = sims.Login("user", "pw", "PC1");
  ASSERT_NE(0, session);
  // The application id set beforehand goes first, and "PC1", the last argument of Login, moves
  // ahead of the user and password.
  EXPECT_EQ((std::vector<std::string>{"{APP}", "ATW", "W", "PC1", "user", "pw"}),
            components.state().CallsOf("sims.Login")[0].args);
  ASSERT_EQ(1, sims.GetStudentRecordset(session));
  EXPECT_EQ(1, sims.CountStudentRows());
  EXPECT_EQ("1234", sims.GetStudentPersonID());
  // The ampersand is dropped and nothing takes its place: "O&Brien" becomes "OBrien". In the
  // contact's title below, the blanks on both sides stay, which leaves two in "Mr  Mrs".
  EXPECT_EQ("OBrien", sims.GetStudentSurname());
  EXPECT_EQ("Sean", sims.GetStudentForename());
  // Leading blanks go, trailing ones stay.
  EXPECT_EQ("7", sims.GetStudentYearGroup());
  EXPECT_EQ("7B ", sims.GetStudentRegGroup());
  // Nulls: the roll mode reads "NULL", the AM mark "-", the house empty.
  EXPECT_EQ("NULL", sims.GetStudentRollMode());
  EXPECT_EQ("-", sims.GetStudentAMMark());
  EXPECT_EQ("N", sims.GetStudentPMMark());
  EXPECT_EQ("", sims.GetStudentHouse());
  EXPECT_EQ("NULL", sims.GetStudentDateOfLeaving());
  // The move past the last row works; there every reader gives its failure value, and the
  // next move ends the walk.
  EXPECT_EQ(0, sims.NextStudentRow());
  EXPECT_EQ("", sims.GetStudentPersonID());
  EXPECT_EQ("-", sims.GetStudentAMMark());
  EXPECT_EQ(1, sims.NextStudentRow());
  // Reaching the end is not a failure. LastFailure is what tells a finished walk from one that
  // broke off, as both answer 1.
  EXPECT_FALSE(sims.LastFailure());

  ASSERT_EQ(1, sims.GetParentalContacts(1234, session));
  EXPECT_EQ("Mr  Mrs", sims.GetContactTitle());
  EXPECT_EQ("OBrien", sims.GetContactSurname());
  EXPECT_EQ("T", sims.GetContactParentalResponsibility());
  EXPECT_EQ("PAM", sims.GetContactRelationCode());
  EXPECT_EQ("", sims.GetContactWorkEmail());
  EXPECT_EQ(0, sims.NextContactRow());
  EXPECT_EQ(1, sims.NextContactRow());
}

TEST_F(MisSimsNet, EmptyRecordsetAndFailingMoves) {
  CSIMS sims(&prompter);
  const long session = sims.Login("user", "pw", "PC1");
  components.state().school.pupils.clear();
  // A school without pupils still gives a recordset, hence the 1; the row count is 0 and the first
  // move already ends the walk.
  ASSERT_EQ(1, sims.GetStudentRecordset(session));
  EXPECT_EQ(0, sims.CountStudentRows());
  EXPECT_EQ(1, sims.NextStudentRow());
  // Two pupils, the move after the first failing: the walk is over and says why.
  components.state().school = OnePupil();
  // With a second row waiting, a 1 from the first move can only come from the fault, not from the
  // end of the rows.
  components.state().school.pupils.push_back(components.state().school.pupils[0]);
  components.Fail("sims.StudentsMoveNext", "com-error", 1);
  ASSERT_EQ(1, sims.GetStudentRecordset(session));
  EXPECT_EQ(1, sims.NextStudentRow());
  EXPECT_TRUE(sims.LastFailure());
  // No session: no recordset, and nothing shown.
  EXPECT_EQ(0, sims.GetStudentRecordset(0));
  EXPECT_EQ(0, sims.GetParentalContacts(1234, 0));
  // Covers the whole test: neither the failed move nor the requests without a session showed a
  // message.
  EXPECT_TRUE(prompter.Calls().empty());
}

TEST_F(MisSimsNet, LogInFailuresAndLogOut) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"not registered", [&] { components.state().unavailable = {"sims"}; },
       "Exception occured while logging into SIMS - CoCreateInstance"},
      {"out of memory", [&] { components.Fail("sims.Login", "out-of-memory", 1); },
       "Memory exception detected  - login"},
      {"COM error",
       [&] { components.FailCom("sims.Login", 0x80004005L, "Unspecified error", "", "", 1); },
       "Exception occured while logging into SIMS - please refer to Parvisto Knowledgebase KB194 "
       "\nGo to >Help>Online Knowledgebase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter = pv::CScriptedPrompter();
    c.fault();
    CSIMS sims(&prompter);
    EXPECT_EQ(0, sims.Login("user", "pw", "PC1"));
    ASSERT_EQ(1u, prompter.Calls().size());
    EXPECT_EQ(c.shown, prompter.Calls()[0].text);
    // Unlike the counted faults, this list is not used up by a call, so left in place it would
    // make the next row fail as "not registered" too.
    components.state().unavailable.clear();
    // Logging out of no session only lets the log-in object go.
    components.state().calls.clear();
    sims.Logout(0);
    EXPECT_TRUE(components.state().CallsOf("sims.Logout").empty());
  }
  CSIMS sims(&prompter);
  const long session = sims.Login("user", "pw", "PC1");
  sims.Logout(session);
  ASSERT_EQ(1u, components.state().CallsOf("sims.Logout").size());
  EXPECT_EQ(std::to_string(session), components.state().CallsOf("sims.Logout")[0].args[0]);
}

TEST_F(MisSimsNet, RequestsAndOneMarksWriteBack) {
  CSIMS sims(&prompter);
  const long session = sims.Login("user", "pw", "PC1");
  ASSERT_TRUE(sims.GetTelephoneNumbers("1234", session));
  // The request is compared as one whole text, since the adjacent literals join into a single
  // string. The person's id is placed in a single-quoted attribute.
  EXPECT_EQ(
      "<?xml version='1.0' encoding='utf-8' ?><IrboPerson_XmlGetTelephoneNumbersRequest><Persons>"
      "<Person id='1234'/></Persons></IrboPerson_XmlGetTelephoneNumbersRequest>",
      components.state().CallsOf("sims.PersonXml")[0].args[1]);
  ASSERT_TRUE(sims.GetAttendanceCodes(session));
  EXPECT_EQ(
      "<?xml version='1.0' ?><IrboAttendance_XmlGetAttendanceCodesRequest>"
      "</IrboAttendance_XmlGetAttendanceCodesRequest>",
      components.state().CallsOf("sims.AttendanceXml")[0].args[1]);
  // The mark goes as its first byte; an empty mark as 0.
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March and the write must carry "2024-03-05". The hour, 15, does
  // not appear among the recorded arguments.
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 15;
  tm.tm_isdst = -1;
  EXPECT_EQ(1, sims.WriteSessionMark(1234, std::mktime(&tm), "AM", "O", session));
  // Session 0 makes the answer 0, yet the call is still recorded: unlike the recordset requests,
  // the size of two below shows that it reaches the component.
  EXPECT_EQ(0, sims.WriteSessionMark(1234, std::mktime(&tm), "PM", "", 0));
  const auto writes = components.state().CallsOf("sims.WriteSessionMark");
  ASSERT_EQ(2u, writes.size());
  // 79 is the character code of "O", the mark's first byte.
  EXPECT_EQ((std::vector<std::string>{std::to_string(session), "1234", "2024-03-05", "AM", "79"}),
            writes[0].args);
  EXPECT_EQ("0", writes[1].args[4]);
  // A failing write says so.
  components.Fail("sims.WriteSessionMark", "other", 1);
  EXPECT_EQ(0, sims.WriteSessionMark(1234, std::mktime(&tm), "AM", "O", session));
  // The one message belongs to the faulted write; the write with session 0 also answered 0 but
  // showed nothing.
  ASSERT_EQ(1u, prompter.Calls().size());
  EXPECT_EQ("Update Failed", prompter.Calls()[0].text);
}

TEST(MisSimsFiles, ConnectIniAndTheConfigurationWriter) {
  TempFolder folder;
  const std::string simsNet = folder.File("SIMS .net");
  std::filesystem::create_directories(simsNet);
  // Nonzero means missing, so the folder alone is not enough and 0 is the good answer once the
  // file exists.
  EXPECT_NE(0, IsConnectIniMissing(simsNet));
  folder.Write("SIMS .net/connect.ini", "[Connect]\r\n");
  EXPECT_EQ(0, IsConnectIniMissing(simsNet));

  CSIMS sims;
  // The folder exists but holds no program yet, so the run answers 0; the same call gives 1 after
  // the copy.
  EXPECT_EQ(0, sims.RunCorvasin(simsNet));
  std::filesystem::copy_file(std::string(PV_FAKES_DIR) + "/Corvasin.exe",
                             simsNet + "/Corvasin.exe");
  const std::string record = folder.File("runs.txt");
  // The fake program inherits this variable and writes its run to the named file. It is unset
  // straight after the run so that later tests in this process do not record there.
  setenv("PV_FAKE_RECORD", record.c_str(), 1);
  EXPECT_EQ(1, sims.RunCorvasin(simsNet));
  unsetenv("PV_FAKE_RECORD");
  // One line: the folder, the program, then its 28 arguments.
  std::string line = TempFolder::Read(record);
  ASSERT_FALSE(line.empty());
  // Drops the line end, which would otherwise stay on the last field and spoil the "/QUIET"
  // comparison.
  line.pop_back();
  std::vector<std::string> fields;
  // Splits at tabs, keeping empty fields. For "a", tab, "b" the first pass takes "a" and sets
  // start to 2; the second finds no tab, takes the rest and leaves. The huge length that npos then
  // gives is cut by substr to the end of the line.
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  ASSERT_EQ(30u, fields.size());
  EXPECT_EQ("/APPLICATION:ParvistoSIMS.EXE", fields[2]);
  EXPECT_EQ("/REFERENCE:AbstractProcesses.dll", fields[3]);
  // A file name with a blank must arrive as one argument; split at the blank, it would raise the
  // count above 30 and shift the fields after it.
  EXPECT_EQ("/REFERENCE:Student Processes.dll", fields[26]);
  EXPECT_EQ("/REFERENCE:Student Entities.dll", fields[27]);
  EXPECT_EQ("/REFERENCE:ThirdPartyProcesses.dll", fields[28]);
  EXPECT_EQ("/QUIET", fields[29]);
}

}  // namespace
