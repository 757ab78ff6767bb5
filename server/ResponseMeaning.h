// What a bare response code in a box means to a school office, and what to do about it.
#pragma once

#include <string>

// For a connection error number (12001 and up) or an HTTP status of the service: two
// blank lines, what it means and what to do; "" for a code that needs no words ("200")
// or a text that is not a number.
std::string ResponseMeaning(const std::string& code);
