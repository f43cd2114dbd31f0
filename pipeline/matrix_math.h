// The engine's 4x3 matrices (row vectors, translation in row 3), the
// elementary matrices the camera is made of, and the two conversions to
// Direct3D's 4x4 matrices. Angle wrapping comes from the support library.
#pragma once

#include "pipeline/transform_types.h"
#include "platform/platform.h"
#include "support/angle.h"

// a . b: a is applied first.
Matrix43 Multiply(const Matrix43& a, const Matrix43& b);

Matrix43 Translation(float x, float y, float z);
Matrix43 RotationZ(float angle);
Matrix43 RotationY(float angle);
Matrix43 RotationX(float angle);
// diag(1, s, s): the two screen axes scaled.
Matrix43 ScreenScale(float s);

// World, WORLD1 and WORLD2: rows (m0, m1, m2, 0) ... (m9, m10, m11, 1).
D3DMATRIX ToWorldTransform(const Matrix43& m);
// The view changes axes: each row (a, b, c) becomes (-b, c, a, w), so
// engine forward is Direct3D z, engine left is -x and engine up is y.
D3DMATRIX ToViewTransform(const Matrix43& m);

// Row-major 4x4 product, a first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
