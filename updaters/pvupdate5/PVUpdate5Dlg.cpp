/*
 * Replaces the main program's file with a checked copy waiting in the Update folder, and tells the
 * user how it went. SwapInUpdate drives the whole job: pause, open the log, find the file, verify
 * it, wait for the program to end, copy, delete the waiting file. Each step runs only if the one
 * before it allowed it, and the log is closed on every path. The helpers share the program folder
 * and the log, which stays silent until OpenLog has succeeded.
 */
#include "updaters/pvupdate5/PVUpdate5Dlg.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "core/SettingsPaths.h"
#include "platform/AppPaths.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/PathMap.h"
#include "platform/ProgramFiles.h"
#include "server/UpdateFileOps.h"
#include "updaters/shared/UpdateVerifier.h"
#include "updaters/shared/UpdaterSettings.h"

CPVUpdate5Dlg::CPVUpdate5Dlg(IUpdaterProgress& progress, pv::IPrompter& prompter)
    : sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      isRunning(&pv::IsProgramFileRunning),
      m_progress(progress),
      m_prompter(prompter) {
  m_log.SetLineForm(CDayLog::LineForm::kTimeOnly);
}

std::string CPVUpdate5Dlg::GetProgramFolder() const {
  // An empty m_programFolder means none was set, so the real program folder is used.
  return m_programFolder.empty() ? pv::GetProgramFolder() : m_programFolder;
}

std::string CPVUpdate5Dlg::GetProfileString(const std::string& key, const std::string& def,
                                            const std::string& file,
                                            const std::string& section) const {
  const std::string path = file.empty() ? SettingsJoin(GetProgramFolder(), "PVSettings.INI") : file;
  return pv::GetPrivateProfileString(section, key, def, path, 255);
}

void CPVUpdate5Dlg::OpenLog(const std::string& folder) {
  m_log.Open(folder);
  m_logOpen = m_log.IsOpen();
}

int CPVUpdate5Dlg::WriteLog(const std::string& text) {
  // Without a log folder nothing is written anywhere, not even in the default folder.
  if (!m_logOpen) return 2;
  return m_log.Write(text);
}

std::string CPVUpdate5Dlg::FindFile(const std::string& folder, const std::string& name,
                                    const std::string& extension) const {
  return pv::FindFileNoCase(folder, name + extension);
}

void CPVUpdate5Dlg::ReportLastError(const std::string& operation) {
  // errno is copied first, because building the text or showing the box may overwrite it.
  const int error = errno;
  const std::string text =
      operation + " failed with error " + std::to_string(error) + ": " + std::strerror(error);
  m_prompter.MessageBox(text, "PVUpdate5", MB_OK | MB_ICONWARNING);
  WriteLog(text);
}

bool CPVUpdate5Dlg::WaitForProgramEnd(const std::string& program) {
  // The time is the sum of the pauses, not a clock reading. With 120000 ms the loop sleeps 240
  // times, tests once more and then gives up, so a program that ends during the last pause still
  // counts as ended.
  for (int waited = 0; isRunning(program); waited += 500) {
    if (waited >= runningWaitMs) {
      WriteLog("Parvisto is still running - update not installed");
      m_prompter.MessageBox(
          "Parvisto is still running, so the update could not be installed.\nIt will be "
          "installed the next time Parvisto closes.",
          kCaption, MB_OK | MB_ICONWARNING);
      return false;
    }
    sleep(500);
  }
  return true;
}

bool CPVUpdate5Dlg::Verify(const std::string& source) {
  // The verifier keeps a reference to these settings, so they must be declared before it and
  // outlive it.
  const UpdaterSettings settings = updatersettings::ReadPVUpdate4Settings(GetProgramFolder());
  CUpdateVerifier verifier(settings);
  std::string reason;
  // The file is looked up in the list by its bare name, spelled as it was found on disk.
  const VerifyResult result =
      verifier.Check(source, std::filesystem::path(source).filename().string(), &reason);
  if (result == VerifyResult::kVerified) return true;
  WriteLog("Update failed verification: " + source + " - " + reason);
  if (result == VerifyResult::kListUnavailable) {
    // The file may well be sound: it waits for a run that can check it.
    m_prompter.MessageBox(
        "The Parvisto update could not be checked, so it was not installed.\nIt will be tried "
        "again the next time Parvisto closes.",
        kCaption, MB_OK | MB_ICONWARNING);
  } else {
    // A file that was checked and did not pass is removed, so the next run does not find it again.
    updatefiles::RemoveFile(source);
    m_prompter.MessageBox("The Parvisto update failed its integrity check and was deleted.",
                          kCaption, MB_OK | MB_ICONERROR);
  }
  return false;
}

void CPVUpdate5Dlg::SwapInUpdate() {
  // The pause makes 11 steps of 500 ms, about 5.5 seconds, without pumping messages.
  ShowUpdatingPause(m_progress, sleep, 500, false);

  const std::string folder = GetProgramFolder();
  const std::string logFolder = GetProfileString("LogFilePath", "", "", "SETTINGS");
  // With no LogFilePath set the log stays shut, and the WriteLog calls below return 2 without
  // writing.
  if (!logFolder.empty()) OpenLog(logFolder);
  WriteLog("Updateing");

  const std::string updateFolder = pv::JoinPath(folder, "Update");
  // The .DOC name is tried first; an .EXE is looked for only when no .DOC is there. The outcome
  // text follows the choice, so the log tells which was installed.
  std::string source = FindFile(updateFolder, "ParvistoP", ".DOC");
  std::string outcome = "Update ok - DOC";
  if (source.empty()) {
    source = FindFile(updateFolder, "ParvistoP", ".EXE");
    outcome = "Update ok - EXE";
  }
  // Verification comes before the wait, so a rejected file costs no waiting for the main program.
  if (!source.empty() && Verify(source)) {
    const std::string program = pv::ProgramFilePath(folder, "ParvistoP.EXE");
    if (WaitForProgramEnd(program)) {
      // The waiting file is deleted only after the copy succeeded; after a failed copy it remains
      // for another run. ReportLastError reads errno, so no other call should come between the
      // copy and the report.
      if (updatefiles::ReplaceWithCopy(source, program)) {
        updatefiles::RemoveFile(source);
        WriteLog(outcome);
        m_prompter.MessageBox("Successful update", kCaption, MB_OK | MB_ICONINFORMATION);
      } else {
        ReportLastError("Copy file");
      }
    }
  }
  if (m_logOpen) m_log.Close();
  m_logOpen = false;
}
