/*
 * Walks the block structure of a GIF held in memory, without decoding any pixels. A bounds-checked
 * reader names the block at an offset and finds where it ends; the counting and extracting
 * functions step through the file with it. Extraction copies the bytes before the first block,
 * then one frame's blocks, then a trailer. Damaged or truncated data ends the walk, and the frames
 * found up to there are still returned.
 */
#include "controls/GifFrames.h"

#include <cstring>

namespace {

enum BlockKind { kTrailer, kUnknown, kImage, kGraphicControl, kPlainText, kOtherExtension };

constexpr size_t kScreenEnd = 13;  // header (6) and logical screen descriptor (7)

// Little-endian: the bytes 2C 01 give 300.
unsigned Word(const uint8_t* p) { return p[0] | (p[1] << 8); }

// The low three bits hold an exponent less one: 0x81 gives 3 * 4 = 12 bytes, and a clear top bit
// means no table.
size_t ColourTableSize(uint8_t packed) {
  return (packed & 0x80) ? 3u * (1u << ((packed & 7) + 1)) : 0u;
}

// Reads GIF blocks with bounds checks; every skip fails rather than step past the data.
class GifReader {
 public:
  GifReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  // Reads byte 10 unchecked, so callers must first make sure of kScreenEnd bytes. The result may
  // lie beyond the data.
  size_t FirstBlock() const { return kScreenEnd + ColourTableSize(m_data[10]); }

  BlockKind KindAt(size_t pos) const {
    if (pos >= m_size) return kUnknown;
    switch (m_data[pos]) {
      case 0x3B: return kTrailer;
      case 0x2C: return kImage;
      case 0x21:
        if (pos + 1 >= m_size) return kUnknown;
        switch (m_data[pos + 1]) {
          case 0xF9: return kGraphicControl;
          case 0x01: return kPlainText;
          case 0xFE:
          case 0xFF: return kOtherExtension;
          default: return kUnknown;
        }
      default: return kUnknown;
    }
  }

  // The offset just past the block at `pos`, 0 when it cannot be measured.
  size_t SkipBlock(size_t pos) const {
    switch (KindAt(pos)) {
      case kImage: {
        if (pos + 10 > m_size) return 0;
        size_t next = pos + 10 + ColourTableSize(m_data[pos + 9]);
        if (next + 1 > m_size) return 0;
        return SkipSubBlocks(next + 1);  // past the LZW minimum code size
      }
      // The fixed fields of an extension are themselves a sub-block with a length byte, so the
      // sub-block walk starts right after the two introducer bytes.
      case kGraphicControl:
      case kPlainText:
      case kOtherExtension: return SkipSubBlocks(pos + 2);
      default: return 0;
    }
  }

 private:
  // Returns the offset after the zero-length terminator; a length that runs past the data ends the
  // loop and gives 0.
  size_t SkipSubBlocks(size_t pos) const {
    while (pos < m_size) {
      const size_t length = m_data[pos];
      pos += 1 + length;
      if (length == 0) return pos <= m_size ? pos : 0;
    }
    return 0;
  }

  const uint8_t* m_data;
  size_t m_size;
};

}  // namespace

bool IsGifData(const uint8_t* data, size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool GifScreenSize(const uint8_t* data, size_t size, int& width, int& height) {
  if (size < kScreenEnd) return false;
  width = static_cast<int>(Word(data + 6));
  height = static_cast<int>(Word(data + 8));
  return true;
}

int CountGifFrames(const uint8_t* data, size_t size) {
  if (!IsGifData(data, size) || size < kScreenEnd) return 0;
  GifReader reader(data, size);
  size_t pos = reader.FirstBlock();
  int count = 0;
  for (;;) {
    const BlockKind kind = reader.KindAt(pos);
    if (kind == kTrailer || kind == kUnknown) return count;
    const size_t next = reader.SkipBlock(pos);
    if (next == 0) return count;
    pos = next;
    // Counted only after the skip succeeded, so a truncated last image is left out.
    if (kind == kImage || kind == kPlainText) ++count;
  }
}

std::vector<GifFrame> ExtractGifFrames(const uint8_t* data, size_t size) {
  std::vector<GifFrame> frames;
  if (!IsGifData(data, size) || size < kScreenEnd) return frames;
  GifReader reader(data, size);
  const size_t prefix = reader.FirstBlock();
  if (prefix > size) return frames;
  size_t pos = prefix;
  GifFrame last;
  for (;;) {
    // Comments and application blocks before a frame are not part of it.
    while (reader.KindAt(pos) == kOtherExtension) {
      pos = reader.SkipBlock(pos);
      if (pos == 0) return frames;
    }
    // The copy starts at the graphic control block, if there is one, so extensions between it and
    // the image are copied too.
    const size_t start = pos;
    GifFrame frame;
    frame.left = last.left;
    frame.top = last.top;
    frame.width = last.width;
    frame.height = last.height;
    if (reader.KindAt(pos) == kGraphicControl) {
      if (pos + 8 > size) return frames;
      frame.delay = Word(data + pos + 4);
      // Bits 2 to 4: a packed byte of 0x09 gives disposal 2.
      frame.disposal = (data[pos + 3] >> 2) & 7;
      pos = reader.SkipBlock(pos);
      if (pos == 0) return frames;
      while (reader.KindAt(pos) == kOtherExtension) {
        pos = reader.SkipBlock(pos);
        if (pos == 0) return frames;
      }
    }
    const BlockKind kind = reader.KindAt(pos);
    if (kind != kImage && kind != kPlainText) return frames;
    if (kind == kImage) {
      if (pos + 10 > size) return frames;
      frame.left = static_cast<int>(Word(data + pos + 1));
      frame.top = static_cast<int>(Word(data + pos + 3));
      frame.width = static_cast<int>(Word(data + pos + 5));
      frame.height = static_cast<int>(Word(data + pos + 7));
    }
    const size_t end = reader.SkipBlock(pos);
    if (end == 0) return frames;
    frame.image.reserve(prefix + (end - start) + 1);
    frame.image.assign(data, data + prefix);
    frame.image.insert(frame.image.end(), data + start, data + end);
    frame.image.push_back(0x3B);
    // Must come before the move, which empties frame.image.
    last = frame;
    frames.push_back(std::move(frame));
    pos = end;
  }
}

// 4 gives 100 ms, 5 gives 50 ms; kGifNoDelay wraps to 4294967286 ms, about 49 days.
uint32_t GifFrameWaitMs(uint32_t delay) { return delay >= 5 ? delay * 10u : 100u; }
