#include "support/screen_projection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>


namespace {

constexpr float kFocalScale = 256.0f;
constexpr int64_t kScreenLimit = 8192;

int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Rounds half away from zero; values beyond int32 saturate and NaN gives 0,
// so that no float-to-integer conversion leaves the range.
int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(
      std::round(std::clamp(value, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX))));
}

float CentreX(const ViewVolume& v) { return (v.left + v.right) / 2; }
float CentreY(const ViewVolume& v) { return (v.top + v.bottom) / 2; }

}  // namespace

int32_t ProjectToPixels(const Matrix43& m, const IntPair& centre, const Vector3* points, IntPair* out, uint32_t n) {
  int32_t outside = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Vector3 q;
    points[i].Transform(q, m);
    // Depth keeps 8 fractional bits and the numerators 16, so the quotient carries a factor of
    // 256: q = (2, 1, 0) gives depth 512, and 65536 / -512 puts the point 128 pixels below
    // centre.x.
    const int32_t depth = RoundToInt32(q.x * 65536.0) >> 8;
    // Depth 0 divides by -1 instead, and the 64-bit type can hold INT32_MIN / -1.
    const int64_t divisor = depth == 0 ? -1 : -static_cast<int64_t>(depth);
    const int64_t screenX = centre.x + RoundToInt32(q.y * 65536.0) / divisor;
    const int64_t screenY = centre.y + RoundToInt32(q.z * 65536.0) / divisor;
    out[i].Set(SaturateToInt32(screenX), SaturateToInt32(screenY));
    const bool offScreen =
        screenX >= kScreenLimit || screenX <= -kScreenLimit || screenY >= kScreenLimit || screenY <= -kScreenLimit;
    // The negated test also counts a NaN depth; counted points still get coordinates in out.
    if (!(q.x > 0.5f) || offScreen) ++outside;
  }
  return outside;
}

float* ProjectToVertices(const Matrix43& m, const ViewVolume& v, uint32_t n, const Vector3* points, float* out) {
  const float centreX = CentreX(v), centreY = CentreY(v);
  for (uint32_t i = 0; i < n; ++i, out += kFloatsPerVertex) {
    Vector3 q;
    points[i].Transform(q, m);
    const float w = 1.0f / -q.x;
    out[0] = q.y * w * kFocalScale + centreX;
    out[1] = q.z * w * kFocalScale + centreY;
    out[2] = (q.x - v.nearPlane) / (v.farPlane - v.nearPlane);
    out[3] = 0.25f;
  }
  return out;
}

void ProjectPointsNearClipped(const Matrix43& m, const ViewVolume& v, uint32_t n, const Vector3* points, Vector3* out) {
  const float centreX = CentreX(v), centreY = CentreY(v);
  for (uint32_t i = 0; i < n; ++i) {
    Vector3 q;
    points[i].Transform(q, m);
    if (q.x >= v.nearPlane) {
      out[i] = {centreX - kFocalScale * q.y / q.x, centreY - kFocalScale * q.z / q.x, q.x};
    } else {
      out[i].z = 0;
    }
  }
}

bool ProjectSegmentNearClipped(const Matrix43& m, const ViewVolume& v, const Vector3& a, const Vector3& b, Vector3& out,
                               IntPair& screenA, const IntPair& screenB) {
  Vector3 qb;
  b.Transform(qb, m);
  if (qb.x < v.nearPlane) return false;
  Vector3 qa;
  a.Transform(qa, m);
  const float t = (v.nearPlane - qa.x) / (qb.x - qa.x);
  const float clippedY = qa.y + (qb.y - qa.y) * t;
  const float clippedZ = qa.z + (qb.z - qa.z) * t;

  const double towardsX = static_cast<double>(static_cast<int64_t>(screenB.x) - screenA.x) * t;
  const double towardsY = static_cast<double>(static_cast<int64_t>(screenB.y) - screenA.y) * t;
  screenA.Set(SaturateToInt32(static_cast<int64_t>(screenA.x) + RoundToInt32(towardsX)),
              SaturateToInt32(static_cast<int64_t>(screenA.y) + RoundToInt32(towardsY)));

  out = {CentreX(v) - kFocalScale * clippedY / v.nearPlane, CentreY(v) - kFocalScale * clippedZ / v.nearPlane,
         v.nearPlane};
  return true;
}
