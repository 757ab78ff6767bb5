// Lines that both transports write about a failed request.
#pragma once

#include <string>

// The method part of an object path: from its last "/" on, or the whole path when that
// "/" is its first character or there is none.
std::string MethodPartOf(const std::string& path);

// "Http error : <status> in: <method>, \nrequest:  \nerror: <status text>"; request
// bodies never reach the log.
std::string HttpFailureLine(long status, const std::string& path, const std::string& statusText);

// "http error:<number><error text> in: <method>", for an exchange that got no usable reply.
std::string InternetFailureLine(int number, const std::string& detail, const std::string& path);
