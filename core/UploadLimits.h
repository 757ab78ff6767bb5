// How long an upload of new calls can last, and how the upload lock shows that its
// holder is still at work. Another workstation judges a lock only by what it sees change
// on its own clock, never by comparing its clock with a time the holder wrote.
#pragma once

#include <algorithm>

// A large school's day of calls (20 batches of 20), each batch's two requests (the upload
// and the identifier check) waiting their whole Timeout; never less than half an hour.
// A lock without a heartbeat (taken by a program that does not refresh it) may belong to
// an upload still going on until it has stood unchanged this long.
inline int LongestUploadSeconds(int timeoutSeconds) {
  return std::max(1800, 40 * std::max(timeoutSeconds, 1));
}

// How long calls sent without an answer in time are held before the service is asked
// whether it took them in (the UnansweredHold setting): never less than two time-outs.
inline int UnansweredHoldSeconds(int holdSetting, int timeoutSeconds) {
  return std::max(holdSetting, 2 * std::max(timeoutSeconds, 1));
}

// The holder of the upload lock refreshes its heartbeat this often while it works,
// whatever the program is waiting for (a reply, a question to the office).
constexpr int kUploadLockBeatSeconds = 20;

// A heartbeat that another workstation has seen stand still this long belongs to a
// holder that has stopped (a crash, a power cut): nine beats missed, more than a database
// held by another program for 100 seconds can hold one back.
constexpr int kUploadLockQuietSeconds = 180;

// Send/Receive's writes between its requests wait this long for a database that another
// workstation's command holds (as long as such a command waits for them), asking again
// after each of the data source's busy time-outs.
constexpr int kSendReceiveDbPatience = 30;
