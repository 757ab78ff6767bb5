#include "server/CallIdReply.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/XmlDocument.h"

namespace {

// A whole decimal number without sign, blanks or other characters, that fits 32 bits.
bool ParseId(std::string_view text, int64_t* value) {
  // Read digit by digit: a reply holds two of these for each of the day's calls.
  if (text.empty() || text.size() > 10) return false;
  int64_t v = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  if (v > INT32_MAX) return false;
  *value = v;
  return true;
}

}  // namespace

bool ReadCallIdUpdates(const CXmlDocument& reply, std::vector<CallIdUpdate>* updates,
                       std::string* bad) {
  updates->clear();
  if (bad) bad->clear();
  bool all = true;
  // Each text is read where it stands in the document (two of them for each of the
  // day's calls, after every batch), or where its pieces were joined.
  std::string recJoined, callJoined;
  for (const CXmlNode& anything : reply.GetElementsByTagName("Anything")) {
    std::string_view recNo, callId;
    // The reply lists the whole day's calls after every batch: its children are walked in
    // place, and only the two texts wanted are read.
    for (CXmlNode child = anything.FirstChild(); child; child = child.NextSibling()) {
      if (child.IsElement()) {
        if (child.NameView() == "ClientRecID")
          recNo = child.TextView(recJoined);
        else if (child.NameView() == "call_ID")
          callId = child.TextView(callJoined);
      }
      if (recNo.empty() || callId.empty()) continue;
      CallIdUpdate update{};
      if (!ParseId(recNo, &update.recId) || !ParseId(callId, &update.callId)) {
        if (bad)
          *bad += (bad->empty() ? "" : "\n") + std::string("ClientRecID \"") + std::string(recNo) +
                  "\" call_ID \"" + std::string(callId) + "\"";
        all = false;
        break;  // the rest of this element would give the same refused pair
      }
      updates->push_back(update);
    }
  }
  return all;
}
