// Fixed-point products and quotients, and float ratios.
//
// Float divisions in the vector and projection helpers are plain IEEE
// divisions: a zero divisor gives an infinity or NaN, which a caller that
// rejects non-finite values sees. With the exception masks that BeginFrame
// loads (and the SSE default) such a division raises a flag and traps nothing.
#pragma once

#include <cstdint>

// (a * b) >> 16 of the unsigned 64-bit product (16.16 fixed point), kept to
// its low 32 bits as the uint32 result implies.
uint32_t FixedMul(uint32_t a, uint32_t b);

// (a << 27) / b of the unsigned 64-bit dividend. A quotient that does not fit
// in 32 bits saturates at 0xFFFFFFFF, and a zero divisor, the limit of ever
// smaller ones, saturates likewise.
uint32_t FixedDiv(uint32_t a, uint32_t b);

// (b / c) * a.
float ScaleRatio(float a, float b, float c);
