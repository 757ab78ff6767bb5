#include "core/AttendanceCodeFile.h"

#include "core/TextLines.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

namespace {

void Skip(const TextLine& line, const char* reason, const LogLineFn& log,
          std::vector<SkippedLine>* skipped) {
  if (log)
    log("Attcodes.ini line " + std::to_string(line.Number) + " skipped (" + reason +
        "): " + pv::Cp1252ToUtf8(line.Text.substr(0, 100)));
  if (skipped) skipped->push_back({line.Number, reason, pv::Cp1252ToUtf8(line.Text)});
}

}  // namespace

int CAttendanceCodeFile::Parse(const std::string& bytes, int interfaceType,
                               AttendanceCodeEntry* table, int capacity, const LogLineFn& log,
                               std::vector<SkippedLine>* skipped) {
  if (log) log("**** INI FILE ATTENDANCE CODES ****");
  const char separator = Separator(interfaceType);
  int stored = 0;
  // A file saved with an encoding mark (UTF-8 or UTF-16) is read in the program's own
  // Windows-1252, the mark no part of the first code.
  for (const TextLine& line : SplitTextLines(pv::TextFileToCp1252(bytes))) {
    if (stored >= capacity) break;
    if (line.TooLong) {
      Skip(line, "line too long", log, skipped);
      continue;
    }
    const size_t at = line.Text.find(separator);
    if (at == std::string::npos) {
      Skip(line, "no separator", log, skipped);
      continue;
    }
    const std::string code = TrimRight(line.Text.substr(0, at));
    if (code.empty()) {
      Skip(line, "empty code", log, skipped);
      continue;
    }
    // A code given twice would be searched under its first description and listed twice
    // in the editor: the first line stands.
    const std::string utf8Code = pv::Cp1252ToUtf8(code);
    bool seen = false;
    for (int i = 0; i < stored && !seen; ++i) seen = table[i].Code == utf8Code;
    if (seen) {
      Skip(line, "duplicate code", log, skipped);
      continue;
    }
    // Leading white space of the description goes, trailing stays.
    const std::string description = TrimLeft(line.Text.substr(at + 1));
    AttendanceCodeEntry& entry = table[stored++];
    entry.Code = utf8Code;
    entry.Name = pv::Cp1252ToUtf8(description);
    if (log) log(entry.Code + " " + entry.Name);
  }
  return stored;
}

int CAttendanceCodeFile::Read(std::unique_ptr<CPlainFile>& file, int interfaceType,
                              AttendanceCodeEntry* table, int capacity, const LogLineFn& log,
                              std::vector<SkippedLine>* skipped) {
  int stored = 0;
  if (file && file->IsOpen()) {
    std::string bytes;
    if (file->SeekToStart() && file->ReadToEnd(bytes))
      stored = Parse(bytes, interfaceType, table, capacity, log, skipped);
    else if (log)
      log("**** INI FILE ATTENDANCE CODES ****");
  }
  file.reset();
  return stored;
}

std::string CAttendanceCodeFile::FormatLine(const std::string& code, const std::string& description,
                                            int interfaceType) {
  return pv::Utf8ToCp1252(code) + " " + Separator(interfaceType) + " " +
         pv::Utf8ToCp1252(description) + "\r\n";
}
