/*
 * Saves lists of text values as lines of tab-separated fields and reads them back. Escape takes
 * tabs and line ends out of the values, so that a raw one in the file is a separator, and Unescape
 * undoes this after the line has been split.
 */
#include "testing/servicesim/CallsFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pv::sim {

namespace {

std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The percent sign is escaped too, or a value that holds %09 itself would come back as a tab.
    if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '=') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool WriteCallsFile(const std::string& path, const std::vector<CallLine>& lines) {
  // A new file renamed over the old one, so a stop in the middle leaves the old calls.
  const std::string part = path + ".part";
  {
    // The inner block closes the stream before the rename, so the buffered text is in the file by
    // then.
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    for (const CallLine& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) out << (i ? "\t" : "") << Escape(line[i]);
      out << "\n";
    }
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  return !error;
}

std::vector<CallLine> ReadCallsFile(const std::string& path) {
  std::vector<CallLine> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string text; std::getline(in, text);) {
    CallLine line;
    size_t start = 0;
    for (;;) {
      const size_t tab = text.find('\t', start);
      // At the last value tab is npos; the length is then still huge, and substr stops at the end
      // of the text. An empty line gives one empty value.
      line.push_back(Unescape(text.substr(start, tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace pv::sim
