// The scramble of passwords kept in the settings files. Every program that reads those
// files (the main program and the update programs) uses these two routines with the
// offset of the file it read (key EncOffset), so that each undoes the other exactly.
#pragma once

#include <string>

namespace pv {

// Each byte plus `offset` modulo 256, the whole text reversed.
std::string ScrambleText(const std::string& text, int offset);
// Undoes ScrambleText with the same offset.
std::string UnscrambleText(const std::string& text, int offset);

}  // namespace pv
