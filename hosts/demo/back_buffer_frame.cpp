#include "hosts/demo/back_buffer_frame.h"

#include <cstddef>
#include <cstring>

bool CaptureBackBuffer(CGFXDevice& device, CapturedFrame& out) {
  TextureRecord* backBuffer = device.GetBackBufferTexture();
  TextureDesc locked{};
  if (backBuffer == nullptr || !device.LockAndDescribeTexture(backBuffer, &locked)) return false;
  out.width = static_cast<int>(locked.width);
  out.height = static_cast<int>(locked.height);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  // Each channel widened from its mask to 8 bits.
  const auto widen = [](uint32_t pixel, uint32_t mask) -> uint32_t {
    if (mask == 0) return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t maximum = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / maximum;
  };
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
    for (int x = 0; x < out.width; ++x) {
      uint32_t pixel = 0;
      if (locked.bitsPerPixel == 16) {
        uint16_t value;
        std::memcpy(&value, row + x * 2, 2);
        pixel = value;
      } else {
        std::memcpy(&pixel, row + x * 4, 4);
      }
      out.pixels[static_cast<std::size_t>(y) * out.width + x] =
          widen(pixel, locked.redMask) << 16 | widen(pixel, locked.greenMask) << 8 | widen(pixel, locked.blueMask);
    }
  }
  device.UnlockTexture(backBuffer);
  return true;
}
