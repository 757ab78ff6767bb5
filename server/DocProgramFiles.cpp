// The document's program files, bridge components and MIS helper programs: presence
// tests, fetches through the Update folder with their verification, the bridge backup,
// registration and version checks.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/ParvistoPDoc.h"
#include "mis/MisComponents.h"
#include "mis/SIMS.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/HttpConnection.h"
#include "platform/PathMap.h"
#include "platform/ProcessRunner.h"
#include "platform/Prompter.h"
#include "server/ComponentFetch.h"
#include "server/FileVerifier.h"
#include "server/MyDownloadClass.h"
#include "server/UpdateFileOps.h"

namespace fs = std::filesystem;
using namespace updatefiles;

namespace {

// FindFileOnPath's result buffer: a longer path counts as not found.
constexpr size_t kSearchResultLength = 190;
constexpr const char* kFailedUpdateMessage =
    "Parvisto did not successfully download required update - please try running Parvisto again";

// Path of a file in the program folder, resolved without regard to case so that an installed file
// spelled differently is replaced and not doubled.
std::string ProgramFolderFile(const std::string& folder, const std::string& name) {
  return pv::ResolvePathNoCase(pv::JoinPath(folder, name));
}

// One helper file with the names it goes by. The row for Fennimor.exe means: if Fennimor.exe is
// missing, fetch Fennimor2.exe, save it under that name, then rename it to Fennimor.exe.
struct ProgressoFile {
  const char* localName;  // the file the helper needs
  const char* hostName;   // the name it lies under on the host and is saved as
  const char* movedTo;    // "" keeps the host name
  // Progresso REST schools fetch some files under other names.
  const char* restHostName;
  // Must be set wherever restHostName is, because a string is built from it without a null test.
  // An empty text would keep the fetched name.
  const char* restMovedTo;
};

// In the order they are checked.
const ProgressoFile kProgressoFiles[] = {
    {"Brastow.dll", "Brastow.dll", "", nullptr, nullptr},
    {"NLog.dll", "NLog.dll", "", "NLog2.dll", "Nlog.dll"},
    {"Fennimor.exe", "Fennimor2.exe", "Fennimor.exe", nullptr, nullptr},
    {"Fennimor.exe.config", "ProgressoConfigFile.txt", "Fennimor.exe.config", nullptr, nullptr},
    {"SercoProgresso.dll", "SercoProgresso2.dll", "SercoProgresso.dll", nullptr, nullptr},
    {"RestSharp.dll", "RestSharp.dll", "", nullptr, nullptr},
    {"NLog.config", "NLogConfigFile.txt", "NLog.config", nullptr, nullptr},
};

// The interface type of Progresso REST schools.
constexpr int kProgressoRestInterface = 18;

// "Fennimor2.exe" -> "Fennimor2" and ".exe".
void SplitName(const std::string& file, std::string* name, std::string* extension) {
  // The last dot decides, so "Fennimor.exe.config" gives "Fennimor.exe" and ".config". A name
  // without a dot is kept whole, with an empty extension.
  const size_t dot = file.rfind('.');
  *name = file.substr(0, dot);
  *extension = dot == std::string::npos ? "" : file.substr(dot);
}

}  // namespace

std::string CParvistoPDoc::GetUpdateFolder() const {
  return pv::ResolvePathNoCase(pv::JoinPath(m_strProgramFolder, "Update"));
}

// Returns the full path of the file, or an empty string when it is missing or its path is too
// long. The extension carries its own dot and may be empty when the name already includes it.
std::string CParvistoPDoc::FindFileOnPath(const std::string& folder, const std::string& name,
                                          const std::string& extension) {
  const std::string found = pv::FindFileNoCase(folder, name + extension);
  // A path of 189 characters passes and one of 190 does not.
  if (!found.empty() && found.size() < kSearchResultLength) {
    WriteLog(found);
    return found;
  }
  // The lookup reports a miss only by an empty string, so errno is set by hand to tell a missing
  // file from a path that is too long.
  errno = found.empty() ? ENOENT : ENAMETOOLONG;
  WriteLog("Error occured while searching path " + folder + " : " + GetLastErrorText());
  return "";
}

// Checks a file against the published digest list. Returns 1 when it matches, -1 when the list
// could not be had and 0 for any other result.
int CParvistoPDoc::CheckPublishedDigest(const std::string& path) {
  CFileVerifier verifier;
  HttpSettings settings;
  // The proxy is used only when both its address and its port are set.
  if (!ProxyAddress.empty() && !ProxyPort.empty()) {
    settings.proxyMode = HttpProxyMode::Named;
    settings.proxy = ProxyAddress + ":" + ProxyPort;
    settings.proxyUser = ProxyUN;
    settings.proxyPassword = ProxyPW;
  }
  settings.connectTimeoutMs = 5000;
  // At least ten seconds are allowed: a Timeout of 3 gives 10000 ms, one of 30 gives 30000 ms.
  settings.timeoutMs = std::max(Timeout, 10) * 1000L;
  // The list may be slow to come: the wait window says what is happening and the program's
  // windows go on answering meanwhile; a program that is closing ends the request.
  auto lastPump = std::chrono::steady_clock::now();
  // Holds lastPump by reference, so the settings must not be used after this function returns.
  // Returning false ends the request.
  settings.onProgress = [this, &lastPump](uint64_t, uint64_t) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPump < std::chrono::milliseconds(100)) return true;
    lastPump = now;
    return PumpMessages() != 0;
  };
  // A wait window that is already open belongs to the caller, such as a running fetch, and must
  // stay open. Only one opened here is closed again.
  const bool ownWait = !IsWaitOpen();
  if (ownWait) ShowWait("Checking the downloaded file");
  std::string error;
  VerifyResult result = VerifyResult::kListUnavailable;
  const bool listed = verifier.FetchList(m_strDigestHost, m_strDigestListPath, settings, &error);
  if (ownWait) CloseWait();
  // The file is looked up in the list under its name on disk, so it has to be checked before it is
  // renamed.
  if (listed)
    result = verifier.Check(path, fs::path(path).filename().string());
  else
    WriteLog("Digest list not available: " + error);
  if (result == VerifyResult::kVerified) {
    WriteLog("File verified: " + path);
    return 1;
  }
  WriteLog("File failed verification: " + path + " - " + CFileVerifier::ResultText(result));
  return result == VerifyResult::kListUnavailable ? -1 : 0;
}

// Keeps a file only if it was verified. An unavailable list counts as a failure too, so the file
// is deleted and has to be fetched again.
int CParvistoPDoc::VerifyDownloadedFile(const std::string& path) {
  if (CheckPublishedDigest(path) == 1) return 1;
  RemoveFile(path);
  return 0;
}

// Waits until the download leaves states 0 and 1 or the time is up, and returns the state last
// seen. A 0 or 1 therefore means it was still running, and callers take only 2 as success. With
// maxPolls 31 the limit is 15.5 seconds.
int CParvistoPDoc::WaitForDownload(int maxPolls) {
  // The limit is maxPolls half-second steps of time, however often the state is looked at,
  // so a quicker poll never shortens the wait for a slow download.
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds step(500);
  const Clock::time_point start = Clock::now();
  int state = m_nDownloadState;
  while (state == 0 || state == 1) {
    // Whole half-seconds since the start: after 1700 ms this is 3. The same number drives the
    // progress bar.
    const auto steps = static_cast<int>((Clock::now() - start) / step);
    if (steps >= maxPolls) break;
    SetWaitPos(steps);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nDownloadPollMs));
    state = m_nDownloadState;
  }
  return state;
}

// Fetches one component into the Update folder, verifies it there and only then copies it into the
// program folder, so a broken download never touches the installed file. The result tells the
// caller which of these steps failed.
int CParvistoPDoc::FetchComponent(const ComponentFetch& fetch) {
  const std::string updateFolder = GetUpdateFolder();
  CreateFolder(updateFolder);
  const std::string localFile = fetch.localName + "." + fetch.localExtension;
  int state = -1;
  // The extensions are tried in order until one gives a verified file. Each is saved under the
  // same local name.
  for (const std::string& extension : fetch.hostExtensions) {
    const std::string text = fetch.isLibrary ? fetch.fetchText + extension : fetch.fetchText;
    if (IsWaitOpen())
      UpdateWait(text, true, false, "");
    else if (fetch.isLibrary)
      ShowWait(text, true, false);
    SetWaitRange(fetch.range, 0);
    if (fetch.isLibrary) WriteLog(text);

    GetDownloader().SetMaxBytes(CMyDownloadClass::Megabytes(MaxProgramDownloadMB));
    const int started = GetDownloader().StartDownload(
        m_strWebHost, "/" + fetch.hostName, extension, updateFolder, fetch.localName,
        fetch.localExtension, ProxyUN, ProxyPW, ProxyAddress, ProxyPort);
    // A download that could not be started counts as failed at once, without waiting.
    state = started == 0 ? WaitForDownload(fetch.polls) : -1;
    if (fetch.isLibrary) WriteLog("thread status: " + std::to_string(state));
    // A file that fails verification has been deleted by now. Setting -1 lets the loop go on to
    // the next extension.
    if (state == 2 && !VerifyDownloadedFile(pv::JoinPath(updateFolder, localFile))) state = -1;
    if (state == 2) break;
    if (fetch.isLibrary) WriteLog("thread status: " + std::to_string(state));
  }
  if (state != 2) return kFetchFailed;

  SetWaitPos(fetch.range);
  WriteLog(fetch.successLine);
  const std::string found =
      FindFileOnPath(updateFolder, fetch.localName, "." + fetch.localExtension);
  if (found.empty()) return kFetchNotInUpdateFolder;
  // Without an installed name of its own the component keeps the name it was fetched under.
  const std::string installed = fetch.installedName.empty() ? localFile : fetch.installedName;
  // If the copy fails, the verified file stays in the Update folder. For the SIMS bridge,
  // InstallSIMSBridgeDLL can finish the job from there.
  if (!ReplaceWithCopy(found, ProgramFolderFile(m_strProgramFolder, installed)))
    return kFetchCopyFailed;
  RemoveFile(found);
  WriteLog(fetch.updateOkLine);
  return kFetchInstalled;
}

// Copies the installed bridge to the first free backup name: PV_SIMSDOTNET.BAK, then
// PV_SIMSDOTNET1.BAK up to PV_SIMSDOTNET20.BAK, which makes 21 tries. Older backups are not
// overwritten. Returns the number reached. As 20 is also returned when every try failed, only the
// log tells the two apart.
int CParvistoPDoc::BackupSIMSBridgeDLL() {
  const std::string backupFolder =
      pv::ResolvePathNoCase(pv::JoinPath(m_strProgramFolder, "Backup"));
  CreateFolder(backupFolder);
  const std::string source = ProgramFolderFile(m_strProgramFolder, "PV_SIMSDOTNET.DLL");
  std::string target = pv::JoinPath(backupFolder, "PV_SIMSDOTNET.BAK");
  int number = 0;
  bool copied = CopyNoOverwrite(source, target);
  while (!copied && number < 20) {
    WriteLog("Backup failed to : " + target);
    ++number;
    target = pv::JoinPath(backupFolder, "PV_SIMSDOTNET" + std::to_string(number) + ".BAK");
    copied = CopyNoOverwrite(source, target);
  }
  // The installed bridge stays until a verified new one is copied over it, so that a
  // failed fetch never leaves the workstation without one.
  if (copied) WriteLog("Backup succeeded : " + target);
  if (m_nBridgeBackupWaitMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(m_nBridgeBackupWaitMs));
  return number;
}

std::string CParvistoPDoc::GetDotNetInstallRoot() {
  // The registry's InstallRoot names the framework folder under the Windows folder.
  std::string root =
      pv::ResolvePathNoCase(pv::JoinPath(pv::GetWindowsFolder(), "Microsoft.NET/Framework"));
  // The result ends in a slash, or is empty when the folder does not exist, which callers take as
  // no framework.
  root = IsFolder(root) ? root + "/" : "";
  WriteLog("Net Framework Install Path: " + root);
  return root;
}

// Registers or unregisters a component of the program folder with RegAsm. Returns 0 on success, -1
// when RegAsm was not found and -2 when it did not start, ran out of time or gave an exit code
// other than 0.
int CParvistoPDoc::RegisterDotNetDLL(const std::string& name, bool doRegister) {
  const std::string root = GetDotNetInstallRoot();
  std::string regAsm;
  if (!root.empty()) {
    // The 2.0 tool is preferred, with the 1.1 one used only when that is missing.
    regAsm = FindFileOnPath(pv::JoinPath(root, "v2.0.50727"), "RegAsm", ".exe");
    if (regAsm.empty()) regAsm = FindFileOnPath(pv::JoinPath(root, "v1.1.4322"), "RegAsm", ".exe");
  }
  if (regAsm.empty()) {
    WriteLog("Unable to find RegAsm in dot net framework folder: " + root);
    MessageBox(
        "Unable to find a valid .net framework installation on this machine\n\nPlease ensure SIMS "
        "is "
        "installed and working and try again",
        "Parvisto", MB_OK);
    return -1;
  }
  // The component path is one argument, as the quotes make it on a Windows command line.
  const std::string component = pv::JoinPath(m_strProgramFolder, name + ".dll");
  std::vector<std::string> args = {component};
  // The command line is built only for the log. The process gets the argument list, so both must
  // be changed together.
  std::string commandLine = " \"" + component + "\"";
  if (!doRegister) {
    args.push_back("/unregister");
    commandLine += " /unregister";
  }
  WriteLog(regAsm);
  WriteLog(commandLine);
  int exitCode = 0;
  const int run = ProcessRunner().RunAndWait(regAsm, args, "", m_nRegAsmWaitMs, &exitCode);
  int result = 0;
  if (run == pv::kRunNotStarted) {
    WriteLog("RegAsm could not be started: " + GetLastErrorText());
    result = -2;
  } else if (run == pv::kRunTimedOut) {
    WriteLog("RegAsm did not finish in time and was stopped");
    result = -2;
  } else if (exitCode != 0) {
    WriteLog("RegAsm failed with exit code " + std::to_string(exitCode));
    result = -2;
  }
  // Only a registration that worked moves the school to the SIMS 7 route.
  if (result == 0 && doRegister && InterfaceType == 1) {
    // Applies to interface type 1 only. Unregistering leaves both settings as they are.
    SIMSAttendance7 = 1;
    SIMSDOTNETDLL = 1;
  }
  // Settings are saved after a failed run as well, but not when RegAsm was missing, because that
  // case has already returned.
  SaveSettings(0);
  return result;
}

// Backs up and renews the SIMS bridge, then fetches the two helper programs if they are missing.
// Lack of admin rights is only logged and stops nothing. Mode 2 is for replacing a registered
// bridge, and unregisters before registering. Returns 1 whatever the outcome.
int CParvistoPDoc::UpdateSIMSBridge(int mode) {
  const bool admin = IsUserAdmin();
  if (!admin) WriteLog("Non admin user attempting upgrade to SIMS 7");

  if (!FindFileOnPath(m_strProgramFolder, "PV_SIMSDOTNET", ".dll").empty()) {
    WriteLog("PV_SIMSDOTNET already exists");
    BackupSIMSBridgeDLL();
  }
  const int bridge = FetchComponent(MakeLibraryFetch("PV_SIMSDOTNET"));
  if (bridge == kFetchInstalled) {
    if (!admin) WriteLog("SIMS7 Upgrade - User not logged on with Admin rights");
    if (mode == 2) RegisterDotNetDLL("PV_SIMSDOTNET", false);
    RegisterDotNetDLL("PV_SIMSDOTNET", true);
  } else if (bridge == kFetchCopyFailed) {
    // The installed file could not be overwritten. The new one waits in the Update folder.
    WriteLog("DLL already exists - update on restart");
  }

  const ComponentFetch programs[] = {MakeProgramFetch("ParvistoSIMS", "Update ok - SIMS EXE"),
                                     MakeUpdaterFetch("PVUpdate4", "Update ok - PVUpdate4 EXE")};
  // Runs whatever became of the bridge. Programs already present are left alone, even if older.
  for (const ComponentFetch& program : programs) {
    const std::string installed =
        program.installedName.empty() ? program.localName + ".exe" : program.installedName;
    if (!FindFileOnPath(m_strProgramFolder, installed, "").empty()) {
      WriteLog(program.localName + " already exists");
      continue;
    }
    const int outcome = FetchComponent(program);
    if (outcome == kFetchCopyFailed) {
      ShowSystemError("Copy file");
    } else if (outcome == kFetchFailed) {
      WriteLog("Update didnt complete");
      // Clears what a failed fetch may have left behind, so no partial program stays in the Update
      // folder.
      RemoveFile(pv::JoinPath(GetUpdateFolder(), program.localName + ".exe"));
      MessageBox(kFailedUpdateMessage, "Parvisto", MB_OK);
    }
  }
  return 1;
}

// Same course as UpdateSIMSBridge, but without a backup and without helper programs.
int CParvistoPDoc::UpdateG2LinkDLL(int mode) {
  const bool admin = IsUserAdmin();
  if (!admin) WriteLog("Non admin user attempting upgrade to Integris G2");
  if (!FindFileOnPath(m_strProgramFolder, "PV_G2Link", ".dll").empty())
    WriteLog("PV_G2Link.dll already exists");
  const int link = FetchComponent(MakeLibraryFetch("PV_G2Link"));
  if (link == kFetchInstalled) {
    if (!admin) WriteLog("G2 Upgrade - User not logged on with Admin rights");
    if (mode == 2) RegisterDotNetDLL("PV_G2Link", false);
    RegisterDotNetDLL("PV_G2Link", true);
  } else if (link == kFetchCopyFailed) {
    WriteLog("DLL already exists - update on restart");
  }
  return 1;
}

// Compares the installed bridge with the version this program expects and offers an update.
// Returns 0 to carry on and 99 when the program is to close so that the update can take effect.
int CParvistoPDoc::CheckSIMSBridgeVersion() {
  const std::string version = GetSIMS().GetHelperVersion7();
  m_strSIMSBridgeVersion = version;
  WriteLog("SIMSDOTNET dll version installed: " + version);
  // The test is for exactly this text, so a higher number or an empty answer also leads to the
  // update.
  if (version == "1.51") return 0;
  WriteLog("Installed version is incorrect or missing- attempting to update");
  if (AutoUpdate != 1) {
    WriteLog("Updates are disabled");
    return 0;
  }
  // Only an answer of 1 goes ahead. Any other leaves the installed bridge in place.
  if (ShowErrorMessage(125) != 1) return 0;
  UpdateSIMSBridge(2);
  MessageBox("Parvisto will now closedown - please restart for update to take effect", "Parvisto",
             MB_OK);
  return 99;
}

int CParvistoPDoc::CheckG2LinkVersion() {
  // Stays "ERROR" when the component cannot be created or gives no version. That fails the
  // comparison below, so a missing link is treated like an outdated one.
  std::string version = "ERROR";
  if (std::unique_ptr<IG2Link> link = pv::MisComponents().CreateG2Link()) {
    std::string answer;
    if (link->GetVersion(&answer)) version = answer;
  }
  m_strG2LinkVersion = version;
  WriteLog("IntegrisG2 dll version installed: " + version);
  if (version == "1.03") return 0;
  WriteLog("Installed version is incorrect or missing- attempting to update");
  if (AutoUpdate != 1) {
    WriteLog("Updates are disabled");
    return 0;
  }
  if (ShowErrorMessage(126) != 1) return 0;
  UpdateG2LinkDLL(2);
  MessageBox("Parvisto will now closedown - please restart for update to take effect", "Parvisto",
             MB_OK);
  return 99;
}

// Finishes an update whose file was left in the Update folder. It is verified again because it has
// been lying there since it was fetched, and it is deleted if that fails.
void CParvistoPDoc::InstallSIMSBridgeDLL() {
  const std::string found = FindFileOnPath(GetUpdateFolder(), "PV_SIMSDOTNET", ".DLL");
  if (found.empty() || !VerifyDownloadedFile(found)) return;
  if (ReplaceWithCopy(found, ProgramFolderFile(m_strProgramFolder, "PV_SIMSDOTNET.DLL"))) {
    RemoveFile(found);
    WriteLog("Update ok - PV_SIMSDOTNET.DLL");
  } else {
    // The file is not removed after a failed copy, so a later call can try again.
    ShowSystemError("Copy file");
  }
}

// Logs which of the two framework versions have a folder, but returns only whether 1.1 is there: 1
// or 0.
int CParvistoPDoc::LogDotNetVersions() {
  // The framework's setup entries stand for its version folders under the install root.
  const std::string root =
      pv::ResolvePathNoCase(pv::JoinPath(pv::GetWindowsFolder(), "Microsoft.NET/Framework"));
  const int v11 = IsFolder(pv::ResolvePathNoCase(pv::JoinPath(root, "v1.1.4322"))) ? 1 : 0;
  const int v20 = IsFolder(pv::ResolvePathNoCase(pv::JoinPath(root, "v2.0.50727"))) ? 1 : 0;
  WriteLog(v11 ? "Microsoft .Net v1.1 installed" : "Microsoft .Net v1.1 NOT installed");
  WriteLog(v20 ? "Microsoft .Net v2.0 installed" : "Microsoft .Net v2.0 NOT installed");
  return v11;
}

// Fetches the Scholarpack helper if it is missing. It goes straight into its own folder, not
// through Update, so a file that fails verification must be deleted or the next check would take
// it as installed.
void CParvistoPDoc::CheckScholarpackFiles() {
  WriteLog("Checking if Scholarpack file exist");
  const std::string folder = pv::ResolvePathNoCase(pv::JoinPath(m_strProgramFolder, "Scholarpack"));
  if (!FindFileOnPath(folder, "Gaskolin", ".exe").empty()) return;
  CreateFolder(folder);
  int state = -1;
  GetDownloader().SetMaxBytes(CMyDownloadClass::Megabytes(MaxHelperDownloadMB));
  if (GetDownloader().StartDownload(m_strWebHost, "/Gaskolin", ".exe", folder, "Gaskolin", "exe",
                                    ProxyUN, ProxyPW, ProxyAddress, ProxyPort) == 0)
    state = WaitForDownload(31);
  if (state == 2 && !VerifyDownloadedFile(pv::JoinPath(folder, "Gaskolin.exe"))) state = -1;
  WriteLog("thread status: " + std::to_string(state));
}

// Fetches each Progresso file that is missing, verifies it under its host name and then gives it
// its final name. A file that fails is skipped and the rest are still tried. As it stays absent,
// the next check asks for it again.
void CParvistoPDoc::CheckProgressoFiles() {
  WriteLog("Checking if progresso files exist");
  const std::string folder = pv::ResolvePathNoCase(pv::JoinPath(m_strProgramFolder, "Progresso"));
  const bool rest = InterfaceType == kProgressoRestInterface;
  for (const ProgressoFile& file : kProgressoFiles) {
    std::string localName, localExtension;
    SplitName(file.localName, &localName, &localExtension);
    if (!FindFileOnPath(folder, localName, localExtension).empty()) continue;
    CreateFolder(folder);
    // Type 18 uses the other names only where the row has them: NLog.dll is then fetched as
    // NLog2.dll and renamed Nlog.dll, while RestSharp.dll is fetched as usual.
    const bool other = rest && file.restHostName;
    const std::string hostFile = other ? file.restHostName : file.hostName;
    const std::string movedTo = other ? file.restMovedTo : file.movedTo;
    std::string hostName, hostExtension;
    SplitName(hostFile, &hostName, &hostExtension);
    int state = -1;
    GetDownloader().SetMaxBytes(CMyDownloadClass::Megabytes(MaxHelperDownloadMB));
    // The downloader takes the saved extension without its dot. Every host name in the table
    // therefore needs an extension, since substr(1) throws on an empty string.
    if (GetDownloader().StartDownload(m_strWebHost, "/" + hostName, hostExtension, folder, hostName,
                                      hostExtension.substr(1), ProxyUN, ProxyPW, ProxyAddress,
                                      ProxyPort) == 0)
      state = WaitForDownload(31);
    WriteLog("thread status: " + std::to_string(state));
    if (state != 2) continue;
    const std::string found = FindFileOnPath(folder, hostName, hostExtension);
    // Helper configuration files are checked like the programs and libraries.
    if (found.empty() || !VerifyDownloadedFile(found)) continue;
    WriteLog(hostName + hostExtension + " downloaded successfully");
    // Renaming comes last, so the name the helper needs appears only once the content has been
    // verified.
    if (!movedTo.empty()) MoveNoOverwrite(found, pv::JoinPath(folder, movedTo));
  }
}
