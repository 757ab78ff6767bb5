// Named points where a crash test stops the running program as a power cut or kill -9
// would: nothing is flushed, closed or rolled back. A point acts only when the
// environment variable PV_TEST_KILL_AT names it; without it every point does nothing.
// PV_TEST_STOP_AT names a point where the program stops instead (SIGSTOP), as a frozen
// computer or a debugger stops it, and goes on when it is let go (SIGCONT). Either may
// name the point's n-th pass as "point#n" (the first pass when no number is given).
#pragma once

namespace pv {

// Ends the process at once with SIGKILL when PV_TEST_KILL_AT names this pass of `point`;
// stops it when PV_TEST_STOP_AT does.
void StopPoint(const char* point);

// Held by a thread of the program while it holds the database for a moment of its own
// (the upload lock's heartbeat): a stop point waits for it, so that the program stops
// where its main thread is, never with another thread's write half done and the database
// held for every other workstation until it goes on.
class NoStopHere {
 public:
  NoStopHere();
  ~NoStopHere();
  NoStopHere(const NoStopHere&) = delete;
  NoStopHere& operator=(const NoStopHere&) = delete;
};

}  // namespace pv
