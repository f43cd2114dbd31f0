// Vertex buffers: creation with and without data, locks, optimisation and
// processing, and the device list of the hardware transform-and-lighting
// device.
#include <cstring>

#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 72: placeholder.
VertexBufferRecord* CGFXD3DDevice::CreateVertexBufferWithData(const VertexBufferDesc* /*desc*/, const void* /*data*/) {
  return nullptr;
}

// Slot 73: placeholder.
VertexBufferRecord* CGFXD3DDevice::CreateEmptyVertexBuffer(const VertexBufferDesc* /*desc*/, uint8_t /*systemMemory*/) {
  return nullptr;
}

// Slot 74: placeholder.
bool CGFXD3DDevice::DestroyVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 75: placeholder.
VertexBufferDesc* CGFXD3DDevice::GetVertexBufferDesc(VertexBufferDesc* result, const VertexBufferRecord* /*record*/) {
  std::memset(result, 0, sizeof *result);
  return result;
}

// Slot 76: placeholder.
bool CGFXD3DDevice::LockVertexBuffer(VertexBufferRecord* /*record*/, VertexBufferDesc* /*out*/) {
  return false;
}

// Slot 77: placeholder.
bool CGFXD3DDevice::LockVertexBufferWriteOnly(VertexBufferRecord* /*record*/, VertexBufferDesc* /*out*/, uint8_t /*noOverwrite*/, uint8_t /*discard*/) {
  return false;
}

// Slot 78: placeholder.
bool CGFXD3DDevice::UnlockVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 79: placeholder.
bool CGFXD3DDevice::OptimizeVertexBuffer(VertexBufferRecord* /*record*/) {
  return false;
}

// Slot 80: placeholder.
bool CGFXD3DDevice::ProcessVertexBuffer(uint32_t /*destinationIndex*/, uint32_t /*sourceIndex*/, uint32_t /*count*/, VertexBufferRecord* /*source*/, VertexBufferRecord* /*destination*/, uint8_t /*clip*/) {
  return false;
}
