/*
 * Creates a uniquely named folder under the system's temporary directory, deletes it with its
 * contents on destruction, and reads and writes whole files as raw bytes.
 */
#include "TestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

TestFolder::TestFolder() {
  const std::string base =
      std::filesystem::temp_directory_path().string() + "/pv_core_helpers_XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  // mkdtemp needs a writable, null-terminated buffer, because it replaces the XXXXXX in place.
  name.push_back('\0');
  m_path = mkdtemp(name.data());
}

TestFolder::~TestFolder() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}
