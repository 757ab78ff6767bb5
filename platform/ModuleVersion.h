// The version resource of a Windows program or library file (the role of
// GetFileVersionInfo and VerQueryValue): read from the file's bytes, so it works the same
// on every platform. Files of any other kind simply have no version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CModuleVersion {
 public:
  // Loads the version block of the file; false when the file is no PE file or has none.
  bool GetFileVersionInfo(const std::string& path);
  // The same from the file's bytes.
  bool LoadFromImage(const std::string& image);

  // The string value "\StringFileInfo\<language><code page>\<name>" for the first
  // translation of the block (code page 1252 when it lists none); empty when missing.
  std::string GetValue(const std::string& name) const;
  // Whether the fixed file information carries its signature 0xFEEF04BD.
  bool HasFixedInfo() const { return m_fixedValid; }
  uint16_t Language() const { return m_language; }
  uint16_t CodePage() const { return m_codePage; }

 private:
  struct StringTable {
    std::string key;  // eight hexadecimal digits, lower case
    std::vector<std::pair<std::string, std::string>> values;
  };

  bool ParseVersionBlock(const std::string& block);

  bool m_fixedValid = false;
  uint16_t m_language = 0;
  uint16_t m_codePage = 1252;
  std::vector<StringTable> m_tables;
};
