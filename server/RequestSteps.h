// Steps that the school's smaller service requests share: the timeout guard, the report
// of a caught exception, the log lines of a failed local statement and the reading of a
// reply's child elements.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <string>

#include "platform/HResult.h"

class CParvistoPDoc;
class CXmlNode;

// True when the Timeout setting is 0 or less: the request must not be sent. Shows the
// timeout message and logs "Timeout in " + operation.
bool StopOnTimeout(CParvistoPDoc& doc, const std::string& operation);

// Runs `request` and returns its result. An exception it throws is reported as the request
// operations report one: "Exception detected in <operation>(): " and the message (at most
// 255 characters) logged and shown, giving `onException`; anything else logged as
// "Unknown exception detected in <operation>()", giving `onUnknown`.
int GuardRequest(CParvistoPDoc& doc, const std::string& operation, int onException, int onUnknown,
                 const std::function<int()>& request);

// Opens the please-wait window of a request with `text` and its progress bar over the
// Timeout, and brings the connection up; false, the window closed, when that fails.
bool OpenRequestWait(CParvistoPDoc& doc, const std::string& text);

// Runs a request behind the please-wait window and returns its result. An exception it
// throws shows its message (the general connection message for anything else, with
// `unknownLine` logged when not empty), closes the window and gives 0.
int GuardWaitRequest(CParvistoPDoc& doc, const std::string& unknownLine,
                     const std::function<int()>& request);

// Posts `body` to web method `method` with the failure shown, unless the timeout guard of
// `operation` stops it. False when it stopped or no reply came (`failure` then logged).
bool PostGuarded(CParvistoPDoc& doc, const std::string& operation, unsigned method,
                 const std::string& body, const std::string& failure, std::string* reply);

// The three lines of a statement or rowset that failed: its code, source and description.
void LogComError(CParvistoPDoc& doc, HRESULT hr, const std::string& source,
                 const std::string& description);

// The texts of the element children of `record` whose names are in `names` (the last of
// a repeated name wins); a name that is not there is left out.
std::map<std::string, std::string> ReadChildTexts(const CXmlNode& record,
                                                  std::initializer_list<const char*> names);

// The school id as the decimal text of a form value.
std::string SchoolIdValue(const CParvistoPDoc& doc);
