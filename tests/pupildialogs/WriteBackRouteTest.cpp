// The write-back that the stop-call dialog and the Amend Report page ask for reaches the
// writer of the school's MIS: SIMS 7 bridge, SIMS .net objects, CMIS, Progresso REST (from
// the Amend Report page only) or nothing; and the mark taken from a reason text.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "core/ParvistoPDoc.h"
#include "mis/SIMS.h"
#include "pupildialogs/WriteBackRoute.h"
#include "testing/misstandins/MisStandIns.h"
#include "tests/core/DocFixture.h"

namespace {

class WriteBackRouteTest : public ::testing::Test, public DocFixture {
 protected:
  void SetUp() override {
    fixture::Pupil pupil;
    pupil.id = "12";
    components.state().school.pupils.push_back(pupil);
    pv::SetMisComponents(&components);
    Doc().LogFilePath = "S:\\Logs";
    Doc().WritebackConf = 0;
    Doc().CallProgressoApp = 0;
    // The SIMS 7 service report goes to a closed port.
    Doc().XMLMode = 1;
    Doc().Timeout = 1;
    Doc().BaseUrl = "127.0.0.1:1";
    Doc().m_strServiceHost = "127.0.0.1:1";
    std::filesystem::create_directories(DriveS("Logs"));
    Doc().OpenLog();
  }
  void TearDown() override { pv::SetMisComponents(nullptr); }
  std::string Log() {
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(DriveS("Logs")))
      text += Read(e.path().string());
    return text;
  }

  standin::CFixtureMisComponents components;
};

}  // namespace

TEST(WriteBackRoute, MarkOfReason) {
  const struct {
    const char* reason;
    const char* mark;
  } cases[] = {{"L - Late", "L"},
               {"A-1 - Late (bus)", "A-1"},
               {"N-No reason", "N"},
               {"Stopped", ""},
               {"- Nothing", ""}};
  for (const auto& c : cases) EXPECT_EQ(c.mark, pupildialogs::MarkOfReason(c.reason)) << c.reason;
}

TEST_F(WriteBackRouteTest, EachMisReachesItsWriter) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 2;
  tm.tm_mday = 5;  // a Thursday
  tm.tm_isdst = -1;
  const std::time_t day = std::mktime(&tm);
  const struct {
    const char* name;
    int interfaceType, sims7;
    bool fromAmendPage;
    const char* written;  // component of the mark the stand-ins took, "" none
    const char* logged;   // a line only that writer logs, "" none
  } cases[] = {
      {"SIMS 7", 1, 1, false, "sims7", ""},
      {"SIMS .net", 1, 0, false, "sims", "SIMS connection test ok"},
      {"SIMS .net from the Amend Report page", 1, 0, true, "sims", "SIMS connection test ok"},
      {"CMIS", 2, 0, true, "", "Request to write back mark FAILED- StudID: 12"},
      {"Progresso REST from the Amend Report page", 18, 0, true, "",
       "V2 SetSessionAttendance 12 2026-03-05 PM"},
      {"Progresso REST from the stop-call dialog: nothing", 18, 0, false, "", ""},
      {"SEEMIS: nothing", 8, 0, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().InterfaceType = c.interfaceType;
    Doc().SIMSAttendance7 = c.sims7;
    Doc().m_nSIMSLoginHandle = Doc().GetSIMS().Login("u", "p", "PC1");
    components.state().written.clear();
    const size_t before = Log().size();
    pupildialogs::MarkWriteBack w;
    w.studentId = "12";
    w.mark = "N";
    w.firstDay = day;
    w.lastDay = 0;
    w.session = "PM";
    w.pupilName = "Ann Smith";
    pupildialogs::WriteBackByRoute(Doc(), w, c.fromAmendPage);
    const std::string added = Log().substr(before);
    if (*c.written) {
      ASSERT_EQ(1u, components.state().written.size());
      EXPECT_EQ(c.written, components.state().written[0].component);
      EXPECT_EQ("PM", components.state().written[0].session);
    } else {
      EXPECT_TRUE(components.state().written.empty());
    }
    if (*c.logged) {
      EXPECT_NE(std::string::npos, added.find(c.logged)) << added;
    }
    const bool progresso = added.find("SetSessionAttendance") != std::string::npos;
    EXPECT_EQ(c.interfaceType == 18 && c.fromAmendPage, progresso);
    EXPECT_FALSE(Doc().IsWaitOpen());
  }
}
