// The service's results XML (web methods 0, 1, 2, 11, 17, 39, 41): the form body of a
// request, the name of the record elements, and the reading of one record into a
// CallResultRecord. Plain functions, so that every reply shape can be tested offline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SharedRecords.h"

class CXmlNode;

namespace results {

// Where a record keeps the values of its request (CallResultRecord::RequestValue).
enum { kPeriodStart = 0, kPeriodEnd = 1, kWebMethod = 2 };

struct Request {
  std::int64_t from = 0;  // time values; sent as "%Y-%m-%d"
  std::int64_t to = 0;
  int school = 0;
  int method = 1;
  std::string group;
  std::string param;
  int number = 0;
};

// The form body of a download; group and param are form values (CleanString mode 1).
std::string BuildRequestBody(const Request& request);

// "IVR" for the unobtainable and text-failed reports (39, 41), "Call" for the others.
const char* RecordElement(int method);

// Fills `record` (already reset) from the child elements of one record element, by the
// exact element names; `lastDateTime` is the document's last date and time, which the
// date-time values of the record overwrite.
void ReadRecord(const CXmlNode& element, CallResultRecord& record, TwoStringRecord& lastDateTime);

// The text of a call-list row after one more result record for its call: the stored
// text is kept only when the previous record applied was for the same call; then its
// first bracketed part is dropped and the result is cut to 255 characters. The mobile number, in
// brackets, ends the text when both are there.
std::string JoinResultText(const std::string& stored, const std::string& text,
                           const std::string& mobile, bool sameCallAsLast);

// True when `reply` is `kept` with letters lost on the way: the same characters, but a "?"
// or a replacement character (U+FFFD) where `kept` has another one. A service that stored
// a name in an 8-bit code page sends it back so; the list's copy is the better one.
bool IsLossierCopy(std::string_view reply, std::string_view kept);

}  // namespace results
