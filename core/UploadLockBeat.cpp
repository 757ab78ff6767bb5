#include "core/UploadLockBeat.h"

#include <chrono>

#include "platform/OdbcSession.h"

CUploadLockBeat::CUploadLockBeat(const std::string& dataSource, int owner, std::int64_t since,
                                 int intervalMs) {
  thread_ = std::thread(&CUploadLockBeat::Run, this, dataSource, owner, since, intervalMs);
}

CUploadLockBeat::~CUploadLockBeat() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

int CUploadLockBeat::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

std::string CUploadLockBeat::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

void CUploadLockBeat::Run(std::string dataSource, int owner, std::int64_t since, int intervalMs) {
  OdbcSession session;
  const auto start = std::chrono::steady_clock::now();
  // The beat counts the seconds the lock has been held, on this machine's steady clock,
  // from BusySince; it only ever moves on, so that a beat is never mistaken for the last.
  std::int64_t last = since;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return stop_; }))
      return;
    lock.unlock();
    const std::int64_t held =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    const std::int64_t beat = since + held > last ? since + held : last + 1;
    HRESULT hr = session.IsOpen() ? S_OK : session.Open(dataSource);
    if (SUCCEEDED(hr))
      hr = session.ExecuteSQL(
          "UPDATE [DbBusy] SET [BusyBeat] = ? WHERE [Busy] = ? AND [BusySince] = ?",
          {OdbcParam::Int(beat), OdbcParam::Int(owner), OdbcParam::Int(since)});
    const std::string error = FAILED(hr) ? session.LastErrorText() : std::string();
    if (FAILED(hr)) session.Close();
    lock.lock();
    if (SUCCEEDED(hr)) {
      last = beat;
    } else {
      ++failures_;
      lastError_ = error;
    }
  }
}
