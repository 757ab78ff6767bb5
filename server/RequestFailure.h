// What the office is shown when a request to the service failed. A request that the
// service did not answer in time is said as such: the connection was made and the service
// was slow, so advice about the internet connection would send the office the wrong way.
// Every other failure is numbered problem 336.
#pragma once

#include <string>

class CParvistoPDoc;

// The words for a time-out: the service did not answer within `timeoutSeconds`.
std::string ServiceDidNotAnswerText(int timeoutSeconds);

// Shows the failure of a request that ended with transport error `error` (0 when a reply
// of another status came); `line` is the line the transport logged.
void ShowRequestFailure(CParvistoPDoc& doc, int error, const std::string& line);
