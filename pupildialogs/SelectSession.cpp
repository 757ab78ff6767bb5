/*
 * Builds the session choices in text order: AM, LATE AM, LATE PM, then LESSON 1 to 5 if enabled,
 * then PM.
 */
#include "pupildialogs/SelectSession.h"

#include <algorithm>

#include "core/ParvistoPDoc.h"

std::vector<std::string> CSelectSession::Sessions(const CParvistoPDoc& doc) {
  std::vector<std::string> sessions = {"AM", "PM", "LATE AM", "LATE PM"};
  if (doc.LESSON != 0)
    for (int n = 1; n <= 5; ++n) sessions.push_back("LESSON " + std::to_string(n));
  std::sort(sessions.begin(), sessions.end());
  return sessions;
}
