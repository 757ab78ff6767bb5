#include "core/UploadLockWatch.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "core/UploadLimits.h"
#include "core/UploadLockNote.h"
#include "platform/Clock.h"
#include "platform/PlainFile.h"

namespace {

// A heartbeat not seen moving for three beats is said to the office; it is not stale yet.
constexpr int kQuietToSay = 3 * kUploadLockBeatSeconds;

// "09:14", or with its day when that is not today's.
std::string ClockText(std::int64_t when, std::int64_t now) {
  const std::tm at = pv::LocalTime(static_cast<std::time_t>(when));
  const std::tm today = pv::LocalTime(static_cast<std::time_t>(now));
  char text[32] = {0};
  const bool sameDay = at.tm_year == today.tm_year && at.tm_yday == today.tm_yday;
  std::strftime(text, sizeof text, sameDay ? "%H:%M" : "%d-%m-%Y %H:%M", &at);
  return text;
}

std::string Holder(int holder) {
  // An older program writes 1 on every workstation: its lock names no workstation.
  if (holder == kOlderProgramsLock)
    return std::string("A workstation with an older version of Parvisto");
  return holder > 0 ? "Workstation " + std::to_string(holder)
                    : std::string("A workstation without a number");
}

std::string Minutes(std::int64_t seconds) {
  const std::int64_t minutes = seconds / 60;
  return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// A quiet time as the office would say it: seconds for the first two minutes.
std::string Duration(std::int64_t seconds) {
  if (seconds < 120) return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  return Minutes(seconds);
}

}  // namespace

void CUploadLockWatch::KeepIn(const std::string& file) { file_ = file; }

void CUploadLockWatch::Forget() {
  if (!file_.empty()) DeleteOneFile(file_);
  const std::string file = file_;
  const int quiet = quiet_;
  const UploadLockState own = own_;
  *this = CUploadLockWatch();
  file_ = file;
  quiet_ = quiet;
  own_ = own;
}

namespace {

// The kept record: the lock as seen, then since when, on this workstation's clock.
std::string RecordLine(const UploadLockState& s, std::int64_t unchangedSince,
                       std::int64_t heldSeenSince) {
  char line[160];
  std::snprintf(line, sizeof line, "%d %d %" PRId64 " %d %" PRId64 " %" PRId64 " %" PRId64 "\n",
                s.holder, s.hasSince ? 1 : 0, s.since, s.hasBeat ? 1 : 0, s.beat, unchangedSince,
                heldSeenSince);
  return line;
}

bool ReadRecord(const std::string& file, UploadLockState* s, std::int64_t* unchangedSince,
                std::int64_t* heldSeenSince) {
  CPlainFile in;
  std::string text;
  if (file.empty() || !in.Open(file, FileOpenMode::ExistingReadWrite) || !in.ReadToEnd(text))
    return false;
  int hasSince = 0, hasBeat = 0;
  if (std::sscanf(text.c_str(), "%d %d %" SCNd64 " %d %" SCNd64 " %" SCNd64 " %" SCNd64, &s->holder,
                  &hasSince, &s->since, &hasBeat, &s->beat, unchangedSince, heldSeenSince) != 7)
    return false;
  s->hasSince = hasSince != 0;
  s->hasBeat = hasBeat != 0;
  if (!s->hasSince) s->since = 0;
  if (!s->hasBeat) s->beat = 0;
  return true;
}

}  // namespace

void CUploadLockWatch::See(const UploadLockState& state, std::int64_t now) {
  const UploadLockState before = seen_;
  const std::int64_t unchangedBefore = unchangedSince_;
  if (!watched_) {
    // What this workstation saw of the lock before this process started.
    UploadLockState kept;
    std::int64_t unchanged = 0, held = 0;
    if (ReadRecord(file_, &kept, &unchanged, &held) && kept.holder != 0) {
      seen_ = kept;
      unchangedSince_ = unchanged;
      heldSeenSince_ = held;
      watched_ = true;
    }
  }
  const bool sameHold = watched_ && state.holder == seen_.holder &&
                        state.hasSince == seen_.hasSince && state.since == seen_.since;
  if (!watched_ || state != seen_ || unchangedSince_ > now) unchangedSince_ = now;
  if (!sameHold || heldSeenSince_ > now) heldSeenSince_ = now;
  const bool changed = !watched_ || state != before || unchangedSince_ != unchangedBefore;
  seen_ = state;
  watched_ = true;
  if (changed) Save();
}

void CUploadLockWatch::StillSince(std::int64_t lastWork) {
  if (!watched_ || lastWork >= unchangedSince_) return;
  unchangedSince_ = lastWork;
  if (heldSeenSince_ > lastWork) heldSeenSince_ = lastWork;
  Save();
}

void CUploadLockWatch::Save() {
  if (file_.empty()) return;
  CPlainFile out;
  // A record that cannot be written leaves a later process the holder's beat file.
  notKept_ = !(out.Open(file_, FileOpenMode::CreateEmpty) &&
               out.Write(RecordLine(seen_, unchangedSince_, heldSeenSince_)));
}

int CUploadLockWatch::QuietLimit(int timeoutSeconds) const {
  return seen_.hasBeat ? quiet_ : LongestUploadSeconds(timeoutSeconds);
}

UploadLockVerdict CUploadLockWatch::Judge(int ownWsid, std::int64_t now, int timeoutSeconds) const {
  if (!watched_ || seen_.holder == 0) return UploadLockVerdict::kFree;
  if (own_.holder != 0 && seen_.holder == UploadLockOwner(ownWsid) && seen_.holder == own_.holder &&
      seen_.hasSince == own_.hasSince && seen_.since == own_.since)
    return UploadLockVerdict::kOwn;
  if (!seen_.hasSince) return UploadLockVerdict::kUndated;
  const std::int64_t quiet = UnchangedFor(now);
  if (quiet >= QuietLimit(timeoutSeconds)) return UploadLockVerdict::kStale;
  if (seen_.hasBeat && quiet >= kQuietToSay) return UploadLockVerdict::kQuiet;
  return UploadLockVerdict::kWorking;
}

std::int64_t CUploadLockWatch::HeldSince() const {
  if (seen_.hasSince && seen_.hasBeat && seen_.beat >= seen_.since) {
    const std::int64_t since = unchangedSince_ - (seen_.beat - seen_.since);
    return since < heldSeenSince_ ? since : heldSeenSince_;
  }
  return heldSeenSince_;
}

std::string CUploadLockWatch::Describe(int ownWsid, std::int64_t now, int timeoutSeconds) const {
  const std::string who = Holder(seen_.holder);
  const bool known = seen_.hasSince && seen_.hasBeat;
  const std::string since = (known ? " since " : " since at least ") + ClockText(HeldSince(), now);
  const std::string takenOver =
      "If it has stopped, its upload is taken over by the first "
      "Send/Receive from " +
      ClockText(StaleAt(timeoutSeconds), now) + " on.";
  switch (Judge(ownWsid, now, timeoutSeconds)) {
    case UploadLockVerdict::kFree: return "The upload lock is free.";
    case UploadLockVerdict::kOwn: return "This workstation holds the upload lock" + since + ".";
    case UploadLockVerdict::kUndated:
      return who + " has held the upload lock" + since +
             " (its version of Parvisto does not say when it took it).\n\nPlease press "
             "Send/Receive again once it has finished. If it has stopped, the 'Un Grey "
             "Send/Receive button' command of the Settings menu clears its lock.";
    case UploadLockVerdict::kStale:
      return who + " has held the upload lock" + since + " and has shown no sign of work since " +
             ClockText(unchangedSince_, now) + " (" + Duration(UnchangedFor(now)) +
             "): its upload is taken over.";
    case UploadLockVerdict::kQuiet:
      return who + " has held the upload lock" + since + ", but has shown no sign of work since " +
             ClockText(unchangedSince_, now) + " (" + Duration(UnchangedFor(now)) +
             "): it may have stopped.\n\n" + takenOver;
    case UploadLockVerdict::kWorking: break;
  }
  if (!known)
    return who + " has held the upload lock" + since +
           " (its version of Parvisto does not show whether it is still at work).\n\n" + takenOver;
  return who + " is sending calls to Parvisto: it has held the upload lock" + since +
         ".\n\nPlease press Send/Receive again once it has finished.";
}

std::string CUploadLockWatch::SendingNow(int ownWsid, std::int64_t now, int timeoutSeconds) const {
  if (!seen_.hasSince || !seen_.hasBeat ||
      Judge(ownWsid, now, timeoutSeconds) != UploadLockVerdict::kWorking)
    return std::string();
  return Holder(seen_.holder) +
         " is sending calls to Parvisto now: it has held the upload lock since " +
         ClockText(HeldSince(), now) + ".";
}

std::string UploadLockHolderNote(const CUploadLockWatch& watch, int ownWsid, std::int64_t now,
                                 int timeoutSeconds) {
  const std::string who = Holder(watch.Seen().holder);
  switch (watch.Judge(ownWsid, now, timeoutSeconds)) {
    case UploadLockVerdict::kFree:
    case UploadLockVerdict::kOwn: return std::string();
    case UploadLockVerdict::kQuiet:
    case UploadLockVerdict::kStale:
      return who + " holds the upload lock, but has shown no sign of work for " +
             Duration(watch.UnchangedFor(now)) + " (since " +
             ClockText(now - watch.UnchangedFor(now), now) +
             "): it may have stopped. Please close Parvisto there (or restart that computer), "
             "then try again.";
    case UploadLockVerdict::kUndated:
    case UploadLockVerdict::kWorking: break;
  }
  return who + " holds the upload lock: it is sending calls to Parvisto.";
}

std::string CUploadLockWatch::LogLine(int ownWsid, std::int64_t now, int timeoutSeconds) const {
  std::string line = Describe(ownWsid, now, timeoutSeconds);
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\n') {
      out += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += ' ';
    }
  }
  return out;
}
