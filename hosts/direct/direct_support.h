// What the direct program's scenes share: colours, matrices and the camera
// as the device builds them, pixel formats, and the device's x87 setting.
#pragma once

#include "platform/platform.h"

// The device's near and far planes.
inline constexpr float kNearPlane = 1.0f;
inline constexpr float kFarPlane = 400.0f;

// Mipmap levels only where the 3D device filters between them and enough
// texture memory is free, as the device decides.
inline constexpr DWORD kMipmapMemoryFloor = 0x300000;
inline constexpr DWORD kMipmapFilterCaps = D3DPTFILTERCAPS_MIPNEAREST | D3DPTFILTERCAPS_MIPLINEAR |
                                           D3DPTFILTERCAPS_LINEARMIPNEAREST | D3DPTFILTERCAPS_LINEARMIPLINEAR;

D3DCOLORVALUE Colour(float r, float g, float b, float a = 1.0f);
// An opaque 0xAARRGGBB of channels in [0, 1], rounded.
DWORD PackColour(float r, float g, float b);
DWORD FloatBits(float value);
D3DMATRIX Identity();
// The view of the engine's camera at a position with a pitch (no yaw or roll).
D3DMATRIX CameraView(const float* position, float pitch);
D3DMATRIX Projection(float zoom, float width, float height);
DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha);
// The x87 control word as the device leaves it at each frame's start.
void UseSinglePrecision();
