/*
 * Moves text between a rich-edit control and a file or string, one chunk per call, reporting the
 * byte count through done. The control calls repeatedly, so progress lives behind the cookie: in
 * the file's position or in what remains of the string.
 */
#include "core/EditStreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

unsigned long EditStreamInFromFile(EditStreamCookie cookie, unsigned char* buffer, long count,
                                   long* done) {
  auto* file = reinterpret_cast<std::FILE*>(cookie);
  *done =
      count > 0 ? static_cast<long>(std::fread(buffer, 1, static_cast<size_t>(count), file)) : 0;
  return 0;
}

unsigned long EditStreamInFromString(EditStreamCookie cookie, unsigned char* buffer, long count,
                                     long* done) {
  auto* text = reinterpret_cast<std::string*>(cookie);
  // With "abcdef" and a count of 4, the first call hands over "abcd", the next "ef", and the third
  // reports 0, which ends the stream.
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0L)), text->size());
  std::memcpy(buffer, text->data(), n);
  // This uses up the caller's own string, which is empty after a full read.
  text->erase(0, n);
  *done = static_cast<long>(n);
  return 0;
}

unsigned long EditStreamOutToString(EditStreamCookie cookie, unsigned char* buffer, long count,
                                    long* done) {
  auto* text = reinterpret_cast<std::string*>(cookie);
  text->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(std::max(count, 0L)));
  *done = count;
  return 0;
}

unsigned long EditStreamOutToFile(EditStreamCookie cookie, unsigned char* buffer, long count,
                                  long* done) {
  auto* file = reinterpret_cast<std::FILE*>(cookie);
  // Each chunk goes to the end of the file, wherever the position stood before.
  std::fseek(file, 0, SEEK_END);
  std::fwrite(buffer, 1, static_cast<size_t>(std::max(count, 0L)), file);
  *done = count;
  return 0;
}
