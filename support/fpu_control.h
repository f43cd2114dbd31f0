// The x87 control word. The 3D pipeline expects single precision, round to
// nearest and every floating-point exception masked on the rendering thread.
#pragma once

#include <cstdint>

// Precision control (bits 8-9), rounding control (bits 10-11) and the six
// exception masks (bits 0-5).
inline constexpr uint16_t kX87ManagedBits = 0x0F3F;
inline constexpr uint16_t kX87ExceptionMasks = 0x003F;

// The word with single precision, round to nearest and all exceptions masked,
// every other bit kept.
constexpr uint16_t SinglePrecisionControlWord(uint16_t word) {
  return static_cast<uint16_t>((word & ~kX87ManagedBits) | kX87ExceptionMasks);
}

uint16_t ReadX87ControlWord();
void LoadX87ControlWord(uint16_t word);
