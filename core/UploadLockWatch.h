// What this workstation has seen of the upload lock (the one-row table DbBusy), judged on
// its own clock only: a lock is stale once its heartbeat has stood still, as seen here,
// for the quiet period; the times the holder wrote are never compared with this clock.
#pragma once

#include <cstdint>
#include <string>

#include "core/UploadLimits.h"

// The value that marks the lock as a workstation's: its number, or -1 before it has one.
// 0 means free. The calls a workstation marks as being sent carry the same value.
inline int UploadLockOwner(int wsid) { return wsid > 0 ? wsid : -1; }

// The lock's row as read. BusySince and BusyBeat are written on the holder's clock.
struct UploadLockState {
  int holder = 0;
  bool hasSince = false;  // an older program writes no time
  std::int64_t since = 0;
  bool hasBeat = false;  // a program without the heartbeat writes none
  std::int64_t beat = 0;

  bool operator==(const UploadLockState& o) const {
    return holder == o.holder && hasSince == o.hasSince && (!hasSince || since == o.since) &&
           hasBeat == o.hasBeat && (!hasBeat || beat == o.beat);
  }
  bool operator!=(const UploadLockState& o) const { return !(*this == o); }
};

enum class UploadLockVerdict {
  kFree,
  kOwn,      // this workstation's
  kWorking,  // another's, its heartbeat seen moving (or not watched long enough)
  kQuiet,    // another's, its heartbeat not seen moving lately
  kStale,    // another's, unchanged for the quiet period: may be taken over
  kUndated,  // another's, taken by an older program that writes no time: never taken over
};

class CUploadLockWatch {
 public:
  // Keeps what is seen in `file` too ("" for none), so that it outlives this process: a
  // workstation started for each press judges a lock as one that stays open does. The
  // file is this workstation's own; its times are on this workstation's clock.
  void KeepIn(const std::string& file);
  // Records the lock as read at `now` on this workstation's clock. A clock that went back
  // since makes the lock count as unchanged from `now`: never stale sooner.
  void See(const UploadLockState& state, std::int64_t now);
  // The holder's own sign of work (its beat file) shows it has stood still since
  // `lastWork`, further back than this workstation has watched it: counted from then.
  void StillSince(std::int64_t lastWork);
  // Forgets what was seen (another database), in its file too.
  void Forget();
  // The hold this process took itself (holder 0 when none): the only lock it judges as
  // its own. Another copy of the program with the same workstation number is judged as
  // any other workstation is.
  void SetOwnHold(const UploadLockState& hold) { own_ = hold; }
  // Whether the record could not be written the last time it changed (a folder that
  // cannot be written, a directory in its place): a later process then judges from the
  // holder's beat file alone.
  bool RecordNotKept() const { return notKept_; }
  // The quiet period of a lock with a heartbeat (kUploadLockQuietSeconds); tests of real
  // workstations shorten it.
  void SetQuietSeconds(int seconds) { quiet_ = seconds; }

  const UploadLockState& Seen() const { return seen_; }
  bool HasSeen() const { return watched_; }
  UploadLockVerdict Judge(int ownWsid, std::int64_t now, int timeoutSeconds) const;
  // How long the lock must stand unchanged before it may be taken over.
  int QuietLimit(int timeoutSeconds) const;
  // When, on this clock, the lock may be taken over if it stays as it is.
  std::int64_t StaleAt(int timeoutSeconds) const {
    return unchangedSince_ + QuietLimit(timeoutSeconds);
  }
  // How long, on this clock, the lock has been seen exactly as it is.
  std::int64_t UnchangedFor(std::int64_t now) const { return now - unchangedSince_; }

  // For the office: which workstation holds the lock, since when and what happens next.
  std::string Describe(int ownWsid, std::int64_t now, int timeoutSeconds) const;
  // "Workstation 4 is sending calls to Parvisto now: ..." while another's heartbeat is
  // seen at work, with since when; "" otherwise.
  std::string SendingNow(int ownWsid, std::int64_t now, int timeoutSeconds) const;
  // The same on one line, for the log.
  std::string LogLine(int ownWsid, std::int64_t now, int timeoutSeconds) const;

 private:
  // When the lock was taken, on this clock: from the holder's own account of how long it
  // has held it (heartbeat less BusySince, both on its clock) where it gives one, else the
  // first time this workstation saw it held.
  std::int64_t HeldSince() const;

  void Save();

  std::string file_;
  bool notKept_ = false;
  UploadLockState own_;
  int quiet_ = kUploadLockQuietSeconds;
  bool watched_ = false;
  UploadLockState seen_;
  std::int64_t unchangedSince_ = 0;  // first seen exactly as it is
  std::int64_t heldSeenSince_ = 0;   // first seen held by this holder with this BusySince
};
