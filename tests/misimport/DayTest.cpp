// The fixture school's day through each route: the pupil list, the staged contacts and
// the call-list rows of the absent pupils; a second load the same day changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mis/SIMS.h"
#include "tests/misimport/MisImportDb.h"

namespace {

struct Route {
  const char* name;
  int interfaceType, misKind, sims7;
  // Pupils of the fixture on the list, and the call-list rows of the absentees (RecID,
  // first contact, its relationship, second contact, home, first mobile, e-mail).
  const char* pupils;
  const char* rows;
};

class DayTest : public MisImportDb, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    MisImportDb::SetUp();
    if (HasFatalFailure()) return;
    const Route& r = GetParam();
    Kind(r.interfaceType, r.misKind, r.sims7);
    Doc().ParResp = 0;
    Doc().Language = 1;
    if (r.interfaceType == 16) {
      // The Progresso pupil reader is the helper readers' part: its pupils stand ready.
      std::filesystem::create_directories(Prog("Progresso"));
      std::filesystem::copy_file(PV_FAKE_FENNIMOR, Prog("Progresso/Fennimor.exe"));
      setenv("PV_FIXTURE_SCHOOL", PV_FIXTURE_SCHOOL, 1);
      setenv("PV_FAKE_DATEGEN", "17/12/2026", 1);
      unsetenv("PV_FAKE_RECORD");
      for (const fixture::Pupil& p : components->state().school.pupils)
        Exec("INSERT INTO Temp2 (RecID, Forename, Surname, Yr, Reg, Yr_Reg) VALUES ('" + p.id +
             "','" + p.forename + "','" + (p.surname == "O'Neil" ? "O Neil" : p.surname) + "','" +
             p.year + "','" + p.reg + "','" + p.year + p.reg + "')");
    }
    if (r.interfaceType == 1 && r.sims7 == 0)
      Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("simsuser", "simspw", "PC1");
  }
  // The fixture's absentees of the morning, as the absence search hands them over.
  int AddAbsentees() {
    int added = 0;
    for (const fixture::Pupil& p : components->state().school.pupils)
      for (const fixture::Mark& m : p.marks)
        if (m.session == "AM" && (m.code == "N" || m.code == "O"))
          added += Doc().AddStudent(p.id, "AM", m.code);
    return added;
  }
};

TEST_P(DayTest, PupilsContactsAndRows) {
  const Route& r = GetParam();
  EXPECT_EQ(1, Doc().GetStudentData());
  const std::string pupils = Local("SELECT RecID FROM Temp2 WHERE Selected = 0 ORDER BY RecID");
  EXPECT_EQ(r.pupils, pupils);
  AddAbsentees();
  const char* const rows =
      "SELECT RecID, ContactFirstName, Relationship1, ContactFirstName2, DayPhone, Phone2, Email, "
      "Session, Marks FROM CurrentDay ORDER BY RecID";
  EXPECT_EQ(r.rows, Local(rows));

  // A second load the same day: the same pupils, the taken ones still taken.
  const std::string temp2 = Local("SELECT * FROM Temp2 ORDER BY RecID");
  const std::string staged = Local("SELECT * FROM SEEMISParent ORDER BY RecID");
  const std::string callList = Local(rows);
  EXPECT_EQ(1, Doc().GetStudentData());
  EXPECT_EQ(temp2, Local("SELECT * FROM Temp2 ORDER BY RecID"));
  EXPECT_EQ(staged, Local("SELECT * FROM SEEMISParent ORDER BY RecID"));
  // Pupils whose row was written are taken; a route without a contact reader takes none.
  const int again = AddAbsentees();
  if (*r.rows) {
    EXPECT_EQ(0, again);
  }
  EXPECT_EQ(callList, Local(rows));
}

const Route kRoutes[] = {
    {"SimsNet", 1, 0, 0, "4711\n4712\n4713\n4716\n4717\n4718\n4719\n4720\n",
     "4711|Mary|PAM|John|01632960001|07700900001|mary.smith@example.org|AM|N\n"
     "4712|Olive|PAM||01632960003|07700900003||AM|N\n"
     "4713|Carl|PAF|||07700900004||AM|O\n"
     "4716|Dora|PAM|||07700900008||AM|N\n"},
    // The SIMS 7 contact reader takes the first work e-mail of the two contacts.
    {"Sims7", 1, 0, 1, "4711\n4712\n4713\n4717\n4718\n4719\n4720\n",
     "4711|Mary|Mother|John|01632960001|07700900001|john.smith@example.com|AM|N\n"
     "4712|Olive|Mother||01632960003|07700900003||AM|N\n"
     "4713|Carl|Father|||07700900004||AM|O\n"},
    {"G2", 12, 2, 0, "4711\n4712\n4713\n4714\n4715\n4716\n4717\n4718\n4719\n4720\n",
     "4711|Mary|Mother|John|01632960001|07700900001|mary.smith@example.org|AM|N\n"
     "4712|Olive|Mother||01632960003|07700900003||AM|N\n"
     "4713|Carl|Father|||07700900004||AM|O\n"
     "4714|Dora|Mother|||07700900008||AM|N\n"
     "4715|Dora|Mother|||07700900008||AM|N\n"
     "4716|Dora|Mother|||07700900008||AM|N\n"},
    {"Progresso", 16, 5, 0, "4711\n4712\n4713\n4714\n4715\n4716\n4717\n4718\n4719\n4720\n",
     "4711|Mary|Mother|John|01632960001|07700900001|mary.smith@example.org|AM|N\n"
     "4712|Olive|Mother||01632960003|07700900003||AM|N\n"
     "4713|Carl|Father|||07700900004||AM|O\n"
     "4714|Dora|Mother|||07700900008||AM|N\n"
     "4715|Dora|Mother|||07700900008||AM|N\n"
     "4716|Dora|Mother|||07700900008||AM|N\n"},
};

INSTANTIATE_TEST_SUITE_P(Routes, DayTest, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
