#pragma once

#include "platform/PlainFile.h"
#include "core/SharedRecords.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using LogLineFn = std::function<void(const std::string&)>;

// A line that a reader of a small text file left out, and why.
struct SkippedLine {
  int LineNumber = 0;
  std::string Reason;
  std::string Text;
};

// Attcodes.ini: one attendance code a line, "code - description" ("code = description"
// for SEEMIS schools), Windows-1252 text with CR LF line ends.
class CAttendanceCodeFile {
 public:
  static constexpr int kSEEMIS = 8;  // InterfaceType of SEEMIS schools

  static char Separator(int interfaceType) { return interfaceType == kSEEMIS ? '=' : '-'; }

  // Stores code and description of each code line into table[0], table[1], ... (other
  // fields untouched; the caller clears the table) and returns the number stored, at most
  // `capacity`. Lines without separator, with an empty code, with a code already read or
  // longer than 1021 characters are left out, logged and listed in `skipped`. Each stored code is logged.
  static int Parse(const std::string& bytes, int interfaceType, AttendanceCodeEntry* table,
                   int capacity, const LogLineFn& log, std::vector<SkippedLine>* skipped = nullptr);

  // Reads the open file from its start into the table, then closes and frees it.
  static int Read(std::unique_ptr<CPlainFile>& file, int interfaceType, AttendanceCodeEntry* table,
                  int capacity, const LogLineFn& log, std::vector<SkippedLine>* skipped = nullptr);

  // One line as the program writes it (Windows-1252, CR LF).
  static std::string FormatLine(const std::string& code, const std::string& description,
                                int interfaceType);
};
