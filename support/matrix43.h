// The engine's 4x3 matrix: four rows of three, the images of the x, y and z
// axes, then the translation. Points are row vectors: p' = (x, y, z, 1) . M.
#pragma once

struct Matrix43 {
  float m[12];
};

inline constexpr Matrix43 kIdentity43{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
