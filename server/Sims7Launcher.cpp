/*
 * Prepares and starts the SIMS helper program and copies Connect.INI beside the main program.
 * CheckForUpdates runs the sequence: it reads the SIMS folder, runs the update steps, edits the
 * helper's configuration file, then starts the helper if its digest matches. The CSims7Launcher
 * functions work on strings alone, while the document's methods do the file work and write the
 * log. Order matters in CheckForUpdates: the folder is read before the Corvasin step is given it,
 * and the configuration is edited before the helper starts.
 */
#include "server/Sims7Launcher.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/ParvistoPDoc.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/PathMap.h"
#include "platform/PlainFile.h"
#include "platform/ProcessRunner.h"
#include "platform/ProgramFiles.h"
#include "platform/Prompter.h"
#include "server/UpdateFileOps.h"

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // A first non-blank exists here, so the search from the end finds one too; " ab \r" has them at
  // 1 and 2 and gives "ab".
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // accented bytes can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Takes the name from the link the system keeps to the running executable; "" when the link cannot
// be read.
std::string RunningProgramFileName() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.filename().string();
}

// Copies Connect.INI found in `folder` (Windows or local form) beside the program;
// `shown` is how the folder appears in the log. A found path of `bufferLength` characters
// or more counts as not found, as the search's result buffer held no more.
void CopyConnectIniFrom(CParvistoPDoc& doc, const std::string& folder, const std::string& shown,
                        size_t bufferLength) {
  const std::string found = pv::FindFileNoCase(folder, "CONNECT.INI");
  // The length is counted from the folder as given, plus a separator and the 11 characters of the
  // name. With a limit of 50, a folder of 37 characters passes and one of 38 counts as not found.
  if (found.empty() || folder.size() + 1 + std::string("CONNECT.INI").size() >= bufferLength) {
    doc.WriteLog("Connect INI NOT found at " + shown);
    return;
  }
  doc.WriteLog("Connect INI found at " + shown);
  const std::string target = pv::ResolvePathNoCase(pv::JoinPath(doc.GetAppPath(), "Connect.INI"));
  doc.WriteLog(updatefiles::ReplaceWithCopy(found, target) ? "Connect INI copied"
                                                           : "Connect INI not copied");
}

}  // namespace

std::string CSims7Launcher::StartupElement(int simsDotnet4) {
  // The .NET runtime takes the first listed version that is installed, so for 2 the order of the
  // entries puts 2.0 ahead of 4.0.
  if (simsDotnet4 == 2)
    return "<startup useLegacyV2RuntimeActivationPolicy=\"true\"><supportedRuntime "
           "version=\"v2.0.50727\"/>"
           "<supportedRuntime version=\"v4.0\" sku=\".NETFramework,Version=v4.0\"/></startup>";
  return "<startup useLegacyV2RuntimeActivationPolicy=\"true\"><supportedRuntime version=\"v4.0\" "
         "sku=\".NETFramework,Version=v4.0\"/></startup>";
}

bool CSims7Launcher::InsertStartupElement(const std::string& content, int simsDotnet4,
                                          std::string* result) {
  // A file with bare LF line ends has no CR LF, so its whole text counts as the first line and is
  // refused unless the tag is all there is.
  const size_t lineEnd = content.find("\r\n");
  const std::string firstLine = Trim(content.substr(0, lineEnd));
  // This also keeps the element from going in twice: after one insertion the first line goes on
  // past the tag and no longer matches. A file that opens with an XML declaration is refused as
  // well.
  if (firstLine != "<configuration>") return false;
  // Skipping two characters drops the CR LF after the tag, so "<configuration>" CR LF "<a/>"
  // becomes the tag, the element and "<a/>" on one line.
  const std::string rest = lineEnd == std::string::npos ? "" : content.substr(lineEnd + 2);
  *result = "<configuration>" + StartupElement(simsDotnet4) + rest;
  return true;
}

// With the drive root "/drives", "D:\App" gives "D:", "/drives/d/App" gives "D:" and
// "/drives/data/App" falls back to "C:".
std::string CSims7Launcher::DriveOf(const std::string& programFolder,
                                    const std::string& driveRoot) {
  if (programFolder.size() >= 2 && programFolder[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(programFolder[0])))
    return programFolder.substr(0, 2);
  const std::string prefix = driveRoot + "/";
  // An empty root would make the prefix a plain "/", and a folder such as "/d/App" would then pass
  // for drive D.
  if (!driveRoot.empty() && programFolder.compare(0, prefix.size(), prefix) == 0) {
    const std::string rest = programFolder.substr(prefix.size());
    // The letter must be the whole folder name, so it has to be followed by "/" or by nothing.
    if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0])) &&
        (rest.size() == 1 || rest[1] == '/'))
      return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])))) +
             ":";
  }
  return "C:";
}

std::string CParvistoPDoc::GetSIMSDotNetDirectory() {
  const std::string value = ReadINIString(
      "SIMSDotNetDirectory", "", pv::JoinPath(pv::GetWindowsFolder(), "SIMS.INI"), "SETUP");
  WriteLog("SIMSDotNetDirectory: " + value);
  return value;
}

// Edits the file in place. A file that InsertStartupElement refuses, such as one edited on an
// earlier run, is left as it is and still ends with the "complete" line.
void CParvistoPDoc::EditSIMSHelperConfig(const std::string& folder) {
  CPlainFile file;
  const std::string path = pv::ResolvePathNoCase(pv::JoinPath(folder, "parvistosims.exe.config"));
  if (!file.Open(path, FileOpenMode::ExistingReadWrite)) {
    WriteLog(file.LastError() == ENOENT ? "Config file edit failed-file not found"
                                        : "Config file edit failed-");
    return;
  }
  // The whole file is read: its tail after the inserted element is written back with it.
  std::string content;
  if (!file.ReadToEnd(content)) {
    WriteLog("Config file edit failed-");
    file.Close();
    return;
  }
  std::string edited;
  if (CSims7Launcher::InsertStartupElement(content, SIMSdotnet4, &edited)) {
    WriteLog(SIMSdotnet4 == 2 ? "includes supportedRuntime version=v2.0.50727"
                              : "supportedRuntime version=v4.0 only");
    // The new content is longer than the old, so writing it from the start replaces it all.
    if (!file.SeekToStart() || !file.Write(edited)) {
      WriteLog("Config file edit failed-");
      file.Close();
      return;
    }
  }
  file.Close();
  WriteLog("Config file edit complete");
}

// The folder is put together in Windows form whatever form the program folder has; DriveOf
// supplies the drive for both.
void CParvistoPDoc::FindSIMSConnectINI(const std::string& programFilesName) {
  const std::string drive = CSims7Launcher::DriveOf(m_strProgramFolder, pv::GetDriveRoot());
  const std::string folder = drive + "\\" + programFilesName + "\\SIMS\\SIMS .net";
  WriteLog("Searching for connect.ini here: " + folder);
  CopyConnectIniFrom(*this, folder, folder, 100);
}

void CParvistoPDoc::CopyConnectINI() { CopyConnectIniFrom(*this, SIMSServer, SIMSServer, 50); }

// Returns 1 when this is not the main program or the settings do not choose the SIMS 7 route, and
// 0 once that route has been taken, whether or not the helper started.
int CParvistoPDoc::CheckForUpdates() {
  if (m_strProgramFileName.empty()) m_strProgramFileName = RunningProgramFileName();
  WriteLog("AppPath=" + m_strProgramFolder + " App=" + m_strProgramFileName);
  m_strSIMSDotNetFolder = GetSIMSDotNetDirectory();
  const bool sims7Route = InterfaceType == 1 && SIMSDOTNETDLL == 1 && SIMSAttendance7 == 1;
  // This comes before the test of the program's name, so a missing helper is dealt with under
  // other program names too.
  if (sims7Route && FindFileOnPath(m_strProgramFolder, "ParvistoSIMS", ".exe").empty()) {
    WriteLog("ParvistoSIMS.exe is missing");
    UpdateSIMSBridge(1);
  }
  if (Lower(m_strProgramFileName) != Lower(pv::ProgramFileName("parvistop.exe")) || !sims7Route)
    return 1;

  WriteLog("Checking for PV Updates");
  if (IsWaitOpen())
    UpdateWait("Checking for Parvisto Updates", false, false, "");
  else
    ShowWait("Checking for Parvisto Updates");
  // The result is only logged; a failed update does not stop the steps that follow.
  WriteLog(RunPVUpdate4() ? "PVupdate4 ran ok" : "PVupdate4 didnt run properly");
  UpdateWait("Checking for SIMS Updates", false, false, "");
  WriteLog("Checking for SIMS Updates");
  WriteLog("executing Corvasin");
  if (m_fnRunCorvasin) m_fnRunCorvasin(m_strSIMSDotNetFolder);
  // The setting 0 leaves the helper's configuration file alone.
  if (SIMSdotnet4 != 0) {
    WriteLog("Updating ParvistoSIMS.config file for compatability with Microsoft.net4");
    EditSIMSHelperConfig(m_strProgramFolder);
  }

  WriteLog("SIMS 7 user - launching ParvistoSIMS.exe");
  const std::string helper =
      pv::ResolvePathNoCase(pv::JoinPath(m_strProgramFolder, "ParvistoSIMS.exe"));
  // The helper program is started only once it matches its published digest.
  const bool present = !pv::FindFileNoCase(m_strProgramFolder, "ParvistoSIMS.exe").empty();
  // 1 means the digest matches and -1 that there is no digest list; a helper that is not there
  // counts as 0, without a check.
  const int verified = present ? CheckPublishedDigest(helper) : 0;
  if (verified == 1 && ProcessRunner().Start(helper, {}, "")) {
    WriteLog("ParvistoSIMS.exe launched OK");
    return 0;
  }
  MessageBox(
      "A problem has occured whilst launching the file " +
          pv::JoinPath(m_strProgramFolder, "ParvistoSIMS.exe") +
          "\n\nAttempting to fix...\n\nShould this issue not resolve itself, please download this "
          "file: \n" +
          m_strWebHost +
          "\\parvistosims.exe and save to your local Parvisto folder (normally C:\\Parvisto)",
      "Parvisto", MB_OK);
  WriteLog("ParvistoSIMS.exe FAILED TO LAUNCH - attempting recovery");
  // Without the digest list nothing is known against the installed helper: it stays.
  if (verified != -1) updatefiles::RemoveFile(helper);
  UpdateSIMSBridge(1);
  return 0;
}
