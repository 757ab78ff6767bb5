// The upload lock between workstations: the one-row table DbBusy. It is taken by one
// conditional UPDATE that only succeeds while the lock is free and that writes this
// workstation's number, the time and the first heartbeat, so of two workstations racing
// exactly one finds its own number there afterwards. While it is held a thread of the
// holder moves the heartbeat on, and its beat file says which computer and process took
// it; it is released by the process that took it, or taken over by another one that has
// itself seen the heartbeat stand still for the quiet period (clocks of two machines are
// never compared), or that finds on this computer that the process which took it has
// ended. A lock with this workstation's number that another copy of the program took is
// not this process's own.
#include <ctime>

#include "core/ParvistoPDoc.h"
#include "core/SharedClock.h"
#include "core/UploadLockBeat.h"
#include "core/UploadLockHolder.h"
#include "core/UploadLockNote.h"
#include "core/UploadLockRow.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/OdbcQuery.h"
#include "platform/OdbcTransaction.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

namespace {

// The lock's first row; false when the table cannot be read or is empty.
bool ReadLock(OdbcSession& session, UploadLockState* state) {
  return ReadUploadLock(session, state) == S_OK;
}

// The first statement of `tries` that finds its columns: an older table lacks the later
// ones. Any other failure (a busy database) ends the tries.
HRESULT FirstThatRuns(OdbcSession& session, std::initializer_list<const char*> tries,
                      const std::vector<OdbcParam>& params) {
  HRESULT hr = E_FAIL;
  for (const char* sql : tries) {
    // A statement names its parameters in order; the shorter forms use the first ones.
    std::vector<OdbcParam> used;
    size_t marks = 0;
    for (const char* c = sql; *c; ++c) marks += *c == '?';
    for (size_t i = 0; i < marks && i < params.size(); ++i) used.push_back(params[i]);
    hr = session.ExecuteSQL(sql, used);
    if (hr != DB_E_PARAMNOTOPTIONAL) return hr;
  }
  return hr;
}

// Gives an empty table its free row. A read that failed says nothing of whether the
// table is empty (another connection may hold the database), so the row is added only
// where there is none, in one statement: the table stays one row.
HRESULT AddFreeRow(OdbcSession& session) {
  return session.ExecuteSQL(
      "INSERT INTO [DbBusy] ([Busy]) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM [DbBusy])");
}

std::string ClockText(std::int64_t t) {
  const std::tm tm = pv::LocalTime(static_cast<std::time_t>(t));
  char text[16] = {0};
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  return text;
}

pv::ComputerIdentity LockComputer(const CParvistoPDoc& doc) {
  return doc.m_LockComputer.hostName.empty() ? pv::ThisComputer() : doc.m_LockComputer;
}

// Whether `state` is the hold this process took itself.
bool IsOwnHold(const CParvistoPDoc& doc, const UploadLockState& state) {
  const UploadLockState& own = doc.m_OwnUploadLock;
  return own.holder != 0 && state.holder == own.holder && state.hasSince == own.hasSince &&
         (!own.hasSince || state.since == own.since);
}

void KeepOwnHold(CParvistoPDoc& doc, const UploadLockState& hold) {
  doc.m_OwnUploadLock = hold;
  doc.m_UploadLockWatch.SetOwnHold(hold);
}

// Whether `state` carries this workstation's number and is not this process's own.
bool IsSameNumberLock(const CParvistoPDoc& doc, const UploadLockState& state) {
  return state.holder != 0 && state.holder == UploadLockOwner(doc.WSID) && state.hasSince &&
         !IsOwnHold(doc, state);
}

// Whether the beat file was last written after this computer started, on the clock of
// the folder that holds it (a few seconds' leeway for the stamps' grain).
bool BeatFileWrittenSinceBoot(const CParvistoPDoc& doc) {
  const long long up = pv::SecondsSinceBoot();
  std::int64_t written = 0, folderNow = 0;
  return up >= 0 && GetFileWriteTime(LockBeatFile(doc), written) &&
         ReadSharedFolderClock(doc, folderNow) && written > folderNow - up + 5;
}

// Where the holder of `state` is when the lock carries this workstation's number and is
// not this process's own (kUnknown for any other lock); its computer into `computer`.
SameNumberHolder SameNumberHolderOf(const CParvistoPDoc& doc, const UploadLockState& state,
                                    std::string* computer = nullptr) {
  std::string text;
  UploadLockHolderId id;
  if (!IsSameNumberLock(doc, state) ||
      !CUploadLockBeat::ReadBeatHolder(LockBeatFile(doc), state.holder, state.since, &text) ||
      !ReadUploadLockHolder(text, &id))
    return SameNumberHolder::kUnknown;
  if (computer != nullptr) *computer = id.computer;
  const SameNumberHolder where = WhereIsHolder(id, LockComputer(doc));
  // A process of this computer's last run wrote its beat file before this computer
  // started: one written since is another computer's, a copy of this one.
  if (where == SameNumberHolder::kEarlierBoot && BeatFileWrittenSinceBoot(doc))
    return SameNumberHolder::kOtherComputer;
  return where;
}

// The watch, kept beside the beat file in a record of this workstation's own: of its
// number, or of this computer for a workstation without one, so that two of those never
// write one record.
CUploadLockWatch& Watch(CParvistoPDoc& doc) {
  const std::string beatFile = LockBeatFile(doc);
  const std::string key =
      doc.WSID > 0 ? std::to_string(doc.WSID) : "-" + ComputerWord(LockComputer(doc).hostName);
  doc.m_UploadLockWatch.KeepIn(beatFile.empty() ? std::string() : beatFile + ".seen" + key);
  return doc.m_UploadLockWatch;
}

// The record of the watch could not be written: said once in the log.
void SayRecordNotKept(CParvistoPDoc& doc) {
  if (!doc.m_UploadLockWatch.RecordNotKept() || doc.m_bLockRecordNotKeptSaid) return;
  doc.m_bLockRecordNotKeptSaid = true;
  doc.WriteLog(
      "This workstation's record of the upload lock cannot be kept beside the "
      "database: a holder that stopped is judged by the age of its beat file "
      "on the shared folder's clock");
}

// A hold seen as it is for the first time may have stood still long before: its holder's
// beat file, when it shows the beat seen, was last written then. Its age is taken on the
// clock of the folder that holds it, the one clock every workstation's writes there are
// stamped with, so that no two workstations' clocks are compared. An age within a beat
// is no sign of a stop.
void SeeBeatFileAge(CParvistoPDoc& doc, const UploadLockState& state, std::int64_t now) {
  CUploadLockWatch& watch = doc.m_UploadLockWatch;
  if (watch.UnchangedFor(now) != 0 || state.holder == 0 || !state.hasSince || IsOwnHold(doc, state))
    return;
  const std::string file = LockBeatFile(doc);
  std::int64_t beat = 0, written = 0, folderNow = 0;
  if (!CUploadLockBeat::ReadBeatFile(file, state.holder, state.since, &beat) || !state.hasBeat ||
      beat > state.beat || !GetFileWriteTime(file, written) ||
      !ReadSharedFolderClock(doc, folderNow))
    return;
  // A beat written to the database alone (the holder's check right before a request) came
  // that many of the holder's seconds after the file's: the stop counts from then.
  const std::int64_t still = folderNow - written - (state.beat - beat);
  if (still > kUploadLockBeatSeconds) watch.StillSince(now - still);
}

// The lock as the holder shows it: its beat file carries the same beats as BusyBeat,
// and goes on carrying them while the database cannot be written.
void AddBeatFile(const CParvistoPDoc& doc, UploadLockState* state) {
  if (state->holder == 0 || state->holder == kOlderProgramsLock || !state->hasSince) return;
  std::int64_t beat = 0;
  if (CUploadLockBeat::ReadBeatFile(LockBeatFile(doc), state->holder, state->since, &beat) &&
      (!state->hasBeat || beat > state->beat)) {
    state->hasBeat = true;
    state->beat = beat;
  }
}

// The database cannot be read now: the holder seen last may still be seen at work through
// its beat file, which no database lock holds back.
void SeeBeatFile(CParvistoPDoc& doc) {
  if (!doc.m_UploadLockWatch.HasSeen()) return;
  UploadLockState last = doc.m_UploadLockWatch.Seen();
  AddBeatFile(doc, &last);
  Watch(doc).See(last, pv::GetClock().Now());
  SayRecordNotKept(doc);
}

// Holds, in the caller's transaction, the calls that `holder` had marked as being sent, as
// its lock is cleared: they may be in a request still in flight. The log line that says
// until when (ending with `why`) into `said`, "" when there is no table of marks.
HRESULT HoldCallsOfClearedHolder(CParvistoPDoc& doc, OdbcSession& session, int holder,
                                 const char* why, std::string* said) {
  const std::int64_t sharedNow = SharedFolderNow(doc);
  const std::int64_t heldUntil = sharedNow + UnansweredHoldSeconds(doc.UnansweredHold, doc.Timeout);
  const HRESULT held = HoldCallsMarkedBy(session, holder, heldUntil);
  if (held == S_OK)
    *said = "The calls it was sending are held until " +
            ClockText(OnOwnClock(heldUntil, sharedNow)) + ": " + why;
  return held;
}

}  // namespace

int CParvistoPDoc::IsDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  UploadLockState state;
  if (!ReadLock(*session, &state)) {
    OdbcQuery probe;
    const bool readable = SUCCEEDED(probe.Open(*session, "SELECT [Busy] FROM [DbBusy]"));
    probe.Close();
    if (!readable || FAILED(AddFreeRow(*session)) || !ReadLock(*session, &state)) {
      SeeBeatFile(*this);
      return 0;
    }
  }
  return NoteDbBusy(state);
}

int CParvistoPDoc::NoteDbBusy(UploadLockState state) {
  AddBeatFile(*this, &state);
  const std::int64_t now = pv::GetClock().Now();
  Watch(*this).See(state, now);
  SeeBeatFileAge(*this, state, now);
  SayRecordNotKept(*this);
  m_bLastDbBusyOwn = IsOwnHold(*this, state) && m_pUploadLockBeat ? 1 : 0;
  return state.holder != 0 ? 1 : 0;
}

namespace {

// What the office is told of a lock with this workstation's number that another copy of
// the program took ("" when there is nothing to say); `unseen` is set where nothing here
// shows that copy at work, so that it is not said to be sending calls.
std::string SameNumberWords(CParvistoPDoc& doc, bool* unseen) {
  *unseen = false;
  const UploadLockState& seen = doc.m_UploadLockWatch.Seen();
  const std::string number = doc.WSID > 0
                                 ? "this workstation's number (" + std::to_string(doc.WSID) + ")"
                                 : std::string("no workstation number, as this one");
  std::string computer;
  std::int64_t beat = 0;
  switch (SameNumberHolderOf(doc, seen, &computer)) {
    case SameNumberHolder::kRunningHere:
      return "Parvisto is already running on this computer, and that copy holds the upload "
             "lock. Please use the Parvisto window that is already open and close this one.";
    case SameNumberHolder::kOtherComputer:
      // Workstations without a number all share one: that is said as the holder's name.
      if (doc.WSID <= 0) return std::string();
      if (computer == ComputerWord(LockComputer(doc).hostName))
        return "Another computer with this computer's name (" + computer + ") has " + number +
               " too, and it holds the upload lock. Please have each computer given a name and "
               "a workstation number of its own.";
      return "Another computer, " + computer + ", has this computer's workstation number (" +
             std::to_string(doc.WSID) +
             ") too, and it holds the upload lock. Please have each computer given a "
             "workstation number of its own.";
    case SameNumberHolder::kEarlierBoot:
      *unseen = true;
      return "The upload lock was taken with " + number + " by Parvisto on " + computer +
             " before this computer last started: this computer was restarted in the middle of "
             "an upload, or another computer is a copy of this one with its name.";
    case SameNumberHolder::kUnknown:
      if (IsSameNumberLock(doc, seen) &&
          !CUploadLockBeat::ReadBeatFile(LockBeatFile(doc), seen.holder, seen.since, &beat)) {
        *unseen = true;
        return "The upload lock was taken with " + number +
               ", and the file beside the database that shows which copy of Parvisto took it "
               "is missing: whether it is still at work, on this computer or another, is not "
               "known yet.";
      }
      break;
    case SameNumberHolder::kGone: break;
  }
  return std::string();
}

}  // namespace

std::string SameNumberHolderWords(CParvistoPDoc& doc) {
  bool unseen = false;
  return SameNumberWords(doc, &unseen);
}

std::string UploadLockHolderNote(CParvistoPDoc& doc) {
  SeeBeatFile(doc);
  return UploadLockHolderNote(doc.m_UploadLockWatch, doc.WSID, pv::GetClock().Now(), doc.Timeout);
}

int CParvistoPDoc::SetDbBusy(int busy) {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  const int owner = UploadLockOwner(WSID);
  UploadLockState state;
  if (busy == 0) {
    const UploadLockState own = m_OwnUploadLock;
    // Only the hold this process took: a lock with this workstation's number that another
    // copy of the program took (started again on this computer, or on another computer
    // given the same number) belongs to an upload going on there. A lock of 1 without a
    // heartbeat is an older program's (it writes 1 wherever it runs), not workstation 1's:
    // it stays.
    if (own.holder != 0) {
      std::vector<OdbcParam> params = {OdbcParam::Int(own.holder)};
      if (own.hasSince) params.push_back(OdbcParam::Int(own.since));
      m_CurrentDayTable.m_hr = FirstThatRuns(
          *session,
          {own.hasSince ? "UPDATE [DbBusy] SET [Busy] = 0, [BusyBeat] = NULL WHERE [Busy] = ? AND "
                          "[BusySince] = ? AND ([BusyBeat] IS NOT NULL OR [Busy] <> 1)"
                        : "UPDATE [DbBusy] SET [Busy] = 0, [BusyBeat] = NULL WHERE [Busy] = ? AND "
                          "([BusyBeat] IS NOT NULL OR [Busy] <> 1)",
           "UPDATE [DbBusy] SET [Busy] = 0 WHERE [Busy] = ?"},
          params);
    }
    const bool read = ReadLock(*session, &state);
    // A release that did not take (the database could not be written) keeps the hold as
    // this process's own, so that the next press here releases it rather than meeting it
    // as another copy's; its heartbeat stops, since nothing is being sent, and its beat
    // file, which names this process, stays: once the process has ended, a start on this
    // computer clears the lock at once.
    const bool kept =
        own.holder != 0 && (!read || (state.holder == own.holder &&
                                      state.hasSince == own.hasSince && state.since == own.since));
    if (kept) {
      WriteLog(
          "Upload lock not released: the database could not be written (or read) - the next "
          "Send/Receive releases it");
      if (m_pUploadLockBeat) m_pUploadLockBeat->LeaveFile();
    } else {
      // An earlier release of this hold that did not take left its beat file, naming this
      // process; now that the hold is gone the file goes too (a new holder's line stays).
      std::int64_t beat = 0;
      if (!m_pUploadLockBeat && own.holder != 0 && own.hasSince &&
          CUploadLockBeat::ReadBeatFile(LockBeatFile(*this), own.holder, own.since, &beat))
        DeleteOneFile(LockBeatFile(*this));
      KeepOwnHold(*this, UploadLockState());
    }
    m_pUploadLockBeat.reset();
    return read && state.holder == 0 ? 1 : 0;
  }
  // An empty table would let every workstation's update succeed without storing
  // anything: give it its free row first.
  if (!ReadLock(*session, &state)) {
    if (FAILED(AddFreeRow(*session))) {
      WriteLog("Upload lock cannot be taken: " + session->LastErrorText());
      return 0;
    }
  } else if (IsOwnHold(*this, state)) {
    // A lock already held keeps its heartbeat; one whose release did not take beats again.
    if (!m_pUploadLockBeat) StartBeat(state);
    return 1;
  }
  const std::int64_t now = pv::GetClock().Now();
  {
    // Transaction: the lock read, taken while free and read back, under the write lock,
    // so that a lock with this workstation's number found afterwards is this process's
    // take and not another copy's with the same number. Local work only.
    OdbcTransaction transaction(*session, true);
    m_CurrentDayTable.m_hr = transaction.Result();
    if (SUCCEEDED(m_CurrentDayTable.m_hr) && ReadLock(*session, &state) && state.holder != 0)
      return 0;
    if (SUCCEEDED(m_CurrentDayTable.m_hr))
      m_CurrentDayTable.m_hr = FirstThatRuns(
          *session,
          {"UPDATE [DbBusy] SET [Busy] = ?, [BusySince] = ?, [BusyBeat] = ? WHERE [Busy] = 0",
           "UPDATE [DbBusy] SET [Busy] = ?, [BusySince] = ? WHERE [Busy] = 0",
           "UPDATE [DbBusy] SET [Busy] = ? WHERE [Busy] = 0"},
          {OdbcParam::Int(owner), OdbcParam::Int(now), OdbcParam::Int(now)});
    if (SUCCEEDED(m_CurrentDayTable.m_hr) && (!ReadLock(*session, &state) || state.holder != owner))
      return 0;
    if (SUCCEEDED(m_CurrentDayTable.m_hr)) m_CurrentDayTable.m_hr = transaction.Commit();
    if (FAILED(m_CurrentDayTable.m_hr)) {
      WriteLog("Upload lock cannot be taken: " + session->LastErrorText());
      return 0;
    }
  }
  Watch(*this).See(state, now);
  KeepOwnHold(*this, state);
  // The heartbeat of this hold. A heartbeat left from an earlier hold (cleared by another
  // workstation or the un-grey command) beats a lock that is gone: the new hold gets its
  // own.
  if (!m_pUploadLockBeat || m_pUploadLockBeat->Since() != state.since) StartBeat(state);
  return 1;
}

void CParvistoPDoc::StartBeat(const UploadLockState& hold) {
  if (!hold.hasSince || !hold.hasBeat) return;
  m_pUploadLockBeat.reset();
  m_pUploadLockBeat = std::make_unique<CUploadLockBeat>(
      DSNNAME.empty() ? "PV_DATA_P" : DSNNAME, LockBeatFile(*this), hold.holder, hold.since,
      m_nLockBeatMs, UploadLockHolderText(LockComputer(*this), pv::ThisProcess()));
}

int CParvistoPDoc::ForceClearDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  // Transaction: the lock read and cleared, and the calls its holder had marked as being
  // sent held, under the write lock, as a take-over holds them: whoever held it may be in
  // the middle of a request, and its calls must not go again before the service can have
  // taken them in. Local work only.
  OdbcTransaction transaction(*session, true);
  m_CurrentDayTable.m_hr = transaction.Result();
  UploadLockState row;
  const bool read = SUCCEEDED(m_CurrentDayTable.m_hr) && ReadLock(*session, &row);
  if (SUCCEEDED(m_CurrentDayTable.m_hr))
    m_CurrentDayTable.m_hr = FirstThatRuns(
        *session,
        {"UPDATE [DbBusy] SET [Busy] = 0, [BusyBeat] = NULL", "UPDATE [DbBusy] SET [Busy] = 0"},
        {});
  std::string held;
  if (SUCCEEDED(m_CurrentDayTable.m_hr) && read && row.holder != 0) {
    const HRESULT hr = HoldCallsOfClearedHolder(*this, *session, row.holder,
                                                "it may be in the middle of their request", &held);
    if (FAILED(hr)) m_CurrentDayTable.m_hr = hr;
  }
  if (SUCCEEDED(m_CurrentDayTable.m_hr)) m_CurrentDayTable.m_hr = transaction.Commit();
  if (FAILED(m_CurrentDayTable.m_hr)) {
    WriteLog("Upload lock cannot be cleared: " + session->LastErrorText());
    return 0;
  }
  m_pUploadLockBeat.reset();
  KeepOwnHold(*this, UploadLockState());
  if (!held.empty()) WriteLog(held);
  return 1;
}

int CParvistoPDoc::ClearStaleDbBusy() {
  OdbcSession* session = GetLocalSession();
  if (session == nullptr) return 0;
  const std::int64_t now = pv::GetClock().Now();
  const UploadLockState& seen = m_UploadLockWatch.Seen();
  // A lock with this workstation's number whose process on this computer has ended (the
  // program killed, or the computer restarted, in the middle of an upload) is as stopped
  // as a stale one, whatever its heartbeat was seen doing.
  const bool stale = m_UploadLockWatch.Judge(WSID, now, Timeout) == UploadLockVerdict::kStale;
  if (!stale && SameNumberHolderOf(*this, seen) != SameNumberHolder::kGone) return 0;
  const std::string line =
      stale ? m_UploadLockWatch.LogLine(WSID, now, Timeout)
            : "this workstation's lock was taken by a Parvisto that is no longer running on "
              "this computer (it ended in the middle of an upload).";
  // Only the lock exactly as it was seen standing still: one taken again meanwhile, or
  // whose heartbeat moved on (in the table or in its beat file), belongs to an upload
  // going on.
  const auto notCleared = [this, now](UploadLockState state) {
    AddBeatFile(*this, &state);
    Watch(*this).See(state, now);
    WriteLog("Upload lock not cleared: it was taken again or showed new work meanwhile");
    return 0;
  };
  // Transaction: the lock read, cleared and the calls its holder had marked as being sent
  // held, under the write lock, so that a take-over (also the one at a start) never
  // leaves those calls to be sent at once: the holder may have stopped in the middle of
  // their request. Local work only.
  OdbcTransaction transaction(*session, true);
  if (FAILED(transaction.Result())) return 0;
  UploadLockState row;
  if (!ReadLock(*session, &row)) return 0;
  UploadLockState shown = row;
  AddBeatFile(*this, &shown);
  if (shown != seen) return notCleared(row);
  std::string sql = "UPDATE [DbBusy] SET [Busy] = 0, [BusyBeat] = NULL WHERE ";
  std::vector<OdbcParam> params;
  if (row.holder == kOlderProgramsLock) {
    sql += "[Busy] = 1";
  } else {
    sql += "[Busy] = ?";
    params.push_back(OdbcParam::Int(row.holder));
  }
  sql += " AND [BusySince] = ?";
  params.push_back(OdbcParam::Int(row.since));
  if (row.hasBeat) {
    sql += " AND [BusyBeat] = ?";
    params.push_back(OdbcParam::Int(row.beat));
  } else {
    sql += " AND [BusyBeat] IS NULL";
  }
  m_CurrentDayTable.m_hr = session->ExecuteSQL(sql, params);
  if (FAILED(m_CurrentDayTable.m_hr)) {
    WriteLog("Upload lock cannot be cleared: " + session->LastErrorText());
    return 0;
  }
  UploadLockState after;
  if (!ReadLock(*session, &after)) return 0;
  if (after.holder != 0) return notCleared(after);
  std::string held;
  if (FAILED(HoldCallsOfClearedHolder(*this, *session, row.holder,
                                      "it may have stopped in the middle of their request",
                                      &held)) ||
      FAILED(m_CurrentDayTable.m_hr = transaction.Commit())) {
    WriteLog("Upload lock cannot be cleared: " + session->LastErrorText());
    return 0;
  }
  Watch(*this).See(after, now);
  WriteLog("Upload lock cleared: " + line);
  if (!held.empty()) WriteLog(held);
  return 1;
}

int CParvistoPDoc::ConfirmDbBusy(OdbcSession* batch) {
  OdbcSession* session = batch != nullptr ? batch : GetLocalSession();
  if (session == nullptr || (batch != nullptr) != session->InTransaction()) return -1;
  const UploadLockState& own = m_OwnUploadLock;
  if (own.holder == 0) return 0;
  // With `batch`: the lock read and its heartbeat moved on in the caller's transaction,
  // under the write lock with the request's marks, so that no workstation takes it over in
  // between, and committed with them before the request goes (no lock of the shared
  // database is held while it is in flight). Without: one read, no transaction.
  UploadLockState row;
  if (!ReadLock(*session, &row)) return -1;
  // The same hold: another workstation that took it over, cleared it or took it after
  // that changed the holder or the time it was taken.
  if (row.holder != own.holder || row.hasSince != own.hasSince ||
      (own.hasSince && row.since != own.since))
    return 0;
  if (batch != nullptr && own.hasSince && row.hasBeat && m_pUploadLockBeat) {
    const HRESULT hr = session->ExecuteSQL(
        "UPDATE [DbBusy] SET [BusyBeat] = ? WHERE [Busy] = ? AND [BusySince] = ?",
        {OdbcParam::Int(m_pUploadLockBeat->NextBeat()), OdbcParam::Int(own.holder),
         OdbcParam::Int(own.since)});
    if (FAILED(hr)) return -1;
  }
  return 1;
}

void CParvistoPDoc::SayUploadLockHolder() {
  const std::int64_t now = pv::GetClock().Now();
  bool unseen = false;
  std::string same = SameNumberWords(*this, &unseen);
  if (!same.empty()) WriteLog("Send/Receive waits: " + same);
  std::string line = m_UploadLockWatch.LogLine(WSID, now, Timeout);
  std::string told = m_UploadLockWatch.Describe(WSID, now, Timeout);
  // A holder that nothing shows at work is not said to be sending calls.
  if (unseen && m_UploadLockWatch.Judge(WSID, now, Timeout) == UploadLockVerdict::kWorking)
    line = told = "If it has stopped, its upload is taken over by the first Send/Receive from " +
                  ClockText(m_UploadLockWatch.StaleAt(Timeout)) + " on.";
  WriteLog("Send/Receive waits: " + line);
  MessageBox((same.empty() ? same : same + "\n\n") + told, "Send / Receive",
             MB_OK | MB_ICONINFORMATION);
}

bool CParvistoPDoc::UploadLockLetsSendReceiveRun() {
  m_nLastDbBusy = IsDbBusy();
  if (m_nLastDbBusy == 0) return true;
  // This workstation's lock, left by a copy that has ended: Send/Receive clears it.
  if (SameNumberHolderOf(*this, m_UploadLockWatch.Seen()) == SameNumberHolder::kGone) return true;
  switch (m_UploadLockWatch.Judge(WSID, pv::GetClock().Now(), Timeout)) {
    case UploadLockVerdict::kFree:
    case UploadLockVerdict::kOwn:
    case UploadLockVerdict::kStale: return true;
    default: SayUploadLockHolder(); return false;
  }
}

bool CParvistoPDoc::OnUpdateSendReceive() {
  // Every idle pass reads the lock, so that this workstation watches another's heartbeat
  // on its own clock; on a connection of its own whose driver never waits for a file
  // that another program holds, so that the window does not wait either. While the file
  // is held the lock last read stands.
  OdbcSession* peek = GetNoWaitSession();
  UploadLockState state;
  if (peek != nullptr && ReadLock(*peek, &state))
    m_nLastDbBusy = NoteDbBusy(state);
  else
    SeeBeatFile(*this);  // the holder's beat file still shows whether it is at work
  return !(m_nLastDbBusy == 1 && m_bLastDbBusyOwn == 1);
}

void CParvistoPDoc::OnUngreySendReceive() {
  // Another workstation whose upload is seen at work is named first: clearing its lock
  // holds the calls it is sending, and it sends no more of them.
  IsDbBusy();
  const std::string sending = m_UploadLockWatch.SendingNow(WSID, pv::GetClock().Now(), Timeout);
  if (MessageBox((sending.empty() ? sending : sending + "\n\n") +
                     "Are you sure you want to ungrey the Send/Receive button?",
                 "Parvisto", MB_YESNO | MB_ICONQUESTION) == IDYES) {
    WriteLog("User has reset db busy to false");
    ForceClearDbBusy();
  } else {
    WriteLog("User selected UnGreySendRec, but pressed No");
  }
}
