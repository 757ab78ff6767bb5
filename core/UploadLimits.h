// How long an upload of new calls can last at most. An upload lock, or a row marked as
// being sent, that is older than this belongs to an upload that ended without clearing
// it (a crash, a power cut): no upload still going on can own it.
#pragma once

#include <algorithm>

// A large school's day of calls (20 batches of 20), each batch's two requests (the upload
// and the identifier check) waiting their whole Timeout; never less than half an hour.
inline int LongestUploadSeconds(int timeoutSeconds) {
  return std::max(1800, 40 * std::max(timeoutSeconds, 1));
}
