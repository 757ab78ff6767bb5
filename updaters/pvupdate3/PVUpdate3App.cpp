/*
 * Replaces one program file in the program folder with a copy downloaded into the Update
 * subfolder. InitInstance settles the target name, loads the settings and hands the shared
 * download loop two callbacks, one to check a downloaded file and one to install it. The program
 * folder has to be known before LoadSettings, since the settings paths are built from it, and
 * LoadSettings has to run before the download, since it creates the net and verifier objects. The
 * target name and the extension are shared state: together they name the download.
 */
#include "updaters/pvupdate3/PVUpdate3App.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/SettingsPaths.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/PathMap.h"
#include "platform/ProgramFiles.h"
#include "server/RemotePath.h"
#include "server/UpdateFileOps.h"
#include "updaters/shared/UpdateLoop.h"

namespace {

constexpr const char* kZipMessage =
    "You have received an automatic update from Parvisto as a zip file\n\nPlease extract this "
    "into the x:\\Program Files\\Parvisto folder\nThank you";

}  // namespace

CPVUpdate3App::CPVUpdate3App(IUpdaterProgress& progress, pv::IPrompter& prompter)
    : sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      isRunning(&pv::IsProgramFileRunning),
      m_progress(progress),
      m_prompter(prompter) {}

CPVUpdate3App::~CPVUpdate3App() = default;

void CPVUpdate3App::Message(const std::string& text, unsigned icon) {
  m_prompter.MessageBox(text, "PVUpdate3", MB_OK | icon);
}

void CPVUpdate3App::InitInstance(const std::vector<std::string>& args) {
  // A missing argument leaves the name empty for now; DefaultFile then picks the ordinary local
  // settings file.
  m_target = args.empty() ? std::string() : args[0];
  m_programFolder = GetProgramFolder();
  LoadSettings();
  // Filling in the default after LoadSettings is harmless: an empty name and "parvistop" select
  // the same settings files, and the literal is already in lower case.
  if (m_target.empty()) m_target = "parvistop";
  // The name is joined to the program folder and the web host: only a file name will do.
  if (!IsSafeFileName(m_target)) {
    Message("Auto update cannot update \"" + m_target + "\": it is not the name of a program",
            MB_ICONWARNING);
    return;
  }
  m_progress.SetStatus("Downloading update");
  m_progress.SetPicture(m_target == "tavrel" ? 133 : 129);
  m_progress.Show();
  m_net->TestInternet();
  UpdateLoopSteps steps;
  steps.programName = "PVUpdate3";
  steps.shownName = m_target;
  steps.updateFolder = UpdateFolder();
  steps.verify = [this](const std::string& file) { return VerifyDownload(file); };
  // InstallUpdate tells the user its outcome itself, so the loop gets no result from this
  // callback.
  steps.install = [this] { InstallUpdate(); };
  RunUpdateLoop(*m_net, m_progress, m_prompter, m_target, m_extension, steps);
}

// A folder given through SetProgramFolder wins over the platform's answer. The result is not
// stored here; the caller assigns it.
std::string CPVUpdate3App::GetProgramFolder() {
  const std::string folder = m_programFolder.empty() ? pv::GetProgramFolder() : m_programFolder;
  updatefiles::CreateFolder(pv::JoinPath(folder, "Update"));
  return folder;
}

std::string CPVUpdate3App::UpdateFolder() const {
  return pv::ResolvePathNoCase(pv::JoinPath(m_programFolder, "Update"));
}

// The comparison is exact, so "Tavrel" matches only once LoadSettings has put the name in lower
// case.
std::string CPVUpdate3App::DefaultFile() const {
  return m_target == "tavrel" ? SettingsJoin(m_programFolder, "Settings.INI")
                              : updatersettings::LocalFile(m_programFolder);
}

std::string CPVUpdate3App::GetProfileString(const std::string& key, const std::string& def,
                                            const std::string& file,
                                            const std::string& section) const {
  return pv::GetPrivateProfileString(section, key, def, file.empty() ? DefaultFile() : file, 255);
}

int CPVUpdate3App::GetProfileInt(const std::string& key, int def, const std::string& file,
                                 const std::string& section) const {
  return pv::GetPrivateProfileInt(section, key, def, file.empty() ? DefaultFile() : file);
}

void CPVUpdate3App::LoadSettings() {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : m_target) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  m_extension = ".doc";
  const std::string local = DefaultFile();
  updatersettings::ReadLocal(local, m_settings);
  // The local file must be read first, because its data path and school id form the path of the
  // central file. For "tavrel" both are the same file.
  const std::string central =
      m_target == "tavrel" ? local
                           : updatersettings::CentralFile(m_settings.DataFilePath,
                                                          m_settings.SchoolIdText("Unknown"));
  updatersettings::ReadProxy(central, m_settings);
  // The web host and the digest host are read where the proxy is.
  updatersettings::ReadService(central, m_settings);
  // Created after the reads so that both objects are handed filled settings. The nullptr stands
  // where PVUpdate4 passes its log callback.
  m_net = std::make_unique<CUpdaterNet>(m_settings, m_progress, m_prompter, "PVUpdate3", nullptr);
  m_verifier = std::make_unique<CUpdateVerifier>(m_settings);
}

bool CPVUpdate3App::VerifyDownload(const std::string& fileName) {
  const std::string path = pv::JoinPath(UpdateFolder(), fileName);
  std::string reason;
  if (m_verifier->Check(path, fileName, &reason) == VerifyResult::kVerified) return true;
  // A rejected file is deleted so that it cannot remain in the Update folder as an installable
  // download.
  updatefiles::RemoveFile(path);
  Message("The update " + fileName + " failed its integrity check (" + reason +
              ") and was not installed",
          MB_ICONWARNING);
  return false;
}

// Checks first and sleeps afterwards, so a program that has already ended costs no delay. With the
// default limit of 120000 ms it sleeps 240 times and gives up at the 241st check. Only the sleeps
// are counted, not the time the checks take.
bool CPVUpdate3App::WaitForProgramEnd(const std::string& program) {
  for (int waited = 0; isRunning(program); waited += 500) {
    if (waited >= runningWaitMs) {
      Message("The program is still running, so the update could not be installed.",
              MB_ICONWARNING);
      return false;
    }
    sleep(500);
  }
  return true;
}

bool CPVUpdate3App::InstallUpdate() {
  ShowUpdatingPause(m_progress, sleep, 500, false);
  // A zip is left in the Update folder for the user to extract; nothing is copied.
  if (m_extension == ".zip") {
    Message(kZipMessage, MB_ICONWARNING);
    return false;
  }
  // The download keeps its own extension while the target is an .exe: "parvistop.doc" in the
  // Update folder is copied over "parvistop.exe".
  const std::string download = pv::JoinPath(UpdateFolder(), m_target + m_extension);
  const std::string program = pv::ProgramFilePath(m_programFolder, m_target + ".exe");
  // The main program ends right after starting PVUpdate3; its file is replaced only then.
  if (!WaitForProgramEnd(program)) return false;
  const bool copied = updatefiles::ReplaceWithCopy(download, program);
  // Must come before RemoveFile, which could change the errno that the report reads.
  if (!copied) ReportLastError("UpgradeExe");
  // The download goes whether or not the copy worked, so a later attempt has to fetch it again.
  updatefiles::RemoveFile(download);
  if (copied) Message("Update successful", MB_ICONWARNING);
  return copied;
}

void CPVUpdate3App::ReportLastError(const std::string& operation) {
  // Saved first, because building the text below may itself change errno. Call this directly after
  // the failed operation.
  const int error = errno;
  m_prompter.MessageBox(operation + " failed with error " + std::to_string(error) + ": " +
                            std::strerror(error) +
                            "\n\nPlease make note of this error and report to Parvisto support "
                            "- Thank you",
                        "Error", MB_OK | MB_ICONERROR);
}
