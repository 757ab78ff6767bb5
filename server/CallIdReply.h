// Reading the call identifiers that the service gives back for an upload: each
// "Anything" element pairs a ClientRecID (our CurrentDay row) with its call_ID.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CXmlDocument;

struct CallIdUpdate {
  int64_t recId;
  int64_t callId;
};

// The pairs of the reply in document order. Within one "Anything", every element child
// that follows the point where both values are known yields the pair again, as the
// service's own clients apply it (the duplicates change nothing and are counted).
// A pair whose value is not a whole decimal number without sign that fits 32 bits is left
// out, and the result is then false with the words of the refused pairs in *bad (one a
// line); the other pairs of the reply are still given.
bool ReadCallIdUpdates(const CXmlDocument& reply, std::vector<CallIdUpdate>* updates,
                       std::string* bad);
