// Engine-visible description of a vertex buffer and the device's record of it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

inline constexpr uint32_t kVertexBufferRecordTag = 0x87654321;

// What the engine means to do with a vertex buffer; other values (0 among
// them) mean no special use.
enum class VertexBufferUsage : uint32_t {
  WriteOnly = 1,
  ReadBack = 2,
  OptimizeAfterFill = 3,
};

// The engine's vertex-format bits.
namespace VertexFormat {
inline constexpr uint32_t kPosition = 0x001;
inline constexpr uint32_t kTransformedPosition = 0x002;
inline constexpr uint32_t kNormal = 0x004;
inline constexpr uint32_t kDiffuse = 0x008;
inline constexpr uint32_t kSpecular = 0x010;
inline constexpr uint32_t kTextureSetCountMask = 0x060;   // sets minus one, with kTextures
inline constexpr uint32_t kTextures = 0x100;
inline constexpr uint32_t kExtraValue = 0x200;
inline constexpr uint32_t kBlendMask = 0x1C00;
}  // namespace VertexFormat

struct VertexBufferDesc {
  uint32_t userData;       // carried through unchanged
  uint32_t usage;          // VertexBufferUsage
  uint32_t vertexCount;
  void* vertices;          // vertex data while locked
  uint32_t vertexFormat;   // VertexFormat bits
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
  uint8_t copyBehind;         // write-only locks wrote to the buffer, not to the copy
};
