// Reading the service's replies: the reply text of an exchange, and the reply code that
// code replies carry at their end.
#pragma once

#include <string>

struct HttpResult;

// The reply body as UTF-8, read by pv::DecodeXmlBytes: in a body that should be UTF-8,
// only bytes that are not valid UTF-8 are read as Windows-1252 (and *note says so). The text ends
// just after the first "</xml>" that does not stand at its very start; anything after it is
// dropped.
std::string ReadPostReply(const HttpResult& reply, std::string* note = nullptr);

// The body as UTF-8, whole.
std::string DecodeReplyText(const HttpResult& reply, std::string* note = nullptr);

// The code between the first ">" of the reply's last 10 characters and the next "<".
// False when either mark is missing or the text between is not a whole decimal number;
// *text gets the characters between the marks in any case ("" without them).
bool ReadReplyCode(const std::string& reply, int* code, std::string* text = nullptr);
