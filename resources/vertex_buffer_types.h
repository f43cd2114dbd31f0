// Engine-visible description of a vertex buffer and the device's record of it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct VertexBufferDesc {
  uint32_t userData;       // carried through unchanged
  uint32_t usage;          // 1 write-only, 2 read back, 3 optimize after filling
  uint32_t vertexCount;
  void* vertices;          // vertex data while locked
  uint32_t vertexFormat;   // engine vertex-format bits
};

struct VertexBufferRecord {
  uint32_t tag;
  VertexBufferDesc desc;
  D3DVERTEXBUFFERDESC d3dDesc;
  IDirect3DVertexBuffer7* buffer;
  VertexBufferRecord* next;   // older neighbour in the device list
  VertexBufferRecord* prev;   // newer neighbour
  uint8_t* systemCopy;
  uint32_t systemCopySize;
  uint8_t optimized;
  uint8_t systemMemory;
  uint8_t lockedDirect;
};
