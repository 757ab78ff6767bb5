// The call identifiers of an upload reply are written into the day's call list: only whole
// 32-bit numbers may come out of the reply.
#include <climits>

#include "platform/XmlDocument.h"
#include "server/CallIdReply.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CXmlDocument reply;
  if (!reply.LoadXML(text)) return 0;
  std::vector<CallIdUpdate> updates;
  std::string bad;
  const bool read = ReadCallIdUpdates(reply, &updates, &bad);
  if (!read) FUZZ_CHECK(!bad.empty(), text);
  for (const CallIdUpdate& u : updates) {
    FUZZ_CHECK(u.recId >= 0 && u.recId <= INT32_MAX, std::to_string(u.recId));
    FUZZ_CHECK(u.callId >= 0 && u.callId <= INT32_MAX, std::to_string(u.callId));
  }
  // Only a reply naming both values can give a pair.
  if (!updates.empty()) {
    FUZZ_CHECK(text.find("ClientRecID") != std::string::npos, text);
    FUZZ_CHECK(text.find("call_ID") != std::string::npos, text);
  }
  return 0;
}
