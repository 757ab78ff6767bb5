// The request object of the second transport as its caller sees it once it was sent:
// the status and the reply text.
#pragma once

#include <string>

class CXmlHttpRequest {
 public:
  long status = 0;           // 0 when no HTTP reply came
  std::string responseText;  // UTF-8
  int error = 0;             // the internet error number of a failed exchange, else 0
  std::string errorText;
};
