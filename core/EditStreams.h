// Stream callbacks that move text into and out of the rich-edit boxes of the letter and
// template dialogs. Each has the shape of the platform's rich-edit stream callback and
// returns 0 (no error); the cookie is a std::FILE* or a std::string*.
#pragma once

#include <cstdint>

using EditStreamCookie = std::uintptr_t;

unsigned long EditStreamInFromFile(EditStreamCookie cookie, unsigned char* buffer, long count,
                                   long* done);
unsigned long EditStreamInFromString(EditStreamCookie cookie, unsigned char* buffer, long count,
                                     long* done);
unsigned long EditStreamOutToString(EditStreamCookie cookie, unsigned char* buffer, long count,
                                    long* done);
unsigned long EditStreamOutToFile(EditStreamCookie cookie, unsigned char* buffer, long count,
                                  long* done);
