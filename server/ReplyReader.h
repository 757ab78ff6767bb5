// Reading the service's replies: the reply text of an exchange, and the reply code that
// code replies carry at their end.
#pragma once

#include <string>

struct HttpResult;

// The reply body as UTF-8: a body that declares UTF-8 (by its Content-Type or its XML
// declaration) is kept, any other is read as Windows-1252. The text ends just after the
// first "</xml>" that does not stand at its very start; anything after it is dropped.
std::string ReadPostReply(const HttpResult& reply, std::string* note = nullptr);

// The body as UTF-8, whole.
std::string DecodeReplyText(const HttpResult& reply, std::string* note = nullptr);

// The code between the first ">" of the reply's last 10 characters and the next "<".
// False when either mark is missing or the text between is not a whole decimal number;
// *text gets the characters between the marks in any case ("" without them).
bool ReadReplyCode(const std::string& reply, int* code, std::string* text = nullptr);
