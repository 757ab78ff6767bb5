#pragma once

#include "core/AttendanceCodeFile.h"
#include "core/SharedRecords.h"

#include <functional>
#include <string>

// LessonMapping.INI in the shared data folder: one mapping a line, "lesson:replacement",
// Windows-1252 text with CR LF line ends.
class CLessonMappingFile {
 public:
  // Stores the pairs of `bytes` into table[0], table[1], ... and returns how many, at
  // most `capacity`; a line without ":" or with an empty name on either side is logged as
  // rejected and stored nowhere.
  static int Parse(const std::string& bytes, TwoStringRecord* table, int capacity,
                   const LogLineFn& log);

  // The whole read: clears `mappingFlag`, opens the file of `dataFilePath`, empties the
  // table through `clearTable` (or itself when none is given), fills it and sets the flag
  // to 1 when a pair was stored. Without the file the table keeps its entries. Returns the
  // error text of a read failure (logged already; the caller shows it), else empty.
  static std::string Read(const std::string& dataFilePath, TwoStringRecord* table, int capacity,
                          int& mappingFlag, const LogLineFn& log,
                          const std::function<void()>& clearTable = nullptr);
};
