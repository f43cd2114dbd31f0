// Software projection of points onto the screen. Camera space has the
// engine's axes: x is the viewing distance, y and z the two screen
// directions; the focal scale is 256 pixels.
#pragma once

#include <cstdint>

#include "support/int_pair.h"
#include "support/matrix43.h"
#include "support/vector3.h"

// A screen rectangle and a depth range. The screen centre is
// ((left + right) / 2, (top + bottom) / 2).
struct ViewVolume {
  float left = 0;
  float top = 0;
  float nearPlane = 0;
  float right = 0;
  float bottom = 0;
  float farPlane = 0;
};

// Projects each point p (q = p . m) in 8-bit fixed point: out[i] = centre +
// (round(q.y * 65536) / -X, round(q.z * 65536) / -X) with X = round(q.x *
// 65536) >> 8 (a divisor of -1 when X is 0), truncating towards zero. out
// is written for every point; the result counts the points outside: q.x
// not above 0.5, or a coordinate at 8192 or more or at -8192 or less.
int32_t ProjectToPixels(const Matrix43& m, const IntPair& centre, const Vector3* points, IntPair* out, uint32_t n);

// Writes the first four floats of one vertex per point (see kFloatsPerVertex):
// screen x and y, depth (q.x - near) / (far - near) and 0.25. Answers the
// vertex after the last one written. A point at the eye's depth (q.x = 0)
// gets infinite or NaN screen coordinates, and a depth range of zero an
// infinite or NaN depth, so that a caller can reject it.
float* ProjectToVertices(const Matrix43& m, const ViewVolume& v, uint32_t n, const Vector3* points, float* out);

// For a point at or beyond the near plane out[i] = (screen x, screen y,
// q.x); for one in front of it only out[i].z is set, to 0.
void ProjectPointsNearClipped(const Matrix43& m, const ViewVolume& v, uint32_t n, const Vector3* points, Vector3* out);

// Clips the segment a-b, whose end b lies at or beyond the near plane, at
// that plane: out becomes the screen position of the clipped end a (x, y,
// near) and screenA moves towards screenB by the same fraction of the way.
// Answers false, changing nothing, when b lies in front of the near plane.
// A segment parallel to the near plane gives a fraction that is infinite or
// NaN; screenA then saturates or stays (NaN rounds to no move).
bool ProjectSegmentNearClipped(const Matrix43& m, const ViewVolume& v, const Vector3& a, const Vector3& b, Vector3& out,
                               IntPair& screenA, const IntPair& screenB);
