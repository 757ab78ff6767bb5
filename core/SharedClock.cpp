/*
 * Finds the folder of the upload lock's beat file, reads that folder's clock, and converts its
 * moments to this workstation's clock.
 */
#include "core/SharedClock.h"

#include "core/ParvistoPDoc.h"
#include "core/UploadLockBeat.h"
#include "platform/Clock.h"
#include "platform/OdbcInstaller.h"
#include "platform/PlainFile.h"

std::string LockBeatFile(const CParvistoPDoc& doc) {
  if (!doc.m_strLockBeatFile.empty()) return doc.m_strLockBeatFile;
  return CUploadLockBeat::BeatFileOf(
      OdbcInstaller::ReadDataSourcePath(doc.DSNNAME.empty() ? "PV_DATA_P" : doc.DSNNAME));
}

bool ReadSharedFolderClock(const CParvistoPDoc& doc, std::int64_t& now) {
  const std::string file = LockBeatFile(doc);
  const size_t slash = file.find_last_of('/');
  return slash != std::string::npos && GetFolderClockNow(file.substr(0, slash), now);
}

std::int64_t SharedFolderNow(const CParvistoPDoc& doc) {
  std::int64_t now = 0;
  return ReadSharedFolderClock(doc, now) ? now : pv::GetClock().Now();
}

std::int64_t OnOwnClock(std::int64_t shared, std::int64_t sharedNow) {
  // Only the distance counts: a moment 1060 read at sharedNow 1000 lies 60 ahead, so it becomes 60
  // past this workstation's own time.
  return pv::GetClock().Now() + (shared - sharedNow);
}
