/*
 * Takes vertices from model space to screen space, one at a time, with the matrices, viewport and
 * blend setting read from the device state. Without blending, one matrix multiplied out before the
 * loop does the whole way to clip space; with blending, each vertex is first mixed in world space
 * and then taken through view and projection. Both ways end in the same divide by w and viewport
 * mapping. Both layouts must be valid ones, as their strides step through the buffers.
 */
#include "platform/soft/d3d/vertex_transform.h"

#include <algorithm>
#include <cstring>

namespace soft {
namespace {

struct Vector4 {
  float x, y, z, w;
};

// The row vector v times m.
Vector4 Times(const Vector4& v, const D3DMATRIX& m) {
  return {v.x * m._11 + v.y * m._21 + v.z * m._31 + v.w * m._41,
          v.x * m._12 + v.y * m._22 + v.z * m._32 + v.w * m._42,
          v.x * m._13 + v.y * m._23 + v.z * m._33 + v.w * m._43,
          v.x * m._14 + v.y * m._24 + v.z * m._34 + v.w * m._44};
}

// a × b, rows of a against columns of b.
D3DMATRIX Product(const D3DMATRIX& a, const D3DMATRIX& b) {
  // Copying into arrays lets the product be indexed by row and column instead of by the named
  // members of D3DMATRIX.
  float left[4][4], right[4][4], product[4][4];
  std::memcpy(left, &a, sizeof left);
  std::memcpy(right, &b, sizeof right);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += left[row][k] * right[k][column];
      product[row][column] = sum;
    }
  D3DMATRIX result;
  std::memcpy(&result, product, sizeof result);
  return result;
}

// The worlds vertex blending mixes, in the order of the weights.
constexpr D3DTRANSFORMSTATETYPE kBlendWorlds[] = {
    D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_WORLD1, D3DTRANSFORMSTATE_WORLD2, D3DTRANSFORMSTATE_WORLD3};
// Three weights need four worlds, because the last world takes the remainder. This cap keeps the
// index into kBlendWorlds at 3 or below.
constexpr DWORD kMaxBlendWeights = D3DVBLEND_3WEIGHTS;

}  // namespace

void TransformToScreen(const DeviceState& state, const VertexLayout& from, const BYTE* source,
                       const VertexLayout& to, BYTE* destination, DWORD count) {
  const D3DMATRIX viewProjection =
      Product(state.transform(D3DTRANSFORMSTATE_VIEW), state.transform(D3DTRANSFORMSTATE_PROJECTION));
  // Vectors are rows multiplied from the left, so the matrix applied first stands first: world,
  // then view, then projection.
  const D3DMATRIX worldViewProjection = Product(state.transform(D3DTRANSFORMSTATE_WORLD), viewProjection);
  // A vertex blends with as many weights as the state asks and it carries.
  const DWORD weights =
      std::min({state.renderState(D3DRENDERSTATE_VERTEXBLEND), from.blendWeights, kMaxBlendWeights});

  const D3DVIEWPORT7& viewport = state.viewport();
  const float halfWidth = 0.5f * static_cast<float>(viewport.dwWidth);
  const float halfHeight = 0.5f * static_cast<float>(viewport.dwHeight);
  const float centreX = static_cast<float>(viewport.dwX) + halfWidth;
  const float centreY = static_cast<float>(viewport.dwY) + halfHeight;
  const float depthRange = viewport.dvMaxZ - viewport.dvMinZ;

  for (DWORD i = 0; i < count; ++i) {
    float position[8] = {};  // x, y, z and up to five weights
    // At most 3 + 5 floats, which fills the array. For a D3DFVF_XYZRHW source blendWeights is 0,
    // so its rhw is not read and w starts as 1.
    std::memcpy(position, source + std::size_t{i} * from.stride, 4 * (3 + from.blendWeights));
    const Vector4 point = {position[0], position[1], position[2], 1.0f};

    Vector4 clip;
    if (weights == 0) {
      clip = Times(point, worldViewProjection);
    } else {
      Vector4 world = {0, 0, 0, 0};
      float left = 1.0f;
      // Runs once more than there are weights: with weights 0.5 and 0.3, the third pass gives the
      // third world the 0.2 left over.
      for (DWORD w = 0; w <= weights; ++w) {
        const float weight = w < weights ? position[3 + w] : left;
        left -= weight;
        const Vector4 part = Times(point, state.transform(kBlendWorlds[w]));
        world = {world.x + weight * part.x, world.y + weight * part.y, world.z + weight * part.z,
                 world.w + weight * part.w};
      }
      clip = Times(world, viewProjection);
    }

    // At w = 0 the zero rhw also cancels the x, y and z terms below, so z becomes dvMinZ.
    const float rhw = clip.w != 0.0f ? 1.0f / clip.w : 0.0f;
    // Clip y points up and screen y down, hence the minus. In a 640 x 480 viewport at 0, 0, clip x
    // = 1, y = 1, w = 2 gives rhw 0.5, x = 320 + 160 = 480 and y = 240 - 120 = 120.
    const float screen[4] = {centreX + clip.x * rhw * halfWidth, centreY - clip.y * rhw * halfHeight,
                             viewport.dvMinZ + clip.z * rhw * depthRange, rhw};
    // Only these 16 bytes of each destination vertex are written; its other components stay as
    // they were.
    std::memcpy(destination + std::size_t{i} * to.stride, screen, sizeof screen);
  }
}

}  // namespace soft
