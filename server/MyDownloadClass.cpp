/*
 * Fetches one file over HTTP on a worker thread and publishes the outcome through an atomic state.
 * StartDownload checks the names, stores the texts and starts the thread; the thread opens a
 * connection, saves the reply to the local file and then sets the error text, the state and the
 * running flag, in that order. The stored texts have no lock: they are written only while no
 * worker runs.
 */
#include "server/MyDownloadClass.h"

#include "platform/PathMap.h"
#include "server/RemotePath.h"

namespace {

// A download that stops moving is ended; the callers wait at most about 300 seconds.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kDownloadLimitMs = 600000;

}  // namespace

// Without a shared state the object polls and sets its own.
CMyDownloadClass::CMyDownloadClass(std::atomic<int>* sharedState)
    : state_(sharedState ? sharedState : &ownState_) {}

CMyDownloadClass::~CMyDownloadClass() {
  // The flag must be set before the join: the worker sees it in its progress callback and breaks
  // off, where otherwise the join would last until the transfer ended by itself.
  stop_.store(true);
  Wait();
}

void CMyDownloadClass::Wait() {
  if (worker_.joinable()) worker_.join();
}

std::string CMyDownloadClass::GetErrorText() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return errorText_;
}

std::string CMyDownloadClass::LocalFile() const {
  return pv::JoinPath(pv::MapPath(localFolder_), localName_ + "." + localExtension_);
}

int CMyDownloadClass::StartDownload(const std::string& server, const std::string& remotePath,
                                    const std::string& remoteExtension,
                                    const std::string& localFolder, const std::string& localName,
                                    const std::string& localExtension, const std::string& proxyUser,
                                    const std::string& proxyPassword,
                                    const std::string& proxyAddress, const std::string& proxyPort) {
  // Refusing here, before anything is stored, keeps the texts unchanged while the worker reads
  // them.
  if (IsRunning()) return -1;
  std::string object;
  if (!NormaliseRemotePath(remotePath + remoteExtension, &object) || !IsSafeFileName(localName) ||
      !IsSafeFileName(localName + "." + localExtension))
    return -1;
  // The join is also needed because assigning to a std::thread that is still joinable terminates
  // the program.
  Wait();  // a finished worker may still be closing its handles
  server_ = server;
  remotePath_ = remotePath;
  remoteExtension_ = remoteExtension;
  localFolder_ = localFolder;
  localName_ = localName;
  localExtension_ = localExtension;
  proxyUser_ = proxyUser;
  proxyPassword_ = proxyPassword;
  proxyAddress_ = proxyAddress;
  proxyPort_ = proxyPort;
  stop_.store(false);
  // State and flag are set before the thread starts, so a quick worker cannot have its outcome
  // overwritten by the 1.
  SetState(1);
  running_.store(true, std::memory_order_release);
  worker_ = std::thread([this] { DownloadThreadProc(); });
  return 0;
}

std::unique_ptr<HttpConnection> CMyDownloadClass::CreateConnection(const std::string& host,
                                                                   const std::string& proxyAddress,
                                                                   const std::string& proxyPort) {
  HttpSettings settings;
  if (!proxyAddress.empty() && !proxyPort.empty()) {
    settings.proxyMode = HttpProxyMode::Named;
    settings.proxy = proxyAddress + ":" + proxyPort;
  } else {
    settings.proxyMode = HttpProxyMode::System;
  }
  settings.connectTimeoutMs = kConnectTimeoutMs;
  settings.timeoutMs = kDownloadLimitMs;
  return std::make_unique<HttpConnection>(host, false, 0, std::move(settings));
}

int CMyDownloadClass::SaveResponseToFile(const std::string& path, HttpConnection& connection,
                                         const std::string& object, std::string* errorText,
                                         const std::atomic<bool>* stop) {
  // Returning false from the callback ends the transfer, so a stop takes effect at the next
  // progress report.
  if (stop) connection.Settings().onProgress = [stop](uint64_t, uint64_t) { return !stop->load(); };
  const HttpResult result = connection.GetToFile(object, path);
  // The callback holds the caller's stop pointer, so it is removed before the connection is used
  // again.
  connection.Settings().onProgress = nullptr;
  if (result.saved) return 1;
  if (errorText) {
    // Transport and file errors come first, then the status; what remains is a reply of status 200
    // with the wrong length.
    if (!result.Ok() || result.fileError)
      *errorText = result.errorText;
    else if (result.status != 200)
      *errorText = "HTTP status " + std::to_string(result.status);
    else
      *errorText =
          "length " + std::to_string(result.bytes) + " differs from Content-Length " +
          (result.hasContentLength ? std::to_string(result.contentLength) : std::string("(none)"));
  }
  return 0;
}

void CMyDownloadClass::DownloadThreadProc() {
  std::string error;
  // Failure is the starting value; only a completely saved file changes it to 2.
  int outcome = -1;
  std::string object;
  if (NormaliseRemotePath(remotePath_ + remoteExtension_, &object)) {
    std::unique_ptr<HttpConnection> connection =
        CreateConnection(server_, proxyAddress_, proxyPort_);
    if (!proxyUser_.empty()) {
      connection->Settings().proxyUser = proxyUser_;
      connection->Settings().proxyPassword = proxyPassword_;
    }
    connection->Settings().caFile.clear();
    connection->Settings().maxReplyBytes = maxBytes_;
    if (SaveResponseToFile(LocalFile(), *connection, object, &error, &stop_) == 1) outcome = 2;
  } else {
    error = "the remote path is not a plain path";
  }
  {
    std::lock_guard<std::mutex> lock(errorMutex_);
    // The text is written before the state changes, so a poller that sees 2 or -1 reads the text
    // belonging to that outcome.
    errorText_ = outcome == 2 ? std::string() : error;
  }
  SetState(outcome);
  // Until this store StartDownload still answers -1, even though the state has already left 1.
  running_.store(false, std::memory_order_release);
}
