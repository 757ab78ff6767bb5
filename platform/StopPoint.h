// Named points where a crash test stops the running program as a power cut or kill -9
// would: nothing is flushed, closed or rolled back. A point acts only when the
// environment variable PV_TEST_KILL_AT names it; without it every point does nothing.
#pragma once

namespace pv {

// Ends the process at once with SIGKILL when PV_TEST_KILL_AT equals `point`.
void StopPoint(const char* point);

}  // namespace pv
