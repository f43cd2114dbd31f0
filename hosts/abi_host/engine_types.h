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

// Note that y comes before x.
struct ViewportDesc {
  uint32 y;
  uint32 x;
  uint32 width;
  uint32 height;
  float carried[4];  // the device stores and returns them
  float minZ;
  float maxZ;
  float nearPlane;
  float farPlane;
};

// Note the attenuation order: linear before constant.
struct LightDesc {
  int32 type;  // 0 directional, 1 point, 2 parallel point, 3 spot
  float direction[3];
  float position[3];
  float diffuse[3];
  float specular[3];
  float ambient[3];
  float coneAngle;
  float linearAttenuation;
  float constantAttenuation;
  float quadraticAttenuation;
  uint32 carried;
};

struct MaterialDesc {
  float emissive[3];
  float diffuse[3];
  float specular[3];
  float ambient[3];
  float power;
};

struct FogParameters {
  float start;
  float end;
  float red;
  float green;
  float blue;
};

// Note that the mask comes before the reference.
struct StencilParameters {
  int32 function;
  uint32 mask;
  uint32 reference;
  int32 failOperation;
  int32 zFailOperation;
  int32 passOperation;
};

struct TextureRecord;
struct VertexBufferRecord;
struct MaterialRecord;
struct LightRecord;

static_assert(sizeof(RECT) == 16);
static_assert(sizeof(DisplayMode) == 32);
static_assert(sizeof(DisplayModeList) == 8);
static_assert(sizeof(SurfaceInfo) == 20);
static_assert(sizeof(TextureDesc) == 44);
static_assert(sizeof(TextureFormat) == 20);
static_assert(sizeof(TextureFormatList) == 8);
static_assert(sizeof(VertexBufferDesc) == 20);
static_assert(sizeof(Matrix43) == 48);
static_assert(sizeof(ViewportDesc) == 48);
static_assert(sizeof(LightDesc) == 84);
static_assert(sizeof(MaterialDesc) == 52);
static_assert(sizeof(FogParameters) == 20);
static_assert(sizeof(StencilParameters) == 24);
