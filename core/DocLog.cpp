// The document's day log: the lines every part of the program writes.
#include "core/DayLog.h"
#include "core/ParvistoPDoc.h"
#include "platform/Prompter.h"

void CParvistoPDoc::OpenLog() {
  m_pLog->Open(LogFilePath);
}

int CParvistoPDoc::WriteLog(const std::string& text) {
  return m_pLog->Write(text);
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
  m_pLog->Close();
}
