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

namespace {

// The end of the first "</xml>" that begins after the text's first character, or npos.
// The whole day's calls come back after every batch: the end is looked for by its "x",
// which few of the reply's bytes are, with the C library's byte search, which skips
// through the text far faster than a substring search.
size_t EndOfFirstXml(const std::string& text) {
  static const char kEnd[] = "</xml>";
  const size_t n = text.size();
  for (size_t from = 3; from < n;) {  // the "x" of an end that begins at 1
    const void* at = memchr(text.data() + from, 'x', n - from);
    if (at == nullptr) break;
    const size_t x = static_cast<size_t>(static_cast<const char*>(at) - text.data());
    if (text.compare(x - 2, sizeof kEnd - 1, kEnd) == 0) return x - 2 + sizeof kEnd - 1;
    from = x + 1;
  }
  return std::string::npos;
}

}  // namespace

std::string ReadPostReply(const HttpResult& reply, std::string* note) {
  std::string text = DecodeReplyText(reply, note);
  const size_t end = EndOfFirstXml(text);
  if (end != std::string::npos) text.erase(end);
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
