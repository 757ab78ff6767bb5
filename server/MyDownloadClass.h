// Downloads one file by HTTP GET on a worker thread of its own and reports the outcome
// in one integer state that the user-interface thread polls: 0 idle, 1 running, 2 done,
// -1 failed (the document's object also carries 3, 4 and -2, which the document sets).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/HttpConnection.h"

class CMyDownloadClass {
 public:
  // `sharedState` (optional) is where the state is kept, e.g. the document's download
  // state; it must outlive the object.
  explicit CMyDownloadClass(std::atomic<int>* sharedState = nullptr);
  // Stops a running worker and waits for it: the worker never outlives its object.
  virtual ~CMyDownloadClass();
  CMyDownloadClass(const CMyDownloadClass&) = delete;
  CMyDownloadClass& operator=(const CMyDownloadClass&) = delete;

  // Sets the state to 1 and starts the worker: 0 when it was started. -1, with the state
  // and the texts left as they were, while a worker still runs or when the remote path
  // or the local name is not a plain name.
  int StartDownload(const std::string& server, const std::string& remotePath,
                    const std::string& remoteExtension, const std::string& localFolder,
                    const std::string& localName, const std::string& localExtension,
                    const std::string& proxyUser, const std::string& proxyPassword,
                    const std::string& proxyAddress, const std::string& proxyPort);

  // The largest file the next downloads may bring; more fails them as the bytes arrive.
  void SetMaxBytes(uint64_t bytes) { maxBytes_ = bytes; }
  static uint64_t Megabytes(int mb) { return mb > 0 ? uint64_t(mb) << 20 : uint64_t(1) << 20; }

  int GetState() const { return state_->load(std::memory_order_acquire); }
  void SetState(int state) { state_->store(state, std::memory_order_release); }
  // The reason of the last failure; read it once the state has left 1.
  std::string GetErrorText() const;
  bool IsRunning() const { return running_.load(std::memory_order_acquire); }
  // Waits until the worker (if any) has ended.
  void Wait();

  // A connection to `host` over plain HTTP: through the named proxy when address and
  // port are both given, else by the system's settings; connect time-out 5000 ms.
  static std::unique_ptr<HttpConnection> CreateConnection(const std::string& host,
                                                          const std::string& proxyAddress,
                                                          const std::string& proxyPort);
  // 1 when the reply of status 200 was saved whole (length equal to Content-Length),
  // else 0; nothing of the download is left on disk then.
  static int SaveResponseToFile(const std::string& path, HttpConnection& connection,
                                const std::string& object, std::string* errorText = nullptr,
                                const std::atomic<bool>* stop = nullptr);

  // The local file of the current texts: folder "/" name "." extension.
  std::string LocalFile() const;

 private:
  void DownloadThreadProc();

  std::atomic<int> ownState_{0};
  std::atomic<int>* state_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  uint64_t maxBytes_ = uint64_t(256) << 20;
  std::thread worker_;
  mutable std::mutex errorMutex_;
  std::string errorText_;

  std::string server_, remotePath_, remoteExtension_, localFolder_, localName_, localExtension_;
  std::string proxyUser_, proxyPassword_, proxyAddress_, proxyPort_;
};
