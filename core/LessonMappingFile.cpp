/*
 * Loads pairs of lesson names from a text file into an array the caller owns, converting them to
 * UTF-8. Read opens the file, empties the table and passes all the bytes to Parse, which fills the
 * array from the front and logs each line it takes or rejects.
 */
#include "core/LessonMappingFile.h"

#include "core/SideFiles.h"
#include "core/TextLines.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

int CLessonMappingFile::Parse(const std::string& bytes, TwoStringRecord* table, int capacity,
                              const LogLineFn& log) {
  int stored = 0;
  for (const TextLine& line : SplitTextLines(pv::TextFileToCp1252(bytes))) {
    // Once the table is full, the remaining lines are neither stored nor logged.
    if (stored >= capacity) break;
    std::string lesson;
    std::string mapped;
    // The first colon divides the line: "Maths: Set 1:A" gives "Maths" and "Set 1:A".
    const size_t colon = line.Text.find(':');
    if (colon == std::string::npos || line.TooLong) {
      // The whole line goes into `lesson` only so that the rejection can show it.
      lesson = line.Text;
    } else {
      lesson = TrimRight(line.Text.substr(0, colon));
      mapped = TrimLeft(line.Text.substr(colon + 1));
    }
    lesson = pv::Cp1252ToUtf8(lesson);
    mapped = pv::Cp1252ToUtf8(mapped);
    if (colon == std::string::npos || line.TooLong || lesson.empty() || mapped.empty()) {
      if (log) log("Rejected Mapping In: " + lesson + " Name: " + mapped);
      continue;
    }
    table[stored].One = lesson;
    table[stored].Two = mapped;
    ++stored;
    if (log) log(lesson + " " + mapped);
  }
  return stored;
}

std::string CLessonMappingFile::Read(const std::string& dataFilePath, TwoStringRecord* table,
                                     int capacity, int& mappingFlag, const LogLineFn& log,
                                     const std::function<void()>& clearTable) {
  // Cleared first, so every early return leaves it 0.
  mappingFlag = 0;
  std::unique_ptr<CPlainFile> file;
  if (OpenLessonMappingFile(dataFilePath, file) <= 0) {
    if (log) log("No lesson mapping file found");
    return std::string();
  }
  if (clearTable) {
    clearTable();
  } else {
    for (int i = 0; i < capacity; ++i) table[i] = TwoStringRecord();
  }
  if (log) log("**** LESSON MAPPINGS ****");
  std::string bytes;
  // The table is already empty here, so a failed read leaves no old mappings behind.
  if (!file->SeekToStart() || !file->ReadToEnd(bytes)) {
    const std::string error = file->LastErrorText();
    if (log) log("File exception ReadLessonMappingINI : " + error);
    return error;
  }
  if (Parse(bytes, table, capacity, log) > 0) mappingFlag = 1;
  if (log) log("**** LESSON MAPPINGS ****");
  return std::string();
}
