// Flexible vertex formats: where each component of a vertex lies and how
// many bytes a vertex takes, as Direct3D 7 lays them out. Components follow
// each other in the order of their bits: position (x, y, z, then rhw or one
// to five blend weights), normal, the reserved value, diffuse, specular,
// then the texture coordinate sets, each of one to four floats.
#pragma once

#include "platform/platform.h"

namespace soft {

inline constexpr DWORD kMaxTextureSets = 8;
// The offset of a component the format does not have.
inline constexpr DWORD kAbsent = ~DWORD{0};

struct VertexLayout {
  DWORD stride = 0;        // bytes per vertex; 0 for a format Direct3D refuses
  DWORD position = 0;      // D3DFVF_XYZ, D3DFVF_XYZRHW or D3DFVF_XYZB1..5
  DWORD blendWeights = 0;  // floats after x, y, z of D3DFVF_XYZB1..5
  DWORD normal = kAbsent;  // byte offsets
  DWORD reserved = kAbsent;
  DWORD diffuse = kAbsent;
  DWORD specular = kAbsent;
  DWORD textureSets = 0;
  DWORD textureOffset[kMaxTextureSets] = {};
  DWORD textureFloats[kMaxTextureSets] = {};

  bool valid() const { return stride != 0; }
  bool transformed() const { return position == D3DFVF_XYZRHW; }
};

// The layout of a format. Direct3D refuses a format without a position, with
// a reserved bit set (D3DFVF_RESERVED0, D3DFVF_RESERVED2) or with more than
// eight texture sets; their layout has stride 0. Size bits of texture sets
// the format does not have are ignored.
VertexLayout LayoutOf(DWORD fvf);

// Bytes one vertex takes, 0 for a format Direct3D refuses (VertexStride of
// control.h).
DWORD VertexSize(DWORD fvf);

}  // namespace soft
