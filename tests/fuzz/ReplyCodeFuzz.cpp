// Code replies of the service (and of whatever proxy or error page stands in for it): the
// code is read from the reply's last characters, and the reply text from its body.
#include <cstdlib>

#include "platform/HttpConnection.h"
#include "server/ReplyReader.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // content type \0 body
  std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
  const std::string& body = parts[1];

  int code = -1;
  std::string text = "stale";
  const bool read = ReadReplyCode(body, &code, &text);
  // Whatever was read lies between two marks of the last ten characters.
  FUZZ_CHECK(text.size() <= 8, text);
  FUZZ_CHECK(text.empty() || body.find(text) != std::string::npos, text);
  if (read) {
    FUZZ_CHECK(!text.empty(), body);
    FUZZ_CHECK(std::to_string(code) == text || std::strtoll(text.c_str(), nullptr, 10) == code,
               text);
  } else {
    FUZZ_CHECK(code == 0, text);
  }
  int again = -1;
  FUZZ_CHECK(ReadReplyCode(body, &again) == read && again == code, body);

  HttpResult reply;
  reply.status = 200;
  reply.contentType = parts[0];
  reply.body = body;
  const std::string whole = DecodeReplyText(reply);
  const std::string cut = ReadPostReply(reply);
  // The reply text is the decoded body, ended after its first "</xml>" past the start.
  FUZZ_CHECK(whole.compare(0, cut.size(), cut) == 0, cut);
  if (cut.size() < whole.size()) {
    FUZZ_CHECK(cut.size() >= 7 && cut.compare(cut.size() - 6, 6, "</xml>") == 0, cut);
    FUZZ_CHECK(cut.find("</xml>", 1) == cut.size() - 6, cut);
  }
  return 0;
}
