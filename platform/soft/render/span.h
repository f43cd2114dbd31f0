// Pixels that one primitive covers, as the pixel stages carry them: a run
// of one row, or the runs of several rows gathered until kSpanMax pixels,
// so that a small triangle goes through the stages once rather than row by
// row. Each stage reads and writes whole arrays, so its loops run over the
// span with no per-pixel look-up of state. A primitive touches a pixel
// once, so its pixels may go through the stages in any grouping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "platform/soft/render/varyings.h"

namespace soft::render {

// The pixels of a span at most: a tile's width, so one row of a tile fits.
inline constexpr int kSpanMax = 64;

// The pixel stages loop over whole groups of kLanes pixels, so that the
// compiler turns their loops into vector code. The lanes past a span's
// count hold values that nothing reads: their live flags are 0 and no stage
// stores them or samples for them. Every array of a span starts zeroed, and
// every conversion to an integer clamps first, so such a lane is harmless
// whatever it holds.
inline constexpr int kLanes = 4;
static_assert(kSpanMax % kLanes == 0);
inline int Lanes(int count) { return (count + kLanes - 1) & ~(kLanes - 1); }

// for (int i = 0; i < lanes; ++i), lanes a multiple of kLanes, written as
// groups whose inner loop has a constant count: GCC turns each group into
// one vector operation at -O2, where it would not vectorise a loop whose
// count it cannot prove a multiple of the vector's width. Loops keep to
// what it vectorises: arrays through restrict-qualified locals
// (SOFT_RESTRICT), so that it needs no overlap checks, and a clamp kept out
// of the loop that converts its result to an integer.
#define SOFT_FOR_LANES(i, lanes)                                                          \
  for (int i##Group = 0; i##Group < (lanes); i##Group += ::soft::render::kLanes) \
    for (int i = i##Group; i < i##Group + ::soft::render::kLanes; ++i)
#define SOFT_RESTRICT __restrict

// out = (a0 + dyStep * dy) + dxStep * dx, lane by lane: a plane at each
// pixel, its row's value first, as Plane says.
inline void InterpolateLanes(float a0, float dxStep, float dyStep, const float* SOFT_RESTRICT dx,
                             const float* SOFT_RESTRICT dy, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = (a0 + dyStep * dy[i]) + dxStep * dx[i];
}

// The same times w, for a varying under perspective.
inline void InterpolateLanesTimes(float a0, float dxStep, float dyStep, const float* SOFT_RESTRICT dx,
                                  const float* SOFT_RESTRICT dy, const float* SOFT_RESTRICT w,
                                  float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = ((a0 + dyStep * dy[i]) + dxStep * dx[i]) * w[i];
}

// The same for pixels of one row: (a0 + dyStep * dy) is then one value,
// `row`, computed once, and the lanes give the same floats.
inline void InterpolateRowLanes(float row, float dxStep, const float* SOFT_RESTRICT dx, float* SOFT_RESTRICT out,
                                int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = row + dxStep * dx[i];
}

inline void InterpolateRowLanesTimes(float row, float dxStep, const float* SOFT_RESTRICT dx,
                                     const float* SOFT_RESTRICT w, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = (row + dxStep * dx[i]) * w[i];
}

// out = from, lane by lane.
inline void CopyLanes(const float* SOFT_RESTRICT from, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = from[i];
}

// out = value, lane by lane.
inline void FillLanes(float value, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) out[i] = value;
}

// live = 1 for the first count lanes, 0 for the rest.
inline void StartLive(int count, uint32_t* SOFT_RESTRICT live, int lanes) {
  SOFT_FOR_LANES(i, lanes) live[i] = i < count ? 1u : 0u;
}

// live &= pass, lane by lane.
inline void KeepPassing(const uint32_t* SOFT_RESTRICT pass, uint32_t* SOFT_RESTRICT live, int lanes) {
  SOFT_FOR_LANES(i, lanes) live[i] &= pass[i];
}

// Zeroes the last group of lanes, the one the count may end inside, before
// the count's values are written over it.
template <class T>
inline void ClearLastGroup(T* values, int lanes) {
  if (lanes > 0)
    for (int i = lanes - kLanes; i < lanes; ++i) values[i] = T{};
}

// Whether any lane is live.
inline bool AnyLive(const uint32_t* SOFT_RESTRICT live, int lanes) {
  uint32_t any = 0;
  SOFT_FOR_LANES(i, lanes) any |= live[i];
  return any != 0;
}

// out = v < 0 ? 0 : (v > 1 ? 1 : v) as the stages clamp a colour (a value
// that is not a number stays so).
inline void ClampLanes(const float* SOFT_RESTRICT from, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const float v = from[i];
    out[i] = v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
  }
}

// out = v in [0, 1], a value that is not a number as 0: ready to scale and
// convert to an integer.
inline void SaturateLanes(const float* SOFT_RESTRICT from, float* SOFT_RESTRICT out, int lanes) {
  SOFT_FOR_LANES(i, lanes) {
    const float v = from[i];
    out[i] = v > 0 ? (v > 1 ? 1.0f : v) : 0.0f;
  }
}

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
  int count = 0;
  // The runs the span was gathered from, each contiguous on one row: run r
  // is the pixels runStart[r] to runStart[r + 1] - 1, the last ending at
  // count. The depth and target stages load and store a run whole, from
  // one address; a tile row of a large triangle is one run of 64.
  int runs = 0;
  uint8_t runStart[kSpanMax + 1] = {};
  const PrimitivePlanes* planes = nullptr;
  // Each pixel's place on the target, and x - ox and y - oy. A run is
  // appended in whole groups of lanes, so these have a group to spare.
  int32_t x[kSpanMax + kLanes], y[kSpanMax + kLanes];
  float dx[kSpanMax + kLanes], dy[kSpanMax + kLanes];
  float z[kSpanMax];
  float w[kSpanMax];  // 1 / rhw
  float diffuse[4][kSpanMax];
  float specular[3][kSpanMax];
  float fog[kSpanMax];
  float u[kSpanMax], v[kSpanMax];
  float texel[4][kSpanMax];
  float color[4][kSpanMax];  // the pixel as the stages have made it so far
  uint32_t live[kSpanMax];   // 1, and 0 once a test has discarded the pixel (a lane wide, as the tests' results)
};

// Where run r of a span starts in a buffer of `bytes` a pixel; its other
// pixels follow.
inline BYTE* RunAddress(const Span& span, int r, BYTE* memory, LONG pitch, int bytes) {
  const int first = span.runStart[r];
  return memory + static_cast<std::ptrdiff_t>(span.y[first]) * pitch +
         static_cast<std::ptrdiff_t>(span.x[first]) * bytes;
}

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
