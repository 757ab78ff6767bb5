// Instruction counts of a bench's pieces of work, which a busy machine does not change:
// run the bench under callgrind (bench/count-instructions.sh) and each piece between
// CountFrom and CountTo is dumped under its name; run on its own the marks cost nothing.
#pragma once

#include <valgrind/callgrind.h>

#include <string>

namespace bench {

// The name of the dumps between pieces, which count nothing.
inline const char* BetweenMarks() { return "(between marks)"; }

// The counts from here on belong to the next CountTo. What ran before is dumped apart, not
// zeroed: callgrind's zeroing leaves part of the work before it in the next dump's lines,
// and moves the summary's start only for the thread that asks (bench/CountCalibration.h).
inline void CountFrom() { CALLGRIND_DUMP_STATS_AT(BetweenMarks()); }

// The counts since CountFrom dumped under `name` ("<table> | <row> | <column>").
inline void CountTo(const std::string& name) { CALLGRIND_DUMP_STATS_AT(name.c_str()); }

// What this thread runs between CountPause and CountResume is left out of the piece (an
// anchor's connection opened and closed, where the program's is open before its work and
// after it). Not nested: each flips the collection.
inline void CountPause() { CALLGRIND_TOGGLE_COLLECT; }
inline void CountResume() { CALLGRIND_TOGGLE_COLLECT; }

}  // namespace bench
