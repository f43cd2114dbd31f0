#include "resources/vertex_formats.h"

#include <iterator>

namespace {

// Components that are one bit each, in the order of the flexible format.
struct ComponentRow {
  uint32_t engineBit;
  DWORD code;
};

constexpr ComponentRow kComponents[] = {
    {VertexFormat::kNormal, D3DFVF_NORMAL},
    {VertexFormat::kExtraValue, D3DFVF_RESERVED1},
    {VertexFormat::kDiffuse, D3DFVF_DIFFUSE},
    {VertexFormat::kSpecular, D3DFVF_SPECULAR},
};
static_assert(std::size(kComponents) == 4);

// By the number of texture sets minus one (bits 5-6, with the texture bit).
constexpr DWORD kTextureSets[] = {D3DFVF_TEX1, D3DFVF_TEX2, D3DFVF_TEX3, D3DFVF_TEX4};
static_assert(std::size(kTextureSets) == 4);

// The blend field (bits 10-12) replaces the position by a position with
// blend weights: value 1 one weight, value 2 two weights, with or without
// the position bit, so that the code always names a position Direct3D can
// stride. Other values add nothing.
constexpr DWORD kBlendPositions[] = {0, D3DFVF_XYZB1, D3DFVF_XYZB2};
static_assert(std::size(kBlendPositions) == 3);

struct PositionStride {
  DWORD code;
  uint32_t bytes;
};

constexpr PositionStride kPositionStrides[] = {
    {D3DFVF_XYZ, 12},   {D3DFVF_XYZRHW, 16}, {D3DFVF_XYZB1, 16}, {D3DFVF_XYZB2, 20},
    {D3DFVF_XYZB3, 24}, {D3DFVF_XYZB4, 28},  {D3DFVF_XYZB5, 32},
};
static_assert(std::size(kPositionStrides) == 7);

constexpr uint32_t kBlendShift = 10;
constexpr uint32_t kTextureSetShift = 5;
constexpr uint32_t kTextureSetBytes = 8;

}  // namespace

DWORD MapVertexFormat(uint32_t vertexFormat) {
  DWORD code = 0;
  const uint32_t blend = (vertexFormat & VertexFormat::kBlendMask) >> kBlendShift;
  if (blend != 0 && blend < std::size(kBlendPositions))
    code = kBlendPositions[blend];
  else if (vertexFormat & VertexFormat::kTransformedPosition)
    code = D3DFVF_XYZRHW;
  else if (vertexFormat & VertexFormat::kPosition)
    code = D3DFVF_XYZ;
  for (const ComponentRow& row : kComponents)
    if (vertexFormat & row.engineBit) code |= row.code;
  if (vertexFormat & VertexFormat::kTextures)
    code |= kTextureSets[(vertexFormat & VertexFormat::kTextureSetCountMask) >> kTextureSetShift];
  return code;
}

uint32_t StrideOfCode(DWORD code) {
  uint32_t bytes = 0;
  for (const PositionStride& position : kPositionStrides)
    if ((code & D3DFVF_POSITION_MASK) == position.code) bytes = position.bytes;
  if (code & D3DFVF_NORMAL) bytes += 12;
  if (code & D3DFVF_RESERVED1) bytes += 4;
  if (code & D3DFVF_DIFFUSE) bytes += 4;
  if (code & D3DFVF_SPECULAR) bytes += 4;
  bytes += kTextureSetBytes * ((code & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  return bytes;
}

uint32_t VertexSize(uint32_t vertexFormat) { return StrideOfCode(MapVertexFormat(vertexFormat)); }
