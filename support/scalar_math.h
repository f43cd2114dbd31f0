// Fixed-point products and quotients, and float ratios.
//
// A float division by zero answers 0 throughout the vector and projection
// helpers: a degenerate input gives a finite result instead of infinities
// that would spread through every later step.
#pragma once

#include <cstdint>

// (a * b) >> 16 of the unsigned 64-bit product (16.16 fixed point), kept to
// its low 32 bits as the uint32 result implies.
uint32_t FixedMul(uint32_t a, uint32_t b);

// (a << 27) / b of the unsigned 64-bit dividend. A quotient that does not fit
// in 32 bits saturates at 0xFFFFFFFF, and a zero divisor, the limit of ever
// smaller ones, saturates likewise.
uint32_t FixedDiv(uint32_t a, uint32_t b);

// a / b, or 0 when b is 0.
inline float QuotientOrZero(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// (b / c) * a.
float ScaleRatio(float a, float b, float c);
