// A command that adds to or rewrites the call list (Get Absent, Get Late, Select Students,
// the re-checks) holds the shared database's write lock from its first read of the list
// to its commit, so that what it reads (which pupils are listed already) still holds when
// it writes, and its rows and their pupils' marks are kept or undone together. Another
// workstation's command waits for it behind the please-wait window. The lock is not held
// while a request to something outside (a MIS helper program, the MIS's link) is in
// flight: see CRequestWithoutLock.
#pragma once

#include <chrono>
#include <string>

class CParvistoPDoc;
class OdbcSession;

class CCommandWriteLock {
 public:
  // How long a command waits for a database that another workstation or program holds:
  // well beyond another workstation's command (a few seconds on a large school), short
  // enough that someone who does not press Cancel hears why soon.
  static constexpr std::chrono::seconds kDefaultLimit{30};

  CCommandWriteLock(CParvistoPDoc& doc, std::string command,
                    std::chrono::milliseconds limit = kDefaultLimit);
  ~CCommandWriteLock();  // undoes what was not committed
  CCommandWriteLock(const CCommandWriteLock&) = delete;
  CCommandWriteLock& operator=(const CCommandWriteLock&) = delete;

  // Takes the lock. While the database is held elsewhere the please-wait window (opened
  // with `waitText` when none is open) says so, keeps painting and offers Cancel; false
  // when cancelled, waited out or refused, after telling the office (log and message).
  bool Take(const std::string& waitText);
  // Keeps the command's changes. A statement that the database refused while the lock
  // was held, or a commit that cannot be made, undoes all of them; false then, and the
  // office has been told.
  bool Commit();
  bool Held() const { return held_; }
  // Gives the lock back with nothing changed.
  void Release();

  // The lock the command running on this thread holds, if any.
  static CCommandWriteLock* Active();

 private:
  friend class CRequestWithoutLock;
  // Before a request: gives the lock back when the command has changed nothing yet; true
  // then. A command with changes waiting keeps it (and the log says so).
  bool GiveBackFor(const std::string& request);
  // After it: takes the lock again, waiting as Take does. When that fails (cancelled,
  // waited out) the office has been told, and the command's later statements are
  // refused, so that nothing of it is kept.
  void TakeBack();
  long long ChangeCount() const;
  std::string DataSource() const;
  bool KeepWaiting(std::chrono::milliseconds waited);
  void Tell(const std::string& what, const std::string& detail);

  CParvistoPDoc& doc_;
  OdbcSession* session_ = nullptr;
  std::string command_;
  std::chrono::milliseconds limit_;
  bool held_ = false;
  std::string waitText_;
  long long changesAtTake_ = -1;
};

// A request to something outside made in the middle of a command (a MIS helper program,
// the MIS's link): the command's write lock is given back while the request is in
// flight, so that other workstations can work meanwhile, and taken again after it. The
// command's writes come after its requests and look again inside the write transaction
// for pupils another workstation listed meanwhile.
class CRequestWithoutLock {
 public:
  explicit CRequestWithoutLock(const std::string& request);
  ~CRequestWithoutLock();
  CRequestWithoutLock(const CRequestWithoutLock&) = delete;
  CRequestWithoutLock& operator=(const CRequestWithoutLock&) = delete;

 private:
  CCommandWriteLock* lock_ = nullptr;
};

// Waits, as a command's lock does, until no other workstation or program holds the
// database, for a command whose many short steps would each wait for it unseen; the
// lock is given back at once. False when cancelled or waited out (the office was told).
bool WaitForDatabase(CParvistoPDoc& doc, const std::string& command, const std::string& waitText);

// The start-up's wait, before it opens the database, while another workstation or program
// holds the file: behind the please-wait window (opened with `waitText`), in words, with
// Cancel, as long as it takes. False when cancelled (the office was told; the program
// closes).
bool WaitForDatabaseAtStart(CParvistoPDoc& doc, const std::string& waitText);
