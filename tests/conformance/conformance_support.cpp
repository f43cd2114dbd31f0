#include "tests/conformance/conformance_support.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace conformance {

std::string Format(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

bool Check::Result(const char* what, HRESULT got, HRESULT expected) {
  if (got == expected) return true;
  Fail(Format("%s: 0x%08X, expected 0x%08X", what, static_cast<unsigned>(static_cast<uint32_t>(got)),
              static_cast<unsigned>(static_cast<uint32_t>(expected))));
  return false;
}

bool Check::True(const char* what, bool condition) {
  if (!condition) Fail(what);
  return condition;
}

bool Check::Equal(const char* what, unsigned long got, unsigned long expected) {
  if (got == expected) return true;
  Fail(Format("%s: %lu (0x%lX), expected %lu (0x%lX)", what, got, got, expected, expected));
  return false;
}

bool Check::Near(const char* what, float got, float expected, float tolerance) {
  if (std::fabs(got - expected) <= tolerance) return true;
  Fail(Format("%s: %g, expected %g within %g", what, got, expected, tolerance));
  return false;
}

bool Check::Colour(const char* what, uint32_t got, uint32_t expected, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int difference = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(difference) > tolerance) {
      Fail(Format("%s: 0x%06X, expected 0x%06X within %d", what, static_cast<unsigned>(got & 0xFFFFFF),
                  static_cast<unsigned>(expected & 0xFFFFFF), tolerance));
      return false;
    }
  }
  return true;
}

namespace {

DDPIXELFORMAT Rgb(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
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

}  // namespace

DDPIXELFORMAT Xrgb8888() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0); }
DDPIXELFORMAT Argb8888() { return Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000); }
DDPIXELFORMAT Rgb565() { return Rgb(16, 0xF800, 0x07E0, 0x001F, 0); }

DDPIXELFORMAT Depth16() {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_ZBUFFER;
  format.dwZBufferBitDepth = 16;
  format.dwZBitMask = 0xFFFF;
  return format;
}

D3DMATRIX Identity() {
  D3DMATRIX matrix{};
  matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1.0f;
  return matrix;
}

D3DCOLORVALUE ColourValue(float r, float g, float b, float a) {
  D3DCOLORVALUE value{};
  value.dvR = r;
  value.dvG = g;
  value.dvB = b;
  value.dvA = a;
  return value;
}

Scene::~Scene() {
  for (auto object = made_.rbegin(); object != made_.rend(); ++object) (*object)->Release();
  if (device != nullptr) device->Release();
  if (depth != nullptr) depth->Release();
  if (target != nullptr) target->Release();
  if (direct3D != nullptr) direct3D->Release();
  if (directDraw != nullptr) directDraw->Release();
}

bool Scene::OpenDirectDraw() {
  void* made = nullptr;
  if (!check_.Result("DirectDrawCreateEx", DirectDrawCreateEx(nullptr, &made, IID_IDirectDraw7, nullptr), DD_OK))
    return false;
  directDraw = static_cast<IDirectDraw7*>(made);
  if (!check_.Result("SetCooperativeLevel", directDraw->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK))
    return false;
  void* direct3DMade = nullptr;
  if (!check_.Result("QueryInterface(IID_IDirect3D7)", directDraw->QueryInterface(IID_IDirect3D7, &direct3DMade),
                     S_OK))
    return false;
  direct3D = static_cast<IDirect3D7*>(direct3DMade);
  return true;
}

bool Scene::OpenDevice(DWORD depthBits) {
  if (directDraw == nullptr && !OpenDirectDraw()) return false;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = kTargetSize;
  desc.dwHeight = kTargetSize;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  desc.ddpfPixelFormat = Xrgb8888();
  if (!check_.Result("CreateSurface(render target)", directDraw->CreateSurface(&desc, &target, nullptr), DD_OK))
    return false;
  if (depthBits != 0) {
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    desc.ddpfPixelFormat = Depth16();
    if (!check_.Result("CreateSurface(depth)", directDraw->CreateSurface(&desc, &depth, nullptr), DD_OK)) return false;
    if (!check_.Result("AddAttachedSurface(depth)", target->AddAttachedSurface(depth), DD_OK)) return false;
  }
  if (!check_.Result("CreateDevice", direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3D_OK))
    return false;
  D3DMATRIX identity = Identity();
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
  D3DVIEWPORT7 viewport{0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
  device->SetViewport(&viewport);
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, depthBits != 0 ? D3DZB_TRUE : D3DZB_FALSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  return true;
}

IDirectDrawSurface7* Scene::MakeSurface(DWORD caps, DWORD caps2, DWORD width, DWORD height,
                                        const DDPIXELFORMAT& format) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = caps;
  desc.ddsCaps.dwCaps2 = caps2;
  desc.ddpfPixelFormat = format;
  IDirectDrawSurface7* surface = nullptr;
  if (!check_.Result("CreateSurface", directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK)) return nullptr;
  made_.push_back(surface);
  return surface;
}

IDirectDrawSurface7* Scene::MakeTexture(DWORD width, DWORD height, const DDPIXELFORMAT& format) {
  return MakeSurface(DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE, width, height, format);
}

IDirect3DVertexBuffer7* Scene::MakeVertexBuffer(DWORD fvf, DWORD count, DWORD caps) {
  D3DVERTEXBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwCaps = caps;
  desc.dwFVF = fvf;
  desc.dwNumVertices = count;
  IDirect3DVertexBuffer7* buffer = nullptr;
  if (!check_.Result("CreateVertexBuffer", direct3D->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK)) return nullptr;
  made_.push_back(buffer);
  return buffer;
}

uint32_t Scene::Pixel(DWORD x, DWORD y) { return ReadPixel32(target, x, y); }

void Scene::ClearTarget(D3DCOLOR colour) {
  check_.Result("Clear(target)", device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
}

uint32_t ReadPixel32(IDirectDrawSurface7* surface, DWORD x, DWORD y) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (surface->Lock(nullptr, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEADBEEF;
  const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch;
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  surface->Unlock(nullptr);
  return pixel & 0xFFFFFF;
}

uint16_t ReadPixel16(IDirectDrawSurface7* surface, DWORD x, DWORD y) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (surface->Lock(nullptr, &desc, DDLOCK_READONLY | DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEAD;
  const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch;
  const uint16_t pixel = reinterpret_cast<const uint16_t*>(row)[x];
  surface->Unlock(nullptr);
  return pixel;
}

bool FillPixels32(IDirectDrawSurface7* surface, const std::vector<uint32_t>& pixels) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(desc.lpSurface) + static_cast<std::size_t>(y) * desc.lPitch);
    for (DWORD x = 0; x < desc.dwWidth; ++x) row[x] = pixels[(y * desc.dwWidth + x) % pixels.size()];
  }
  return surface->Unlock(nullptr) == DD_OK;
}

std::vector<ScreenVertex> ScreenQuad(float x0, float y0, float x1, float y1, float z, DWORD diffuse,
                                     DWORD specular) {
  return {{x0, y0, z, 1.0f, diffuse, specular},
          {x1, y0, z, 1.0f, diffuse, specular},
          {x0, y1, z, 1.0f, diffuse, specular},
          {x1, y1, z, 1.0f, diffuse, specular}};
}

std::vector<ColourVertex> ColourQuad(float x0, float y0, float x1, float y1, float z, DWORD diffuse) {
  return {{x0, y1, z, diffuse}, {x1, y1, z, diffuse}, {x0, y0, z, diffuse}, {x1, y0, z, diffuse}};
}

}  // namespace conformance
