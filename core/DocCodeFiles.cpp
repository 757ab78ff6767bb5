// The document's readers of Attcodes.ini and LessonMapping.INI.
#include "core/AttendanceCodeFile.h"
#include "core/LessonMappingFile.h"
#include "core/ParvistoPDoc.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

int CParvistoPDoc::ReadINIAttendanceCodes() {
  return CAttendanceCodeFile::Read(m_pAttCodesFile, InterfaceType, m_AttCodes,
                                   kAttendanceCodeCapacity,
                                   [this](const std::string& line) { WriteLog(line); });
}

void CParvistoPDoc::ReadLessonMappingINI() {
  const std::string error = CLessonMappingFile::Read(
      DataFilePath, m_LessonMappings, kLessonMappingCapacity, m_nLessonMappingFlag,
      [this](const std::string& line) { WriteLog(line); }, [this] { ClearLessonMappings(); });
  if (!error.empty()) MessageBox(error, "Parvisto", MB_OK | MB_ICONERROR);
}

void CParvistoPDoc::ClearLessonMappings() {
  WriteLog("Max Lessons: " + std::to_string(m_nMaxLessons));
  if (m_nMaxLessons == 0) m_nMaxLessons = 50;
  for (int i = 0; i <= m_nMaxLessons && i < kLessonMappingCapacity; ++i)
    m_LessonMappings[i] = TwoStringRecord();
}

bool CParvistoPDoc::WriteAttCodesFile(const std::string& text) {
  return m_pAttCodesFile && m_pAttCodesFile->IsOpen() && m_pAttCodesFile->Write(text);
}
