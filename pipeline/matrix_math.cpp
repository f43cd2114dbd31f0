/*
 * Builds, multiplies and converts the matrices. A 4x3 matrix is twelve floats, row by row, with an
 * implied fourth column of (0, 0, 0, 1) that the conversions write out.
 */
#include "pipeline/matrix_math.h"

#include <cmath>

namespace {

float& At(Matrix43& m, int row, int column) { return m.m[row * 3 + column]; }
float At(const Matrix43& m, int row, int column) { return m.m[row * 3 + column]; }
// Counts through the sixteen floats from _11, which lie row by row: row 3, column 0 is element 12,
// _41.
float& At(D3DMATRIX& m, int row, int column) { return (&m._11)[row * 4 + column]; }
float At(const D3DMATRIX& m, int row, int column) { return (&m._11)[row * 4 + column]; }

Matrix43 Rows(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2) {
  return Matrix43{{a0, a1, a2, b0, b1, b2, c0, c1, c2, 0, 0, 0}};
}

}  // namespace

Matrix43 Multiply(const Matrix43& a, const Matrix43& b) {
  Matrix43 product{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) {
      float sum = At(a, i, 0) * At(b, 0, j) + At(a, i, 1) * At(b, 1, j) + At(a, i, 2) * At(b, 2, j);
      // Only row 3 has the implied 1, so only it takes on b's translation: x offsets 1 and 2
      // combine to 3.
      if (i == 3) sum += At(b, 3, j);
      At(product, i, j) = sum;
    }
  return product;
}

Matrix43 Translation(float x, float y, float z) { return Matrix43{{1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z}}; }

Matrix43 RotationZ(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Rows(c, s, 0, -s, c, 0, 0, 0, 1);
}

// A positive angle turns x towards z; the cyclic pattern of the other two rotations would turn z
// towards x.
Matrix43 RotationY(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Rows(c, 0, s, 0, 1, 0, -s, 0, c);
}

Matrix43 RotationX(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Rows(1, 0, 0, 0, c, s, 0, -s, c);
}

Matrix43 ScreenScale(float s) { return Rows(1, 0, 0, 0, s, 0, 0, 0, s); }

D3DMATRIX ToWorldTransform(const Matrix43& m) {
  D3DMATRIX out{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) At(out, row, column) = At(m, row, column);
    At(out, row, 3) = row == 3 ? 1.0f : 0.0f;
  }
  return out;
}

D3DMATRIX ToViewTransform(const Matrix43& m) {
  D3DMATRIX out{};
  for (int row = 0; row < 4; ++row) {
    // With the identity, (5, 2, 1) becomes (-2, 1, 5). The single negation also flips handedness.
    At(out, row, 0) = -At(m, row, 1);
    At(out, row, 1) = At(m, row, 2);
    At(out, row, 2) = At(m, row, 0);
    At(out, row, 3) = row == 3 ? 1.0f : 0.0f;
  }
  return out;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX product{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += At(a, i, k) * At(b, k, j);
      At(product, i, j) = sum;
    }
  return product;
}
