// The document's day log: the lines every part of the program writes.
#include "core/DayLog.h"
#include "core/ParvistoPDoc.h"
#include "core/SettingsDump.h"
#include "core/SettingsKeys.h"
#include "platform/PlainFile.h"
#include "platform/ProfileProblems.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OpenLog() { m_pLog->Open(LogFilePath); }

int CParvistoPDoc::WriteLog(const std::string& text) {
  // Problems of the settings files are met while they are read, before the log is
  // open; they go in ahead of the next line once it has a place.
  if (!LogFilePath.empty())
    for (const std::string& problem : pv::TakeProfileProblems()) m_pLog->Write(problem);
  const int result = m_pLog->Write(text);
  if (result == 1) m_bLogLossTold = false;
  if (result == 0 && !m_bLogLossTold && std::this_thread::get_id() == m_LogScreenThread) {
    m_bLogLossTold = true;
    MessageBox("Parvisto could not write to its day log in " + LogFilePath +
                   ": the disk is full or cannot be written to.\n\nParvisto goes on working, "
                   "but the log misses what happens until there is room again; then it "
                   "says how many lines were lost.",
               "Parvisto", MB_OK | MB_ICONWARNING);
  }
  return result;
}

int CParvistoPDoc::WriteLogAndShow(const std::string& text) {
  const int result = WriteLog(text);
  MessageBox(text, "Parvisto", MB_OK);
  return result;
}

void CParvistoPDoc::DeleteOldFiles() {
  m_pLog->DeleteOldFiles(LogFilePath, ".txt", LogDays);
  m_pLog->DeleteOldFiles(AudioPath, ".wav", WavDays);
}

void CParvistoPDoc::CloseFiles() {
  if (m_pAttCodesFile) m_pAttCodesFile->Close();
  m_pLog->Close();
  if (m_pNoParentsFile) m_pNoParentsFile->Close();
  if (m_pDetailRewriteFile) m_pDetailRewriteFile->Close();
}

void CParvistoPDoc::LogSettings() {
  // Passwords never reach the log: their keys are left out of the list altogether.
  SettingsList list;
  for (const auto* keys : {&CentralSettingKeys(), &LocalSettingKeys()}) {
    for (const SettingKey& k : *keys) {
      if ((k.Flags & kSettingPassword) || IsPasswordKey(k.Name)) continue;
      if (k.IsInt())
        list.emplace_back(k.Name, std::to_string(this->*k.IntMember));
      else if (k.TextMember)
        list.emplace_back(k.Name, this->*k.TextMember);
      else if (k.ColumnWidthIndex() >= 0)
        list.emplace_back(k.Name, std::to_string(C[k.ColumnWidthIndex()]));
    }
  }
  for (const std::string& line : BuildSettingsDump(list)) WriteLog(line);
}
