// The parents' recorded replies of the list on screen, fetched into the audio folder.
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "core/ParvistoPDoc.h"
#include "platform/OdbcQuery.h"
#include "platform/PathMap.h"
#include "platform/HttpConnection.h"

// Works in two passes: the rows are first copied into memory, then each recording is fetched over
// one shared connection. Both ways out after ShowWait close the wait window.
void CParvistoPDoc::DownloadVoiceMessages() {
  ShowWait("Downloading Voice messages", true, false);
  const char* table = m_nDisplayMode == kModeCurrentDay    ? "[CurrentDay]"
                      : m_nDisplayMode == kModePreviousDay ? "[PreviousDay]"
                                                           : "[ReportWizard]";
  std::vector<std::pair<std::string, long long>> rows;
  OdbcSession* session = GetLocalSession();
  OdbcQuery query;
  // The null test must come first, because the query dereferences the session. The table name is
  // one of three literals, while the school number is bound as a parameter.
  if (session == nullptr ||
      FAILED(query.Open(*session,
                        std::string("SELECT [MsgPath],[CallID] FROM ") + table +
                            " WHERE LEN([MsgPath])>1 AND [MsgPath] <>'none' AND [SchoolID]=?",
                        {OdbcParam::Int(SchID)}))) {
    WriteLog("Downloading Voice messages: the recordings cannot be listed");
    CloseWait();
    return;
  }
  // A null CallID becomes 0, which later selects the test message name.
  for (HRESULT hr = query.MoveFirst(); hr == S_OK; hr = query.MoveNext())
    rows.emplace_back(query.GetText(0), query.IsNull(1) ? 0 : query.GetInt(1));
  query.Close();

  std::unique_ptr<HttpConnection> connection = CreateAudioConnection();
  SetWaitRange(static_cast<int>(rows.size()), 0);
  int position = 0;
  // The separator is added to AudioPath itself, so later rows find it in place: "C:" becomes "C:\"
  // once. An empty path stays empty.
  for (const auto& row : rows) {
    // A folder given without its closing separator gets one, and keeps it; a folder
    // written the Windows way gets a backslash.
    if (!AudioPath.empty() && AudioPath.back() != '\\' && AudioPath.back() != '/')
      AudioPath +=
          AudioPath.find('\\') != std::string::npos || AudioPath.find(':') == 1 ? "\\" : "/";
    // CallID 481 gives "481.wav"; zero or a negative number gives "testmessage.wav".
    const std::string name = row.second > 0 ? std::to_string(row.second) : "testmessage";
    const std::string localFile = AudioPath + name + ".wav";
    // Test messages share one file name, so the previous file is removed before the pause and the
    // download.
    if (name == "testmessage") {
      std::remove(pv::MapPath(localFile).c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(m_nTestMessageWaitMs));
    }
    // The connection is only lent here; the unique_ptr keeps ownership until the loop is over.
    DownloadVoiceFile(row.first, localFile, connection.get());
    SetWaitPos(++position);
  }
  connection.reset();
  CloseWait();
}
