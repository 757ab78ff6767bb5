/*
 * Probes the web host and downloads single files from it, reporting through the progress window,
 * message boxes and an optional log. DownloadFile sends the request up to three times and hands
 * OnPiece to the connection as its callback, which moves the gauge and can stop the transfer. The
 * byte counters are shared between the two and reset by DownloadFile. The last HTTP status is kept
 * for the caller's failure message.
 */
#include "updaters/shared/UpdaterNet.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/PathMap.h"

// Settings, progress and prompter are held by reference and must outlive this object.
CUpdaterNet::CUpdaterNet(const UpdaterSettings& settings, IUpdaterProgress& progress,
                         pv::IPrompter& prompter, std::string programName, Logger log)
    : m_settings(settings),
      m_progress(progress),
      m_prompter(prompter),
      m_programName(std::move(programName)),
      m_log(std::move(log)) {}

void CUpdaterNet::Message(const std::string& text) const {
  m_prompter.MessageBox(text, m_programName, MB_OK | MB_ICONWARNING);
}

int CUpdaterNet::TestInternet() {
  HttpSettings http;
  switch (m_settings.ProxyType) {
    case 0: http.proxyMode = HttpProxyMode::Direct; break;
    case 2:
      // A named proxy needs an address and a port of at least two characters each; otherwise the
      // user is told and no connection is tried.
      if (m_settings.ProxyAddress.size() < 2 || m_settings.ProxyPort.size() < 2) {
        Message("Please configure your proxy settings within Parvisto");
        return 1;
      }
      http.proxyMode = HttpProxyMode::Named;
      http.proxy = m_settings.ProxyAddress + ":" + m_settings.ProxyPort;
      break;
    default: http.proxyMode = HttpProxyMode::System; break;
  }
  // Credentials go with the system proxy as well as a named one, but not with a direct connection.
  if (m_settings.ProxyType > 0 && !m_settings.ProxyUN.empty()) {
    http.proxyUser = m_settings.ProxyUN;
    http.proxyPassword = m_settings.ProxyPW;
  }
  http.userAgent = "Parvisto";
  http.timeoutMs = 30000;
  HttpConnection connection(m_settings.WebHost, false, 0, http);
  const HttpResult result = connection.Get("/");
  // No usable answer came back. The branches differ only in wording, and each logs the
  // connection's error number.
  if (!result.Ok()) {
    const std::string number = std::to_string(result.error);
    if (m_settings.ProxyType == 2 && result.status == 0)
      Log("The following server response was received (TestInternet): " + number);
    else if (m_settings.ProxyType == 2)
      Log("The following server response was received in 'TestInternet': : " + number);
    else if (m_settings.ProxyType == 1)
      Log("The following server response was received (TestInternet): " + number);
    else
      Log("The following server response was received in 'TestInternet': " + number);
    return 1;
  }
  const std::string status = std::to_string(result.status);
  // Only 200 passes; a 204, for example, is logged and returns 1.
  if (status != "200") {
    Log("The following server response was received in 'TestInternet': " + status);
    return 1;
  }
  return 0;
}

bool CUpdaterNet::OnPiece(bool progress, uint64_t received, uint64_t expected) {
  // The window is served, and Cancel read, after each piece that arrived.
  if (received == m_received) return true;
  m_received = received;
  if (progress) {
    if (expected != m_range) {
      m_range = expected;
      m_progress.SetRange(0, static_cast<int>(expected));
    }
    m_progress.SetPos(static_cast<int>(received));
    m_progress.Show();
  }
  // Pumping comes before the test, so a Cancel handled in this pass stops the transfer at this
  // piece. Returning false is what asks the connection to stop.
  m_progress.Pump();
  return !m_progress.IsCanceling();
}

uint64_t CUpdaterNet::MaxDownloadBytes(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  // Lower case makes "A.INI" match "ini". The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Settings and helper configuration files are small; anything else may be a program
  // or library (also under the host's ".doc" name, or an archive of them), and those may
  // be as large as their 32-bit size fields allow.
  for (const char* text : {"ini", "xml", "config", "txt", "manifest"})
    if (extension == text) return uint64_t(16) << 20;
  return (uint64_t(4) << 30) - 1;
}

int CUpdaterNet::DownloadFile(const std::string& fileName, bool progress,
                              const std::string& updateFolder) {
  HttpSettings http = updatersettings::DownloadAccess(m_settings);
  http.userAgent = "GetWebFile/1.0";
  http.maxReplyBytes = MaxDownloadBytes(fileName);
  m_range = 0;
  http.onProgress = [this, progress](uint64_t received, uint64_t expected) {
    return OnPiece(progress, received, expected);
  };
  HttpConnection connection(m_settings.WebHost, false, 0, http);
  const std::string target = pv::JoinPath(updateFolder, fileName);
  // Remembers the first send's status, which is the one reported if later sends fail too.
  int firstStatus = -1;
  for (int send = 0; send < kSends; ++send) {
    if (progress) m_progress.SetRange(0, 0);
    m_received = 0;
    const HttpResult result = connection.GetToFile("/" + fileName, target);
    // A send that got no status leaves the earlier text, so HttpStatusText may still give the
    // status of a previous send or file.
    if (result.status != 0) m_httpStatus = std::to_string(result.status);
    if (send == 0) firstStatus = static_cast<int>(result.status);
    if (result.saved) return 200;
    // Cancelled between two pieces: the part is gone already, and the user is asked.
    if (result.error == kNetCancelled) return send == 0 ? 0 : firstStatus;
    if (result.fileError) {
      // When errno is 0, EIO stands in, so the log and the message still name an error.
      const std::string cause = std::to_string(errno ? errno : EIO);
      Log("ERROR in 'DownloadFile': " + cause);
      Message("File exception while downloading update: \n" + cause);
      return 0;
    }
    if (result.status == 200) {
      // A body cut short or longer than announced: the part is gone already.
      Message("Failed to download file- Actual size: " +
              (result.hasContentLength ? std::to_string(result.contentLength) : std::string()) +
              " Downloaded: " + std::to_string(result.bytes));
      return send == 0 ? 0 : firstStatus;
    }
    // A complete answer with another status, such as 404, passes this test and leads to the next
    // send.
    if (!result.Ok()) {
      const std::string text =
          result.errorText.empty() ? std::to_string(result.error) : result.errorText;
      Log("ERROR in 'DownloadFile': " + text);
      Message("Internet exception while downloading update: \n" + text);
      return firstStatus > 0 ? firstStatus : 0;
    }
  }
  // Each send was answered, but none with 200. No message is shown here; the caller gets the first
  // status.
  return firstStatus;
}
