#include "core/SharedClock.h"

#include "core/ParvistoPDoc.h"
#include "core/UploadLockBeat.h"
#include "platform/Clock.h"
#include "platform/OdbcInstaller.h"
#include "platform/PlainFile.h"

std::int64_t SharedFolderNow(CParvistoPDoc& doc) {
  const std::string file =
      !doc.m_strLockBeatFile.empty()
          ? doc.m_strLockBeatFile
          : CUploadLockBeat::BeatFileOf(OdbcInstaller::ReadDataSourcePath(
                doc.DSNNAME.empty() ? "PV_DATA_P" : doc.DSNNAME));
  const size_t slash = file.find_last_of('/');
  std::int64_t now = 0;
  if (slash != std::string::npos && GetFolderClockNow(file.substr(0, slash), now)) return now;
  return pv::GetClock().Now();
}

std::int64_t OnOwnClock(std::int64_t shared, std::int64_t sharedNow) {
  return pv::GetClock().Now() + (shared - sharedNow);
}
