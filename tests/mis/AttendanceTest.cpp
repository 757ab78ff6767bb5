// Get Absent Students and Get Late Students of a helper-program school when the helper
// fails: the command stops in words that say what did not come and that nothing was
// changed, never "no new pupils"; the next press, with the helper mended, lists everyone.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "testing/helperschool/HelperSchool.h"
#include "testing/servicesim/SimProcess.h"
#include "tests/mis/CancellingFrame.h"
#include "tests/mis/MisDb.h"

namespace {

class Attendance : public MisDb {
 protected:
  void SetUp() override {
    MisDb::SetUp();
    if (HasFatalFailure()) return;
    Doc().SetWaitWindow(&wait);
    Doc().SetMainFrame(&frame);
  }
  void TearDown() override {
    for (const char* name : {"PV_FAKE_NOWRITE", "PV_FAKE_EXIT", "PV_FAKE_SLEEP_MS"}) unsetenv(name);
    Doc().SetMainFrame(nullptr);
    Doc().SetWaitWindow(nullptr);
    MisDb::TearDown();
  }
  CRecordingWaitWindow wait;
  CancellingFrame frame{wait};
  // The school of that helper type with its pupils staged and nobody listed yet.
  void Morning(int type) {
    Exec("DELETE FROM CurrentDay; DELETE FROM Temp2; DELETE FROM SEEMISParent;");
    // Another helper's files of the same name are not this one's.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(Prog("x")).parent_path()))
      if (entry.path().extension() == ".xml" || entry.path().extension() == ".XML")
        std::filesystem::remove(entry.path());
    School(type);
    Doc().G2Un = "api user";
    Doc().G2Pw = "p w\"d";
    Doc().G2Url = "sch-1";
    if (type == 18 && !sim) {
      // The Progresso REST helper reads the school from the service's stand-in.
      pv::testing::SimProcess::ExportCaFile();
      sim = std::make_unique<pv::testing::SimProcess>();
      ASSERT_TRUE(sim->Start());
      ASSERT_TRUE(sim->Control("progresso_login", {{"user", "api user"}, {"password", "p w\"d"}}));
      for (const char* kind : {"learners", "contacts", "sessionattendance"})
        ASSERT_TRUE(sim->Control(
            "progresso_data",
            {{"kind", kind},
             {"xml", pv::testing::ProgressoRestXml(pv::testing::HelperSchool::Standard(), kind,
                                                   "07/03/2024")}}));
    }
    if (sim) Doc().V2ProgressoURL = sim->BaseUrl() + "/progresso/v2";
    Doc().ConnectStartupServices();
    ASSERT_LT(0, Doc().GetStudentData());
  }
  std::string Listed() {
    return Rows(
        "SELECT RecID, Session, Marks, ContactFirstName FROM CurrentDay ORDER BY RecID, "
        "Session");
  }
  std::string Tables() {
    return Rows("SELECT * FROM CurrentDay ORDER BY DOSRecID") + "--\n" +
           Rows("SELECT * FROM Temp2 ORDER BY RecID") + "--\n" +
           Rows("SELECT * FROM SEEMISParent ORDER BY RecID");
  }
  std::unique_ptr<pv::testing::SimProcess> sim;
};

TEST_F(Attendance, AHelperThatFailsIsSaidAndTheNextPressListsEveryone) {
  struct Failure {
    const char* what;
    const char* env;
    const char* value;
    const char* said;
    bool writesFiles = false;  // the helper writes its files whole before it ends
  } const failures[] = {
      {"exits non-zero and writes nothing", "PV_FAKE_EXIT", "3", "ended without writing"},
      {"exits non-zero after writing its files", "PV_FAKE_EXIT", "3",
       "ended with exit code 3, so what it wrote is not used", true},
      // The office presses Cancel on the please-wait window while the helper hangs.
      {"hangs until Cancel", "PV_FAKE_SLEEP_MS", "60000", "was stopped before it finished (Cancel)"},
      {"writes a file of another day", "PV_FAKE_DATEGEN", "06/03/2024", "is not of today"},
  };
  for (int type : {16, 17, 18, 19, 20}) {
    for (const int mode : {0, 1}) {
      const std::string command = mode == 0 ? "Get Absent Students" : "Get Late Students";
      for (const Failure& f : failures) {
        // The REST helper's files carry the day the service's stand-in gives.
        if (type == 18 && std::string(f.env) == "PV_FAKE_DATEGEN") continue;
        SCOPED_TRACE(std::to_string(type) + " " + command + ": the helper " + f.what);
        auto press = [&] {
          if (mode == 0)
            Doc().OnGetAbsentStudents();
          else
            Doc().OnGetLateStudents();
        };
        ASSERT_NO_FATAL_FAILURE(Morning(type));
        press();
        const std::string everyone = Listed();
        ASSERT_NE("", everyone);
        ASSERT_NO_FATAL_FAILURE(Morning(type));
        const std::string before = Tables();
        setenv(f.env, f.value, 1);
        if (std::string(f.env) == "PV_FAKE_EXIT" && !f.writesFiles)
          setenv("PV_FAKE_NOWRITE", "1", 1);
        const size_t shown = Prompter().Calls().size();
        const bool hangs = std::string(f.env) == "PV_FAKE_SLEEP_MS";
        frame.cancelAt = hangs ? 3 : -1;
        frame.pumps = 0;
        const auto pressed = std::chrono::steady_clock::now();
        press();
        const auto took = std::chrono::steady_clock::now() - pressed;
        frame.cancelAt = -1;
        if (hangs) {
          EXPECT_LT(took, std::chrono::seconds(20));
        }
        unsetenv("PV_FAKE_SLEEP_MS");
        unsetenv("PV_FAKE_EXIT");
        unsetenv("PV_FAKE_NOWRITE");
        setenv("PV_FAKE_DATEGEN", "07/03/2024", 1);
        EXPECT_EQ(before, Tables());
        // Every box shown, in the order shown.
        std::vector<std::string> boxes = ShownSince(shown);
        const std::string all = ShownLine(boxes);
        EXPECT_EQ(1u, boxes.size()) << all;
        boxes.assign(1, all);
        EXPECT_NE(std::string::npos, boxes[0].find(f.said)) << boxes[0];
        EXPECT_NE(std::string::npos, boxes[0].find("Nothing has been changed")) << boxes[0];
        EXPECT_NE(std::string::npos, boxes[0].find("Please run " + command + " again")) << boxes[0];
        press();
        EXPECT_EQ(everyone, Listed());
      }
    }
  }
}

}  // namespace
