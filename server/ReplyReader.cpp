#include "server/ReplyReader.h"

#include <climits>

#include "core/TextHelpers.h"
#include "platform/HttpConnection.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

std::string DecodeReplyText(const HttpResult& reply, std::string* note) {
  if (note) note->clear();
  const pv::DecodedText decoded = pv::DecodeXmlBytes(reply.body, reply.contentType);
  if (!decoded.ok()) {
    // Bytes in no encoding we know are still shown and logged as Windows-1252 would show
    // them; the reader of the reply then refuses it.
    if (note) *note = "The reply could not be decoded: " + decoded.error;
    return pv::Cp1252ToUtf8(reply.body);
  }
  if (note) *note = pv::FallBackNote(decoded, "The reply");
  return decoded.text;
}

std::string ReadPostReply(const HttpResult& reply, std::string* note) {
  std::string text = DecodeReplyText(reply, note);
  const size_t end = text.find("</xml>", 1);
  if (end != std::string::npos) text.erase(end + 6);
  return text;
}

bool ReadReplyCode(const std::string& reply, int* code, std::string* text) {
  *code = 0;
  if (text) text->clear();
  const std::string tail = reply.size() > 10 ? reply.substr(reply.size() - 10) : reply;
  const size_t open = tail.find('>');
  if (open == std::string::npos) return false;
  const size_t close = tail.find('<', open + 1);
  if (close == std::string::npos) return false;
  const std::string between = tail.substr(open + 1, close - open - 1);
  if (text) *text = between;
  long long value = 0;
  if (!ParseStrictInteger(between, &value) || value < INT_MIN || value > INT_MAX) return false;
  *code = static_cast<int>(value);
  return true;
}
