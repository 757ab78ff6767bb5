// The reading of one last-absent reply and the texts it gives a call-list row.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct LastAbsentValues {
  bool Found = false;            // the reply held an "Absent" element
  std::string LastAbsent = "-";  // with the weekday in front when it names a weekday
  std::string DateExpected = "-";
  bool NotExpectedToday = false;  // the expected return lies after the present moment
  // A date the date reader refused as out of range (its result code) and its text: it
  // counts as no date, and the lookup logs it and goes on with the next row.
  std::int32_t DateError = 0;
  std::string BadDate;
};

// Turns a date text into a time (0 when it is not a date), setting *result to the date
// reader's failure code when a field is out of range.
using LastAbsentDateFn = std::function<std::int64_t(const std::string&, std::int32_t* result)>;

// `reply` is the reply text ("" for none); `parseDate` reads dates as the program's date
// reader does (dd-mm-yyyy or dd/mm/yyyy); `now` is the present moment.
LastAbsentValues ReadLastAbsentReply(const std::string& reply, const LastAbsentDateFn& parseDate,
                                     std::time_t now, bool* loadFailed = nullptr);

class CParvistoPDoc;

// One post of the lookup: the reply text, "" when the post failed or brought no document.
using LastAbsentPostFn =
    std::function<std::string(const std::string& path, const std::string& body, bool* sent)>;

// The lookup over one transport (`loadsText`: the first transport, which logs a reply it
// cannot load). A failure part-way ends the run with a message; one that gives no reason
// of its own offers, in a multi-language school, to run the lookup again.
int RunLastAbsentLookup(CParvistoPDoc& doc, const LastAbsentPostFn& post, bool loadsText);
