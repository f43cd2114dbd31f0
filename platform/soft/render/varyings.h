// What the vertex stage hands on: a position in homogeneous clip space and
// the values interpolated across a primitive, then, after clipping, the
// same vertex on the screen.
#pragma once

namespace soft::render {

// Interpolated values, one float each: colours in [0, 1], the fog factor
// (1 is no fog) and the texture coordinates of stage 0.
enum Varying : int {
  kDiffuseR,
  kDiffuseG,
  kDiffuseB,
  kDiffuseA,
  kSpecularR,
  kSpecularG,
  kSpecularB,
  kFog,
  kTexU,
  kTexV,
  kVaryingCount
};

struct ClipVertex {
  float x, y, z, w;
  float v[kVaryingCount];
};

// x and y in pixels, z the depth in [0, 1] and rhw the reciprocal of w.
struct ScreenVertex {
  float x, y, z, rhw;
  float v[kVaryingCount];
};

}  // namespace soft::render
