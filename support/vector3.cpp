#include "support/vector3.h"

#include <cmath>
#include <cstddef>

#include "support/angle.h"

namespace {

// Shared by PushOutside and PullHalfway: d = point - centre, and whether the
// point is strictly inside the sphere, each |component| first. The length
// is computed in double so that tiny offsets do not underflow to 0.
bool InsideSphere(const Vector3& point, const Vector3& centre, float radius, Vector3& d, double& length) {
  d = {point.x - centre.x, point.y - centre.y, point.z - centre.z};
  // The comparison is negated so that a NaN component counts as outside. A radius of zero or less
  // ends here too, with length left as the caller set it.
  if (!(std::fabs(d.x) < radius && std::fabs(d.y) < radius && std::fabs(d.z) < radius)) return false;
  length = std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z);
  // The box test alone is too generous: with radius 5 the offset (4, 4, 0) passes it, but its
  // length of about 5.66 fails here.
  return length < radius;
}

float Yaw(const Vector3& v) { return WrapAngle(std::atan2(v.y, v.x)); }

}  // namespace

Vector3& Vector3::Scale(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

Vector3& Vector3::DivideBy(float s) { return Scale(1.0f / s); }

Vector3& Vector3::ScaleByRatio(float a, float b) { return Scale(a / b); }

Vector3& Vector3::ScaledCopy(Vector3& out, float a, float b) const {
  out = *this;
  return out.ScaleByRatio(a, b);
}

Vector3& Vector3::ScaleEach(float sx, float sy, float sz) {
  x *= sx;
  y *= sy;
  z *= sz;
  return *this;
}

float Vector3::Dot(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }

Vector3& Vector3::Cross(Vector3& out, const Vector3& other) const {
  const Vector3 product{y * other.z - z * other.y, z * other.x - x * other.z, x * other.y - y * other.x};
  out = product;
  return out;
}

// Elements 0-2, 3-5 and 6-8 are the images of the x, y and z axes, and 9-11 the translation.
Vector3& Vector3::Transform(Vector3& out, const Matrix43& m) const {
  const float* e = m.m;
  const Vector3 image{e[0] * x + e[3] * y + e[6] * z + e[9], e[1] * x + e[4] * y + e[7] * z + e[10],
                      e[2] * x + e[5] * y + e[8] * z + e[11]};
  out = image;
  return out;
}

Vector3& Vector3::RotateZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Held back in a temporary because the y line still needs the old x.
  const float newX = c * x - s * y;
  y = c * y + s * x;
  x = newX;
  return *this;
}

Vector3& Vector3::RotateY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float newX = c * x - s * z;
  z = c * z + s * x;
  x = newX;
  return *this;
}

Vector3& Vector3::RotateX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float newY = c * y - s * z;
  z = c * z + s * y;
  y = newY;
  return *this;
}

float& Vector3::Elevation(float& out) const {
  Vector3 level = *this;
  // With the heading turned away, x holds the horizontal length: (3, 4, 5) becomes about (5, 0,
  // 5), an elevation of pi/4.
  level.RotateZ(WrapAngle(-Yaw(*this)));
  out = WrapAngle(std::atan2(level.z, level.x));
  return out;
}

Vector3& Vector3::Tilt(float angle) {
  // Read before the first turn, which destroys it. For (0, 2, 0) and a quarter turn, the steps
  // give about (2, 0, 0), then (0, 0, 2).
  const float yaw = Yaw(*this);
  return RotateZ(WrapAngle(-yaw)).RotateY(angle).RotateZ(yaw);
}

// The axis is turned onto +x (by -yaw about z, then -pitch about y), the
// turn is made about x, and the two first turns are undone.
Vector3& Vector3::RotateAboutAxis(const Vector3& axis, float angle) {
  // Only the direction of axis matters, not its length. Both angles are taken before this vector
  // changes, so axis may be this vector.
  const float yaw = std::atan2(axis.y, axis.x);
  Vector3 level = axis;
  level.RotateZ(WrapAngle(-yaw));
  const float pitch = std::atan2(level.z, level.x);
  return RotateZ(WrapAngle(-yaw))
      .RotateY(WrapAngle(-pitch))
      .RotateX(WrapAngle(angle))
      .RotateY(WrapAngle(pitch))
      .RotateZ(WrapAngle(yaw));
}

Vector3& Vector3::ProjectOntoPlane(const Vector3& a, const Vector3& b) {
  // Both products must be complete before x is overwritten.
  const float alongA = Dot(a), alongB = Dot(b);
  x = alongA * a.x + alongB * b.x;
  y = alongA * a.y + alongB * b.y;
  z = alongA * a.z + alongB * b.z;
  return *this;
}

Vector3& Vector3::PushOutside(const Vector3& centre, float radius) {
  Vector3 d;
  double length = 0;
  if (!InsideSphere(*this, centre, radius, d, length)) return *this;
  // The centre has no direction to move along, and the division below would be by zero.
  if (length == 0) {
    x += radius;
    return *this;
  }
  // Above 1 for a point inside: radius 10 and offset (3, 0, 4) give 2, hence (6, 0, 8).
  const double scale = radius / length;
  x = static_cast<float>(centre.x + d.x * scale);
  y = static_cast<float>(centre.y + d.y * scale);
  z = static_cast<float>(centre.z + d.z * scale);
  return *this;
}

Vector3& Vector3::PullHalfway(const Vector3& centre, float radius, const Vector3& offset) {
  Vector3 d;
  double length = 0;
  if (!InsideSphere(*this, centre, radius, d, length)) return *this;
  x = centre.x + d.x * 0.5f + offset.x;
  y = centre.y + d.y * 0.5f + offset.y;
  z = centre.z + d.z * 0.5f + offset.z;
  return *this;
}

void TransformPoints(const Matrix43& m, int32_t n, const Vector3* source, Vector3* destination) {
  for (int32_t i = 0; i < n; ++i) source[i].Transform(destination[i], m);
}

void ExpandPoints(uint32_t n, const Vector3* source, float* destination) {
  // Vertex i starts at float 8i and the points still unread end before float 3i, so going
  // backwards overwrites none of them. Testing before decrementing lets the unsigned index stop
  // after 0.
  for (uint32_t i = n; i-- > 0;) {
    const Vector3 point = source[i];
    float* vertex = destination + static_cast<std::size_t>(i) * kFloatsPerVertex;
    vertex[0] = point.x;
    vertex[1] = point.y;
    vertex[2] = point.z;
  }
}
