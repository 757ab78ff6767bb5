// What an unattended run does in a window it shows for real: the steps of a "WINDOW"
// answer of the scripted prompts, taken one at a time on the window in front (the last
// modal one), as the person at the screen would. A step is
//
//   [Page/]id=text   types the text, picks the item of a list or choice that starts with
//                    it, or ticks ("1") / clears ("0") a box
//   [Page/]id        presses the button
//
// where Page names the notebook page that holds the control (the pages of a sheet reuse
// ids). A window the steps left open is cancelled, so that a run never waits for a hand.
#pragma once

#include <string>
#include <vector>

namespace scriptedwindow {

// Takes the steps once the next window is up; each step runs when the one before it is
// done, inside any window that step opened.
void Drive(std::vector<std::string> steps);

}  // namespace scriptedwindow
