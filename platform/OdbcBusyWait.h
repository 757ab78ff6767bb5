// Taking the database's write lock, and committing under it, while another connection
// (another workstation, or another program) may hold the file. The driver's own wait
// for a held file blocks the calling thread for the data source's whole time-out and
// cannot be shortened on an open connection, so the wait happens on a second connection
// of the same data source whose driver waits only a moment per try: the caller's
// `keepWaiting` runs between the tries (it repaints a window and reads its Cancel), until
// the file is free or the limit has passed; then the session itself takes the lock.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class OdbcSession;

enum class BusyWaitResult {
  kDone,       // the lock is held (begin) or the work is kept (commit)
  kFailed,     // the database refused for another reason (see the session's last error)
  kCancelled,  // keepWaiting said stop
  kTimedOut,   // still held by the other connection after the limit
};

struct BusyWait {
  std::chrono::milliseconds limit{std::chrono::seconds(60)};
  // How long one try waits for the other connection before keepWaiting runs again.
  std::chrono::milliseconds step{std::chrono::milliseconds(150)};
  // The time waited so far; false stops the wait.
  std::function<bool(std::chrono::milliseconds)> keepWaiting;
};

// Begins a transaction of `session` (connected to `dataSource`) that holds the write lock
// from its start (see OdbcSession::BeginTransaction). A session already in a transaction
// is refused: its lock could not be taken without overtaking work already read.
BusyWaitResult BeginWriteWaiting(OdbcSession& session, const std::string& dataSource,
                                 const BusyWait& wait);

// Commits the session's write transaction begun above. While other connections still
// read the file the commit is tried again (each try waits the data source's own time,
// as only the session itself can commit); on any way out but kDone the work is rolled
// back and `why` gets the database's last word.
BusyWaitResult CommitWaiting(OdbcSession& session, const BusyWait& wait,
                             std::string* why = nullptr);

// What a wait for the file waits for: its write lock, or only that it can be read (another
// connection may hold the write lock meanwhile).
enum class FileAccess { kWrite, kRead };

// Waits, on a connection of its own, until no other connection holds the data source's
// file against `access`, for a caller that has none open yet. kFailed when the data source
// cannot be reached or its file refuses for another reason: whoever opens it next hears why.
BusyWaitResult WaitUntilFree(const std::string& dataSource, const BusyWait& wait,
                             FileAccess access = FileAccess::kWrite);
