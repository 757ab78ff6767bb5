/*
 * Shifts every byte by one offset and reverses the text, or undoes both.
 */
#include "core/PasswordScramble.h"

namespace pv {

std::string ScrambleText(const std::string& text, int offset) {
  std::string work;
  work.reserve(text.size());
  // With offset 3, "AB" becomes "DE" here and "ED" once reversed.
  for (unsigned char c : text) work.push_back(static_cast<char>((c + offset) & 0xFF));
  return std::string(work.rbegin(), work.rend());
}

std::string UnscrambleText(const std::string& text, int offset) {
  std::string work(text.rbegin(), text.rend());
  for (char& c : work) c = static_cast<char>((static_cast<unsigned char>(c) - offset) & 0xFF);
  return work;
}

}  // namespace pv
