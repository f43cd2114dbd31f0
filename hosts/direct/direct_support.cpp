#include "hosts/direct/direct_support.h"

#include <cmath>
#include <cstdint>
#include <cstring>

D3DCOLORVALUE Colour(float r, float g, float b, float a) {
  D3DCOLORVALUE colour;
  colour.r = r;
  colour.g = g;
  colour.b = b;
  colour.a = a;
  return colour;
}

DWORD PackColour(float r, float g, float b) {
  const auto channel = [](float value) { return static_cast<DWORD>(std::lround(value * 255.0f)) & 0xFF; };
  return 0xFF000000 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// The engine's camera looks along +x with z up; with no yaw or roll its view
// is the pitch about y and the axis swap to Direct3D's x right, y up, z ahead.
D3DMATRIX CameraView(const float* position, float pitch) {
  const float c = std::cos(-pitch), s = std::sin(-pitch);
  D3DMATRIX m{};
  m._12 = s, m._13 = c;
  m._21 = -1;
  m._32 = c, m._33 = -s;
  m._41 = position[1];
  m._42 = -(m._12 * position[0] + m._32 * position[2]);
  m._43 = -(m._13 * position[0] + m._33 * position[2]);
  m._44 = 1;
  return m;
}

D3DMATRIX Projection(float zoom, float width, float height) {
  D3DMATRIX m{};
  m._11 = 2.0f * zoom;
  m._22 = 2.0f * zoom * (width / height);
  m._33 = kFarPlane / (kFarPlane - kNearPlane);
  m._34 = 1.0f;
  m._43 = (-kFarPlane * kNearPlane) / (kFarPlane - kNearPlane);
  return m;
}

DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

// The x87 control word as the device leaves it at each frame's start:
// single precision, round to nearest, every exception masked.
void UseSinglePrecision() {
#if defined(__i386__)
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  const uint16_t wanted = static_cast<uint16_t>((word & ~0x0F3F) | 0x003F);
  if (wanted != word) __asm__ volatile("fldcw %0" : : "m"(wanted));
#endif
}
