// The heartbeat of the upload lock while this workstation holds it: a thread of its own
// moves the lock on at a fixed pace whatever the program is doing meanwhile (waiting for
// the service, for the office's answer, for the database). A program that is killed or
// hung stops beating with it, which is how the others see it stopped.
//
// Each beat goes two ways. The beat file beside the database is rewritten first: a
// plain file write that no database lock holds back, so the beat moves even while this
// program's own connection (or anyone else's) holds the database's write lock, which a
// database has one of at a time. Then the lock's BusyBeat, on a connection of its own
// that waits only a moment for the database: a beat that cannot be written there now is
// written at the next one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CUploadLockBeat {
 public:
  // Beats the lock that `owner` took at `since` (its own clock) every `intervalMs`, in
  // the database of `dataSource` and in `beatFile` ("" for none). The beat file's line
  // ends with `holder`, who took the lock (one word or more, no line break): older
  // programs read only the line's first three numbers.
  CUploadLockBeat(const std::string& dataSource, const std::string& beatFile, int owner,
                  std::int64_t since, int intervalMs, const std::string& holder = "");
  // Stops beating, waiting for a beat under way, and removes the beat file while it holds
  // this hold's line: the next hold starts a fresh one.
  ~CUploadLockBeat();
  CUploadLockBeat(const CUploadLockBeat&) = delete;
  CUploadLockBeat& operator=(const CUploadLockBeat&) = delete;

  // The hold being beaten.
  int Owner() const { return owner_; }
  std::int64_t Since() const { return since_; }

  // Has the destructor leave the beat file in place: the lock could not be released, and
  // the file still says which process took it, so that a start on this computer finds
  // that process ended.
  void LeaveFile();

  // The next beat of this hold, for a beat written outside the thread (the check right
  // before a request): later than every beat before it.
  std::int64_t NextBeat();

  // Beats that could not be written to the database, and the driver's text of the last.
  int Failures() const;
  std::string LastError() const;

  // The beat file of the database file `databaseFile`.
  static std::string BeatFileOf(const std::string& databaseFile);
  // The last beat in `beatFile` when it is the beat of the hold `owner` took at `since`;
  // false when there is none, or it belongs to another hold.
  static bool ReadBeatFile(const std::string& beatFile, int owner, std::int64_t since,
                           std::int64_t* beat);
  // Who took the hold `owner` took at `since`, as its beat file says, into `holder`;
  // false when the file holds no line of that hold, or one without it.
  static bool ReadBeatHolder(const std::string& beatFile, int owner, std::int64_t since,
                             std::string* holder);
  // Whether `beatFile` holds the line of a hold other than `owner`'s at `since` (false
  // when it is missing or cannot be read as a line).
  static bool OtherHoldsBeatFile(const std::string& beatFile, int owner, std::int64_t since);

 private:
  void Run(std::string dataSource, int intervalMs);
  std::int64_t NextBeatLocked();

  const std::string beatFile_;
  const std::string holder_;
  const int owner_;
  const std::int64_t since_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool leaveFile_ = false;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::int64_t last_;
  int failures_ = 0;
  std::string lastError_;
  std::thread thread_;
};
