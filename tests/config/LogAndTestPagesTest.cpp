/*
 * Runs the log file page and the test call page against a simulated service and a scratch S:
 * drive, with every message box answered by a scripted prompter. Each fixture builds on
 * ConfigSimFixture, writes its files or hands the page its document in SetUp, and the tests then
 * call the page's handlers directly, with no window. Answers are queued before the call that asks
 * for them. Results are read back from page members, the document, the ini files, the CurrentDay
 * table and the last text shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/LogFileDlgPage.h"
#include "config/TestNetPage.h"
#include "tests/config/ConfigSimFixture.h"

namespace {

class LogPageTest : public ConfigSimFixture {
 protected:
  void SetUp() override {
    ConfigSimFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it must be tested
    // here before the drive is used.
    if (HasFatalFailure()) return;
    WriteDriveS("Keep/17-12-2026.txt", "one");
    WriteDriveS("Keep/NoParents.txt", "pupils");
    WriteDriveS("Keep/noparents.txt", "other case");
    WriteDriveS("Keep/notes.doc", "not a log");
    page.SetDocument(&Doc());
  }
  std::string Names() {
    std::string out;
    for (const auto& r : page.m_Rows) out += (out.empty() ? "" : ",") + r.name;
    return out;
  }
  CLogFileDlgPage page;
};

TEST_F(LogPageTest, ListsTxtFilesButNoParentsAndBrowsingRefillsAtOnce) {
  Doc().LogFilePath = "S:\\Keep";
  page.OnInitDialog();
  // Of the four files in Keep, 17-12-2026.txt and noparents.txt remain: notes.doc has the wrong
  // extension, and NoParents.txt is matched with its exact case.
  EXPECT_EQ(2u, page.m_Rows.size()) << Names();
  EXPECT_EQ(std::string::npos, Names().find("NoParents.txt"));
  EXPECT_NE(std::string::npos, Names().find("noparents.txt"));
  // The picked path ends in a backslash, and the document must receive it without one.
  Prompter().PushPath("S:\\Logs\\");
  EXPECT_TRUE(page.BrowseForFolder());
  EXPECT_EQ("S:\\Logs", Doc().LogFilePath);  // in memory at the fill, before OK
  EXPECT_TRUE(page.IsModified());
  // Thirty steps down must end at 0 and not at a negative number of days.
  for (int i = 0; i < 30; ++i) page.OnDaysSpin(-1);
  EXPECT_EQ(0, page.m_nDays);
}

TEST_F(LogPageTest, OneFailedUploadOfThreeCountsTwo) {
  WriteDriveS("Keep/16-12-2026.txt", "two");
  WriteDriveS("Keep/15-12-2026.txt", "three");
  Doc().LogFilePath = "S:\\Keep";
  page.OnInitDialog();
  std::vector<int> logs;
  // Rows are found by name, so the test does not depend on list order and leaves out
  // noparents.txt, which SetUp also put in the folder.
  for (size_t i = 0; i < page.m_Rows.size(); ++i)
    if (page.m_Rows[i].name.find("-12-2026") != std::string::npos)
      logs.push_back(static_cast<int>(i));
  ASSERT_EQ(3u, logs.size());
  ASSERT_TRUE(sim.Set("log_fail_piece", "2"));
  Prompter().Push(IDOK);
  page.OnSendLogs(logs);
  EXPECT_EQ("2  files uploaded - thank you", Shown().back());
  Prompter().Push(IDOK);
  // An empty selection is answered with a message of its own, so it needs a queued answer too.
  page.OnSendLogs({});
  EXPECT_EQ("Please select log file to send", Shown().back());
}

TEST_F(LogPageTest, OkSavesAndOffersToCreateAMissingFolder) {
  page.OnInitDialog();
  page.m_strFolder = "S:\\NewLogs";
  page.m_nDays = 9;
  Prompter().Push(IDYES);
  page.OnOK();
  EXPECT_EQ("Log File folder doesn't exist - do you wish to create?", Shown().back());
  EXPECT_TRUE(Exists(DriveS("NewLogs")));
  // The number of days goes to the central settings and the folder to the local ones, so the two
  // are read from different files.
  EXPECT_EQ("9", Doc().ReadINIString("LogDays", "", Doc().GetCentralSettingsPath()));
  EXPECT_EQ("S:\\NewLogs", Doc().ReadINIString("LogFilePath", "", Doc().GetLocalSettingsPath()));
}

class TestPageTest : public ConfigSimFixture {
 protected:
  void SetUp() override {
    ConfigSimFixture::SetUp();
    if (HasFatalFailure()) return;
    page.SetDocument(&Doc());
  }
  CTestNetPage page;
};

TEST_F(TestPageTest, TestCallNumberLengthAndReadyRows) {
  page.OnInitDialog();
  struct Case {
    std::string number;
    bool accepted;
  };
  // Nine and thirteen digits lie on either side of the accepted lengths; the eleven digits used
  // further down pass.
  for (const Case& c : {Case{"123456789", false}, Case{"1234567890123", false}}) {
    Prompter().Push(IDOK);
    page.m_strTestNumber = c.number;
    page.OnSendTestCall();
    EXPECT_EQ("Please enter a valid phone number", Shown().back()) << c.number;
  }
  // The refused numbers must not leave a row behind.
  EXPECT_EQ("0\n", Dump("SELECT COUNT(*) FROM CurrentDay"));
  // A pupil already holds the first free number: the test call takes the next.
  Exec("INSERT INTO Temp2 (RecID, Surname) VALUES ('123456', 'Real')");
  Prompter().Push(IDOK);
  page.m_strTestNumber = "07700900123";
  page.OnSendTestCall();
  EXPECT_EQ("123457|07700900123|Ready to Call|Testcall\n",
            Dump("SELECT RecID, DayPhone, Status, Yr FROM CurrentDay"));
  // The first test call is a ready row: a second is refused.
  Prompter().Push(IDOK);
  page.OnSendTestCall();
  EXPECT_NE(std::string::npos, Shown().back().find("Cannot send a test call at present"));
  EXPECT_EQ("1\n", Dump("SELECT COUNT(*) FROM CurrentDay"));
}

TEST_F(TestPageTest, ThePlayerGetsEachModesAddress) {
  CRecordingMediaPlayer player;
  page.SetPlayer(&player);
  Doc().VoiceMsg = 1;
  Doc().MediaPlayerVol = -5000;  // outside the slider: written back unchanged
  Doc().AudioPath = "S:\\Audio\\";
  page.OnInitDialog();
  EXPECT_FALSE(page.m_bDownloadControlsEnabled);
  page.OnTestVoiceMessage();
  EXPECT_EQ("http://" + sim.PlainHostPort() + "/testmessage.wav", player.LastURL());
  EXPECT_TRUE(player.Enabled());
  page.OnVoiceMode(2);
  // Changing the mode clears the old address and disables the player until the next test message
  // is asked for.
  EXPECT_EQ("", player.LastURL());
  EXPECT_FALSE(player.Enabled());
  page.OnTestVoiceMessage();
  EXPECT_EQ("https://" + sim.HostPort() + "/parse_wav/index.cfm?wav_file=testmessage.wav",
            player.LastURL());
  page.OnVoiceMode(0);
  // Mode 0 plays a local copy, so the simulator must have the recording before the page fetches it
  // into the audio folder.
  ASSERT_TRUE(sim.AddRecording("/testmessage.wav", "RIFF....WAVE"));
  Prompter().Push(IDYES);  // create the audio folder
  page.OnTestVoiceMessage();
  EXPECT_EQ("S:\\Audio\\testmessage.wav", player.LastURL());
  // OK puts back the trailing backslash that the typed folder lacks.
  page.m_strAudioPath = "S:\\Audio";
  page.OnOK();
  EXPECT_EQ("S:\\Audio\\", Doc().AudioPath);
  EXPECT_EQ("-5000", Doc().ReadINIString("MediaPlayerVol", "", Doc().GetCentralSettingsPath()));
  EXPECT_EQ("0", Doc().ReadINIString("VoiceMsg", "", Doc().GetCentralSettingsPath()));
}

TEST_F(TestPageTest, DaysSpinStopsAtOne) {
  Doc().WavDays = 2;
  page.OnInitDialog();
  // Here a step of +1 lowers the value: from 2 the first step gives 1, and the other four change
  // nothing.
  for (int i = 0; i < 5; ++i) page.OnDaysSpin(1);
  EXPECT_EQ(1, page.m_nDays);
}

}  // namespace
