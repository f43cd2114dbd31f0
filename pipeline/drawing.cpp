// Drawing indexed primitives from memory and from vertex buffers, with the
// lighting switch they share, and the test quad.
#include "device/d3d_device.h"

// PLACEHOLDERS: the operations below are not built yet; each answers
// false, null, zero or nothing, so the engine's calls are harmless.

// Slot 47: placeholder.
bool CGFXD3DDevice::DrawIndexedVertexBuffer(int32_t /*primitiveType*/, VertexBufferRecord* /*buffer*/, const uint16_t* /*indices*/, uint32_t /*indexCount*/, int32_t /*startVertex*/, int32_t /*vertexCount*/, uint32_t /*unused*/) {
  return false;
}

// Slot 48: placeholder.
bool CGFXD3DDevice::DrawIndexedVertices(int32_t /*primitiveType*/, uint32_t /*vertexFormat*/, const void* /*vertices*/, uint32_t /*vertexCount*/, const uint16_t* /*indices*/, uint32_t /*indexCount*/, uint32_t /*unused*/) {
  return false;
}

// Slot 172, not part of the engine's interface: placeholder.
void CGFXD3DDevice::DrawTestQuad() {}
