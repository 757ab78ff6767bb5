// The hand-off to the update programs: fetching and starting them, the background
// download of a new main program and its finishing, and the run-time check.
#include <cctype>

#include "core/ParvistoPDoc.h"
#include "core/VersionNumber.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/ProcessRunner.h"
#include "platform/ProgramFiles.h"
#include "platform/Prompter.h"
#include "server/ComponentFetch.h"
#include "server/MyDownloadClass.h"
#include "server/ProgramVersion.h"
#include "server/UpdateFileOps.h"

using namespace updatefiles;

namespace {

// The service's version against the program's, by their numbers as the start-up's offer
// compares them ("10.0" is newer than "4.104", "4.2" older), so that an accepted offer
// always leads to the hand-off.
bool IsAnnouncedVersionNewer(const std::string& announced) {
  return CompareVersions(announced, kProgramVersion) > 0;
}

// The length test comes first because the loop indexes text by the prefix's positions. The casts
// matter too: tolower is undefined for a negative char.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The side-by-side store: a folder "x86_Microsoft.VC80.MFC_*" under WinSxS holding mfc80.dll.
bool RuntimeInStore() {
  const std::string store = pv::ResolvePathNoCase(pv::JoinPath(pv::GetWindowsFolder(), "WinSxS"));
  std::vector<FolderEntry> entries;
  if (!ListFolder(store, entries)) return false;
  for (const FolderEntry& entry : entries) {
    // A folder with the right name is not enough: it counts only when mfc80.dll is found inside
    // it, so the search goes on past an empty one.
    if (entry.IsFolder && StartsWithNoCase(entry.Name, "x86_Microsoft.VC80.MFC_") &&
        !pv::FindFileNoCase(pv::JoinPath(store, entry.Name), "mfc80.dll").empty())
      return true;
  }
  return false;
}

}  // namespace

// Returns 1 when PVUpdate4 ran to its end, whatever exit code it gave, and 0 otherwise.
int CParvistoPDoc::RunPVUpdate4() {
  const std::string exe = pv::ProgramFilePath(m_strProgramFolder, "PVUpdate4.exe");
  int exitCode = 0;
  // A PVUpdate4 that does not end in time is stopped and counts as not run.
  return ProcessRunner().RunAndWait(exe, {}, "", m_nUpdaterWaitMs, &exitCode) == pv::kRunFinished
             ? 1
             : 0;
}

void CParvistoPDoc::RunPVUpdate3() {
  // Set before any check, so even a call that starts nothing counts as the hand-off, and
  // StartUpdatersAtShutDown does not try a second time.
  m_bUpdate3HandOffMade = 1;
  // These settings exclude the ones that StartUpdatersAtShutDown needs for PVUpdate5 (AutoUpdate 2
  // or Country 3), so one shutdown never starts both updaters.
  if (!IsAnnouncedVersionNewer(m_strAnnouncedVersion) || AutoUpdate != 1 || Country == 3) return;
  WriteLog("Program updating - PVUpdate3");
  if (TestInternetConnection() != 0) {
    WriteLog("Failed to get internet connection");
    return;
  }
  ProcessRunner().Start(pv::ProgramFilePath(m_strProgramFolder, "PVUpdate3.exe"), {"ParvistoP"},
                        m_strProgramFolder);
  DeleteInternetSession();
}

// Returns 1 when PVUpdate4 was fetched and 0 otherwise. The two failures differ: a failed copy is
// shown to the user and the file in the update folder is left alone, while a failed fetch is only
// logged here and that file is removed.
int CParvistoPDoc::DownloadPVUpdate4() {
  const int outcome = FetchComponent(MakeUpdaterFetch("PVUpdate4", "Update ok - PVUpdate4 EXE"));
  if (outcome == kFetchCopyFailed) {
    ShowSystemError("Copy file");
    return 0;
  }
  if (outcome == kFetchFailed) {
    WriteLog("Update didnt complete");
    RemoveFile(pv::JoinPath(GetUpdateFolder(), "PVUpdate4.exe"));
    return 0;
  }
  SetWaitPos(120);
  return 1;
}

// Returns 1 only when mfc80.dll was found nowhere, even if PVUpdate4 could then not be fetched. A
// 0 means the runtime is there, not that PVUpdate4 is: a failed fetch of it on that path still
// gives 0.
int CParvistoPDoc::CheckMFCRuntime() {
  // With the store search switched off, the runtime is taken as installed without looking at the
  // disk.
  if (!m_bSearchRuntimeStore || RuntimeInStore()) {
    WriteLog("mfc80.dll installed as redistributed file - no need to download");
    if (FindFileOnPath(m_strProgramFolder, pv::ProgramFileName("pvupdate4.exe"), "").empty()) {
      WriteLog("PVUpdate4 does not exist");
      if (DownloadPVUpdate4()) {
        WriteLog("PVUpdate4 downloaded OK");
      } else {
        WriteLog("PVUpdate4 failed to download");
        ShowErrorMessage(408);
      }
    }
    return 0;
  }
  // The store had no copy, so one found by the program folder's search will do.
  if (!FindFileOnPath(m_strProgramFolder, "mfc80", ".dll").empty()) {
    WriteLog("mfc80.dll is present");
    return 0;
  }
  WriteLog("mfc80.dll is missing");
  ShowErrorMessage(401);
  if (DownloadPVUpdate4()) {
    WriteLog("PVUpdate4 downloaded OK");
    ProcessRunner().Start(pv::ProgramFilePath(m_strProgramFolder, "PVUpdate4.exe"), {"1"}, "");
  } else {
    WriteLog("PVUpdate4 failed to download");
    ShowErrorMessage(408);
  }
  CloseWait();
  return 1;
}

// The result is 0 on every path, so it says nothing about success. Whether a download was started
// shows in m_bBackgroundDownload, which is why FinishBackgroundDownload clears that flag before
// calling and reads it afterwards.
int CParvistoPDoc::CheckProgramFiles(const std::string& name, const std::string& localExtension,
                                     const std::string& hostExtension, int check,
                                     const std::string& server, const std::string& folder) {
  const std::string target = folder.empty() ? GetUpdateFolder() : folder;
  CreateFolder(target);
  // The programs fetched here (the main program, PVUpdate5) are the system's own: their
  // files carry this platform's program file names.
  const std::string localFile = name + "." + localExtension;
  // Any check value but 1 takes the program as present without looking, so the backup is attempted
  // regardless. A failed backup is only logged and does not hold up the download.
  const bool present =
      check == 1 ? !FindFileOnPath(m_strProgramFolder, pv::ProgramFileName(localFile), "").empty()
                 : true;
  if (present) {
    const std::string program = pv::ProgramFilePath(m_strProgramFolder, localFile);
    const std::string backup = pv::JoinPath(m_strProgramFolder, name + ".bak");
    if (ReplaceWithCopy(program, backup))
      WriteLog("Created backup file: " + backup);
    else
      WriteLog("Failed to create backup file: " + backup + " " + GetLastErrorText());
  } else {
    WriteLog(name + "." + localExtension + " not found - attempting to download from PV");
  }
  GetDownloader().SetMaxBytes(CMyDownloadClass::Megabytes(MaxProgramDownloadMB));
  // The host and local extensions may differ: the retry in FinishBackgroundDownload asks for
  // "/ParvistoP" with ".doc" but passes "exe" as the local one.
  if (GetDownloader().StartDownload(server, "/" + name, "." + hostExtension, target, name,
                                    localExtension, ProxyUN, ProxyPW, ProxyAddress,
                                    ProxyPort) == 0) {
    // Kept for FinishBackgroundDownload, which has no other record of what was fetched. The host
    // extension is stored with its dot, so "exe" becomes ".exe", the form compared there.
    m_bBackgroundDownload = true;
    m_strBackgroundName = name;
    m_strBackgroundLocalExtension = localExtension;
    m_strBackgroundHostExtension = "." + hostExtension;
    m_strBackgroundFolder = target;
  }
  return 0;
}

// Moves a background download on from its reported state. A finished one (2) becomes 3 for the
// main program or 4 for any other; a failed one (-1) is tried once more under another extension or
// becomes -2. Other states are returned unchanged.
int CParvistoPDoc::FinishBackgroundDownload() {
  const int state = m_nDownloadState;
  // The states of fetches that waited for their own downloads are not this pass's.
  if (!m_bBackgroundDownload) return state;
  const std::string& name = m_strBackgroundName;
  if (state == 2) {
    WriteLog("Downloaded updated version of " + name + " OK");
    const std::string file =
        pv::JoinPath(m_strBackgroundFolder, name + "." + m_strBackgroundLocalExtension);
    // The background flag stays set here, so a later call that still finds -1 takes the failure
    // branch below and can try the other extension.
    if (!VerifyDownloadedFile(file)) {
      m_nDownloadState = -1;
      return -1;
    }
    // The main program is not moved into place here: it stays in the download folder, and state 3
    // is what StartUpdatersAtShutDown looks for before it starts PVUpdate5.
    if (name == "ParvistoP") {
      m_nDownloadState = 3;
    } else {
      // State 4 is set before the move and stands even if the move fails, which is only logged.
      m_nDownloadState = 4;
      const std::string target =
          pv::ProgramFilePath(m_strProgramFolder, name + "." + m_strBackgroundLocalExtension);
      if (MoveReplacing(file, target))
        WriteLog("Copied file ok");
      else
        WriteLog("File copy failed: " + GetLastErrorText());
    }
    m_bBackgroundDownload = false;
  } else if (state == -1) {
    WriteLog("Failed to download Update " + name + m_strBackgroundHostExtension + " " +
             GetDownloader().GetErrorText());
    // The second try is stored with ".doc", so if it fails too this test is false and the state
    // ends at -2 rather than going round again.
    if (m_strBackgroundHostExtension == ".exe") {
      WriteLog("Attempting to download " + name + ".doc");
      const std::string again = name;  // CheckProgramFiles overwrites the member
      // Cleared first so that, after the call, the flag is set only if the second download really
      // started.
      m_bBackgroundDownload = false;
      CheckProgramFiles(again, "exe", "doc", 0, m_strWebHost, "");
      if (!m_bBackgroundDownload) m_nDownloadState = -2;
    } else {
      m_nDownloadState = -2;
      m_bBackgroundDownload = false;
    }
  }
  return m_nDownloadState;
}

// The PVUpdate5 route needs state 3, which FinishBackgroundDownload sets only after the downloaded
// main program has passed its check.
void CParvistoPDoc::StartUpdatersAtShutDown() {
  if (m_nDownloadState == 3 && (AutoUpdate == 2 || Country == 3)) {
    WriteLog("Program updating using PVUpdate5");
    ProcessRunner().Start(pv::ProgramFilePath(m_strProgramFolder, "PVUpdate5.exe"), {},
                          m_strProgramFolder);
  }
  if (!m_bUpdate3HandOffMade) RunPVUpdate3();
}
