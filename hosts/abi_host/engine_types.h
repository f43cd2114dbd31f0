// The records and handles that cross the device interface, declared as the
// engine sees them: field order and 32-bit sizes are part of the contract.
// Records the engine only passes through are left opaque.
#pragma once

#include <stdint.h>

using int32 = int32_t;
using uint32 = uint32_t;
using uint16 = uint16_t;
using byte = unsigned char;

struct HWND__;
using HWND = HWND__*;
struct HDC__;
using HDC = HDC__*;

struct RECT {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

struct DisplayMode {
  uint32 bitsPerPixel;
  uint32 redMask;
  uint32 greenMask;
  uint32 blueMask;
  uint32 alphaMask;
  uint32 width;
  uint32 height;
  uint32 reserved;
};

struct DisplayModeList {
  DisplayMode* entries;
  int32 count;
};

struct SurfaceInfo {
  uint32 words[5];
};

struct TextureDesc {
  uint32 width;
  uint32 height;
  uint32 bitsPerPixel;
  uint32 redMask;
  uint32 greenMask;
  uint32 blueMask;
  uint32 alphaMask;
  uint32 colorKey;
  int32 pitch;
  void* bits;
  uint32* colorTable;
};

struct VertexBufferDesc {
  uint32 userData;
  uint32 usage;
  uint32 vertexCount;
  void* vertices;
  uint32 vertexFormat;
};

struct Matrix43 {
  float m[12];
};

struct D3DMATRIX {
  float m[16];
};

struct DDGAMMARAMP {
  uint16 red[256];
  uint16 green[256];
  uint16 blue[256];
};

// One pixel format the 3D device can sample; 8 bits is palette indexed.
struct TextureFormat {
  uint32 bitsPerPixel;
  uint32 redMask;
  uint32 greenMask;
  uint32 blueMask;
  uint32 alphaMask;
};

struct TextureFormatList {
  TextureFormat* entries;
  uint32 count;
};

struct TextureRecord;
struct VertexBufferRecord;
struct MaterialRecord;
struct MaterialDesc;
struct LightRecord;
struct LightDesc;
struct ViewportDesc;
struct FogParameters;
struct StencilParameters;

static_assert(sizeof(RECT) == 16);
static_assert(sizeof(DisplayMode) == 32);
static_assert(sizeof(DisplayModeList) == 8);
static_assert(sizeof(SurfaceInfo) == 20);
static_assert(sizeof(TextureDesc) == 44);
static_assert(sizeof(TextureFormat) == 20);
static_assert(sizeof(TextureFormatList) == 8);
static_assert(sizeof(VertexBufferDesc) == 20);
static_assert(sizeof(Matrix43) == 48);
