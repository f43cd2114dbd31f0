// Engine-visible description of an image, and the record the device keeps
// for each image it made. The engine holds the record's address as a handle.
#pragma once

#include <cstdint>

#include "platform/platform.h"

class CGFXD3DDevice;

// Kind tags of device-allocated records; destruction overwrites them.
inline constexpr uint32_t kTextureRecordTag = 0x45975201;
inline constexpr uint32_t kDestroyedRecordTag = 0xCACACACA;

// The engine's filter levels, each needing more of the 3D device than the
// one below it; any other value is never supported.
enum class TextureFilter : int32_t {
  Default = 0,          // linear magnification and minification, no mip levels
  Linear = 1,
  MipNearest = 2,
  LinearMipLinear = 3,
};

// How the engine means to use a new texture; any value but Dynamic is static.
enum class TextureUsage : int32_t {
  Static = 0,
  Dynamic = 1,
};

struct TextureDesc {
  uint32_t width;
  uint32_t height;
  uint32_t bitsPerPixel;   // 8: palette indexed; otherwise an RGB format
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
  uint32_t colorKey;       // raw pixel value; 0xFFFFFFFF: none
  int32_t pitch;           // -1 while not locked
  void* bits;              // first pixel while locked
  uint32_t* colorTable;    // the record's own 256 colours, when set
};

struct TextureRecord {
  IDirectDrawSurface7* surface;
  IDirectDrawSurface7* lockedSurface;
  IDirectDrawSurface7* textureSurface;
  IDirectDrawPalette* palette;
  TextureDesc desc;
  uint32_t tag;
  CGFXD3DDevice* device;
  uint32_t bindCount;
};

// One pixel format the 3D device can sample.
struct TextureFormat {
  uint32_t bitsPerPixel;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
};

struct TextureFormatList {
  TextureFormat* entries;
  uint32_t count;
};
