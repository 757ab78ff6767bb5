// The "Test Parvisto" page without its window: how voice messages are played, where
// downloaded ones are kept and for how long, the test voice message, a test page in the
// browser and a test call put into the call list. Page 5 of the Configure sheet.
#pragma once

#include <string>

#include "config/PropertyPage.h"
#include "controls/MediaPlayer.h"

class CTestNetPage : public CPropertyPage {
 public:
  static const char* const kTestPages[3];

  CTestNetPage() : CPropertyPage("Test Parvisto") {}

  void OnInitDialog() override;
  void OnOK() override;
  // 0 download, 1 web browser, 2 high compatibility.
  void OnVoiceMode(int mode);
  void OnBrowse();
  // One arrow click of the days spin: days less the step, never below 1.
  void OnDaysSpin(int step);
  void OnOpenTestPage();
  void OnTestVoiceMessage();
  void OnSendTestCall();
  // Adds a trailing "\" and makes sure the folder exists (asking to create it); an
  // existing or created folder becomes AudioPath at once.
  bool CheckAudioFolder();

  static std::string CallModeText(int callMode);
  // The address each test-page entry opens.
  std::string TestPageAddress(const std::string& entry) const;

  void SetPlayer(IMediaPlayer* player) { m_pPlayer = player ? player : &m_OwnPlayer; }
  IMediaPlayer& Player() { return *m_pPlayer; }

  std::string m_strTestNumber;
  std::string m_strCallMode;
  std::string m_strAudioPath;
  int m_nDays = 0;
  int m_nVoiceMode = 0;
  std::string m_strTestPage;
  std::string m_strStatus;
  int m_bAutoPlay = 0;
  int m_nVolume = 0;
  bool m_bDownloadControlsEnabled = true;

 private:
  CRecordingMediaPlayer m_OwnPlayer;
  IMediaPlayer* m_pPlayer = &m_OwnPlayer;
};
