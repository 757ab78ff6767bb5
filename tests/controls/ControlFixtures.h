// The fixture files of the controls' tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadControlFixture(const std::string& name) {
  const char* dir = std::getenv("PV_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/tests/controls/fixtures/" + name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
