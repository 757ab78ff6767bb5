// The main program's close hands a verified download to the real PVUpdate5, which swaps it
// in once the document is gone.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/server_updates/UpdatesFixture.h"

namespace {

class HandOffToPVUpdate5 : public UpdatesFixture {
 protected:
  void TearDown() override {
    unsetenv("PV_SCRIPTED_PROMPTS");
    UpdatesFixture::TearDown();
  }
};

TEST_F(HandOffToPVUpdate5, ClosingWithAVerifiedDownloadSwapsInTheNewProgram) {
  Doc().Country = 3;
  // The real PVUpdate5 under the name the hand-off starts.
  fs::copy_file(std::string(PV_UPDATERS_DIR) + "/PVUpdate5", Prog("PVUpdate5"));
  Write(Prog("ParvistoP"), "running program");
  const std::string program = "new main program";
  Serve("ParvistoP.doc", program);
  Publish("ParvistoP.exe", program);
  // PVUpdate5 finds the digest host through the settings files.
  Write(Prog("PVLocalSettings.INI"),
        "[SETTINGS]\r\nSchID=7\r\nDataFilePath=" + Root("data") + "\r\n");
  Write(Root("data/Parvisto/PVCentralSettings7.INI"),
        "[SETTINGS]\r\nProxyType=0\r\nDigestHost=" + Sim().HostPort() + "\r\n");
  Write(Root("answers.txt"), "IDOK\n");
  setenv("PV_SCRIPTED_PROMPTS", Root("answers.txt").c_str(), 1);

  Doc().CheckProgramFiles("ParvistoP", "exe", "doc", 0, Doc().m_strWebHost, "");
  WaitForBackgroundDownload();
  ASSERT_EQ(Doc().FinishBackgroundDownload(), 3);
  EXPECT_EQ(Read(Prog("ParvistoP")), "running program");
  CloseDocument();

  // PVUpdate5 pauses five and a half seconds before it touches a file; a busy machine adds
  // its own delay, so only an update that never comes reaches the limit.
  for (int i = 0;
       i < 1200 && (Read(Prog("ParvistoP")) != program || Exists(UpdateFile("ParvistoP.exe"))); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Read(Prog("ParvistoP")), program);
  EXPECT_FALSE(Exists(UpdateFile("ParvistoP.exe")));
}

}  // namespace
