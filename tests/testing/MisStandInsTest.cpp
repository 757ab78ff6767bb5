// The MIS stand-ins: each component's shape of the fixture school, the record of calls
// and the faults raised on demand.
#include <gtest/gtest.h>

#include <ctime>
#include <pugixml.hpp>

#include "testing/misstandins/MisStandIns.h"

namespace {

// Loads the fixture school and pins the day, so that marks and dates do not depend on the clock.
// Each test gets its own components, and with them its own call record and faults.
std::unique_ptr<standin::CFixtureMisComponents> Fixture() {
  auto components = standin::CFixtureMisComponents::FromFile(PV_FIXTURE_SCHOOL);
  EXPECT_EQ(components->LoadError(), "");
  components->state().today = "2026-12-17";
  return components;
}

// Reads a column of the current row. GetValue returns a failure that tests false on success, so an
// unknown column fails the test under its name, while an empty optional means the column is null.
std::optional<std::string> Value(IAdoRecordset& rs, const std::string& column) {
  std::optional<std::string> value;
  EXPECT_FALSE(rs.GetValue(column, &value)) << column;
  return value;
}

TEST(MisStandIns, FixtureFileReadsWholly) {
  auto c = Fixture();
  const fixture::School& school = c->state().school;
  EXPECT_EQ(school.pupils.size(), 10u);
  EXPECT_EQ(school.contacts.size(), 8u);
  EXPECT_EQ(school.lessonMonitor.size(), 8u);
  EXPECT_TRUE(school.FindPupil("4715")->rollModeNull);
  EXPECT_EQ(school.FindPupil("4712")->house, "Blue & Gold");
  EXPECT_EQ(school.ContactsOf("4711").size(), 2u);
  // Three ways for loading to go wrong, each reported by a false result: XML that breaks off, a
  // wrong root element, and a file that does not exist.
  fixture::School broken;
  std::string error;
  EXPECT_FALSE(fixture::ParseSchool("<FixtureSchool><Pupil", &broken, &error));
  EXPECT_FALSE(fixture::ParseSchool("<Other/>", &broken, &error));
  EXPECT_FALSE(fixture::LoadSchool("/nonexistent/school.xml", &broken, &error));
}

TEST(MisStandIns, SimsNetServesRecordsetsAndXml) {
  auto c = Fixture();
  long session = 0;
  // Success takes both a false failure and a session above 0. The later calls pass this session
  // on, so the test stops here if the login fails.
  ASSERT_FALSE(c->CreateSimsLogin()->Login("{app}", "ATW", "W", "PC1", "user", "pw", &session));
  EXPECT_GT(session, 0);
  auto reader = c->CreateSimsStudentReader();
  std::unique_ptr<IAdoRecordset> pupils;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026, the pinned
  // day. With tm_isdst at -1, mktime works out daylight saving itself.
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 17;
  tm.tm_isdst = -1;
  ASSERT_FALSE(reader->GetStudents(session, std::mktime(&tm), &pupils));
  ASSERT_TRUE(pupils);
  EXPECT_EQ(Value(*pupils, "person_id"), "4711");
  EXPECT_EQ(Value(*pupils, "roll_mode"), "On Roll");
  EXPECT_EQ(Value(*pupils, "studAM"), "N");
  EXPECT_EQ(Value(*pupils, "studPM"), std::nullopt);
  // The cursor starts on the first row, 4711, so four steps reach the fifth pupil.
  for (int i = 0; i < 4; ++i) pupils->MoveNext();
  EXPECT_EQ(Value(*pupils, "roll_mode"), std::nullopt);  // 4715 has a null roll mode
  std::optional<std::string> v;
  // An unknown column is a failure, unlike a null value, which succeeds with an empty optional.
  EXPECT_TRUE(pupils->GetValue("no_such_column", &v));

  std::unique_ptr<IAdoRecordset> contacts;
  ASSERT_FALSE(reader->GetContacts(session, 4711, &contacts));
  EXPECT_EQ(Value(*contacts, "relation_code"), "PAM");
  contacts->MoveNext();
  EXPECT_EQ(Value(*contacts, "priority"), "2");
  // Pupil 4711 has two contacts, so the second step moves past the last row.
  contacts->MoveNext();
  EXPECT_TRUE(contacts->IsEOF());

  std::optional<std::string> reply;
  ASSERT_FALSE(c->CreateSimsPersonReader()->XmlRequest(
      session, "<?xml version='1.0'?><R><Persons><Person id='9003'/></Persons></R>", &reply));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(reply->c_str()));
  EXPECT_EQ(doc.select_nodes("//Telephone").size(), 3u);
  ASSERT_FALSE(c->CreateSimsAttendanceReader()->XmlRequest(session, "<r/>", &reply));
  // Loading into the same document discards the earlier tree, so the count covers this reply
  // alone.
  ASSERT_TRUE(doc.load_string(reply->c_str()));
  EXPECT_EQ(doc.select_nodes("//AttendanceCode").size(), 5u);

  bool accepted = false;
  // The month is counted from 1 here, unlike in std::tm above. The mark goes in as a character and
  // is recorded as text.
  ASSERT_FALSE(c->CreateSimsStudentWriter()->WriteSessionMark(session, 4711, 2026, 12, 17, "AM",
                                                              'O', &accepted));
  EXPECT_TRUE(accepted);
  ASSERT_EQ(c->state().written.size(), 1u);
  EXPECT_EQ(c->state().written[0].mark, "O");
  // Arguments are recorded as text in call order, with the session first.
  EXPECT_EQ(c->state().CallsOf("sims.GetContacts")[0].args,
            (std::vector<std::string>{std::to_string(session), "4711"}));
}

TEST(MisStandIns, Sims7DerivesDocumentAndArrays) {
  auto c = Fixture();
  auto bridge = c->CreateSims7Bridge();
  std::string xml;
  ASSERT_FALSE(bridge->GetXmlStudents(&xml));
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  EXPECT_EQ(doc.select_nodes("//Student").size(), 10u);
  EXPECT_STREQ(doc.select_node("//Student[PersonID='4711']/YearGroup").node().text().get(),
               "Year 7");
  // A null roll mode leaves the element out altogether; it is not written as an empty one.
  EXPECT_FALSE(doc.select_node("//Student[PersonID='4715']/RollMode"));

  std::optional<TextTable> table;
  ASSERT_FALSE(bridge->GetParentData(4711, 0, &table));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ((*table)[0].size(), 15u);
  EXPECT_EQ((*table)[0][0], "True");
  EXPECT_EQ((*table)[0][7], "Mother");
  // A pupil without contacts gives a successful call and no table, not a table with zero rows.
  // Callers have to test the optional before they use it.
  ASSERT_FALSE(bridge->GetParentData(4720, 0, &table));
  EXPECT_FALSE(table);

  ASSERT_FALSE(bridge->GetSessionMarks(0, 0, 0, 0, 0, 0, "REGGP", "ALL", &table));
  ASSERT_TRUE(table);
  // Nine cells a row, with the mark, the session and the pupil in cells 0, 2 and 3. This is the
  // same AM mark N that the recordset gives for 4711 as studAM.
  EXPECT_EQ((*table)[0], (TextList{"N", "", "AM", "4711", "", "", "", "", ""}));
  ASSERT_FALSE(bridge->GetLessonMarks(0, 0, 0, 0, 0, 0, "REGGP", "ALL", 1, &table));
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)[0][0], "4718");

  std::optional<TextList> list;
  ASSERT_FALSE(bridge->GetStudentHomeLanguage(4712, &list));
  EXPECT_EQ(*list, (TextList{"4712", "Urdu", "URD"}));
  long count = 0;
  ASSERT_FALSE(bridge->GetStudentsCount(&count));
  EXPECT_EQ(count, 10);
  bool written = false;
  ASSERT_FALSE(
      bridge->WriteLessonMark(2026, 12, 17, 2026, 12, 17, "4718", 3, 7, "L", "bus", 10, &written));
  EXPECT_TRUE(written);
  // The two dates take arguments 0 to 5 and "4718" is 6, so index 7 holds the 3.
  EXPECT_EQ(c->state().CallsOf("sims7.WriteLessonMark")[0].args[7], "3");
}

// Callers pick cells by position, so the widths matter as much as the values: 22 cells for a pupil
// and 26 for a parent contact.
TEST(MisStandIns, G2TablesHaveTheirWidths) {
  auto c = Fixture();
  auto link = c->CreateG2Link();
  G2Arguments args;
  std::optional<TextTable> table;
  ASSERT_FALSE(link->GetPupils(args, "FULL", &table));
  ASSERT_EQ(table->size(), 10u);
  EXPECT_EQ((*table)[0].size(), 22u);
  ASSERT_FALSE(link->GetParentContacts(args, "FULL", &table));
  EXPECT_EQ((*table)[0].size(), 26u);
  EXPECT_EQ((*table)[0][2], "1");
  EXPECT_EQ((*table)[0][15], "2");
  EXPECT_EQ((*table)[0][13], "mary.smith@example.org");
  ASSERT_FALSE(link->GetAbsences(args, "N:O", "17/12/2026", "17/12/2026", &table));
  EXPECT_EQ((*table)[0], (TextList{"AM", "N", "17/12/2026", "Anna", "Smith", "4711"}));
}

// A fault is set under the component and method name with the number of calls it lasts. A call
// meets its failure until that number is used up, after which the normal answer returns.
TEST(MisStandIns, FaultsComeOnDemandAndRunOut) {
  auto c = Fixture();
  c->Fail("sims.Login", "refuse-login", 1);
  c->Fail("sims7.GetXmlStudents", "general-exception", 1);
  c->Fail("g2.GetPupils", "no-result", 1);
  c->ErrorRow("g2.GetParentContacts", {"ERROR", "Bad scope"}, 1);
  c->FailCom("sims7.GetRelationshipCodes", static_cast<long>(0x80004005L), "Unspecified error",
             "PV_SIMSDOTNET", "bridge down", 2);
  // Starts at a value no refusal would give, so the 0 below shows that the refused login wrote to
  // it.
  long session = 99;
  c->CreateSimsLogin()->Login("", "", "", "", "", "", &session);
  EXPECT_EQ(session, 0);
  std::string xml;
  c->CreateSims7Bridge()->GetXmlStudents(&xml);
  // The failure text arrives in place of the XML. Only its first 25 characters, the length of the
  // expected text, are compared.
  EXPECT_EQ(xml.substr(0, 25), "General exception occured");
  std::optional<TextTable> table;
  auto link = c->CreateG2Link();
  // With no-result the call itself succeeds, and only the empty optional tells the caller that
  // nothing came.
  EXPECT_FALSE(link->GetPupils(G2Arguments(), "FULL", &table));
  EXPECT_FALSE(table);
  link->GetParentContacts(G2Arguments(), "FULL", &table);
  EXPECT_EQ((*table)[0][0], "ERROR");
  // The error row was set with two cells and comes back padded to the normal width of 26, so code
  // that reads later cells stays within the row.
  EXPECT_EQ((*table)[0].size(), 26u);
  // Each pass asks for a bridge again and the fault still applies, so its count of 2 spans both
  // requests.
  for (int i = 0; i < 2; ++i) {
    MisFailure failure = c->CreateSims7Bridge()->GetRelationshipCodes(&table);
    EXPECT_EQ(failure.kind, MisFailureKind::ComError);
    EXPECT_EQ(failure.description, "bridge down");
  }
  // Each fault was used up: the next calls work.
  EXPECT_FALSE(c->CreateSims7Bridge()->GetRelationshipCodes(&table));
  c->CreateSimsLogin()->Login("", "", "", "", "", "", &session);
  EXPECT_GT(session, 0);
  // An unavailable component shows as a null pointer from its factory, before any method can be
  // called.
  c->state().unavailable.push_back("g2");
  EXPECT_EQ(c->CreateG2Link(), nullptr);
}

TEST(MisStandIns, ProgressoFilesCarryTheLinks) {
  auto c = Fixture();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(fixture::ProgressoContactsXml(c->state().school).c_str()));
  EXPECT_EQ(doc.select_nodes("//Contact").size(), 8u);
  // One contact carries all its links in a single text, with one bracket for each linked pupil and
  // the pupil's number last. Contact 9008 has three.
  EXPECT_STREQ(doc.select_node("//Contact[ContactID='9008']/Relationship").node().text().get(),
               "(Mother,1,4714)(Mother,1,4715)(Mother,1,4716)");
  ASSERT_TRUE(doc.load_string(fixture::ProgressoAttCodesXml(c->state().school).c_str()));
  EXPECT_STREQ(doc.select_node("//AttendanceCode/Name").node().text().get(), "Present (AM)");
}

}  // namespace
