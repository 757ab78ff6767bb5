// One key written into a settings file that another program wrote: the key must read
// back as written, and every other key of the file must read as it did before.
#include "platform/IniFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <fstream>
#include <map>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool HasAny(const std::string& text, const char* chars) {
  return text.find_first_of(chars) != std::string::npos;
}

// Names the file can hold as one line: a section header "[name]", a key line "key=...".
bool WritableSection(const std::string& s) { return !HasAny(s, "]\r\n") && Trim(s) == s; }

bool WritableKey(const std::string& k) {
  return !HasAny(k, "=\r\n") && Trim(k) == k && (k.empty() || (k[0] != '[' && k[0] != ';'));
}

// What a read gives for a written value: line breaks became blanks, blanks around it go,
// one pair of enclosing quotes goes.
std::string ReadForm(std::string value) {
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  value = Trim(value);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

// Section names as a reader of the file would find them, a few at most.
std::vector<std::string> SectionNames(const std::string& content) {
  std::vector<std::string> names;
  size_t pos = 0;
  bool first = true;
  while (pos < content.size() && names.size() < 16) {
    size_t nl = content.find('\n', pos);
    std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? content.size() : nl + 1;
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] != '[') continue;
    size_t close = line.find(']');
    names.push_back(
        Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
  }
  return names;
}

using KeyList = std::vector<std::pair<std::string, std::string>>;

std::string Describe(const KeyList& keys) {
  std::string out;
  for (const auto& k : keys) out += "[" + k.first + "=" + k.second + "]";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // section \0 key \0 value \0 file text
  const std::vector<std::string> parts = fuzz::SplitParts(data, size, 4);
  const std::string& section = parts[0];
  const std::string& key = parts[1];
  const std::string& value = parts[2];
  const std::string& content = parts[3];
  if (!WritableSection(section) || !WritableKey(key)) return 0;
  // A UTF-16 file (its mark first) is read and rewritten in UTF-16, its bytes changed
  // throughout; the unit tests of the decoder cover it.
  if (content.compare(0, 2, "\xFF\xFE") == 0 || content.compare(0, 2, "\xFE\xFF") == 0) return 0;

  const std::string file = fuzz::ScratchFolder() + "/write.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;

  std::vector<std::string> names = SectionNames(content);
  names.push_back(section);
  std::map<std::string, KeyList> before;
  for (const std::string& name : names) before[name] = pv::ReadProfileSection(name, file);

  FUZZ_CHECK(pv::WritePrivateProfileString(section, key, value, file), "write failed");

  const std::string expected = ReadForm(value);
  const std::string read = pv::GetPrivateProfileString(section, key, "\x01", file, 1 << 20);
  FUZZ_CHECK(read == expected, "read back \"" + read + "\", wrote \"" + expected + "\"");
  FUZZ_CHECK(
      pv::GetPrivateProfileString(section, key, "", file) == fuzz::CutToBuffer(expected, 255),
      "read back with the usual buffer");

  for (const auto& [name, keys] : before) {
    KeyList want = keys;
    if (fuzz::AsciiSameName(name, section)) {
      bool replaced = false;
      for (auto& k : want) {
        if (fuzz::AsciiSameName(k.first, key)) {
          k.second = expected;
          replaced = true;
          break;
        }
      }
      if (!replaced) want.emplace_back(key, expected);
    }
    // A key that a damaged file's stray lines give every section is written to the
    // section's own lines, in the writer's spelling and order, and shadows the stray ones:
    // what each key reads (its first listing) counts.
    KeyList after = pv::ReadProfileSection(name, file);
    for (KeyList* list : {&want, &after}) {
      std::map<std::string, std::string> reads;
      for (auto k : *list) {
        for (char& c : k.first)
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        reads.emplace(k.first, k.second);
      }
      list->assign(reads.begin(), reads.end());
    }
    FUZZ_CHECK(after == want, "section [" + name + "] was " + Describe(keys) + ", is " +
                                  Describe(after) + ", expected " + Describe(want));
  }
  return 0;
}
