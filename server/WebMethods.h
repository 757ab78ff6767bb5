// The service's operations by number: the method name that follows WsUrl in the object
// path, and the display mode that asking for a report method sets.
#pragma once

#include <string>

struct WebMethod {
  const char* name;
  int displayMode;  // -1: the display mode is left alone
};

// The method of a number, or nullptr for a number without one (43 and above 63).
const WebMethod* FindWebMethod(unsigned number);
