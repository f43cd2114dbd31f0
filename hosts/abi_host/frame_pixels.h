// Frames the host draws and reads back from the locked back buffer: the
// camera its world points are placed for, the draws, the lock, and the
// checks of what the frame shows (the triangles drawn, each with its
// corners' colours, and the clear colour everywhere else).
#pragma once

#include "engine_device.h"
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

// Engine primitive type 0; the indices draw up to six vertices in order.
inline constexpr int32 kTriangleList = 0;
inline constexpr uint16 kListIndices[] = {0, 1, 2, 3, 4, 5};

// DrawIndexedVertices of `count` vertices (at most six) as a triangle list
// in their order; answers the device's answer, false for more vertices.
bool draw_triangle_list(CGFXDevice* device, uint32 vertexFormat, const void* vertices, uint32 count);

// The camera of the host's frames: SetCamera at the origin without rotation
// (looking along the engine's x axis, y to the left, z up) at the zoom, over
// a full viewport of the size.
struct FrameCamera {
  float width;
  float height;
  float zoom;
};

// The engine point at `distance` ahead that the camera shows at the screen
// point: the library's projection (x scaled by 2 zoom, y by 2 zoom times
// the aspect) solved for it.
void world_point(const FrameCamera& camera, float screenX, float screenY, float distance, float (&out)[3]);

// The back-buffer record locked for the length of a scope to read the frame
// just drawn; the record and its lock are one check.
class LockedBackBuffer {
 public:
  LockedBackBuffer(Report& report, CGFXDevice* device, const char* file = __builtin_FILE(),
                   uint32 line = __builtin_LINE());
  ~LockedBackBuffer();
  LockedBackBuffer(const LockedBackBuffer&) = delete;
  LockedBackBuffer& operator=(const LockedBackBuffer&) = delete;

  bool locked() const { return locked_; }
  // The locked frame; only while locked().
  const TextureDesc& frame() const { return frame_; }

 private:
  CGFXDevice* device_;
  TextureRecord* record_;
  bool locked_;
  TextureDesc frame_{};
};

// Present answers true; then the window's messages are handled.
void present_frame(Report& report, CGFXDevice* device, const char* file = __builtin_FILE(),
                   uint32 line = __builtin_LINE());
