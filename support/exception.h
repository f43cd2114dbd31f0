// The library's one exception type. It reports an exhausted heap; nothing in
// the library catches it, so it reaches the engine.
#pragma once

#include <cstdint>

class CGFXException {
 public:
  CGFXException(int32_t errorCode, const char* text);

  int32_t code;
  char message[512];
};

// The only code the library uses: out of memory (0xFFFF0002).
inline constexpr int32_t kOutOfMemoryCode = -65534;

[[noreturn]] void ThrowOutOfMemory(const char* where);
