// Bytes tests write into vertex buffers and read back from the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace test {

// Bytes that differ from their neighbours, so a copy to the wrong place shows.
inline std::vector<uint8_t> Pattern(std::size_t bytes, uint8_t seed, uint8_t step = 7) {
  std::vector<uint8_t> pattern(bytes);
  for (std::size_t i = 0; i < bytes; ++i) pattern[i] = static_cast<uint8_t>(seed + step * i);
  return pattern;
}

// What the platform holds for a buffer, read through its own lock; empty
// when it cannot be locked.
inline std::vector<uint8_t> PlatformBytes(IDirect3DVertexBuffer7* buffer) {
  void* data = nullptr;
  DWORD size = 0;
  if (buffer == nullptr || FAILED(buffer->Lock(DDLOCK_READONLY | DDLOCK_WAIT, &data, &size))) return {};
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  buffer->Unlock();
  return copy;
}

}  // namespace test
