/*
 * Finds the version resource inside a PE image and turns it into string tables that can be asked
 * by name. FindVersionBlock follows the headers and the resource directory to the block and copies
 * it out; ParseVersionBlock then walks that copy as a tree of nodes, each holding its children
 * within its own length. Both read through Bytes, whose number readers rely on a Has check made
 * beforehand. GetValue works only on what the last load left in the members.
 */
#include "platform/ModuleVersion.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Every read is checked against the end of the bytes: the file may be anything.
struct Bytes {
  // Only a reference: the string must outlive this object.
  const std::string& data;
  bool Has(size_t offset, size_t count) const {
    // Subtracting after the first comparison avoids offset + count, which could wrap round for a
    // huge count and pass the test.
    return offset <= data.size() && count <= data.size() - offset;
  }
  uint16_t U16(size_t o) const {
    // Little-endian, low byte first. The casts to unsigned char keep a byte of 0x80 or more from
    // being sign-extended over the other half. There is no range check here, so callers ask Has
    // first.
    return static_cast<uint16_t>(static_cast<unsigned char>(data[o]) |
                                 static_cast<unsigned char>(data[o + 1]) << 8);
  }
  uint32_t U32(size_t o) const { return U16(o) | static_cast<uint32_t>(U16(o + 2)) << 16; }
};

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example U+20AC gives E2 82 AC: the top four bits, then six, then six.
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16LE from `offset` up to a zero or `end`; *next is just past the zero.
std::string Utf16(const Bytes& b, size_t offset, size_t end, size_t* next) {
  std::string out;
  size_t o = offset;
  while (o + 2 <= end && b.Has(o, 2)) {
    uint32_t unit = b.U16(o);
    o += 2;
    if (unit == 0) break;
    // A high surrogate joins the unit after it only if that is a low one: D83D DE00 gives 0x10000
    // + 0xF400 + 0x200 = 0x1F600. Otherwise the second unit stays unread for the next round.
    if (unit >= 0xD800 && unit < 0xDC00 && o + 2 <= end && b.Has(o, 2)) {
      const uint32_t low = b.U16(o);
      if (low >= 0xDC00 && low < 0xE000) {
        o += 2;
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      }
    }
    AppendUtf8(out, unit);
  }
  if (next) *next = o;
  return out;
}

// One node of the version block: length, value length and type, its key, its value and
// where its children lie.
struct Node {
  size_t start = 0, end = 0;
  uint16_t valueLength = 0, type = 0;
  std::string key;
  size_t value = 0, children = 0;
};

// Fills the node from its six-byte header and its key. The value and the children each start on a
// four-byte boundary counted from the start of the block. A root with the key VS_VERSION_INFO ends
// its key at 38, so its value is at 40, and with 52 value bytes its children begin at 92.
bool ReadNode(const Bytes& b, size_t offset, size_t limit, Node* node) {
  if (!b.Has(offset, 6) || offset + 6 > limit) return false;
  const uint16_t length = b.U16(offset);
  // The minimum of 6 also guarantees that ForEachChild moves forward; a zero length would keep it
  // on the same node for good.
  if (length < 6 || offset + length > limit || !b.Has(offset, length)) return false;
  node->start = offset;
  node->end = offset + length;
  node->valueLength = b.U16(offset + 2);
  node->type = b.U16(offset + 4);
  size_t afterKey = 0;
  node->key = Utf16(b, offset + 6, node->end, &afterKey);
  node->value = Align4(afterKey);
  // Type 1 marks text, whose value length counts 16-bit units; for other types it counts bytes.
  const size_t valueBytes = node->type == 1 ? size_t(node->valueLength) * 2 : node->valueLength;
  node->children = Align4(node->value + valueBytes);
  // Padding or an overlong value length can point past the node, so both positions are pulled back
  // to its end, which reads as no value or no children.
  if (node->value > node->end) node->value = node->end;
  if (node->children > node->end) node->children = node->end;
  return true;
}

template <typename F>
void ForEachChild(const Bytes& b, const Node& parent, F f) {
  size_t o = parent.children;
  Node child;
  // A malformed child ends the walk, but the siblings before it have already been handed to f. The
  // same Node is refilled each round, so f must copy what it wants to keep.
  while (o < parent.end && ReadNode(b, o, parent.end, &child)) {
    f(child);
    o = Align4(child.end);
  }
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The version block of a PE image: resource type 16, its first name, first language.
bool FindVersionBlock(const std::string& image, std::string* block) {
  const Bytes b{image};
  if (!b.Has(0, 64) || image[0] != 'M' || image[1] != 'Z') return false;
  const size_t pe = b.U32(0x3C);
  if (!b.Has(pe, 24) || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
  const size_t sections = b.U16(pe + 6);
  const size_t optionalSize = b.U16(pe + 20);
  const size_t optional = pe + 24;
  if (!b.Has(optional, 2)) return false;
  const uint16_t magic = b.U16(optional);
  // The 64-bit header (0x20b) has wider fields than the 32-bit one (0x10b), so its data
  // directories start 16 bytes later.
  const size_t dirs = magic == 0x20b ? optional + 112 : optional + 96;
  const size_t countAt = magic == 0x20b ? optional + 108 : optional + 92;
  if (magic != 0x10b && magic != 0x20b) return false;
  // Directory entries are 8 bytes each and the resource one is the third, hence at least three
  // entries and the offset of 16.
  if (!b.Has(countAt, 4) || b.U32(countAt) < 3 || !b.Has(dirs + 16, 8)) return false;
  const uint32_t resourceRva = b.U32(dirs + 16);
  if (resourceRva == 0) return false;

  const size_t table = optional + optionalSize;
  auto toOffset = [&](uint32_t rva, size_t* offset) {
    // The limit of 96, like the 4096 below, bounds the work when a damaged file claims a huge
    // count.
    for (size_t i = 0; i < sections && i < 96; ++i) {
      const size_t s = table + i * 40;
      if (!b.Has(s, 40)) return false;
      const uint32_t va = b.U32(s + 12);
      // Takes the larger of the virtual and the raw size as the section's extent. With va 0x3000
      // and raw data at 0x1200, rva 0x3010 maps to 0x1210. The result may still lie outside the
      // image, so users of it check with Has.
      const uint32_t size = std::max(b.U32(s + 8), b.U32(s + 16));
      if (rva >= va && rva - va < size) {
        *offset = size_t(rva - va) + b.U32(s + 20);
        return true;
      }
    }
    return false;
  };
  size_t root = 0;
  if (!toOffset(resourceRva, &root)) return false;
  // Walks one directory level: the entry with `id`, or the first entry when id is 0.
  auto entry = [&](size_t dir, uint32_t id, uint32_t* target) {
    if (!b.Has(dir, 16)) return false;
    // Named entries come first and numbered ones follow in the same array, so both counts are
    // added.
    const size_t count = size_t(b.U16(dir + 12)) + b.U16(dir + 14);
    for (size_t i = 0; i < count && i < 4096; ++i) {
      const size_t e = dir + 16 + i * 8;
      if (!b.Has(e, 8)) return false;
      if (id == 0 || b.U32(e) == id) {
        *target = b.U32(e + 4);
        return true;
      }
    }
    return false;
  };
  uint32_t next = 0;
  size_t dir = root;
  for (uint32_t id : {16u, 0u, 0u}) {
    if (!entry(dir, id, &next)) return false;
    // Offsets in the directory count from its root, not from the current level; the top bit only
    // flags a subdirectory and is masked off.
    dir = root + (next & 0x7FFFFFFF);
    if (id == 0 && dir == root) return false;
  }
  if (next & 0x80000000) return false;  // a data entry, not another directory
  if (!b.Has(dir, 8)) return false;
  size_t data = 0;
  // The data entry gives an RVA rather than a file offset, so it goes through the section table
  // again.
  if (!toOffset(b.U32(dir), &data)) return false;
  const size_t size = b.U32(dir + 4);
  if (!b.Has(data, size)) return false;
  *block = image.substr(data, size);
  return true;
}

}  // namespace

bool CModuleVersion::GetFileVersionInfo(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream data;
  data << in.rdbuf();
  return LoadFromImage(data.str());
}

bool CModuleVersion::LoadFromImage(const std::string& image) {
  // Cleared before parsing, so that a failed load leaves no values of the previous image behind.
  m_fixedValid = false;
  m_language = 0;
  m_codePage = 1252;
  m_tables.clear();
  std::string block;
  return FindVersionBlock(image, &block) && ParseVersionBlock(block);
}

bool CModuleVersion::ParseVersionBlock(const std::string& block) {
  const Bytes b{block};
  Node root;
  if (!ReadNode(b, 0, block.size(), &root) || root.key != "VS_VERSION_INFO") return false;
  // The fixed information is 52 bytes long and opens with its signature. A block without it still
  // loads its strings.
  if (root.valueLength >= 52 && b.Has(root.value, 52))
    m_fixedValid = b.U32(root.value) == 0xFEEF04BD;
  bool haveTranslation = false;
  ForEachChild(b, root, [&](const Node& section) {
    if (section.key == "VarFileInfo") {
      ForEachChild(b, section, [&](const Node& var) {
        // Only the first language and code page pair counts, even when several are listed.
        if (var.key == "Translation" && !haveTranslation && var.valueLength >= 4 &&
            b.Has(var.value, 4)) {
          haveTranslation = true;
          m_language = b.U16(var.value);
          m_codePage = b.U16(var.value + 2);
        }
      });
    } else if (section.key == "StringFileInfo") {
      ForEachChild(b, section, [&](const Node& table) {
        StringTable t;
        t.key = Lower(table.key);
        ForEachChild(b, table, [&](const Node& value) {
          // The text stops at the stated length or the node's end, whichever is first. A zero
          // length makes end equal to the start and gives an empty string.
          const size_t end = value.valueLength
                                 ? std::min(value.end, value.value + size_t(value.valueLength) * 2)
                                 : value.value;
          t.values.emplace_back(value.key, Utf16(b, value.value, end, nullptr));
        });
        m_tables.push_back(std::move(t));
      });
    }
  });
  return true;
}

std::string CModuleVersion::GetValue(const std::string& name) const {
  char key[16];
  // Language 0x0409 with code page 0x04b0 makes "040904b0"; without a translation the defaults
  // make "000004e4". Table keys were lowered on loading to match this form. Since the lookup
  // happens here, it does not matter whether the strings or the translation came first in the
  // block.
  std::snprintf(key, sizeof key, "%04x%04x", m_language, m_codePage);
  for (const StringTable& table : m_tables) {
    if (table.key != key) continue;
    for (const auto& value : table.values)
      if (Lower(value.first) == Lower(name)) return value.second;
  }
  return "";
}
