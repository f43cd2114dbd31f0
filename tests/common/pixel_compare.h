// Comparing what a window shows with expected colours. Every compare states
// its tolerance: 0 where both sides share a pixel format and the copy must
// be exact, more where a conversion or a renderer's latitude is allowed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/soft/control.h"

namespace test {

// Whether each of the three channels of two 0x00RRGGBB colours differ by at
// most tolerance.
inline bool ChannelsWithin(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

// Every pixel of the frame inside rect is colour, within tolerance per
// channel; the first pixel outside the tolerance is named.
inline ::testing::AssertionResult PixelsNear(const soft::Frame& frame, RECT rect, uint32_t colour, int tolerance) {
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      if (x < 0 || y < 0 || x >= frame.width || y >= frame.height)
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is outside the "
                                             << frame.width << "x" << frame.height << " frame";
      if (!ChannelsWithin(frame.At(x, y), colour, tolerance))
        return ::testing::AssertionFailure() << std::hex << "pixel (" << std::dec << x << ", " << y << std::hex
                                             << ") is 0x" << frame.At(x, y) << ", expected 0x" << colour
                                             << std::dec << " within " << tolerance << " per channel";
    }
  return ::testing::AssertionSuccess();
}

}  // namespace test
