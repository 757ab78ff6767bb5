// Splitting an animated GIF into its frames: each frame is re-packed as a stand-alone GIF
// (the file's header and global colour table, the frame's blocks, a trailer) so that any
// GIF decoder can decode it alone, with the delay and disposal the file gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The delay of a frame that has no graphic control extension.
constexpr uint32_t kGifNoDelay = 0xFFFFFFFFu;

struct GifFrame {
  uint32_t delay = kGifNoDelay;  // hundredths of a second
  int disposal = 0;              // 0 to 7
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> image;  // the stand-alone GIF
};

// Whether the data begins with "GIF87a" or "GIF89a".
bool IsGifData(const uint8_t* data, size_t size);
// The logical screen size; false when the data is too short for it.
bool GifScreenSize(const uint8_t* data, size_t size, int& width, int& height);
// The number of graphic blocks before the trailer, the first unknown block or the first
// block that would end beyond the data.
int CountGifFrames(const uint8_t* data, size_t size);
// The frames in file order. A frame made of a plain-text extension keeps the position and
// size of the frame before it.
std::vector<GifFrame> ExtractGifFrames(const uint8_t* data, size_t size);

// How long a frame stays: delay x 10 ms (in unsigned 32-bit arithmetic, so a frame
// without a delay stays practically until the animation stops), or 100 ms for a delay
// below 5 hundredths.
uint32_t GifFrameWaitMs(uint32_t delay);
