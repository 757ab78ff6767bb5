// A letter's first-page letterhead made part of its text, for the readers that show no
// first-page header where each letter starts.
#pragma once

#include "controls/RtfDocument.h"

namespace reports {

// A letterhead that stands in the header of the letter's first page only (\headerf) goes
// into the letter's text, ahead of everything else, as a table row of exactly the room the
// header had: a reader that lays out no pages, leaves headers out, or gives the page the
// header of the letter before, then shows it at the top of each letter. The first section's
// top margin shrinks to the header's distance, so the text of page 1 starts where it did,
// and the header of the pages after is given the same room as a row of its own (an empty
// one where the template has none), so their text stays where it was as well.
class FirstPageLetterhead {
 public:
  // Leaves the letter as it stands when its first section has no such header, or when the
  // header holds a table of its own (a row cannot hold it).
  static void MoveIntoText(rtf::Document& letter);
};

}  // namespace reports
