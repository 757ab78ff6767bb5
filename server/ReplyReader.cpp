#include "server/ReplyReader.h"

#include <cctype>
#include <climits>

#include "core/TextHelpers.h"
#include "platform/HttpConnection.h"
#include "platform/TextCodec.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool DeclaresUtf8(const HttpResult& reply) {
  const std::string type = Lower(reply.contentType);
  const size_t charset = type.find("charset=");
  if (charset != std::string::npos) return type.find("utf-8", charset) != std::string::npos;
  const std::string& body = reply.body;
  if (body.rfind("\xEF\xBB\xBF", 0) == 0) return true;
  if (body.rfind("<?xml", 0) == 0) {
    const size_t end = body.find("?>");
    const std::string decl = Lower(body.substr(0, end == std::string::npos ? 0 : end));
    const size_t enc = decl.find("encoding");
    if (enc == std::string::npos) return true;  // XML without a declared encoding is UTF-8
    return decl.find("utf-8", enc) != std::string::npos;
  }
  return false;
}

}  // namespace

std::string DecodeReplyText(const HttpResult& reply) {
  if (DeclaresUtf8(reply)) return reply.body;
  return pv::Cp1252ToUtf8(reply.body);
}

std::string ReadPostReply(const HttpResult& reply) {
  std::string text = DecodeReplyText(reply);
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
