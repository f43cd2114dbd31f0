// The set-up stage: turns screen vertices into primitives the rasterizer
// covers. Triangles: culling by winding, the fill mode, flat or Gouraud
// colours, fixed-point edge functions with the top-left rule, the planes
// of depth (with ZBIAS), 1/w and the varyings. Lines and points get their
// pixel ranges and planes along the line.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/span.h"
#include "platform/soft/render/varyings.h"

namespace soft::render {

// Screen positions snap to 1/256 of a pixel.
inline constexpr int kSubpixelBits = 8;
inline constexpr int64_t kSubpixelOne = int64_t{1} << kSubpixelBits;

// Each ZBIAS step moves depth toward the eye by one step of a 16-bit
// depth buffer.
inline constexpr float kZBiasStep = 1.0f / 65535.0f;

// Varyings as bits, bit i for varying i.
using VaryingSet = uint32_t;
inline constexpr VaryingSet kEveryVarying = (VaryingSet{1} << kVaryingCount) - 1;

struct SetupState {
  DWORD cullMode = D3DCULL_CCW;
  DWORD fillMode = D3DFILL_SOLID;
  bool flat = false;
  bool perspective = true;
  bool lastPixel = true;
  float zBias = 0;
  // Which of the specular colour, the fog factor and the texture
  // coordinates triangles compute the planes of (SetVaryingsRead).
  bool specularPlanes = true, fogPlane = true, texturePlanes = true;
};

void DeriveSetup(const DrawState& state, SetupState& setup);

// Triangles compute the planes of depth, 1/w, the diffuse colour and of
// the varyings in `read`, the specular colour's three and the texture
// coordinates' two together, and set the others to 0; lines and points
// compute every plane.
void SetVaryingsRead(VaryingSet read, SetupState& setup);

// The pixels primitives may touch: [left, right) x [top, bottom).
struct Scissor {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// One edge a*x + c(y) >= threshold at the pixel (x, y), with
// c(y) = c0 + cStep * y, all in fixed point. The rasterizer walks the edge
// down the rows in integers: with m(y) = c(y) - threshold, a row's pixels
// inside it are x >= -floor(m / a) when a > 0 and x <= floor(m / -a) when
// a < 0, and floor(m / |a|) steps by cStep's quotient and remainder.
// Set-up writes every field of a triangle's edges, so they have no
// initialisers: a primitive is made without zeroing it first.
struct Edge {
  int64_t a, c0, cStep, threshold;
  int64_t divisor;        // |a|
  int64_t stepQuotient;   // floor(cStep / |a|)
  int64_t stepRemainder;  // cStep - stepQuotient * |a|, in [0, |a|)
};

enum class PrimitiveKind : uint8_t { kTriangle, kLine, kPoint };

struct Primitive {
  // User-provided, so that a primitive made in place (emplace_back, which
  // value-initialises) is not zeroed whole first: its planes and edges are
  // left for set-up to write.
  Primitive() {}

  PrimitiveKind kind = PrimitiveKind::kTriangle;
  // Pixels the primitive may cover, inclusive, inside the scissor.
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  PrimitivePlanes planes;
  Edge edges[3];  // triangles
  // Lines: the major axis is x when xMajor; the pixel at major coordinate m
  // has its minor coordinate floor(minor0 + (m - major0) * slope + 0.5).
  bool xMajor = true;
  float major0 = 0, minor0 = 0, slope = 0;
  int majorFirst = 0, majorLast = 0;
};

// Appends what the triangle's fill mode makes of it, unless it is culled.
// flatSource is the vertex whose colours a flat-shaded triangle takes.
void SetupTriangle(const SetupState& state, const Scissor& scissor, const ScreenVertex& v0, const ScreenVertex& v1,
                   const ScreenVertex& v2, const ScreenVertex& flatSource, std::vector<Primitive>& out);

// lastPixel false leaves out the pixel of b's end.
void SetupLine(const SetupState& state, const Scissor& scissor, const ScreenVertex& a, const ScreenVertex& b,
               const ScreenVertex& flatSource, bool lastPixel, std::vector<Primitive>& out);

void SetupPoint(const SetupState& state, const Scissor& scissor, const ScreenVertex& v, std::vector<Primitive>& out);

}  // namespace soft::render
