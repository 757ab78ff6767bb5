// Dates arrive as text from MIS exports and service replies.
#include "core/DateHelpers.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool zoned = setenv("TZ", "Europe/London", 1) == 0;
  FUZZ_CHECK(zoned, "TZ");
  // date \0 time \0 service date-time; eight bytes of it are also taken as a time value
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 3);

  std::int32_t result = 1;
  const PvTime parsed = ParseDateText(parts[0], parts[1], &result);
  FUZZ_CHECK(result == kDateParseOk || result == kDateParseOutOfRange ||
                 result == kDateParseUnrepresentable,
             "result " + std::to_string(result));
  if (result != kDateParseOk) FUZZ_CHECK(parsed == 0, "a failed parse gives a time");
  FUZZ_CHECK(parsed >= 0 && parsed <= 32535215999, "time out of range " + std::to_string(parsed));
  if (parsed > 2) FUZZ_CHECK(DateToText(parsed).size() == 10, DateToText(parsed));

  TwoStringRecord pair{"old", "old"};
  const TwoStringRecord copy = SplitXMLDateTime(parts[2], pair);
  FUZZ_CHECK(copy.One == pair.One && copy.Two == pair.Two, "copy differs");
  // One always has its slashes when set; without a "T" both are emptied.
  FUZZ_CHECK(pair.One != "old", "the previous record's date came back");
  if (parts[2].find('T') == std::string::npos || parts[2][0] == 'T')
    FUZZ_CHECK(pair.One.empty() && pair.Two.empty(), "the previous record's date came back");
  FUZZ_CHECK(pair.Two.size() <= 8, pair.Two);

  PvTime raw = 0;
  if (size >= sizeof raw) {
    std::memcpy(&raw, data, sizeof raw);
    // Any stored value shows as text; the one-day step must not overflow.
    (void)DateToText(raw);
    if (raw < INT64_MAX - 86400) FUZZ_CHECK(AddOneDay(raw) == raw + 86400, "one day");
  }
  return 0;
}
