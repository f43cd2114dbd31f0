// Three-component float vectors: scaling, products, the engine's row-vector
// transform, rotations by angles in radians, and sphere tests; and the
// operations on arrays of points.
#pragma once

#include <cstdint>

#include "support/matrix43.h"

struct Vector3 {
  float x = 0;
  float y = 0;
  float z = 0;

  Vector3& Scale(float s);
  // Multiplies by 1 / s.
  Vector3& DivideBy(float s);
  // Multiplies by a / b.
  Vector3& ScaleByRatio(float a, float b);
  // out = this * (a / b).
  Vector3& ScaledCopy(Vector3& out, float a, float b) const;
  Vector3& ScaleEach(float sx, float sy, float sz);

  float Dot(const Vector3& other) const;
  // out = this x other; out may be this vector or other.
  Vector3& Cross(Vector3& out, const Vector3& other) const;
  // out = (x, y, z, 1) . m; out may be this vector.
  Vector3& Transform(Vector3& out, const Matrix43& m) const;

  // Right-handed turns about one axis: RotateZ takes x towards y, RotateY
  // x towards z, RotateX y towards z.
  Vector3& RotateZ(float angle);
  Vector3& RotateY(float angle);
  Vector3& RotateX(float angle);
  // The angle above the xy plane, in [-pi, pi].
  float& Elevation(float& out) const;
  // Turns the vector by angle within its own vertical plane (raising it for
  // a positive angle).
  Vector3& Tilt(float angle);
  // Turns the vector by angle about axis, right-handed.
  Vector3& RotateAboutAxis(const Vector3& axis, float angle);
  // this = (this . a) a + (this . b) b, for orthonormal a and b.
  Vector3& ProjectOntoPlane(const Vector3& a, const Vector3& b);

  // A point inside the sphere (strictly) moves onto it, away from the
  // centre; the centre itself moves by radius along +x. Others stay.
  Vector3& PushOutside(const Vector3& centre, float radius);
  // A point inside the sphere (strictly) moves to centre + half its offset
  // from the centre + offset. Others stay.
  Vector3& PullHalfway(const Vector3& centre, float radius, const Vector3& offset);
};

// destination[i] = source[i] transformed by m for i in 0..n-1; the arrays
// may be the same one.
void TransformPoints(const Matrix43& m, int32_t n, const Vector3* source, Vector3* destination);

// The vertices that the point helpers write: eight floats, of which the
// first three (ExpandPoints) or four (ProjectToVertices) are written.
inline constexpr int kFloatsPerVertex = 8;

// Copies each point into the first three floats of its vertex, from the
// last point to the first, so that the vertices may overlay the points.
void ExpandPoints(uint32_t n, const Vector3* source, float* destination);
