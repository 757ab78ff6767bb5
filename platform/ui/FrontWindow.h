// Bringing to the front what another program opened for the user (the letters in the
// word processor). The window manager keeps a window that shows while the user works in
// this program's windows behind them, and answering this program's next question puts them
// above it again: the user would have to look for the letters behind the main window.
#pragma once

#include <vector>

namespace pv {

// The top-level windows of other programs on the display, as the window manager lists
// them; empty without an X display or a window manager that lists its windows.
std::vector<unsigned long> OtherProgramsWindows();

// Asks the window manager to bring to the front, as a task bar would, the newest window of
// another program that is not in `before`: at once when one shows already, else as soon as
// one shows within `waitMs` (a word processor may take seconds to start).
void BringNewWindowToFront(const std::vector<unsigned long>& before, int waitMs);

}  // namespace pv
