// Checks, objects and geometry the conformance cases share. Everything here
// uses only the DirectDraw 7 and Direct3D 7 API, so that the cases compile
// against the Windows headers and the project's own declarations alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace conformance {

// What a case found wrong; a case passes when it found nothing.
class Check {
 public:
  bool Result(const char* what, HRESULT got, HRESULT expected);
  bool True(const char* what, bool condition);
  bool Equal(const char* what, unsigned long got, unsigned long expected);
  bool Near(const char* what, float got, float expected, float tolerance);
  // 0x00RRGGBB colours, each channel within the tolerance.
  bool Colour(const char* what, uint32_t got, uint32_t expected, int tolerance);
  void Fail(const std::string& text) { failures_.push_back(text); }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  std::vector<std::string> failures_;
};

std::string Format(const char* format, ...);

DDPIXELFORMAT Xrgb8888();
DDPIXELFORMAT Argb8888();
DDPIXELFORMAT Rgb565();
DDPIXELFORMAT Depth16();
D3DMATRIX Identity();
D3DCOLORVALUE ColourValue(float r, float g, float b, float a);

constexpr DWORD kTargetSize = 64;

// A DirectDraw object cooperating with the window, its Direct3D object and,
// when asked, a 64x64 X8R8G8B8 render target with a 3D device on it. Every
// object made through it is released, newest first, when it goes.
class Scene {
 public:
  Scene(Check& check, HWND window) : check_(check), window_(window) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool OpenDirectDraw();
  // The device gets identity transforms, the whole target as viewport,
  // lighting, depth and culling off. depthBits 0 attaches no depth buffer.
  bool OpenDevice(DWORD depthBits = 0);

  // A surface released with the scene; null when refused (the result is checked).
  IDirectDrawSurface7* MakeSurface(DWORD caps, DWORD caps2, DWORD width, DWORD height, const DDPIXELFORMAT& format);
  IDirectDrawSurface7* MakeTexture(DWORD width, DWORD height, const DDPIXELFORMAT& format);
  IDirect3DVertexBuffer7* MakeVertexBuffer(DWORD fvf, DWORD count, DWORD caps = D3DVBCAPS_SYSTEMMEMORY);
  void Keep(IUnknown* object) { made_.push_back(object); }

  // The pixel of the render target, 0x00RRGGBB.
  uint32_t Pixel(DWORD x, DWORD y);
  void ClearTarget(D3DCOLOR colour);

  IDirectDraw7* directDraw = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* depth = nullptr;
  IDirect3DDevice7* device = nullptr;

 private:
  Check& check_;
  HWND window_;
  std::vector<IUnknown*> made_;
};

// Reads one 32-bit pixel of a surface (masked to 24 bits), or of a 16-bit one.
uint32_t ReadPixel32(IDirectDrawSurface7* surface, DWORD x, DWORD y);
uint16_t ReadPixel16(IDirectDrawSurface7* surface, DWORD x, DWORD y);
// Writes every pixel of a 32-bit surface through a lock.
bool FillPixels32(IDirectDrawSurface7* surface, const std::vector<uint32_t>& pixels);

// Pre-transformed vertices with both colours.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;

struct ScreenTexVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
constexpr DWORD kScreenTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColourVertex {
  float x, y, z;
  DWORD diffuse;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct NormalVertex {
  float x, y, z, nx, ny, nz;
  DWORD diffuse;
};
constexpr DWORD kNormalFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// A rectangle of pixels [x0, x1) x [y0, y1) as a four-vertex strip.
std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, float z, DWORD diffuse,
                                     DWORD specular = 0);
// A quad in model space over [x0, x1] x [y0, y1] at depth z.
std::vector<ColourVertex> ColourQuad(float x0, float y0, float x1, float y1, float z, DWORD diffuse);

}  // namespace conformance
