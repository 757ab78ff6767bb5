// The results that the service reports of its own accord when the simulator plays a
// school's day (the demo and the whole-day test): some seconds after a call came in, a
// share of the calls have an outcome, each call always the same one.
#pragma once

#include <string>

#include "testing/servicesim/RowsetReader.h"

namespace pv::sim {

// A valid, very short PCM file (8 kHz, 8 bit, mono, 8 samples of silence).
std::string SilentWav();

struct AutoResultSettings {
  int delaySeconds = -1;  // below 0: no automatic results
  int sharePercent = 80;  // the calls that get an outcome
};

// Puts the call's outcome over its record: answered ("Aware", "Acknowledged"), no answer
// (tried once), a text reply, or a voice message at AutoRecordingPath. False when the
// call has none: results are off, the call is younger than the delay or not in the share.
bool AutoResult(const AutoResultSettings& settings, int callId, long ageSeconds,
                const std::string& mobile, Fields& record);

// "/msgs/<call_ID>.wav": where the voice message of an automatic result is fetched.
std::string AutoRecordingPath(int callId);
// The call of such a path, or 0.
int AutoRecordingCall(const std::string& path);

}  // namespace pv::sim
