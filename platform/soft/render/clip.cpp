#include "platform/soft/render/clip.h"

#include <algorithm>
#include <cstring>

#include "platform/soft/render/vertex_math.h"

namespace soft::render {
namespace {

// w below this is treated as behind the eye, so nothing divides by zero.
constexpr float kMinimumW = 1e-6f;

// Signed distance to a plane: negative outside.
float Distance(const ClipVertex& v, int plane, const ClipSpace& s) {
  // The case numbers are the bit positions in planes, so the two must change together. Multiplying
  // the limits by w avoids a divide before w is known to be positive.
  switch (plane) {
    case 0: return v.x - s.guardLeft * v.w;
    case 1: return s.guardRight * v.w - v.x;
    case 2: return v.y - s.guardBottom * v.w;
    case 3: return s.guardTop * v.w - v.y;
    case 4: return v.z;
    case 5: return v.w - v.z;
    default: return v.w - kMinimumW;
  }
}

ClipVertex Lerp(const ClipVertex& inside, const ClipVertex& outside, float t) {
  ClipVertex r;
  r.x = inside.x + (outside.x - inside.x) * t;
  r.y = inside.y + (outside.y - inside.y) * t;
  r.z = inside.z + (outside.z - inside.z) * t;
  r.w = inside.w + (outside.w - inside.w) * t;
  for (int i = 0; i < kVaryingCount; ++i) r.v[i] = inside.v[i] + (outside.v[i] - inside.v[i]) * t;
  return r;
}

}  // namespace

ClipSpace MakeClipSpace(const D3DVIEWPORT7& viewport, bool pretransformed) {
  ClipSpace s;
  const float left = static_cast<float>(viewport.dwX), top = static_cast<float>(viewport.dwY);
  const float width = static_cast<float>(viewport.dwWidth), height = static_cast<float>(viewport.dwHeight);
  if (pretransformed) {
    s.activePlanes = planes::kGuardLeft | planes::kGuardRight | planes::kGuardBottom | planes::kGuardTop |
                     planes::kPositiveW;
  } else {
    s.xScale = width * 0.5f;
    s.xOffset = left + width * 0.5f;
    s.yScale = -height * 0.5f;
    s.yOffset = top + height * 0.5f;
    // A depth range that is empty or reversed maps as if MaxZ were MinZ + 0.001.
    const float maxZ = viewport.dvMaxZ > viewport.dvMinZ ? viewport.dvMaxZ : viewport.dvMinZ + 0.001f;
    s.zScale = maxZ - viewport.dvMinZ;
    s.zOffset = viewport.dvMinZ;
  }
  auto toClip = [](float screen, float scale, float offset) { return scale != 0 ? (screen - offset) / scale : 0; };
  const float x0 = toClip(left - kGuardBandPixels, s.xScale, s.xOffset);
  const float x1 = toClip(left + width + kGuardBandPixels, s.xScale, s.xOffset);
  const float y0 = toClip(top - kGuardBandPixels, s.yScale, s.yOffset);
  const float y1 = toClip(top + height + kGuardBandPixels, s.yScale, s.yOffset);
  s.guardLeft = std::min(x0, x1);
  s.guardRight = std::max(x0, x1);
  s.guardBottom = std::min(y0, y1);
  s.guardTop = std::max(y0, y1);
  return s;
}

uint32_t OutsidePlanes(const ClipVertex& v, const ClipSpace& s) {
  uint32_t outside = 0;
  // Testing for not >= 0, rather than < 0, makes a distance that is not a number count as outside.
  for (int plane = 0; plane < 7; ++plane)
    if ((s.activePlanes & (1u << plane)) && !(Distance(v, plane, s) >= 0)) outside |= 1u << plane;
  return outside;
}

DWORD ViewVolumeFlags(const ClipVertex& v) {
  DWORD flags = 0;
  if (v.x < -v.w) flags |= D3DCLIP_LEFT;
  if (v.x > v.w) flags |= D3DCLIP_RIGHT;
  if (v.y > v.w) flags |= D3DCLIP_TOP;
  if (v.y < -v.w) flags |= D3DCLIP_BOTTOM;
  if (v.z < 0) flags |= D3DCLIP_FRONT;
  if (v.z > v.w) flags |= D3DCLIP_BACK;
  return flags;
}

int ClipPolygon(const ClipVertex* in, int count, uint32_t planeSet, const ClipSpace& s, ClipVertex* out) {
  // One edge adds at most two vertices and the loop stops once the count passes the maximum, so
  // two spare places suffice.
  ClipVertex buffers[2][kMaxClippedVertices + 2];
  const ClipVertex* source = in;
  int sourceCount = count;
  int which = 0;
  // Each plane cuts the result of the one before. The two buffers alternate as target, so the
  // polygon being read is never overwritten, and the input stays untouched.
  for (int plane = 0; plane < 7 && sourceCount > 0; ++plane) {
    if (!(planeSet & (1u << plane))) continue;
    ClipVertex* target = buffers[which];
    int targetCount = 0;
    for (int i = 0; i < sourceCount; ++i) {
      const ClipVertex& a = source[i];
      const ClipVertex& b = source[(i + 1) % sourceCount];
      const float da = Distance(a, plane, s), db = Distance(b, plane, s);
      const bool aIn = da >= 0, bIn = db >= 0;
      if (aIn) target[targetCount++] = a;
      if (aIn != bIn) {
        // The share of the way from the inside end to the plane: distances 3 and -1 give t = 3 /
        // 4. The signs differ, so the divisor isn't zero.
        if (aIn)
          target[targetCount++] = Lerp(a, b, da / (da - db));
        else
          target[targetCount++] = Lerp(b, a, db / (db - da));
      }
      if (targetCount > kMaxClippedVertices) break;
    }
    source = target;
    sourceCount = std::min(targetCount, kMaxClippedVertices);
    which ^= 1;
  }
  std::copy(source, source + sourceCount, out);
  return sourceCount;
}

bool ClipLine(ClipVertex& a, ClipVertex& b, uint32_t planeSet, const ClipSpace& s) {
  for (int plane = 0; plane < 7; ++plane) {
    if (!(planeSet & (1u << plane))) continue;
    const float da = Distance(a, plane, s), db = Distance(b, plane, s);
    const bool aIn = da >= 0, bIn = db >= 0;
    // Ends are replaced in place as the planes go by, so on false a and b may already have been
    // shortened.
    if (!aIn && !bIn) return false;
    if (aIn && !bIn) b = Lerp(a, b, da / (da - db));
    if (!aIn && bIn) a = Lerp(b, a, db / (db - da));
  }
  return true;
}

ScreenVertex Project(const ClipVertex& v, const ClipSpace& s) {
  ScreenVertex r;
  // Needs a w that isn't 0, which cutting against kPositiveW provides. The varyings are copied
  // without dividing by w; rhw travels with them.
  r.rhw = 1.0f / v.w;
  r.x = s.xOffset + s.xScale * (v.x * r.rhw);
  r.y = s.yOffset + s.yScale * (v.y * r.rhw);
  r.z = s.zOffset + s.zScale * (v.z * r.rhw);
  for (int i = 0; i < kVaryingCount; ++i) r.v[i] = v.v[i];
  return r;
}

void ProjectLanes(const ClipVertex* in, int count, const ClipSpace& s, uint32_t refused, uint32_t* outside,
                  ScreenVertex* out) {
  // A whole group is built in registers; lanes past count take w = 1 and
  // are never written.
  Float4 x, y, z, w;
  if (count == kVertexLanes) {
    x = Float4{in[0].x, in[1].x, in[2].x, in[3].x};
    y = Float4{in[0].y, in[1].y, in[2].y, in[3].y};
    z = Float4{in[0].z, in[1].z, in[2].z, in[3].z};
    w = Float4{in[0].w, in[1].w, in[2].w, in[3].w};
  } else {
    x = y = z = Broadcast(0.0f);
    w = Broadcast(1.0f);
    for (int lane = 0; lane < count; ++lane) {
      x[lane] = in[lane].x;
      y[lane] = in[lane].y;
      z[lane] = in[lane].z;
      w[lane] = in[lane].w;
    }
  }
  // Distance() of each plane, in its order.
  const Float4 distances[7] = {x - s.guardLeft * w, s.guardRight * w - x, y - s.guardBottom * w,
                               s.guardTop * w - y,  z,                    w - z,
                               w - kMinimumW};
  Mask4 bits = Mask4{0, 0, 0, 0};
  for (int plane = 0; plane < 7; ++plane)
    if (s.activePlanes & (1u << plane)) bits |= ~(distances[plane] >= 0) & static_cast<int32_t>(1u << plane);
  const Float4 rhw = 1.0f / w;
  const Float4 sx = s.xOffset + s.xScale * (x * rhw);
  const Float4 sy = s.yOffset + s.yScale * (y * rhw);
  const Float4 sz = s.zOffset + s.zScale * (z * rhw);
  for (int lane = 0; lane < count; ++lane) {
    outside[lane] = static_cast<uint32_t>(bits[lane]) & refused;
    if ((outside[lane] & planes::kPositiveW) != 0) continue;
    ScreenVertex& r = out[lane];
    r.rhw = rhw[lane];
    r.x = sx[lane];
    r.y = sy[lane];
    r.z = sz[lane];
    std::memcpy(r.v, in[lane].v, sizeof r.v);
  }
}

}  // namespace soft::render
