// Renderer tests draw through soft::render::Renderer with a DeviceState they
// set and pixel memory they own: a target and an optional depth buffer
// (a Canvas) and pre-transformed or untransformed vertices.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/d3d/device3d_state.h"
#include "platform/soft/ddraw/pixel_format.h"
#include "platform/soft/render/renderer.h"

namespace render_test {

// Supplies the pixel formats, pixel memory, vertices and fixture that renderer tests share. A
// Buffer owns bytes and hands out a PixelView pointing into them; a Canvas pairs a colour Buffer
// with a depth Buffer that may be empty. RenderTest makes a DeviceState sized to the Canvas, and
// its Draw gathers vertices, views and an optional texture into one DrawInput for the Renderer.
// Tests then read the results back from the same memory.
inline DDPIXELFORMAT Xrgb8888() { return soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0); }
inline DDPIXELFORMAT Argb8888() { return soft::MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000); }
// Masks come in the order red, green, blue, alpha: 5, 6 and 5 bits here, and an alpha mask of 0
// for a format without alpha.
inline DDPIXELFORMAT Rgb565() { return soft::MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0); }
inline DDPIXELFORMAT Xrgb1555() { return soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0); }
inline DDPIXELFORMAT Argb1555() { return soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
inline DDPIXELFORMAT Argb4444() { return soft::MakeRgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000); }

// Float-valued states travel as the bits of the float, not as a converted integer: 1.0f becomes
// 0x3F800000.
inline DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

// Channel c (0 blue, 1 green, 2 red, 3 alpha) of a colour 0xAARRGGBB.
inline int ChannelOf(uint32_t argb, int c) { return static_cast<int>((argb >> (8 * c)) & 0xFF); }

// Memory for one picture: pixels of a format, rows of `pitch` bytes.
struct Buffer {
  // Each row is 4 bytes longer than its pixels need, so code that mistakes width * bytes for the
  // pitch reads the wrong place: 32 pixels of 4 bytes give a pitch of 132. The vector starts as
  // zeros.
  Buffer(int width, int height, const DDPIXELFORMAT& format)
      : width(width), height(height), format(format), bytes(static_cast<int>(soft::BytesPerPixel(format))),
        pitch(width * bytes + 4), memory(static_cast<std::size_t>(pitch) * height) {}
  // The view borrows memory, so the Buffer must outlive it and the vector must not be resized
  // meanwhile.
  soft::render::PixelView View() {
    soft::render::PixelView view;
    view.memory = memory.data();
    view.pitch = pitch;
    view.width = static_cast<DWORD>(width);
    view.height = static_cast<DWORD>(height);
    view.format = format;
    return view;
  }
  uint32_t Raw(int x, int y) const {
    return soft::ReadPixel(memory.data() + static_cast<std::size_t>(y) * pitch + x * bytes, bytes);
  }
  void SetRaw(int x, int y, uint32_t raw) {
    soft::WritePixel(memory.data() + static_cast<std::size_t>(y) * pitch + x * bytes, bytes, raw);
  }
  void FillRaw(uint32_t raw) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) SetRaw(x, y, raw);
  }
  int width, height;
  DDPIXELFORMAT format;
  // Members are initialised in the order declared here: pitch needs bytes, and memory needs pitch,
  // so this order must stay.
  int bytes;
  int pitch;
  std::vector<BYTE> memory;
};

// A render target with a depth buffer (none when depthFormat is null).
struct Canvas {
  // Without a depth format the depth Buffer is 0 x 0 with a stand-by 16-bit format, so ClearDepth
  // loops over no pixels.
  Canvas(int width, int height, const DDPIXELFORMAT& colorFormat = Xrgb8888(),
         const DDPIXELFORMAT* depthFormat = nullptr)
      : color(width, height, colorFormat),
        depth(depthFormat != nullptr ? width : 0, depthFormat != nullptr ? height : 0,
              depthFormat != nullptr ? *depthFormat : soft::MakeDepthFormat(16, 0)),
        hasDepth(depthFormat != nullptr) {}

  uint32_t Argb(int x, int y) const { return soft::UnpackColor(color.format, color.Raw(x, y)); }
  void Fill(uint32_t argb) { color.FillRaw(soft::PackColor(color.format, argb)); }
  void ClearDepth(float z, DWORD stencil = 0) { depth.FillRaw(soft::PackDepthStencil(depth.format, z, stencil)); }
  float Depth(int x, int y) const { return soft::UnpackDepth(depth.format, depth.Raw(x, y)); }
  DWORD Stencil(int x, int y) const { return soft::UnpackStencil(depth.format, depth.Raw(x, y)); }

  Buffer color;
  Buffer depth;
  bool hasDepth;
};

// D3DFVF_TLVERTEX.
struct TlVertex {
  // The field order must match the layout kTlFvf describes, since Draw hands these structs over as
  // raw bytes with sizeof as the stride.
  float x, y, z, rhw;
  DWORD diffuse;
  DWORD specular;
  float u, v;
};
inline constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

inline TlVertex Tl(float x, float y, DWORD diffuse = 0xFFFFFFFF, float z = 0.5f, float u = 0, float v = 0,
                   float rhw = 1.0f, DWORD specular = 0) {
  return TlVertex{x, y, z, rhw, diffuse, specular, u, v};
}

// Two triangles covering [x0, x1) x [y0, y1), clockwise, as a list.
inline std::vector<TlVertex> Rectangle(float x0, float y0, float x1, float y1, DWORD diffuse = 0xFFFFFFFF,
                                       float z = 0.5f) {
  // Both triangles share the diagonal from (x1, y0) to (x0, y1); u and v run from 0 to 1 across
  // the rectangle.
  return {Tl(x0, y0, diffuse, z, 0, 0), Tl(x1, y0, diffuse, z, 1, 0), Tl(x0, y1, diffuse, z, 0, 1),
          Tl(x1, y0, diffuse, z, 1, 0), Tl(x1, y1, diffuse, z, 1, 1), Tl(x0, y1, diffuse, z, 0, 1)};
}

class RenderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    soft::SetRenderThreads(0);
    soft::render::SetRasterizationEnabled(true);
  }

  // A device state for the canvas; depth testing on when it has a depth buffer.
  static soft::DeviceState StateFor(const Canvas& canvas) {
    return soft::DeviceState(static_cast<DWORD>(canvas.color.width), static_cast<DWORD>(canvas.color.height),
                             canvas.hasDepth);
  }

  template <class Vertex>
  void Draw(soft::DeviceState& state, Canvas& canvas, D3DPRIMITIVETYPE type, const std::vector<Vertex>& vertices,
            DWORD fvf, const std::vector<WORD>& indices = {}, const soft::render::TextureView* texture = nullptr) {
    soft::render::DrawInput input;
    input.type = type;
    // The input points into the caller's vector; a braced list at the call lives until the call
    // returns.
    input.vertices.data = reinterpret_cast<const BYTE*>(vertices.data());
    input.vertices.fvf = fvf;
    input.vertices.stride = sizeof(Vertex);
    input.vertices.count = static_cast<DWORD>(vertices.size());
    if (!indices.empty()) {
      input.indices = indices.data();
      input.indexCount = static_cast<DWORD>(indices.size());
    }
    input.target = canvas.color.View();
    if (canvas.hasDepth) input.depth = canvas.depth.View();
    input.textures[0] = texture;
    renderer_.Draw(state, input);
  }

  void DrawTl(soft::DeviceState& state, Canvas& canvas, D3DPRIMITIVETYPE type, const std::vector<TlVertex>& vertices,
              const soft::render::TextureView* texture = nullptr) {
    Draw(state, canvas, type, vertices, kTlFvf, {}, texture);
  }

  // GoogleTest builds a new fixture per test, so draws within one test share this renderer and
  // separate tests do not.
  soft::render::Renderer renderer_;
};

}  // namespace render_test
