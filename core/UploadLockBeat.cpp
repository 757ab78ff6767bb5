#include "core/UploadLockBeat.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "platform/OdbcBusyWait.h"
#include "platform/OdbcSession.h"
#include "platform/PlainFile.h"
#include "platform/StopPoint.h"

namespace {

// How long a beat looks for a database that another connection holds: a moment, so that
// a release never waits long for a beat under way. The beat file has been written by then.
constexpr int kBeatBusyMs = 100;

// One line of one width for the whole hold, rewritten in place, so that a reader never
// finds it empty.
std::string BeatLine(int owner, std::int64_t since, std::int64_t beat, const std::string& holder) {
  char line[80];
  std::snprintf(line, sizeof line, "%11d %20" PRId64 " %20" PRId64, owner, since, beat);
  return std::string(line) + (holder.empty() ? "" : " " + holder) + "\n";
}

// The line of `beatFile`, false when it cannot be read.
bool ReadLine(const std::string& beatFile, std::string* text) {
  CPlainFile file;
  return !beatFile.empty() && file.Open(beatFile, FileOpenMode::ExistingReadWrite) &&
         file.ReadToEnd(*text);
}

}  // namespace

CUploadLockBeat::CUploadLockBeat(const std::string& dataSource, const std::string& beatFile,
                                 int owner, std::int64_t since, int intervalMs,
                                 const std::string& holder)
    : beatFile_(beatFile), holder_(holder), owner_(owner), since_(since), last_(since) {
  thread_ = std::thread(&CUploadLockBeat::Run, this, dataSource, intervalMs);
}

CUploadLockBeat::~CUploadLockBeat() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Only this hold's line: a holder woken after its lock was taken over (or cleared and
  // taken again) finds the new holder's line there, which the others watch.
  std::int64_t beat = 0;
  if (!beatFile_.empty() && !leaveFile_ && ReadBeatFile(beatFile_, owner_, since_, &beat))
    DeleteOneFile(beatFile_);
}

void CUploadLockBeat::LeaveFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  leaveFile_ = true;
}

std::int64_t CUploadLockBeat::NextBeatLocked() {
  // The beat counts the seconds the lock has been held, on this machine's steady clock,
  // from BusySince; it only ever moves on, so that a beat is never mistaken for the last.
  const std::int64_t held =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_)
          .count();
  last_ = since_ + held > last_ ? since_ + held : last_ + 1;
  return last_;
}

std::int64_t CUploadLockBeat::NextBeat() {
  std::lock_guard<std::mutex> lock(mutex_);
  return NextBeatLocked();
}

int CUploadLockBeat::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

std::string CUploadLockBeat::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

std::string CUploadLockBeat::BeatFileOf(const std::string& databaseFile) {
  return databaseFile.empty() ? std::string() : databaseFile + ".lockbeat";
}

bool CUploadLockBeat::ReadBeatFile(const std::string& beatFile, int owner, std::int64_t since,
                                   std::int64_t* beat) {
  std::string text;
  if (!ReadLine(beatFile, &text)) return false;
  int readOwner = 0;
  std::int64_t readSince = 0, readBeat = 0;
  if (std::sscanf(text.c_str(), "%d %" SCNd64 " %" SCNd64, &readOwner, &readSince, &readBeat) !=
          3 ||
      readOwner != owner || readSince != since)
    return false;
  *beat = readBeat;
  return true;
}

bool CUploadLockBeat::ReadBeatHolder(const std::string& beatFile, int owner, std::int64_t since,
                                     std::string* holder) {
  std::string text;
  int readOwner = 0, end = 0;
  std::int64_t readSince = 0, readBeat = 0;
  if (!ReadLine(beatFile, &text)) return false;
  text = text.substr(0, text.find('\n'));
  if (std::sscanf(text.c_str(), "%d %" SCNd64 " %" SCNd64 " %n", &readOwner, &readSince, &readBeat,
                  &end) != 3 ||
      readOwner != owner || readSince != since || end <= 0)
    return false;
  std::string rest = text.substr(static_cast<size_t>(end));
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
  if (rest.empty()) return false;
  *holder = rest;
  return true;
}

bool CUploadLockBeat::OtherHoldsBeatFile(const std::string& beatFile, int owner,
                                         std::int64_t since) {
  std::string text;
  if (!ReadLine(beatFile, &text)) return false;
  int readOwner = 0;
  std::int64_t readSince = 0, readBeat = 0;
  return std::sscanf(text.c_str(), "%d %" SCNd64 " %" SCNd64, &readOwner, &readSince, &readBeat) ==
             3 &&
         (readOwner != owner || readSince != since);
}

void CUploadLockBeat::Run(std::string dataSource, int intervalMs) {
  OdbcSession session;
  CPlainFile file;
  // The file is claimed at once, before the first wait (a line left there belongs to a
  // hold that is over): a holder that stops at once still leaves the time of its hold
  // there. After that a line of another hold means this one was taken over meanwhile, and
  // is left alone; a file removed or spoilt meanwhile is written again.
  const auto writeFile = [&](bool claim, std::int64_t beat) {
    if (beatFile_.empty() || (!claim && OtherHoldsBeatFile(beatFile_, owner_, since_))) return;
    std::int64_t written = 0;
    if (!claim && file.IsOpen() && !GetFileWriteTime(beatFile_, written)) file.Close();
    if ((file.IsOpen() || file.Open(beatFile_, FileOpenMode::CreateReadWrite)) &&
        !(file.SeekToStart() && file.Write(BeatLine(owner_, since_, beat, holder_))))
      file.Close();
  };
  writeFile(true, since_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (wake_.wait_for(lock, std::chrono::milliseconds(intervalMs), [this] { return stop_; }))
      return;
    const std::int64_t beat = NextBeatLocked();
    lock.unlock();
    writeFile(false, beat);
    // From the open to the end of the transaction the database may be held: a test's
    // stop of the program waits for it.
    pv::NoStopHere noStop;
    HRESULT hr = session.IsOpen() ? S_OK : session.Open(dataSource);
    std::string error;
    if (SUCCEEDED(hr)) {
      // Transaction: the one UPDATE of this beat, begun only when the database's write
      // lock is free at once (a connection's own wait for it cannot be shortened).
      BusyWait wait;
      wait.limit = std::chrono::milliseconds(0);
      wait.step = std::chrono::milliseconds(kBeatBusyMs);
      const BusyWaitResult begun = BeginWriteWaiting(session, dataSource, wait);
      if (begun == BusyWaitResult::kDone) {
        hr = session.ExecuteSQL(
            "UPDATE [DbBusy] SET [BusyBeat] = ? WHERE [Busy] = ? AND [BusySince] = ?",
            {OdbcParam::Int(beat), OdbcParam::Int(owner_), OdbcParam::Int(since_)});
        if (SUCCEEDED(hr)) hr = session.CommitTransaction();
      } else {
        hr = E_FAIL;
        if (begun == BusyWaitResult::kTimedOut) error = "the database is in use";
      }
    }
    if (FAILED(hr) && error.empty()) error = session.LastErrorText();
    if (session.InTransaction()) session.RollbackTransaction();
    if (FAILED(hr) && error != "the database is in use") session.Close();
    lock.lock();
    if (FAILED(hr)) {
      ++failures_;
      lastError_ = error;
    }
  }
}
