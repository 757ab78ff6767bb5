// The heartbeat of the upload lock while this workstation holds it: a thread of its own,
// on a connection of its own, moves the lock's BusyBeat on at a fixed pace whatever the
// program is doing meanwhile (waiting for the service, for the office's answer). A
// program that is killed stops beating with it, which is how the others see it stopped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CUploadLockBeat {
 public:
  // Beats the lock that `owner` took at `since` (its own clock) every `intervalMs`.
  CUploadLockBeat(const std::string& dataSource, int owner, std::int64_t since, int intervalMs);
  // Stops beating, waiting for a beat under way.
  ~CUploadLockBeat();
  CUploadLockBeat(const CUploadLockBeat&) = delete;
  CUploadLockBeat& operator=(const CUploadLockBeat&) = delete;

  // Beats that could not be written, and the driver's text of the last one.
  int Failures() const;
  std::string LastError() const;

 private:
  void Run(std::string dataSource, int owner, std::int64_t since, int intervalMs);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  int failures_ = 0;
  std::string lastError_;
  std::thread thread_;
};
