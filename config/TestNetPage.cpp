/*
 * Copies the document's playback and audio settings into members, lets the handlers change those
 * copies and writes them back on OK, followed by one save. The audio folder check is the
 * exception: it sets the document's path at once, and both OK and the download test use it. The
 * test call takes another route, inserting a row straight into the current-day table and
 * refreshing the views, and leaves the sending to the user.
 */
#include "config/TestNetPage.h"

#include <algorithm>
#include <filesystem>

#include "calllist/CurrentDayStatements.h"
#include "core/ParvistoPDoc.h"
#include "platform/OdbcSession.h"
#include "platform/Opener.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"

const char* const CTestNetPage::kTestPages[3] = {"BBC website", "Google home page",
                                                 "Parvisto home page"};

namespace {

constexpr int kTestRecIdBase = 123456;
constexpr const char* kTestMessage = "testmessage.wav";

// With the error_code overload a path that cannot be read counts as missing instead of throwing.
bool FolderExists(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(pv::MapPath(folder), ec);
}

}  // namespace

// Values other than 2 and 3 read as a voice call, not just 1.
std::string CTestNetPage::CallModeText(int callMode) {
  if (callMode == 2) return "Voice or Text";
  if (callMode == 3) return "Text message";
  return "Voice call";
}

// An entry that matches none of the three names gives an empty address, and OnOpenTestPage then
// opens nothing.
std::string CTestNetPage::TestPageAddress(const std::string& entry) const {
  if (entry == kTestPages[0]) return m_pDoc->m_strTestPage1URL;
  if (entry == kTestPages[1]) return m_pDoc->m_strTestPage2URL;
  if (entry == kTestPages[2]) return "https://" + m_pDoc->m_strWebHost + "/";
  return std::string();
}

void CTestNetPage::OnInitDialog() {
  const CParvistoPDoc& doc = *m_pDoc;
  m_nVolume = doc.MediaPlayerVol;
  m_strAudioPath = doc.AudioPath;
  m_nDays = doc.WavDays;
  m_strTestPage = kTestPages[0];
  m_bAutoPlay = doc.AutoPlay;
  m_nVoiceMode = doc.VoiceMsg;
  m_bDownloadControlsEnabled = true;
  // Modes 1 and 2 play from a web address, so the download controls are switched off and the
  // player is emptied until a test is started.
  if (m_nVoiceMode == 1 || m_nVoiceMode == 2) {
    m_bDownloadControlsEnabled = false;
    m_pPlayer->SetURL("");
    m_pPlayer->SetEnabled(false);
  }
  m_strStatus = "Press 'Go' to test connection";
  m_strCallMode = CallModeText(doc.CallMode);
}

void CTestNetPage::OnVoiceMode(int mode) {
  SetModified();
  m_nVoiceMode = mode;
  m_bDownloadControlsEnabled = mode == 0;
  // The player is cleared on each change so that a message loaded under the previous mode does not
  // linger; OnTestVoiceMessage enables it again.
  m_pPlayer->SetURL("");
  m_pPlayer->SetEnabled(false);
}

void CTestNetPage::OnBrowse() {
  SetModified();
  // The prompter works on a copy, so a cancelled choice leaves the path unchanged.
  std::string folder = m_strAudioPath;
  if (m_pDoc->Prompter().ChooseFolder("Pick a Directory", folder)) m_strAudioPath = folder;
}

void CTestNetPage::OnDaysSpin(int step) {
  SetModified();
  // The step is subtracted: from 7 days, a step of 1 gives 6 and a step of -1 gives 8.
  m_nDays = std::max(1, m_nDays - step);
}

void CTestNetPage::OnOpenTestPage() {
  const std::string address = TestPageAddress(m_strTestPage);
  if (!address.empty()) m_pDoc->Opener().Open(address);
}

bool CTestNetPage::CheckAudioFolder() {
  CParvistoPDoc& doc = *m_pDoc;
  if (m_strAudioPath.empty() || m_strAudioPath.back() != '\\') m_strAudioPath += "\\";
  if (!FolderExists(m_strAudioPath)) {
    if (doc.MessageBox("Audio Directory doesn't exist - do you wish to create?", "Parvisto",
                       MB_YESNO | MB_ICONQUESTION) != IDYES) {
      doc.MessageBox("Enter a valid directory name", "Parvisto", MB_OK);
      return false;
    }
    std::error_code ec;
    // Only the last folder of the path is created, so a missing parent ends in the failure message
    // below.
    std::filesystem::create_directory(pv::MapPath(m_strAudioPath), ec);
    if (ec || !FolderExists(m_strAudioPath)) {
      doc.MessageBox(
          "Audio Directory failed to create. Please create manually or select another "
          "location.\nPlease note you will not be able to download voice files until this is "
          "resolved",
          "Parvisto", MB_OK);
      return false;
    }
  }
  doc.AudioPath = m_strAudioPath;
  return true;
}

void CTestNetPage::OnTestVoiceMessage() {
  CParvistoPDoc& doc = *m_pDoc;
  doc.ShowWait("Downloading test message");
  doc.WriteLog("Voice test btn pressed");
  m_pPlayer->SetEnabled(true);
  if (m_nVoiceMode == 1) {
    m_pPlayer->SetURL("http://" + doc.m_strAudioHost + "/" + kTestMessage);
  } else if (m_nVoiceMode == 2) {
    m_pPlayer->SetURL("https://" + doc.m_strWebHost +
                      "/parse_wav/index.cfm?wav_file=" + kTestMessage);
  } else if (CheckAudioFolder()) {
    // CheckAudioFolder has set the document's AudioPath by this point. An empty result means the
    // download failed.
    const std::string file = doc.DownloadTestMessage(0, kTestMessage, 0);
    if (file.empty())
      doc.MessageBox(
          "Failed to download voice file\n\nProbable cause - check your proxy "
          "settings\n[Settings>Configure>Connection settings>Proxy Settings]\nTo view http "
          "error code, view todays log file",
          "Parvisto", MB_OK);
    m_pPlayer->SetURL(file);
  }
  doc.CloseWait();
}

void CTestNetPage::OnSendTestCall() {
  CParvistoPDoc& doc = *m_pDoc;
  // The length is taken as typed, before CleanString: eleven digits with two spaces count as 13
  // and are refused.
  if (m_strTestNumber.size() < 10 || m_strTestNumber.size() > 12) {
    doc.MessageBox("Please enter a valid phone number", "Parvisto", MB_OK);
    return;
  }
  CCurrentDayTable& table = doc.GetCurrentDayTable();
  // Taking the larger of the stored and the freshly counted number means either one alone is
  // enough to block the test call.
  if (std::max(doc.m_nReadyToCall, doc.CountReadyCalls()) > 0) {
    doc.MessageBox(
        "Cannot send a test call at present - as there are already calls 'Ready to call' in "
        "the Current View\n\nPlease ensure these are set to 'cancelled by user' (by "
        "highlighting them and pressing the delete key)\nbefore sending a test call - this is "
        "set so 'real' calls are not sent out by accident when testing",
        "Parvisto", MB_OK);
    return;
  }
  doc.WriteLog("Test call created");
  // The row stands for a pupil of its own: its RecID must belong to no real pupil, or the
  // results of the test call would reach that pupil's rows.
  long long recId = doc.m_nListedPupils + kTestRecIdBase;
  // With 200 listed pupils the search starts at 123656 and moves up by one until neither
  // CurrentDay nor Temp2 holds the number.
  while (calllist::QueryNumber(
             table,
             "SELECT (SELECT COUNT(*) FROM CurrentDay WHERE RecID=?) + "
             "(SELECT COUNT(*) FROM Temp2 WHERE RecID=?)",
             {OdbcParam::Text(std::to_string(recId)), OdbcParam::Text(std::to_string(recId))}) > 0)
    ++recId;
  const char* status = doc.CallMode == 1   ? "Ready to Call"
                       : doc.CallMode == 2 ? "Ready to Call/Text"
                                           : "Ready to Text";
  // The four parameters fill the markers in column order: DayPhone, SchoolID, RecID and Status.
  // Keep both lists in step when a column is added.
  const HRESULT hr = calllist::RunCurrentDayStatement(
      table,
      "INSERT INTO CurrentDay (ContactFirstName, ContactLastName, ContactTitle, DayPhone, "
      "Forename, Response1, SchoolID, RecID, Surname, Yr_Reg, Status, Session, CallID, Language, "
      "Yr, Reg) VALUES ('A', 'Parent', 'Mrs', ?, 'Any', 'Test call', ?, ?, 'Body', 'Test', ?, "
      "'AM', 0, 0, 'Testcall', 'Testcall')",
      {OdbcParam::Text(doc.CleanString(m_strTestNumber, 0)), OdbcParam::Int(doc.SchID),
       OdbcParam::Text(std::to_string(recId)), OdbcParam::Text(status)});
  if (FAILED(hr)) {
    doc.WriteLog("Error adding test call to local database:\n" +
                 (table.m_pSession ? table.m_pSession->LastErrorText() : std::string()));
    return;
  }
  // The filter is emptied before the requery so that an earlier condition cannot hide the new row.
  table.m_strWhere.clear();
  table.MoveLast();
  table.Requery();
  doc.RefreshViews();
  doc.MessageBox("Test call added, now press 'Send/Receive' to send call,", "Parvisto",
                 MB_OK | MB_ICONINFORMATION);
}

void CTestNetPage::OnOK() {
  CParvistoPDoc& doc = *m_pDoc;
  // The backslash is added here as well because CheckAudioFolder, which also adds it, runs for
  // mode 0 only.
  if (m_strAudioPath.empty() || m_strAudioPath.back() != '\\') m_strAudioPath += "\\";
  if (m_nVoiceMode == 0) CheckAudioFolder();
  doc.AudioPath = m_strAudioPath;
  doc.AutoPlay = m_bAutoPlay;
  doc.MediaPlayerVol = m_nVolume;
  doc.VoiceMsg = m_nVoiceMode;
  doc.WavDays = m_nDays;
  doc.SaveSettings(0);
}
