#pragma once

#include "core/SharedRecords.h"

#include <cstdint>
#include <string>

// Time values are seconds since 1970-01-01 00:00 UTC, shown and built in local time.
// Three values mean something of their own to DateToText: 0 and 2 no date, 1 not applicable.
using PvTime = std::int64_t;

// Results of ParseDateText besides success (the values of the usual HRESULT codes).
constexpr std::int32_t kDateParseOk = 0;
constexpr std::int32_t kDateParseOutOfRange = static_cast<std::int32_t>(0x80004005u);  // E_FAIL
constexpr std::int32_t kDateParseUnrepresentable =
    static_cast<std::int32_t>(0x80070057u);  // E_INVALIDARG

// "N/A" for 1, "No date provided" for 0 and 2, else the local date as dd/mm/yyyy.
std::string DateToText(PvTime value);

// Exactly 86400 seconds later (so an hour off in local clock time across a clock change).
PvTime AddOneDay(PvTime value);

// A date dd-mm-yyyy or dd/mm/yyyy (one-digit day and month padded when "-" separates
// them) and a time HH:MM:SS into a local time value; 0 for no date. When a field is out of
// range or the moment lies outside 1970 to 3000, returns 0 and sets `result` (when given)
// to kDateParseOutOfRange or kDateParseUnrepresentable; otherwise to kDateParseOk.
PvTime ParseDateText(const std::string& date, const std::string& time,
                     std::int32_t* result = nullptr);

// Splits the service's "YYYY-MM-DDTHH:MM:SS" into `pair` (One: dd/mm/yyyy, Two: HH:MM:SS)
// and returns a copy of it. A text without a "T" after its first character empties the
// pair, so that an empty element never brings back the previous record's date.
TwoStringRecord SplitXMLDateTime(const std::string& xmlDateTime, TwoStringRecord& pair);
