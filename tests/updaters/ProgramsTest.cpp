// The update programs themselves, as the main program starts them: the real executables
// in a temporary program folder, answers to their prompts from a file, the simulator as
// service, web host and digest host, and fake programs standing in for the main program,
// Tavrel and RegAsm.
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/ProcessRunner.h"
#include "testing/pefixture/PeFixture.h"
#include "tests/updaters/UpdaterFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class Programs : public UpdaterFixture {
 protected:
  void SetUp() override {
    UpdaterFixture::SetUp();
    setenv("PV_FAKE_RECORD", Root("fake-record.txt").c_str(), 1);
    unsetenv("PV_FAKE_SLEEP_MS");
    unsetenv("PV_PROGRAM_DIR");
  }
  void TearDown() override { unsetenv("PV_SCRIPTED_PROMPTS"); }

  // Copies the built program into the program folder under its file name.
  std::string Install(const std::string& program) {
    const std::string path = Prog(program);
    fs::copy_file(std::string(PV_UPDATERS_DIR) + "/" + program, path,
                  fs::copy_options::overwrite_existing);
    return path;
  }
  static void InstallFake(const std::string& path) {
    fs::copy_file(std::string(PV_FAKES_DIR) + "/RegAsm.exe", path,
                  fs::copy_options::overwrite_existing);
  }
  // The answers the program's prompts get, one a line.
  void Answers(const std::string& lines) {
    Write(Root("answers.txt"), lines);
    setenv("PV_SCRIPTED_PROMPTS", Root("answers.txt").c_str(), 1);
  }
  int RunProgram(const std::string& exe, const std::vector<std::string>& args) {
    int exitCode = 0;
    return m_runner.RunAndWait(exe, args, "", 60000, &exitCode);
  }
  std::vector<std::string> Records() const {
    std::vector<std::string> lines;
    std::istringstream in(Read(Root("fake-record.txt")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  void Offer(const std::string& name, const std::string& content) {
    Serve(name, content);
    Publish(name, content);
  }

  pv::CProcessRunner m_runner;
};

TEST_F(Programs, PVUpdate5ReplacesARunningMainProgramOnlyAfterItExits) {
  InstallFake(Prog("ParvistoP"));
  const std::string program = Install("PVUpdate5");
  const std::string newer = "new main program";
  Write(UpdateFile("ParvistoP.EXE"), newer);
  Publish("ParvistoP.EXE", newer);
  Write(Prog("PVSettings.INI"), "[SETTINGS]\r\nLogFilePath=" + Root("logs") + "\r\n");
  Answers("IDOK\n");

  setenv("PV_FAKE_SLEEP_MS", "8000", 1);
  const auto start = Clock::now();
  ASSERT_TRUE(m_runner.Start(Prog("ParvistoP"), {}, ""));
  unsetenv("PV_FAKE_SLEEP_MS");
  EXPECT_EQ(RunProgram(program, {}), pv::kRunFinished);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(7900));
  EXPECT_EQ(Read(Prog("ParvistoP")), newer);
  EXPECT_FALSE(Exists(UpdateFile("ParvistoP.EXE")));
  EXPECT_TRUE(LogHas("\tUpdate ok - EXE\r\n"));
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(Programs, PVUpdate4InstallsANewerFileAndStartsTheMainProgram) {
  InstallFake(Prog("ParvistoP"));
  const std::string program = Install("PVUpdate4");
  Write(Prog("Tool.exe"), pv::testing::MakePeWithFileVersion("1.0"));
  const std::string newer = pv::testing::MakePeWithFileVersion("1.1");
  Offer("Tool.exe", newer);
  ASSERT_TRUE(Sim().AddApplication(
      {{"BuildRef", "1.1"}, {"ProcessName", "Tool.exe"}, {"CheckVersion", "1"}}));
  Answers("");
  EXPECT_EQ(RunProgram(program, {"1"}), pv::kRunFinished);
  EXPECT_EQ(Read(Prog("Tool.exe")), newer);
  EXPECT_TRUE(LogHas(" WSID: 3\tPVUP4\tDownloading update for : Tool\r\n")) << Log();
  // The started program records itself once it runs; a busy machine may take a while.
  const auto end = Clock::now() + std::chrono::minutes(2);
  while (Records().empty() && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_NE(Records()[0].find("\t" + Prog("ParvistoP")), std::string::npos);
}

TEST_F(Programs, PVUpdate3InstallsTheMainProgram) {
  Write(Prog("ParvistoP"), "old program");
  const std::string program = Install("PVUpdate3");
  Offer("parvistop.exe", "new program");
  Answers("IDOK\n");
  EXPECT_EQ(RunProgram(program, {"ParvistoP"}), pv::kRunFinished);
  EXPECT_EQ(Read(Prog("ParvistoP")), "new program");
}

}  // namespace
