// The document's readers of Attcodes.ini and LessonMapping.INI.
#include "core/AttendanceCodeFile.h"
#include "core/LessonMappingFile.h"
#include "core/ParvistoPDoc.h"
#include "platform/PlainFile.h"
#include "platform/Prompter.h"

#include <string>
#include <vector>

int CParvistoPDoc::ReadINIAttendanceCodes() {
  std::vector<SkippedLine> skipped;
  const int stored = CAttendanceCodeFile::Read(
      m_pAttCodesFile, InterfaceType, m_AttCodes, kAttendanceCodeCapacity,
      [this](const std::string& line) { WriteLog(line); }, &skipped);
  // The office keeps this file by hand: it hears which lines were left out, so that a code
  // it thinks it searches for is not silently missing.
  if (!skipped.empty()) {
    std::string text = "Attcodes.ini: " + std::to_string(skipped.size()) +
                       " line(s) could not be used and were left out:\n";
    for (size_t i = 0; i < skipped.size() && i < 10; ++i)
      text += "\nline " + std::to_string(skipped[i].LineNumber) + " (" + skipped[i].Reason +
              "): " + skipped[i].Text.substr(0, 60);
    text += "\n\nThe other " + std::to_string(stored) +
            " code(s) are in use. Correct the file in Settings, Amend attendance codes.";
    MessageBox(text, "Parvisto", MB_OK | MB_ICONWARNING);
  }
  return stored;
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
