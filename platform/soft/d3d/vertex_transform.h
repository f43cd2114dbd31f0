// Where vertices land on the screen: the transform a 3D device applies to
// positions before drawing, and that ProcessVertices hands back. Kept in
// this one function so that the renderer's vertex stage can take its place.
#pragma once

#include "platform/platform.h"
#include "platform/soft/d3d/device_state.h"
#include "platform/soft/d3d/vertex_format.h"

namespace soft {

// For `count` vertices of layout `from` at `source`, writes screen x, y, z
// and rhw into the first four floats of each vertex of layout `to` at
// `destination`. The position is blended between the world matrices by its
// weights as D3DRENDERSTATE_VERTEXBLEND asks (w0 * WORLD + ... + (1 - sum) *
// the next world), then taken through VIEW and PROJECTION and mapped onto
// the viewport: x to [X, X + width], y downwards, z to [minZ, maxZ].
// A vertex at w = 0 has no screen position: it gets rhw 0 and the
// viewport's centre.
void TransformToScreen(const DeviceState& state, const VertexLayout& from, const BYTE* source,
                       const VertexLayout& to, BYTE* destination, DWORD count);

}  // namespace soft
