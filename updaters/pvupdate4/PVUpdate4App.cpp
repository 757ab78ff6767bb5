/*
 * Brings the files of the program folder up to the versions a web service lists. InitInstance
 * loads the settings, opens the log, runs GetVersionXML and then may launch a program.
 * GetVersionXML fetches the list, compares each entry with the installed file and passes newer
 * ones to UpdateApplication, whose callbacks verify and install the download. The extension member
 * is shared state: SplitExtension sets it for the current entry, and the download and install
 * steps read it afterwards, so entries must be handled one at a time.
 */
#include "updaters/pvupdate4/PVUpdate4App.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <map>
#include <thread>

#include "core/SettingsPaths.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/HttpConnection.h"
#include "platform/IniFile.h"
#include "platform/ModuleVersion.h"
#include "platform/PathMap.h"
#include "platform/ProgramFiles.h"
#include "server/RemotePath.h"
#include "server/UpdateFileOps.h"
#include "updaters/pvupdate4/VersionReply.h"
#include "updaters/shared/UpdateLoop.h"

namespace {

constexpr const char* kVersionPath = "/TestService1Setup/Service1.asmx/GetAllAppVersions";
constexpr const char* kZipMessage =
    "You have received an automatic update from Parvisto as a zip file\n\nPlease extract this "
    "into the x:\\Program Files\\Parvisto folder\nThank you";

// The object path as the failure line shows it: from its last "/" on.
std::string ShortPath(const std::string& path) {
  // "/TestService1Setup/Service1.asmx/GetAllAppVersions" becomes "/GetAllAppVersions". A path
  // without a slash, or with its last slash at the start, is returned whole.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? path : path.substr(slash);
}

}  // namespace

CPVUpdate4App::CPVUpdate4App(IUpdaterProgress& progress, pv::IPrompter& prompter,
                             pv::IProcessRunner& runner)
    : sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      isRunning(&pv::IsProgramFileRunning),
      m_progress(progress),
      m_prompter(prompter),
      m_runner(runner) {
  // Set before OpenLog, so that the startup line already has this form.
  m_log.SetLineForm(CDayLog::LineForm::kTagged, "PVUP4");
}

CPVUpdate4App::~CPVUpdate4App() = default;

void CPVUpdate4App::InitInstance(const std::vector<std::string>& args) {
  const std::string flag = args.empty() ? std::string() : args[0];
  m_progress.SetStatus("Checking for software updates");
  m_progress.Show();
  // Needed before LoadSettings, which finds the settings through this folder.
  m_programFolder = GetProgramFolder();
  LoadSettings();
  // The log folder comes from the settings, so the log cannot open earlier.
  OpenLog(m_settings.LogFilePath);
  WriteLog("Launchflag= " + flag);
  GetVersionXML();
  // Runs whatever GetVersionXML returned: a failed version check does not keep the requested
  // program from starting.
  Launch(flag);
  LogCloseDown();
}

std::string CPVUpdate4App::GetProgramFolder() {
  // A folder set beforehand through SetProgramFolder is kept; otherwise the platform supplies it.
  // The caller stores the result.
  const std::string folder = m_programFolder.empty() ? pv::GetProgramFolder() : m_programFolder;
  updatefiles::CreateFolder(pv::JoinPath(folder, "Update"));
  return folder;
}

std::string CPVUpdate4App::UpdateFolder() const {
  return pv::ResolvePathNoCase(pv::JoinPath(m_programFolder, "Update"));
}

void CPVUpdate4App::LoadSettings() {
  m_settings = updatersettings::ReadPVUpdate4Settings(m_programFolder);
  // Only a starting value: in the update run SplitExtension overwrites it for each entry before it
  // is used.
  m_extension = ".doc";
  // The callback captures this object, so the net object must not outlive it; holding it as a
  // member ensures that.
  m_net = std::make_unique<CUpdaterNet>(m_settings, m_progress, m_prompter, "PVUpdate4",
                                        [this](const std::string& text) { WriteLog(text); });
  m_verifier = std::make_unique<CUpdateVerifier>(m_settings);
}

std::string CPVUpdate4App::GetProfileString(const std::string& key, const std::string& def,
                                            const std::string& file,
                                            const std::string& section) const {
  // An empty file name selects the local settings file of the program folder.
  const std::string path = file.empty() ? updatersettings::LocalFile(m_programFolder) : file;
  return pv::GetPrivateProfileString(section, key, def, path, 255);
}

int CPVUpdate4App::GetProfileInt(const std::string& key, int def, const std::string& file,
                                 const std::string& section) const {
  const std::string path = file.empty() ? updatersettings::LocalFile(m_programFolder) : file;
  return pv::GetPrivateProfileInt(section, key, def, path);
}

void CPVUpdate4App::OpenLog(const std::string& folder) {
  // The log is given the address of this member, not of the parameter, which ends with the call.
  // The folder and the settings are declared before the log in the class, so they are also
  // destroyed after it.
  m_logFolder = folder;
  m_log.Attach(&m_logFolder, &m_settings.WSID);
  m_log.Open(folder);
  if (m_log.IsOpen()) m_log.Write("*** PVUpdate4 StartUp ***");
}

int CPVUpdate4App::WriteLog(const std::string& text) { return m_log.Write(text); }

bool CPVUpdate4App::LogCloseDown() {
  WriteLog("*** PVUpdate4 CloseDown ***");
  return m_log.Close();
}

// Besides the values named in the header, it returns 2 after a standard exception and 1 after an
// unknown one. An exception abandons the remaining entries, but the caller still goes on to launch
// and close the log.
int CPVUpdate4App::GetVersionXML() {
  try {
    const std::string reply = PostXMLData(kVersionPath, "", "POST", true);
    // Empty here means the request failed, since PostXMLData turns an empty successful answer into
    // "OK!".
    if (reply.empty()) {
      WriteLog("XML - Failed to get latest version. Status=");
      return -1;
    }
    std::vector<AppVersion> applications;
    if (!versionreply::ReadApplications(reply, &applications)) return 0;
    for (AppVersion& app : applications) {
      // A cancel is noticed between entries; files already installed stay replaced.
      if (m_progress.IsCanceling()) break;
      // With this setting at 0 the two SIMS files lose their server version, so the comparison
      // below receives an empty one for them.
      if (m_settings.SIMSDOTNETDLL == 0 &&
          (app.ProcessName == "parvistoSIMS.exe" || app.ProcessName == "pv_simsdotnet.dll"))
        app.BuildRef.clear();
      // The name is joined to the program folder and the web host: a path is refused.
      if (!app.ProcessName.empty() && !IsSafeFileName(app.ProcessName)) {
        WriteLog("ProcessName is not a plain file name: " + app.ProcessName);
        continue;
      }
      // The file's own version is read only when the service asks for it; otherwise the text stays
      // empty and the presence test below decides.
      std::string installed =
          app.CheckVersion == "1" ? GetInstalledVersion(app.ProcessName) : std::string();
      // Must precede FindFile, because this call also sets the extension that FindFile is given.
      const std::string baseName = SplitExtension(app.ProcessName);
      // A file that exists but has no known version counts as current. If the server says "5.1"
      // and the file is there, "5.1" is compared with "5.1"; if it is missing, "5.1" is compared
      // with an empty text. Such files are therefore judged by presence, not by version.
      if (installed.empty() && !FindFile(m_programFolder, baseName, m_extension).empty())
        installed = app.BuildRef;
      if (!versionreply::IsNewer(app.BuildRef, installed)) continue;
      WriteLog("Processname: " + baseName + " Installed: " + installed +
               " Latest on server: " + app.BuildRef);
      WriteLog("Downloading update for : " + baseName);
      UpdateApplication(baseName);
    }
    return 0;
  } catch (const std::exception& e) {
    // At most 255 characters of the exception text go into the log line.
    WriteLog(std::string("Exception detected in GetVersionXML(): ") +
             std::string(e.what()).substr(0, 255));
    return 2;
  } catch (...) {
    WriteLog("Unknown exception detected in GetVersionXML()");
    return 1;
  }
}

void CPVUpdate4App::UpdateApplication(const std::string& baseName) {
  m_progress.SetStatus("Downloading: " + baseName + m_extension);
  m_progress.Show();
  UpdateLoopSteps steps;
  steps.programName = "PVUpdate4";
  steps.shownName = baseName;
  steps.updateFolder = UpdateFolder();
  steps.lastExtension = ".dll";
  steps.verify = [this](const std::string& file) { return VerifyDownload(file); };
  // The base name is captured by reference, so this callback is valid only while UpdateApplication
  // is running.
  steps.install = [this, &baseName] {
    // Registration follows only a completed copy; a zip, a running target or a failed copy leaves
    // it alone. The name must match in exact case.
    if (InstallUpdate(baseName) && baseName == "pv_simsdotnet") {
      // The old registration is removed before the new one is made. Both calls work on the new
      // library, which is already in place.
      RegisterDotNetDll(false);
      RegisterDotNetDll(true);
    }
  };
  steps.log = [this](const std::string& text) { WriteLog(text); };
  RunUpdateLoop(*m_net, m_progress, m_prompter, baseName, m_extension, steps);
}

// Only kVerified lets a file through. Unlike PVUpdate3, a failure goes to the log and shows no
// message box.
bool CPVUpdate4App::VerifyDownload(const std::string& fileName) {
  const std::string path = pv::JoinPath(UpdateFolder(), fileName);
  std::string reason;
  if (m_verifier->Check(path, fileName, &reason) == VerifyResult::kVerified) {
    WriteLog("File verified: " + fileName);
    return true;
  }
  WriteLog("File failed verification: " + fileName + " - " + reason);
  // Deleted so that a rejected file is not left behind in the Update folder.
  updatefiles::RemoveFile(path);
  return false;
}

// The returned part plus the extension member always gives the full name again.
// "pv_simsdotnet.dll" splits into "pv_simsdotnet" and ".dll", and "a.b.dll" into "a" and ".b.dll".
// A name without a dot goes wholly into the extension and the returned part is empty.
std::string CPVUpdate4App::SplitExtension(const std::string& fileName) {
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos) {
    m_extension = fileName;
    return "";
  }
  m_extension = fileName.substr(dot);
  return fileName.substr(0, dot);
}

std::string CPVUpdate4App::FindFile(const std::string& folder, const std::string& name,
                                    const std::string& extension) const {
  return pv::FindFileNoCase(folder, name + extension);
}

// Returns an empty text when the file is missing, has no version information or has a blank
// version; GetVersionXML then falls back to its presence test.
std::string CPVUpdate4App::GetInstalledVersion(const std::string& fileName) const {
  const std::string path = pv::FindFileNoCase(m_programFolder, fileName);
  CModuleVersion version;
  if (path.empty() || !version.GetFileVersionInfo(path)) return "";
  std::string value = version.GetValue("FileVersion");
  const char* blanks = " \t\r\n";
  const size_t first = value.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // Both ends are trimmed: in " 5.1.0 " the first and last kept positions are 1 and 5, which gives
  // a length of 5. The last position must exist, because a first one was found.
  return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

// True means that the file was really replaced; UpdateApplication relies on this before it
// registers the library.
bool CPVUpdate4App::InstallUpdate(const std::string& baseName) {
  ShowUpdatingPause(m_progress, sleep, 250, true);
  const std::string file = baseName + m_extension;
  // The zip stays in the Update folder, since the user is asked to extract it.
  if (m_extension == ".zip") {
    m_prompter.MessageBox(kZipMessage, "PVUpdate4", MB_OK | MB_ICONWARNING);
    return false;
  }
  const std::string download = pv::JoinPath(UpdateFolder(), file);
  // The target has the same name and extension as the download, so libraries are replaced as well
  // as programs.
  const std::string target = pv::ResolvePathNoCase(pv::JoinPath(m_programFolder, file));
  // A program that runs is never replaced under it; its verified download waits.
  if (isRunning(target)) {
    // No system call has failed here, so errno is set by hand to give ReportLastError a fitting
    // "file busy" text.
    errno = ETXTBSY;
    ReportLastError("UpgradeExe");
    return false;
  }
  const bool copied = updatefiles::ReplaceWithCopy(download, target);
  // Reported before RemoveFile, which could overwrite errno.
  if (!copied) ReportLastError("UpgradeExe");
  // Removed after a failed copy too, so the next attempt needs a new download.
  updatefiles::RemoveFile(download);
  return copied;
}

std::string CPVUpdate4App::GetDotNetRoot() {
  // The framework's install root lies under the Windows folder.
  std::string root =
      pv::ResolvePathNoCase(pv::JoinPath(pv::GetWindowsFolder(), "Microsoft.NET/Framework"));
  // The result ends in "/" when the folder exists and is empty otherwise; RegisterDotNetDll takes
  // empty as having no framework to search.
  root = updatefiles::IsFolder(root) ? root + "/" : "";
  WriteLog("Net Framework Install Path: " + root);
  return root;
}

// Returns -1 when RegAsm is not found and 0 once a run was attempted. A timeout or a failed start
// is told only by the log.
int CPVUpdate4App::RegisterDotNetDll(bool doRegister) {
  const std::string root = GetDotNetRoot();
  std::string regAsm;
  if (!root.empty()) {
    regAsm = FindFile(pv::JoinPath(root, "v2.0.50727"), "RegAsm", ".exe");
    // The v1.1 folder is searched only when the v2.0 folder has no RegAsm.
    if (regAsm.empty()) regAsm = FindFile(pv::JoinPath(root, "v1.1.4322"), "RegAsm", ".exe");
  }
  if (regAsm.empty()) {
    WriteLog("Unable to find RegAsm in dot net framework folder: " + root);
    m_prompter.MessageBox(
        "Unable to find a valid .net framework installation on this machine\n\nPlease ensure "
        "SIMS is installed and working and try again",
        "PVUpdate4", MB_OK | MB_ICONWARNING);
    return -1;
  }
  // The library path is one argument, as the quotes make it on a Windows command line.
  const std::string component = pv::JoinPath(m_programFolder, "PV_SIMSDOTNET.dll");
  std::vector<std::string> args = {component};
  // This text is only for the log. The run itself uses the argument list, where the path needs no
  // quotes.
  std::string commandLine = " \"" + component + "\"";
  if (!doRegister) {
    args.push_back("/unregister");
    commandLine += " /unregister";
  }
  WriteLog(regAsm);
  WriteLog(commandLine);
  int exitCode = 0;
  // Blocks until RegAsm ends or the limit passes, 120000 ms unless changed.
  const int run = m_runner.RunAndWait(regAsm, args, "", regAsmWaitMs, &exitCode);
  if (run == pv::kRunTimedOut) WriteLog("RegAsm did not finish in time and was stopped");
  // Nothing is logged between the run and this line in the not-started case, so errno still
  // belongs to the failed start.
  if (run == pv::kRunNotStarted)
    WriteLog(std::string("RegAsm could not be started: ") + std::strerror(errno));
  return 0;
}

void CPVUpdate4App::ReportLastError(const std::string& operation) {
  // Kept at once, because building the text and writing the log may change errno before it is
  // tested below.
  const int error = errno;
  const std::string text = operation + " failed with error " + std::to_string(error) + ": " +
                           std::strerror(error) +
                           "\n\nPlease make note of this error and report to Parvisto support - "
                           "Thank you";
  WriteLog("ERROR: " + text);
  // Denied access gets the dialog with a help link; other errors show the system's text. The log
  // has the full text in both cases.
  if (error == EACCES || error == EPERM)
    ShowUpdateError(273);
  else
    m_prompter.MessageBox(text, "Error", MB_OK | MB_ICONERROR);
}

// The code selects the wording and also ends the help link as its search text, so 273 opens a
// search for "273". An unknown code returns before a dialog is built.
void CPVUpdate4App::ShowUpdateError(int code) {
  std::map<std::string, std::string> fields;
  if (code == 273) {
    fields["title"] = "Access Denied to Auto Update";
    fields["text"] = "Parvisto's automatic update facility has been denied .";
  } else if (code == 336) {
    fields["title"] = "Unable to connect to Parvisto";
    fields["text"] =
        "Please ensure your internet connection is working and try again\nand check that your "
        "Parvisto software logs in OK\nIf this problem persists consult your schools IT contact";
  } else {
    return;
  }
  fields["type"] = "1";
  fields["link"] = "https://" + m_settings.WebHost +
                   "/2006/help/logged_in/knowledge_base/direct_search.cfm?text_to_search=" +
                   std::to_string(code);
  m_prompter.RunDialog("UpdateErrorDlg", fields);
}

std::string CPVUpdate4App::PostXMLData(const std::string& objectPath, const std::string& body,
                                       const std::string& verb, bool showError) {
  m_net->TestInternet();
  HttpSettings http = updatersettings::ServiceAccess(m_settings);
  // Set before the connection is made, because the settings are passed to its constructor.
  http.userAgent = "PVUpdate4";
  // The service is always reached over the secure link, its certificate checked.
  HttpConnection connection(m_settings.ServiceHost, true, 0, http);
  HttpResult result;
  // Only status 401 is tried again, up to four sends in all. The first three refusals are logged
  // here; a fourth leaves the loop and is handled as an ordinary bad status below.
  for (int sends = 1;; ++sends) {
    result = verb == "GET" ? connection.Get(objectPath)
                           : connection.Post(objectPath, body,
                                             "application/x-www-form-urlencoded; charset=utf-8");
    if (!result.Ok() || result.status != 401 || sends >= 4) break;
    WriteLog("Http error : 401 in: " + objectPath + ", request: " + body);
  }
  // No HTTP answer arrived, so there is an error number to log but no status.
  if (!result.Ok()) {
    WriteLog("http error:" + std::to_string(result.error));
    if (showError) ShowUpdateError(336);
    return "";
  }
  // Other statuses, including the rest of the 2xx range, count as failures.
  if (result.status == 200) {
    const std::string reply = versionreply::AssembleReply(result.body, result.contentType);
    return reply.empty() ? "OK!" : reply;
  }
  WriteLog("Http error : " + std::to_string(result.status) + " in: " + ShortPath(objectPath) +
           ", \nrequest: " + body);
  if (showError) ShowUpdateError(336);
  return "";
}

// "1" starts the main program and "2" starts Tavrel; other flags, and a missing one, start
// nothing. It has to follow the updates, because InstallUpdate refuses to replace a program that
// is running.
void CPVUpdate4App::Launch(const std::string& flag) {
  if (flag == "1") {
    const std::string exe = pv::ProgramFilePath(m_programFolder, "parvistop.exe");
    const bool started = m_runner.Start(exe, {}, "");
    // The log shows the path joined from the folder and the usual spelling, which can differ in
    // case from the path actually started.
    WriteLog(std::string(started ? "Launching " : "Failed to Launch ") +
             pv::JoinPath(m_programFolder, "ParvistoP.exe"));
  } else if (flag == "2") {
    const std::string exe = pv::ProgramFilePath(m_programFolder, "Tavrel.exe");
    m_runner.Start(exe, {}, "");
    WriteLog("Launching " + pv::JoinPath(m_programFolder, "Tavrel.exe"));
  }
}
