// A frame the host drew, read back from the locked back buffer: the
// triangles it drew, each with its corners' colours, and the clear colour
// everywhere else.
#pragma once

#include "report.h"

struct ScreenPoint {
  float x;
  float y;
};

// Colours are 0xAARRGGBB; Gouraud shading interpolates them across the
// triangle, so a flat-coloured triangle has one colour everywhere.
struct DrawnTriangle {
  const char* name;
  ScreenPoint corners[3];
  uint32 colours[3];
};

// Engine vertex format 0x01A: transformed position, diffuse and specular.
inline constexpr uint32 kScreenVertexFormat = 0x01A;
struct ScreenVertex {
  float x;
  float y;
  float z;
  float rhw;
  uint32 diffuse;
  uint32 specular;
};
static_assert(sizeof(ScreenVertex) == 24);

// The triangle's corners as pre-transformed vertices halfway into the depth
// range, without specular colour.
void screen_vertices(const DrawnTriangle& t, ScreenVertex (&out)[3]);

// Per channel, in 8-bit units.
inline constexpr uint32 kDrawnColourTolerance = 16;

// One check per triangle: every pixel whose centre lies more than 1.5
// pixels inside it has its interpolated colour; and one for the rest:
// every pixel more than 1.5 pixels outside all of them is black. Pixels
// nearer an edge are left to the rasterizer's rules. Triangles must not
// overlap.
void check_drawn_frame(Report& report, const TextureDesc& locked, const DrawnTriangle* triangles, uint32 count,
                       const char* file = __builtin_FILE(), uint32 line = __builtin_LINE());

// A host copy of a frame, each pixel as 0x00RRGGBB in 8-bit channels.
// Room for frames up to 1024 x 768.
inline constexpr uint32 kMaxFramePixels = 1024 * 768;
struct FrameCopy {
  uint32 width;
  uint32 height;
  uint32 rgb[kMaxFramePixels];
};

// False, leaving out untouched, when the frame does not fit.
bool copy_frame(const TextureDesc& locked, FrameCopy& out);

// A rectangle of a frame, right and bottom excluded.
struct FrameRegion {
  const char* name;
  uint32 left;
  uint32 top;
  uint32 right;
  uint32 bottom;
};

// The largest difference of one channel between the two frames inside the
// region (the whole frame when region is null), over the part both frames
// have: a window can come back from full screen with another size.
uint32 largest_difference(const FrameCopy& a, const FrameCopy& b, const FrameRegion* region = nullptr);
