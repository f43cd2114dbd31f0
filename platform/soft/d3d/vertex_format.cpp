/*
 * Turns the bits of a vertex format into byte offsets with one running offset that starts behind
 * the position and moves on by the size of each component present. LayoutOf does the walk, and the
 * two size functions only read the stride it ends with. A refused format leaves early with the
 * default layout, whose zero stride is the sign of refusal.
 */
#include "platform/soft/d3d/vertex_format.h"

#include "platform/soft/control.h"

namespace soft {
namespace {

// Floats of x, y, z and what follows them in the position field.
DWORD PositionFloats(DWORD position) {
  switch (position) {
    case D3DFVF_XYZ: return 3;
    case D3DFVF_XYZRHW: return 4;
    case D3DFVF_XYZB1: return 4;
    case D3DFVF_XYZB2: return 5;
    case D3DFVF_XYZB3: return 6;
    case D3DFVF_XYZB4: return 7;
    case D3DFVF_XYZB5: return 8;
    default: return 0;
  }
}

// Floats in texture coordinate set `set`, from its two size bits.
DWORD TextureCoordinateFloats(DWORD fvf, DWORD set) {
  // Set n keeps its size in bits 16 + 2n and 17 + 2n. Two floats are coded as 0, so a format that
  // says nothing about a set's size gets two.
  switch ((fvf >> (16 + 2 * set)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;  // D3DFVF_TEXTUREFORMAT2
  }
}

}  // namespace

VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout layout;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  const DWORD positionFloats = PositionFloats(position);
  const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and can say up to 15, while the layout's arrays hold eight
  // sets, so this test also bounds the loop below.
  if (positionFloats == 0 || (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) != 0 || sets > kMaxTextureSets)
    return layout;

  layout.position = position;
  // The fourth float of D3DFVF_XYZRHW is rhw, not a weight; D3DFVF_XYZB2 has 5 floats and so 2
  // weights.
  layout.blendWeights = position == D3DFVF_XYZRHW || position == D3DFVF_XYZ ? 0 : positionFloats - 3;
  DWORD offset = 4 * positionFloats;
  auto place = [&offset](DWORD& field, DWORD bytes) {
    field = offset;
    offset += bytes;
  };
  // The order of these lines is the order in memory. Position, normal and one set of two floats
  // give normal 12, texture 24 and stride 32.
  if (fvf & D3DFVF_NORMAL) place(layout.normal, 12);
  if (fvf & D3DFVF_RESERVED1) place(layout.reserved, 4);
  if (fvf & D3DFVF_DIFFUSE) place(layout.diffuse, 4);
  if (fvf & D3DFVF_SPECULAR) place(layout.specular, 4);
  layout.textureSets = sets;
  for (DWORD set = 0; set < sets; ++set) {
    layout.textureFloats[set] = TextureCoordinateFloats(fvf, set);
    place(layout.textureOffset[set], 4 * layout.textureFloats[set]);
  }
  layout.stride = offset;
  return layout;
}

DWORD VertexSize(DWORD fvf) { return LayoutOf(fvf).stride; }

DWORD VertexStride(DWORD fvf) { return VertexSize(fvf); }

}  // namespace soft
