// Triangles are snapped to 24.8 fixed point; the edge functions are exact
// integers, and a pixel centre exactly on an edge belongs to the triangle
// only when the edge is a top edge (horizontal, the triangle below it) or a
// left edge. Pixel centres lie on integer coordinates, as Direct3D 7 puts
// them. Clockwise triangles on the screen are the front faces
// (D3DCULL_CCW, the default, culls the others).
//
// Lines step along their major axis over the pixels whose centres lie
// between the rounded end points; the last one is drawn when
// D3DRENDERSTATE_LASTPIXEL is TRUE. Points cover the pixel their position
// rounds to.
#include "platform/soft/render/setup.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) && defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace soft::render {
namespace {

constexpr int kColorVaryings[] = {kDiffuseR, kDiffuseG, kDiffuseB, kDiffuseA, kSpecularR, kSpecularG, kSpecularB};

// lrint in the current rounding mode; on x86-64 the one instruction lrintf
// runs, inline instead of a library call on every corner of every triangle.
int64_t Snap(float value) {
  const float scaled = value * static_cast<float>(kSubpixelOne);
#if defined(__SSE__) && defined(__x86_64__)
  return _mm_cvtss_si64(_mm_set_ss(scaled));
#else
  return static_cast<int64_t>(std::lrint(scaled));
#endif
}

// Screen positions the fixed point holds: 2^21 pixels either way, 2^29 in
// 24.8, so that twice a triangle's area (8 * 2^58 at most) and the edge
// functions fit in 64 bits. The guard band reaches 4096 pixels beyond the
// viewport; only pre-transformed vertices and clipping of huge values give
// more.
constexpr float kFixedPointLimit = 2097152.0f;
// Differences of two snapped corners fit 32 bits.
static_assert(2.0 * kFixedPointLimit * kSubpixelOne < 2147483648.0);

// A position that is not a number, infinite or beyond the fixed-point range
// (what pre-transformed vertices and extreme transforms can give, and what
// float clipping cannot bring into the guard band) has no fixed-point or
// pixel value: a primitive with such a corner is drawn nowhere. Direct3D 7
// leaves such positions undefined.
bool Drawable(const ScreenVertex& v) {
  return std::fabs(v.x) <= kFixedPointLimit && std::fabs(v.y) <= kFixedPointLimit;
}

// The pixel at or left of (FloorPixel) and at or right of (CeilPixel) a
// 24.8 position: a shift of a signed value rounds toward minus infinity.
int64_t FloorPixel(int64_t a) { return a >> kSubpixelBits; }
int64_t CeilPixel(int64_t a) { return -((-a) >> kSubpixelBits); }

int RoundToPixel(float value) { return static_cast<int>(std::floor(value + 0.5f)); }

constexpr bool IsColor(int varying) {
  for (int c : kColorVaryings)
    if (c == varying) return true;
  return false;
}

// The value of a varying at a vertex as the planes hold it.
float Stored(const SetupState& s, const ScreenVertex& v, const ScreenVertex& flat, int i) {
  const float value = (s.flat && IsColor(i)) ? flat.v[i] : v.v[i];
  return s.perspective ? value * v.rhw : value;
}

template <bool kWithSpecular, bool kWithFog, bool kWithTexture>
void SolidTriangle(const SetupState& s, const Scissor& scissor, const ScreenVertex* v[3], const ScreenVertex& flat,
                   int64_t X[3], int64_t Y[3], int64_t area2, std::vector<Primitive>& out) {
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  const int left = static_cast<int>(std::max<int64_t>(CeilPixel(minX), scissor.left));
  const int right = static_cast<int>(std::min<int64_t>(FloorPixel(maxX), scissor.right - 1));
  const int top = static_cast<int>(std::max<int64_t>(CeilPixel(minY), scissor.top));
  const int bottom = static_cast<int>(std::min<int64_t>(FloorPixel(maxY), scissor.bottom - 1));
  if (left > right || top > bottom) return;

  // Made in place: no copy of the primitive.
  Primitive& p = out.emplace_back();
  p.kind = PrimitiveKind::kTriangle;
  p.minX = left;
  p.maxX = right;
  p.minY = top;
  p.maxY = bottom;
  for (int e = 0; e < 3; ++e) {
    const int a = e, b = (e + 1) % 3;
    const int64_t dx = X[b] - X[a], dy = Y[b] - Y[a];
    // E = dx * (py - Ya) - dy * (px - Xa), positive inside.
    Edge& edge = p.edges[e];
    edge.a = -dy * kSubpixelOne;
    edge.cStep = dx * kSubpixelOne;
    edge.c0 = dy * X[a] - dx * Y[a];
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    edge.threshold = topLeft ? 0 : 1;
    edge.divisor = edge.stepQuotient = edge.stepRemainder = 0;
    if (edge.a != 0) {
      edge.divisor = edge.a > 0 ? edge.a : -edge.a;
      // cStep / |a| is dx / |dy|, both times kSubpixelOne: the quotient of
      // the differences themselves, which fit 32 bits, by a division that
      // costs far less than a 64-bit one.
      const auto quotient = static_cast<int32_t>(dx) / static_cast<int32_t>(dy > 0 ? dy : -dy);
      const bool inexact = static_cast<int64_t>(quotient) * (dy > 0 ? dy : -dy) != dx;
      edge.stepQuotient = (inexact && dx < 0) ? quotient - 1 : quotient;
      edge.stepRemainder = edge.cStep - edge.stepQuotient * edge.divisor;
    }
  }

  const double scale = 1.0 / static_cast<double>(kSubpixelOne);
  const double x0 = X[0] * scale, y0 = Y[0] * scale;
  const double x1 = X[1] * scale - x0, y1 = Y[1] * scale - y0;
  const double x2 = X[2] * scale - x0, y2 = Y[2] * scale - y0;
  const double area = static_cast<double>(area2) * scale * scale;
  // The planes computed, side by side: depth, 1/w, the diffuse colour, then
  // those of the other varyings the draw reads. The value of each at the
  // three vertices, then its gradients, all at once in a loop of constant
  // count that GCC vectorises; each is the same double expression
  // whichever planes are computed beside it.
  constexpr int kSpecularAt = 2 + 4;
  constexpr int kFogAt = kSpecularAt + (kWithSpecular ? 3 : 0);
  constexpr int kTextureAt = kFogAt + (kWithFog ? 1 : 0);
  constexpr int kComputed = kTextureAt + (kWithTexture ? 2 : 0);
  // Stored's choices made once a vertex: the colours from the flat source
  // or the vertex, times rhw under perspective.
  double at[3][kComputed];
  for (int k = 0; k < 3; ++k) {
    const ScreenVertex& vertex = *v[k];
    const ScreenVertex& colors = s.flat ? flat : vertex;
    const float rhw = vertex.rhw;
    auto store = [&](int to, const ScreenVertex& from, int first, int count) {
      if (s.perspective)
        for (int c = 0; c < count; ++c) at[k][to + c] = from.v[first + c] * rhw;
      else
        for (int c = 0; c < count; ++c) at[k][to + c] = from.v[first + c];
    };
    at[k][0] = vertex.z - s.zBias;
    at[k][1] = rhw;
    store(2, colors, kDiffuseR, 4);
    if constexpr (kWithSpecular) store(kSpecularAt, colors, kSpecularR, 3);
    if constexpr (kWithFog) store(kFogAt, vertex, kFog, 1);
    if constexpr (kWithTexture) store(kTextureAt, vertex, kTexU, 2);
  }
  double gx[kComputed], gy[kComputed];
  for (int j = 0; j < kComputed; ++j) {
    const double d1 = at[1][j] - at[0][j], d2 = at[2][j] - at[0][j];
    gx[j] = (d1 * y2 - d2 * y1) / area;
    gy[j] = (d2 * x1 - d1 * x2) / area;
  }
  auto plane = [&](int j) {
    return Plane{static_cast<float>(at[0][j]), static_cast<float>(gx[j]), static_cast<float>(gy[j])};
  };
  PrimitivePlanes& pl = p.planes;
  pl.ox = static_cast<float>(x0);
  pl.oy = static_cast<float>(y0);
  pl.perspective = s.perspective;
  pl.z = plane(0);
  pl.rhw = plane(1);
  // A plane no pixel stage of the draw reads is 0.
  constexpr Plane kUnread{0, 0, 0};
  for (int c = 0; c < 4; ++c) pl.v[kDiffuseR + c] = plane(2 + c);
  for (int c = 0; c < 3; ++c) {
    if constexpr (kWithSpecular)
      pl.v[kSpecularR + c] = plane(kSpecularAt + c);
    else
      pl.v[kSpecularR + c] = kUnread;
  }
  if constexpr (kWithFog)
    pl.v[kFog] = plane(kFogAt);
  else
    pl.v[kFog] = kUnread;
  for (int c = 0; c < 2; ++c) {
    if constexpr (kWithTexture)
      pl.v[kTexU + c] = plane(kTextureAt + c);
    else
      pl.v[kTexU + c] = kUnread;
  }
}

using SolidTriangleFunction = void (*)(const SetupState&, const Scissor&, const ScreenVertex* [3], const ScreenVertex&,
                                       int64_t[3], int64_t[3], int64_t, std::vector<Primitive>&);

// Indexed by specular + 2 * fog + 4 * texture.
constexpr SolidTriangleFunction kSolidTriangles[] = {
    &SolidTriangle<false, false, false>, &SolidTriangle<true, false, false>, &SolidTriangle<false, true, false>,
    &SolidTriangle<true, true, false>,   &SolidTriangle<false, false, true>, &SolidTriangle<true, false, true>,
    &SolidTriangle<false, true, true>,   &SolidTriangle<true, true, true>,
};

}  // namespace

void DeriveSetup(const DrawState& state, SetupState& s) {
  s.cullMode = state.renderState(D3DRENDERSTATE_CULLMODE);
  s.fillMode = state.renderState(D3DRENDERSTATE_FILLMODE);
  s.flat = state.renderState(D3DRENDERSTATE_SHADEMODE) == D3DSHADE_FLAT;
  s.perspective = state.renderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE) != FALSE;
  s.lastPixel = state.renderState(D3DRENDERSTATE_LASTPIXEL) != FALSE;
  s.zBias = static_cast<float>(std::min<DWORD>(state.renderState(D3DRENDERSTATE_ZBIAS), 16)) * kZBiasStep;
}

void SetVaryingsRead(VaryingSet read, SetupState& s) {
  auto any = [&](int first, int count) { return ((read >> first) & ((1u << count) - 1)) != 0; };
  s.specularPlanes = any(kSpecularR, 3);
  s.fogPlane = any(kFog, 1);
  s.texturePlanes = any(kTexU, 2);
}

void SetupTriangle(const SetupState& s, const Scissor& scissor, const ScreenVertex& v0, const ScreenVertex& v1,
                   const ScreenVertex& v2, const ScreenVertex& flat, std::vector<Primitive>& out) {
  if (!Drawable(v0) || !Drawable(v1) || !Drawable(v2)) return;
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = Snap(v[i]->x);
    Y[i] = Snap(v[i]->y);
  }
  int64_t area2 = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area2 == 0) return;
  const bool clockwise = area2 > 0;
  if ((s.cullMode == D3DCULL_CCW && !clockwise) || (s.cullMode == D3DCULL_CW && clockwise)) return;

  if (s.fillMode == D3DFILL_POINT) {
    for (const ScreenVertex* vertex : v) {
      ScreenVertex point = *vertex;
      if (s.flat)
        for (int c : kColorVaryings) point.v[c] = flat.v[c];
      SetupPoint(s, scissor, point, out);
    }
    return;
  }
  if (s.fillMode == D3DFILL_WIREFRAME) {
    for (int e = 0; e < 3; ++e) SetupLine(s, scissor, *v[e], *v[(e + 1) % 3], flat, false, out);
    return;
  }
  if (!clockwise) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area2 = -area2;
  }
  const int planes = (s.specularPlanes ? 1 : 0) + (s.fogPlane ? 2 : 0) + (s.texturePlanes ? 4 : 0);
  kSolidTriangles[planes](s, scissor, v, flat, X, Y, area2, out);
}

void SetupLine(const SetupState& s, const Scissor& scissor, const ScreenVertex& a, const ScreenVertex& b,
               const ScreenVertex& flat, bool lastPixel, std::vector<Primitive>& out) {
  if (!Drawable(a) || !Drawable(b)) return;
  Primitive p;
  p.kind = PrimitiveKind::kLine;
  const float dx = b.x - a.x, dy = b.y - a.y;
  p.xMajor = std::fabs(dx) >= std::fabs(dy);
  const float a0 = p.xMajor ? a.x : a.y, a1 = p.xMajor ? b.x : b.y;
  const float m0 = p.xMajor ? a.y : a.x;
  const float length = a1 - a0;
  p.major0 = a0;
  p.minor0 = m0;
  p.slope = length != 0 ? (p.xMajor ? dy : dx) / length : 0.0f;
  int first = RoundToPixel(a0), last = RoundToPixel(a1);
  if (!lastPixel) {
    if (first == last) return;
    last += last > first ? -1 : 1;
  }
  p.majorFirst = std::min(first, last);
  p.majorLast = std::max(first, last);

  const int minorA = RoundToPixel(m0), minorB = RoundToPixel(p.xMajor ? b.y : b.x);
  const int minMinor = std::min(minorA, minorB), maxMinor = std::max(minorA, minorB);
  p.minX = std::max(p.xMajor ? p.majorFirst : minMinor, scissor.left);
  p.maxX = std::min(p.xMajor ? p.majorLast : maxMinor, scissor.right - 1);
  p.minY = std::max(p.xMajor ? minMinor : p.majorFirst, scissor.top);
  p.maxY = std::min(p.xMajor ? maxMinor : p.majorLast, scissor.bottom - 1);
  if (p.minX > p.maxX || p.minY > p.maxY) return;

  PrimitivePlanes& pl = p.planes;
  pl.ox = a.x;
  pl.oy = a.y;
  pl.perspective = s.perspective;
  const float inverse = length != 0 ? 1.0f / length : 0.0f;
  auto plane = [&](float va, float vb) {
    const float gradient = (vb - va) * inverse;
    return p.xMajor ? Plane{va, gradient, 0} : Plane{va, 0, gradient};
  };
  pl.z = plane(a.z - s.zBias, b.z - s.zBias);
  pl.rhw = plane(a.rhw, b.rhw);
  for (int i = 0; i < kVaryingCount; ++i) pl.v[i] = plane(Stored(s, a, flat, i), Stored(s, b, flat, i));
  out.push_back(p);
}

void SetupPoint(const SetupState& s, const Scissor& scissor, const ScreenVertex& v, std::vector<Primitive>& out) {
  if (!Drawable(v)) return;
  Primitive p;
  p.kind = PrimitiveKind::kPoint;
  p.minX = p.maxX = RoundToPixel(v.x);
  p.minY = p.maxY = RoundToPixel(v.y);
  if (p.minX < scissor.left || p.minX >= scissor.right || p.minY < scissor.top || p.minY >= scissor.bottom) return;
  PrimitivePlanes& pl = p.planes;
  pl.ox = v.x;
  pl.oy = v.y;
  pl.perspective = s.perspective;
  pl.z = Plane{v.z - s.zBias, 0, 0};
  pl.rhw = Plane{v.rhw, 0, 0};
  for (int i = 0; i < kVaryingCount; ++i) pl.v[i] = Plane{s.perspective ? v.v[i] * v.rhw : v.v[i], 0, 0};
  out.push_back(p);
}

}  // namespace soft::render
