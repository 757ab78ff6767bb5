// A message's text as a message box shows it: the box wraps its lines where the text
// allows a break, and the toolkit allows one after each "/" and "-" of a path, which
// splits a folder's name across two lines ("... in /" then "tmp/..."). A path is kept
// whole instead; the text the program logs and compares stays as it was.
#pragma once

#include <string>

namespace pv {

// `text` with a word joiner (U+2060) after each "/" and "-" inside a word that holds a
// "/" (a path or an address), except at the word's end.
std::string KeepPathsWhole(const std::string& text);

}  // namespace pv
