/*
 * Downloads program files and voice recordings over HTTP into local files. The public methods
 * check the paths, set up a connection with its proxy, time limit and size limit, and hand it to
 * Fetch, which does the transfer and reduces the outcome to 1, 0 or -1. The callers turn that
 * number and the HttpResult into log lines and a return value: the local path on success, an empty
 * string on failure. The two voice downloads share VoiceOutcome for this last step.
 */
#include <filesystem>

#include "core/ParvistoPDoc.h"
#include "platform/HttpConnection.h"
#include "platform/PathMap.h"
#include "platform/Prompter.h"
#include "server/MyDownloadClass.h"
#include "server/RemotePath.h"
#include "server/ResponseMeaning.h"

namespace {

namespace fs = std::filesystem;

// Downloads on the user-interface thread end after this long, however slowly they move.
constexpr long kForegroundLimitMs = 120000;
const char kVoiceAgent[] = "GetWebFile/1.0";

// Cause numbers of a file that cannot be written, as the log lines give them.
constexpr int kCauseBadPath = 3;
constexpr int kCauseAccessDenied = 5;

// Guesses the cause from the folder alone: if the parent of the path is a directory, the file
// itself was refused (5), otherwise the path is bad (3). The error_code overload keeps a failing
// lookup from throwing; it then counts as a bad path.
int FileCause(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(fs::path(path).parent_path(), ec) ? kCauseAccessDenied : kCauseBadPath;
}

// Fetches into the file; *result tells what came back.
int Fetch(CParvistoPDoc& doc, const std::string& path, HttpConnection& connection,
          const std::string& object, int showProgress, HttpResult* result) {
  // The callback is attached only if the wait window is already open when the transfer starts. It
  // passes on the raw count of bytes received, not a percentage.
  if (showProgress && doc.IsWaitOpen())
    connection.Settings().onProgress = [&doc](uint64_t received, uint64_t) {
      doc.SetWaitPos(static_cast<int>(received));
      return true;
    };
  *result = connection.GetToFile(object, path);
  // The connection can belong to the caller and serve further downloads, so the callback with its
  // reference to doc must not stay behind in the settings.
  connection.Settings().onProgress = nullptr;
  if (result->saved) return 1;
  // -1 means that the local file failed before anything came back. A file error after 5000 bytes
  // with status 200 is logged below and gives 0, so callers do not go on to look for a missing
  // folder.
  if (result->fileError && result->bytes == 0 && result->status == 0) return -1;
  if (result->fileError) {
    // A finished download that could not be written or put in place.
    doc.WriteLog("Failed to download " + path + " - " + result->errorText);
  } else if (result->status == 200) {
    doc.WriteLog(
        "Failed to download " + path + " - Actual size: " +
        (result->hasContentLength ? std::to_string(result->contentLength) : std::string()) +
        " Downloaded: " + std::to_string(result->bytes));
  }
  return 0;
}

}  // namespace

// The HttpResult is dropped here, so the caller learns only Fetch's 1, 0 or -1.
int CParvistoPDoc::ReceiveFile(const std::string& path, HttpConnection& connection,
                               const std::string& object, int showProgress) {
  HttpResult result;
  return Fetch(*this, path, connection, object, showProgress, &result);
}

// Sets no proxy user or password; DownloadVoiceFile adds them to whichever connection it uses.
std::unique_ptr<HttpConnection> CParvistoPDoc::CreateAudioConnection() {
  const bool named = ProxyType > 1;
  std::unique_ptr<HttpConnection> connection = CMyDownloadClass::CreateConnection(
      m_strAudioHost, named ? ProxyAddress : "", named ? ProxyPort : "");
  connection->Settings().userAgent = kVoiceAgent;
  connection->Settings().timeoutMs = kForegroundLimitMs;
  connection->Settings().maxReplyBytes = CMyDownloadClass::Megabytes(MaxRecordingDownloadMB);
  return connection;
}

std::string CParvistoPDoc::DownloadFile(const std::string& localPath, const std::string& remotePath,
                                        int showProgress) {
  std::string object;
  // Both paths are checked before a connection is made. NormaliseRemotePath also fills object, the
  // form of the remote path that is requested.
  if (!NormaliseRemotePath(remotePath, &object) || !HasNoParentSegment(localPath)) {
    WriteLog("Failed to download file: " + localPath + " - not a plain path: " + remotePath);
    return std::string();
  }
  const bool named = ProxyType > 0 && !ProxyAddress.empty();
  std::unique_ptr<HttpConnection> connection = CMyDownloadClass::CreateConnection(
      m_strWebHost, named ? ProxyAddress : "", named ? ProxyPort : "");
  connection->Settings().timeoutMs = kForegroundLimitMs;
  connection->Settings().maxReplyBytes = CMyDownloadClass::Megabytes(MaxProgramDownloadMB);
  if (ProxyType > 0 && !ProxyUN.empty()) {
    connection->Settings().proxyUser = ProxyUN;
    connection->Settings().proxyPassword = ProxyPW;
  }
  // The mapped path is used for work on the disk, while log lines and the return value keep
  // localPath as the caller gave it.
  const std::string file = pv::MapPath(localPath);
  HttpResult result;
  const int fetched = Fetch(*this, file, *connection, object, showProgress, &result);
  if (fetched == 1) return localPath;
  if (fetched == -1) {
    WriteLog("Failed to download file. Exception : " + std::to_string(FileCause(file)) +
             " File: " + localPath);
    std::error_code ec;
    // The download is not repeated after the folder is made; the call still returns an empty
    // string, and a later one finds the folder. create_directory makes one level only, so the
    // parent of AudioPath must exist.
    const std::string audio = pv::MapPath(AudioPath);
    if (!AudioPath.empty() && !fs::exists(audio, ec) && fs::create_directory(audio, ec))
      WriteLog("folder created: " + AudioPath);
    return std::string();
  }
  // Status 0 means that no HTTP answer arrived, so the transport's error is reported. Other
  // statuses are logged below, except 200, for which Fetch has already written the line.
  if (!result.Ok() && result.status == 0) {
    WriteLog("DownloadFile1 IE: " + std::to_string(result.error) + " " + result.errorText);
    ShowSystemError("DownloadFile1 IE");
    return std::string();
  }
  if (result.status != 200)
    WriteLog("Failed to download file: " + localPath +
             " Status : " + std::to_string(result.status));
  return std::string();
}

namespace {

// The outcome of one recording fetch, with the voice downloads' own log lines.
std::string VoiceOutcome(CParvistoPDoc& doc, int fetched, const HttpResult& result,
                         const std::string& localPath, const std::string& file, bool keepInUse) {
  if (fetched == 1) return localPath;
  if (fetched == -1) {
    // The cause is taken before the folder is created. Afterwards the parent could exist, and a
    // missing folder (3) would be reported as refused access (5).
    const int cause = FileCause(file);
    doc.WriteLog("Failed to download voice file. Exception : " + std::to_string(cause) +
                 " File: " + localPath);
    std::error_code ec;
    const std::string audio = pv::MapPath(doc.AudioPath);
    if (!doc.AudioPath.empty() && fs::create_directory(audio, ec))
      doc.WriteLog("Audio folder created: " + doc.AudioPath);
    // A recording that is being played cannot be replaced; the one there is played.
    if (keepInUse && cause == kCauseAccessDenied && fs::exists(file, ec)) return localPath;
    return std::string();
  }
  if (!result.Ok() && result.status == 0) {
    doc.MessageBox("Failed to download voice file\nHTTP error: " + std::to_string(result.error) +
                       ResponseMeaning(std::to_string(result.error)),
                   "ParvistoP", MB_OK);
    doc.WriteLog("Failed to download voice file http-" + std::to_string(result.error));
  }
  return std::string();
}

}  // namespace

std::string CParvistoPDoc::DownloadVoiceFile(const std::string& remotePath,
                                             const std::string& localPath,
                                             HttpConnection* connection) {
  std::string object;
  if (!NormaliseRemotePath(remotePath, &object) || !HasNoParentSegment(localPath)) {
    WriteLog("Failed to download voice file. Not a plain path: " + remotePath);
    return std::string();
  }
  // Declared outside the block so that a connection made here lives until Fetch has finished. A
  // connection passed in stays the caller's, but its proxy user and password may be overwritten
  // below.
  std::unique_ptr<HttpConnection> own;
  if (!connection) {
    own = CreateAudioConnection();
    connection = own.get();
  }
  if (ProxyType > 0 && !ProxyUN.empty()) {
    connection->Settings().proxyUser = ProxyUN;
    connection->Settings().proxyPassword = ProxyPW;
  }
  const std::string file = pv::MapPath(localPath);
  HttpResult result;
  const int fetched = Fetch(*this, file, *connection, object, 0, &result);
  // With keepInUse false, a file that cannot be replaced counts as a failure, so the caller is not
  // handed an older recording as the new one.
  return VoiceOutcome(*this, fetched, result, localPath, file, false);
}

std::string CParvistoPDoc::DownloadTestMessage(int number, const std::string& remotePath,
                                               int showProgress) {
  std::string object;
  if (!NormaliseRemotePath(remotePath, &object)) {
    WriteLog("Failed to download voice file. Not a plain path: " + remotePath);
    return std::string();
  }
  const bool named = ProxyType > 0 && !ProxyAddress.empty();
  std::unique_ptr<HttpConnection> connection = CMyDownloadClass::CreateConnection(
      m_strAudioHost, named ? ProxyAddress : "", named ? ProxyPort : "");
  connection->Settings().userAgent = kVoiceAgent;
  connection->Settings().timeoutMs = kForegroundLimitMs;
  connection->Settings().maxReplyBytes = CMyDownloadClass::Megabytes(MaxRecordingDownloadMB);
  if (ProxyType > 0 && !ProxyUN.empty()) {
    connection->Settings().proxyUser = ProxyUN;
    connection->Settings().proxyPassword = ProxyPW;
  }
  // This changes the member itself, so the trailing backslash stays for later users of AudioPath.
  // With "C:\Audio" and number 7 the file is "C:\Audio\7.wav"; with number 0 it is
  // "C:\Audio\testmessage.wav".
  if (AudioPath.empty() || AudioPath.back() != '\\') AudioPath += "\\";
  const std::string localPath =
      AudioPath + (number > 0 ? std::to_string(number) : std::string("testmessage")) + ".wav";
  const std::string file = pv::MapPath(localPath);
  HttpResult result;
  const int fetched = Fetch(*this, file, *connection, object, showProgress, &result);
  // Covers answers such as 404, about which VoiceOutcome writes nothing. Status 200 is left out
  // because Fetch has logged it.
  if (fetched == 0 && result.Ok() && result.status != 200)
    WriteLog("Failed to download voice file. Status : " + std::to_string(result.status));
  return VoiceOutcome(*this, fetched, result, localPath, file, true);
}
