// A run of pixels of one row that one primitive covers, as the pixel
// stages carry it: each stage reads and writes whole arrays, so its loops
// run over the span with no per-pixel look-up of state.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/soft/render/varyings.h"

namespace soft::render {

// Tiles are this wide, so no span is longer.
inline constexpr int kSpanMax = 64;

// A value across a primitive: a0 + dx * (x - ox) + dy * (y - oy) at the
// pixel centre (x, y). With perspective the planes of the varyings hold
// value * rhw.
struct Plane {
  float a0 = 0, dx = 0, dy = 0;
};

struct PrimitivePlanes {
  float ox = 0, oy = 0;
  bool perspective = false;
  Plane z, rhw;
  Plane v[kVaryingCount];
};

struct Span {
  int y = 0;
  int x0 = 0;
  int count = 0;
  const PrimitivePlanes* planes = nullptr;
  float dx[kSpanMax];  // x - ox of each pixel
  float z[kSpanMax];
  float w[kSpanMax];  // 1 / rhw
  float diffuse[4][kSpanMax];
  float specular[3][kSpanMax];
  float fog[kSpanMax];
  float u[kSpanMax], v[kSpanMax];
  float texel[4][kSpanMax];
  float color[4][kSpanMax];  // the pixel as the stages have made it so far
  uint8_t live[kSpanMax];    // 0 once a test has discarded the pixel
};

// The comparison functions of Direct3D (D3DCMP_*), each its own type, so
// a loop that compares is compiled once per function.
template <class Body>
void WithComparison(DWORD function, Body&& body) {
  switch (function) {
    case D3DCMP_NEVER: body([](auto, auto) { return false; }); break;
    case D3DCMP_LESS: body([](auto a, auto b) { return a < b; }); break;
    case D3DCMP_EQUAL: body([](auto a, auto b) { return a == b; }); break;
    case D3DCMP_LESSEQUAL: body([](auto a, auto b) { return a <= b; }); break;
    case D3DCMP_GREATER: body([](auto a, auto b) { return a > b; }); break;
    case D3DCMP_NOTEQUAL: body([](auto a, auto b) { return a != b; }); break;
    case D3DCMP_GREATEREQUAL: body([](auto a, auto b) { return a >= b; }); break;
    default: body([](auto, auto) { return true; }); break;  // D3DCMP_ALWAYS
  }
}

}  // namespace soft::render
