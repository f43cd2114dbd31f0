// The clip stage: cuts primitives against the view volume's near and far
// planes and against a guard band around the viewport, in homogeneous clip
// space, and maps what is left onto the screen. Inside the guard band the
// rasterizer scissors to the viewport, so most primitives that cross the
// viewport's sides are never cut.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/soft/render/varyings.h"

namespace soft::render {

// Pixels beyond each side of the viewport that the rasterizer accepts; it
// keeps fixed-point screen positions well inside 32 bits.
inline constexpr float kGuardBandPixels = 4096.0f;

// The planes a vertex can be outside of, one bit each.
namespace planes {
inline constexpr uint32_t kGuardLeft = 1u << 0;
inline constexpr uint32_t kGuardRight = 1u << 1;
inline constexpr uint32_t kGuardBottom = 1u << 2;
inline constexpr uint32_t kGuardTop = 1u << 3;
inline constexpr uint32_t kNear = 1u << 4;
inline constexpr uint32_t kFar = 1u << 5;
inline constexpr uint32_t kPositiveW = 1u << 6;
inline constexpr uint32_t kAll = (1u << 7) - 1;
}  // namespace planes

// The map from clip space to the screen (screen = offset + scale * c / w)
// and the guard band in units of c / w.
struct ClipSpace {
  float xScale = 1, xOffset = 0, yScale = 1, yOffset = 0, zScale = 1, zOffset = 0;
  float guardLeft = 0, guardRight = 0, guardBottom = 0, guardTop = 0;
  uint32_t activePlanes = planes::kAll;
};

// The viewport's map for transformed vertices (clip space as the
// projection makes it, depth onto dvMinZ..dvMaxZ) or for pre-transformed
// ones (clip space is the screen times w; no depth planes, as their depth is
// already final).
ClipSpace MakeClipSpace(const D3DVIEWPORT7& viewport, bool pretransformed);

// The planes of the clip space a vertex lies outside of.
uint32_t OutsidePlanes(const ClipVertex& vertex, const ClipSpace& space);

// Direct3D's D3DCLIP_ flags of a transformed vertex against the view volume.
DWORD ViewVolumeFlags(const ClipVertex& vertex);

inline constexpr int kMaxClippedVertices = 3 + 7;

// Cuts a convex polygon against the planes; answers the vertex count left
// (0 when nothing is). An edge is always cut from its inside end, so two
// triangles that share an edge get the same new vertices on it.
int ClipPolygon(const ClipVertex* in, int count, uint32_t planes, const ClipSpace& space, ClipVertex* out);

// Cuts a line; false when nothing is left.
bool ClipLine(ClipVertex& a, ClipVertex& b, uint32_t planes, const ClipSpace& space);

ScreenVertex Project(const ClipVertex& vertex, const ClipSpace& space);

// The front end's last step for up to four vertices at once: for each, the
// planes it is outside of (OutsidePlanes, then only those refused) and,
// where it is not behind the eye (kPositiveW), its Project; the same floats
// as those two give one vertex at a time.
void ProjectLanes(const ClipVertex* in, int count, const ClipSpace& space, uint32_t refused, uint32_t* outside,
                  ScreenVertex* out);

}  // namespace soft::render
