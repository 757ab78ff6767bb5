#include "server/ReplyReader.h"

#include <string.h>

#include <climits>
#include <utility>

#include "core/TextHelpers.h"
#include "platform/HttpConnection.h"
#include "platform/TextCodec.h"
#include "platform/TextDecoder.h"

std::string DecodeReplyText(const HttpResult& reply, std::string* note) {
  if (note) note->clear();
  pv::DecodedText decoded = pv::DecodeXmlBytes(reply.body, reply.contentType);
  if (!decoded.ok()) {
    // Bytes in no encoding we know are still shown and logged as Windows-1252 would show
    // them; the reader of the reply then refuses it.
    if (note) *note = "The reply could not be decoded: " + decoded.error;
    return pv::Cp1252ToUtf8(reply.body);
  }
  if (note) *note = pv::FallBackNote(decoded, "The reply");
  return std::move(decoded.text);  // a reply holds the whole day's calls: never copied
}

std::string ReadPostReply(const HttpResult& reply, std::string* note) {
  std::string text = DecodeReplyText(reply, note);
  // The whole day's calls come back after every batch: the end is searched for with the C
  // library's substring search, which skips through the text far faster than find's
  // comparison at every '<'.
  static const char kEnd[] = "</xml>";
  if (text.size() > 1) {
    const void* end = memmem(text.data() + 1, text.size() - 1, kEnd, sizeof kEnd - 1);
    if (end != nullptr)
      text.erase(static_cast<size_t>(static_cast<const char*>(end) - text.data()) + 6);
  }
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
