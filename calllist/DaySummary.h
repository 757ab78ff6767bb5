// The day's call list in four numbers, and the sentence the status bar gives after Get
// Absent Students and after each Send/Receive: what stands and what to do next.
#pragma once

#include <string>

class CParvistoPDoc;

namespace calllist {

struct DaySummary {
  long long toCall = 0;       // ready to call or text
  long long sent = 0;         // taken by the service (with a call identifier)
  long long resultsBack = 0;  // sent calls that have a response
  long long unable = 0;       // cannot be called (no contact, blocked number...)
  long long calledEarlier = 0;  // called today but not on the list (a Force New Day since)
  bool complete = false;      // every number was read (the file was not held elsewhere)
};

// This school's rows of the current day.
DaySummary ReadDaySummary(CParvistoPDoc& doc);
// `afterSendReceive`: the sentence after Send/Receive; otherwise after a search for pupils.
// `added`: what the search just added ("30 late pupils added. "), said before the next step.
std::string DaySummaryText(const DaySummary& day, bool afterSendReceive,
                           const std::string& added = "");

}  // namespace calllist
