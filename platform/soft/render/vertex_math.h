// The vertex stage's arithmetic: three-component vectors one vertex at a
// time, and the same operations on four vertices at once (Float4, the
// compiler's vector extension), each lane computing exactly the float the
// one-vertex form computes, in the same order. Square roots and divisions
// are IEEE in both forms, so the two agree bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace soft::render {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Color4 {
  float r = 0, g = 0, b = 0, a = 0;
};

inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Scale(const Vec3& a, float s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
inline float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Normalize(const Vec3& a) {
  const float length = Length(a);
  return length > 0 ? Scale(a, 1.0f / length) : a;
}
inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

inline constexpr int kVertexLanes = 4;

// Four floats, one per vertex, and the mask of a comparison (all bits set
// where it holds). Passed by reference where not inlined: by value their
// ABI depends on the target's vector registers.
using Float4 [[gnu::vector_size(16)]] = float;
using Mask4 [[gnu::vector_size(16)]] = int32_t;
static_assert(sizeof(Float4) == kVertexLanes * sizeof(float));

[[gnu::always_inline]] inline Float4 Broadcast(float value) { return Float4{value, value, value, value}; }

[[gnu::always_inline]] inline Float4 LoadLanes(const float* from) {
  Float4 v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void StoreLanes(float* to, const Float4& v) { std::memcpy(to, &v, sizeof v); }

// a where the mask holds, b elsewhere, bit for bit.
[[gnu::always_inline]] inline Float4 Select(const Mask4& mask, const Float4& a, const Float4& b) {
  return reinterpret_cast<Float4>((mask & reinterpret_cast<Mask4>(a)) | (~mask & reinterpret_cast<Mask4>(b)));
}

[[gnu::always_inline]] inline bool AnyLane(const Mask4& mask) {
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

[[gnu::always_inline]] inline bool AllLanes(const Mask4& mask) {
  return (mask[0] & mask[1] & mask[2] & mask[3]) == -1;
}

[[gnu::always_inline]] inline Float4 SqrtLanes(const Float4& v) {
#if defined(__SSE__)
  return reinterpret_cast<Float4>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
  return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Vec3 of four vertices.
struct Vec3Lanes {
  Float4 x, y, z;
};

[[gnu::always_inline]] inline Float4 Dot(const Vec3Lanes& a, const Vec3Lanes& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
[[gnu::always_inline]] inline Vec3Lanes Add(const Vec3Lanes& a, const Vec3Lanes& b) {
  return Vec3Lanes{a.x + b.x, a.y + b.y, a.z + b.z};
}
[[gnu::always_inline]] inline Vec3Lanes Scale(const Vec3Lanes& a, const Float4& s) {
  return Vec3Lanes{a.x * s, a.y * s, a.z * s};
}
[[gnu::always_inline]] inline Vec3Lanes Normalize(const Vec3Lanes& a) {
  const Float4 length = SqrtLanes(Dot(a, a));
  const Float4 inverse = 1.0f / length;
  const Mask4 positive = length > 0;
  if (AllLanes(positive)) return Vec3Lanes{a.x * inverse, a.y * inverse, a.z * inverse};
  return Vec3Lanes{Select(positive, a.x * inverse, a.x), Select(positive, a.y * inverse, a.y),
                   Select(positive, a.z * inverse, a.z)};
}
[[gnu::always_inline]] inline Vec3Lanes Broadcast(const Vec3& v) {
  return Vec3Lanes{Broadcast(v.x), Broadcast(v.y), Broadcast(v.z)};
}

}  // namespace soft::render
