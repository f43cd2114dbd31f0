// An image in test memory, described by a TextureDesc as a locked level:
// rows may carry padding, and every byte starts as a known filler so that
// writes outside the pixels show.
#pragma once

#include <cstdint>
#include <vector>

#include "resources/texture_types.h"

namespace test {

// Filled by position, so the order of the fields is part of every constant built from it.
struct PixelFormat {
  const char* name;
  uint32_t bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
};

inline constexpr PixelFormat kR5G6B5{"R5G6B5", 16, 0xF800, 0x07E0, 0x001F, 0};
inline constexpr PixelFormat kX8R8G8B8{"X8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr PixelFormat kR8G8B8{"R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0};
// Read from three bytes or fewer, a pixel never reaches this value; a 32-bit pixel can.
inline constexpr uint32_t kNoColorKey = 0xFFFFFFFF;
inline constexpr uint8_t kFiller = 0xAB;

// The description points into memory_, so it is good only as long as the image lives. A copied
// image would still describe the original's pixels; pass images by reference.
class TestImage {
 public:
  // Depths round up to whole bytes, so 15 bits take two. The padding is in bytes and follows every
  // row, the last one included.
  TestImage(const PixelFormat& format, uint32_t colorKey, uint32_t width, uint32_t height, uint32_t rowPadding = 0)
      : bytesPerPixel_((format.bitsPerPixel + 7) / 8),
        pitch_(width * bytesPerPixel_ + rowPadding),
        memory_(static_cast<size_t>(pitch_) * height, kFiller) {
    desc_ = {width,           height, format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask,
             format.alphaMask, colorKey, static_cast<int32_t>(pitch_), memory_.data(), nullptr};
  }

  const TextureDesc& desc() const { return desc_; }
  TextureDesc& desc() { return desc_; }
  const std::vector<uint8_t>& memory() const { return memory_; }

  uint32_t At(uint32_t x, uint32_t y) const {
    uint32_t value = 0;
    // Lowest byte first, whatever the machine's own byte order.
    for (uint32_t b = 0; b < bytesPerPixel_; ++b) value |= uint32_t{memory_[Offset(x, y) + b]} << (8 * b);
    return value;
  }

  void Set(uint32_t x, uint32_t y, uint32_t value) {
    for (uint32_t b = 0; b < bytesPerPixel_; ++b) memory_[Offset(x, y) + b] = static_cast<uint8_t>(value >> (8 * b));
  }

  // Pixels in row order.
  void SetAll(const std::vector<uint32_t>& pixels) {
    // Starts at the top left and must not be given more pixels than the image has, as nothing
    // stops at its end.
    for (size_t i = 0; i < pixels.size(); ++i) Set(i % desc_.width, i / desc_.width, pixels[i]);
  }

  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < desc_.height; ++y) {
      for (uint32_t x = 0; x < desc_.width; ++x) pixels.push_back(At(x, y));
    }
    return pixels;
  }

 private:
  size_t Offset(uint32_t x, uint32_t y) const { return static_cast<size_t>(y) * pitch_ + x * bytesPerPixel_; }

  // These are initialised in the order declared: the pitch needs the bytes per pixel, and the
  // memory needs the pitch.
  uint32_t bytesPerPixel_;
  uint32_t pitch_;
  std::vector<uint8_t> memory_;
  TextureDesc desc_;
};

}  // namespace test
