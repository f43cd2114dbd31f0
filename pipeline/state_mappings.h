// The engine's enumerations (pipeline/state_types.h) and their Direct3D
// values. Every mapping takes any integer the engine passed and answers its
// default for values outside its table.
#pragma once

#include <cstdint>

#include "pipeline/state_types.h"
#include "platform/platform.h"

// Whether a mode is one of its table's rows (what the capability queries
// offer). Shade modes are offered 0..2: 3 maps to Gouraud too but is not one
// the engine may ask for.
bool IsOfferedShadeMode(int32_t mode);
bool HasFillMode(int32_t mode);
bool HasCullMode(int32_t mode);
bool HasTextureAddress(int32_t mode);
bool HasBlendMode(int32_t mode);

DWORD MapShadeMode(int32_t mode);
DWORD MapFillMode(int32_t mode);
DWORD MapCullMode(int32_t mode);
DWORD MapTextureAddress(int32_t mode);
DWORD MapCompareFunction(int32_t function);   // stencil and alpha test
DWORD MapStencilOperation(int32_t operation);
// The z comparison has an order of its own; 0..7 only (the caller's duty).
DWORD MapZCompare(int32_t function);

struct BlendPair {
  DWORD source;
  DWORD destination;
};
BlendPair MapBlendMode(int32_t mode);

// D3DRENDERSTATE_VERTEXBLEND for 0, 1 or 2 blend matrices; disabled for
// other counts.
DWORD MapVertexBlend(int32_t blendMatrixCount);

// 0 below 0, 1 above 1, else the value (a NaN passes through).
float ClampUnit(float value);
// round-to-nearest(ClampUnit(value) * 255), ties to even, low 8 bits.
uint32_t UnitToByte(float value);
// 0xFF000000 | R << 16 | G << 8 | B from three unit values.
D3DCOLOR PackColor(float red, float green, float blue);
