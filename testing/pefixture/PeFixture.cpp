/*
 * Builds a one-section Windows program image in memory, byte by byte. VersionBlock nests
 * length-prefixed nodes from the inside out; MakePe then sets the finished block behind a resource
 * directory and the file headers in front. The Add helpers grow a string, while the Put helpers
 * overwrite bytes that must already exist. Offsets are written out as numbers, so changing the
 * size of one part means changing those that point past it.
 */
#include "testing/pefixture/PeFixture.h"

#include <cstdio>

namespace pv::testing {

namespace {

// Little-endian, in place: 0x8664 becomes the bytes 64 86.
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}
void Add16(std::string& s, uint32_t v) {
  s.append(2, '\0');
  Put16(s, s.size() - 2, v);
}
void Add32(std::string& s, uint32_t v) {
  s.append(4, '\0');
  Put32(s, s.size() - 4, v);
}
// Counts from the start of this string, so a nested node is aligned only because its parent also
// places it at a multiple of four.
void Pad4(std::string& s) {
  while (s.size() % 4) s += '\0';
}
// ASCII only, which is all the fixtures need.
std::string Wide(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    out += '\0';
  }
  out.append(2, '\0');
  return out;
}

// wLength, wValueLength, wType, key, padding, value, padding, children.
std::string Node(const std::string& key, const std::string& value, uint16_t valueLength,
                 uint16_t type, const std::string& children) {
  std::string n;
  Add16(n, 0);
  Add16(n, valueLength);
  Add16(n, type);
  n += Wide(key);
  Pad4(n);
  n += value;
  Pad4(n);
  n += children;
  // The length is known only now, so it replaces the zero put first. A FileVersion of 1.0 takes 6
  // + 24 = 30 bytes, padded to 32, plus 8 for the value: 40.
  Put16(n, 0, static_cast<uint32_t>(n.size()));
  return n;
}

std::string VersionBlock(const PeVersionSpec& spec) {
  std::string fixed;
  Add32(fixed, spec.fixedSignature);
  fixed.append(48, '\0');
  std::string strings;
  for (const auto& s : spec.strings) {
    const std::string value = Wide(s.second);
    // A text value's length is given in characters with the terminator, not in bytes: 1.0 is 8
    // bytes and counts as 4.
    std::string node = Node(s.first, value, static_cast<uint16_t>(value.size() / 2), 1, "");
    Pad4(node);
    strings += node;
  }
  char key[16];
  // By default 040904b0. The Translation pair below carries the same two numbers, which is how a
  // reader finds this table.
  std::snprintf(key, sizeof key, "%04x%04x", spec.language, spec.codePage);
  std::string table = Node(key, "", 0, 1, strings);
  Pad4(table);
  std::string sections = Node("StringFileInfo", "", 0, 1, table);
  Pad4(sections);
  if (spec.translation) {
    std::string translation;
    Add16(translation, spec.language);
    Add16(translation, spec.codePage);
    std::string var = Node("Translation", translation, 4, 0, "");
    Pad4(var);
    sections += Node("VarFileInfo", "", 0, 1, var);
    Pad4(sections);
  }
  return Node("VS_VERSION_INFO", fixed, 52, 0, sections);
}

std::string MakePe(const std::string* versionBlock, bool pe32plus) {
  const uint32_t sectionRva = 0x1000, rawOffset = 0x200;
  // The resource section: three directory levels, one data entry, then the block.
  std::string rsrc;
  if (versionBlock) {
    // Each call appends 24 bytes: a 16-byte header counting one numbered entry, then the entry.
    // Three calls make 72, and the 16-byte data entry after them puts the block at 88.
    auto dir = [&](uint32_t id, uint32_t target) {
      rsrc.append(12, '\0');
      Add16(rsrc, 0);
      Add16(rsrc, 1);
      Add32(rsrc, id);
      Add32(rsrc, target);
    };
    dir(16, 0x80000000u | 24);  // type at 0, names at 24
    dir(1, 0x80000000u | 48);   // languages at 48
    dir(0x0409, 72);            // data entry at 72
    // An address in the loaded image, unlike the directory targets, which count from the section's
    // start.
    Add32(rsrc, sectionRva + 88);
    Add32(rsrc, static_cast<uint32_t>(versionBlock->size()));
    Add32(rsrc, 0);
    Add32(rsrc, 0);
    rsrc += *versionBlock;
  } else {
    rsrc.append(16, '\0');
  }
  // Sixteen 8-byte data directories follow the fixed fields: 96 + 128 = 224, or 112 + 128 = 240.
  const uint16_t optionalSize = pe32plus ? 240 : 224;
  std::string image(rawOffset, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  Put32(image, 0x3C, 0x40);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  const size_t coff = 0x44;
  Put16(image, coff, pe32plus ? 0x8664 : 0x14c);
  Put16(image, coff + 2, 1);
  Put16(image, coff + 16, optionalSize);
  Put16(image, coff + 18, 0x0102);
  const size_t optional = coff + 20;
  Put16(image, optional, pe32plus ? 0x20b : 0x10b);
  const size_t count = optional + (pe32plus ? 108 : 92);
  Put32(image, count, 16);
  const size_t dirs = optional + (pe32plus ? 112 : 96);
  if (versionBlock) {
    Put32(image, dirs + 16, sectionRva);
    Put32(image, dirs + 20, static_cast<uint32_t>(rsrc.size()));
  }
  const size_t section = optional + optionalSize;
  image.replace(section, 5, ".rsrc");
  Put32(image, section + 8, static_cast<uint32_t>(rsrc.size()));
  Put32(image, section + 12, sectionRva);
  // Rounded up to whole 512-byte units, as the padding at the end is: 16 bytes of resources take
  // 512.
  Put32(image, section + 16, static_cast<uint32_t>((rsrc.size() + 511) / 512 * 512));
  Put32(image, section + 20, rawOffset);
  image += rsrc;
  image.resize(rawOffset + (rsrc.size() + 511) / 512 * 512, '\0');
  return image;
}

}  // namespace

std::string MakePeWithVersion(const PeVersionSpec& spec) {
  const std::string block = VersionBlock(spec);
  return MakePe(&block, spec.pe32plus);
}

std::string MakePeWithFileVersion(const std::string& fileVersion) {
  PeVersionSpec spec;
  spec.strings = {{"CompanyName", "Parvisto"}, {"FileVersion", fileVersion}};
  return MakePeWithVersion(spec);
}

std::string MakePeWithoutResources() { return MakePe(nullptr, false); }

}  // namespace pv::testing
