// Value types shared by the row records of the table objects and the database layer.
#pragma once

#include <cstdint>
#include <string>

#ifndef _WIN32
// Per-column status of a row record, as the table objects' callers test it.
enum : uint32_t {
  DBSTATUS_S_OK = 0,
  DBSTATUS_E_CANTCONVERTVALUE = 2,
  DBSTATUS_S_ISNULL = 3,
  DBSTATUS_S_TRUNCATED = 4,
};

struct DBTIMESTAMP {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;
};
#endif

// Reads a stored date or date-time text: "yyyy-mm-dd[ hh:mm:ss]" (also with "T"), and
// "dd/mm/yyyy[ hh:mm:ss]", the form in which the program writes many of its dates.
bool ParseDbTimestamp(const std::string& text, DBTIMESTAMP* out);

// "yyyy-mm-dd" for midnight, else "yyyy-mm-dd hh:mm:ss".
std::string FormatDbTimestamp(const DBTIMESTAMP& ts);
