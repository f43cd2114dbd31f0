// A rectangle of integer coordinates; right and bottom lie outside it, so
// rectangles that only share an edge do not overlap.
#pragma once

#include <algorithm>
#include <cstdint>

// std::max and std::min are parenthesised: the Windows headers define
// macros of those names.
struct IntRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool Intersects(const IntRect& other) const {
    return (std::max)(left, other.left) < (std::min)(right, other.right) &&
           (std::max)(top, other.top) < (std::min)(bottom, other.bottom);
  }

  // Becomes the common part; it is empty (or inverted) when Intersects is false.
  IntRect& Intersect(const IntRect& other) {
    left = (std::max)(left, other.left);
    top = (std::max)(top, other.top);
    right = (std::min)(right, other.right);
    bottom = (std::min)(bottom, other.bottom);
    return *this;
  }
};
