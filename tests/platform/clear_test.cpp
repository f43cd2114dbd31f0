#include <string>
#include <vector>

#include "tests/platform/device3d_fixture.h"

namespace {

class ClearTest : public Device3DFixture {
 protected:
  struct Box {
    LONG left, top, right, bottom;
    // Half-open, as rectangles are in Direct3D: {4, 2, 6, 3} holds x 4 and 5 on row 2 only, and a
    // box with left equal to right holds nothing.
    bool Contains(DWORD x, DWORD y) const {
      return LONG(x) >= left && LONG(x) < right && LONG(y) >= top && LONG(y) < bottom;
    }
  };

  // Every pixel of a surface: `inside` within one of the boxes, `outside` elsewhere.
  static void ExpectPixels(IDirectDrawSurface7* surface, const std::vector<Box>& boxes, uint32_t inside,
                           uint32_t outside) {
    // The assertion leaves only this function, so a bad surface gives one message for its first
    // wrong pixel and the calling test goes on.
    for (DWORD y = 0; y < kHeight; ++y) {
      for (DWORD x = 0; x < kWidth; ++x) {
        bool in = false;
        // With no boxes `in` stays false, so an empty list asks for `outside` on the whole
        // surface.
        for (const Box& box : boxes) in = in || box.Contains(x, y);
        ASSERT_EQ(PixelAt(surface, x, y), in ? inside : outside) << "at " << x << "," << y;
      }
    }
  }

  static constexpr Box kWhole = {0, 0, LONG(kWidth), LONG(kHeight)};
};

TEST_F(ClearTest, TargetGetsTheColourInItsPixelFormat) {
  struct Case {
    const char* what;
    DDPIXELFORMAT format;
    D3DCOLOR colour;
    uint32_t pixel;
  };
  // In 5-6-5, red 0xFF becomes 0xF800 and blue 0xFF becomes 0x001F, together 0xF81F. With an alpha
  // bit, opaque green is 0x8000 | 0x03E0 = 0x83E0, while alpha 0 leaves that bit clear.
  const Case cases[] = {
      {"5-6-5", Rgb565(), 0xFFFF00FF, 0xF81F},
      {"X8R8G8B8 drops alpha", Xrgb8888(), 0x80FF00FF, 0x00FF00FF},
      {"1-5-5-5 keeps alpha", soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 0xFF00FF00, 0x83E0},
      {"1-5-5-5 without alpha", soft::MakeRgbFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000), 0x00FF0000, 0x7C00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* target = MakeTarget(c.format);
    IDirect3DDevice7* device = MakeDevice(target);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.colour, 1.0f, 0), D3D_OK);
    ExpectPixels(target, {kWhole}, c.pixel, 0);
  }
}

TEST_F(ClearTest, RectanglesAreCutToTheViewport) {
  IDirectDrawSurface7* target = MakeTarget();
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  // A blue background, 0x001F in 5-6-5, tells pixels the later clears skip from pixels never
  // written. It fills the whole target because no viewport has been set yet.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0), D3D_OK);
  ExpectPixels(target, {kWhole}, 0x001F, 0);

  D3DVIEWPORT7 viewport = {4, 2, 8, 4, 0.0f, 1.0f};  // x 4..12, y 2..6
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  // The inner braces are needed because each D3DRECT member is a union.
  D3DRECT rects[] = {
      {{0}, {0}, {6}, {3}},     // its corner inside
      {{10}, {5}, {20}, {20}},  // reaching beyond the viewport and the target
      {{7}, {0}, {7}, {8}},     // empty
      {{0}, {7}, {16}, {8}},    // outside the viewport
  };
  soft::ClearTrace();
  ASSERT_EQ(device->Clear(4, rects, D3DCLEAR_TARGET, 0xFFFFFF, 1.0f, 0), D3D_OK);
  // The trace keeps the rectangles as given, before they are cut.
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.Clear(count=4, rects={0,0,6,3}{10,5,20,20}{7,0,7,8}{0,7,16,8}, "
            "flags=D3DCLEAR_TARGET, colour=0xFFFFFF, z=1, stencil=0) -> D3D_OK");
  // Cut to x 4..12 and y 2..6, {0,0,6,3} leaves {4,2,6,3} and {10,5,20,20} leaves {10,5,12,6}; the
  // other two leave nothing.
  ExpectPixels(target, {{4, 2, 6, 3}, {10, 5, 12, 6}}, 0xFFFF, 0x001F);

  // Without rectangles: exactly the viewport.
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000, 1.0f, 0), D3D_OK);
  ExpectPixels(target, {{4, 2, 12, 6}}, 0xF800, 0x001F);
}

// As on Windows: a null pointer clears the viewport whatever the count, and
// a count of 0 with rectangles clears nothing.
TEST_F(ClearTest, TheRectanglePointerDecidesNotTheCount) {
  IDirectDrawSurface7* target = MakeTarget();
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  D3DRECT corner = {{0}, {0}, {4}, {4}};
  ASSERT_EQ(device->Clear(0, &corner, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0), D3D_OK);
  ExpectPixels(target, {}, 0, 0);
  ASSERT_EQ(device->Clear(2, nullptr, D3DCLEAR_TARGET, 0x0000FF, 1.0f, 0), D3D_OK);
  ExpectPixels(target, {kWhole}, 0x001F, 0);
}

TEST_F(ClearTest, DepthIsScaledToTheBitsOfTheDepthFormat) {
  struct Case {
    DWORD depthBits, stencilBits;
    float z;
    uint32_t pixel;
  };
  // Depth is z times the largest value, rounded to nearest: 0.25 * 65535 = 16383.75 gives 0x4000,
  // and 0.5 * 0xFFFFFF gives 0x800000. A float cannot hold 0xFFFFFFFF exactly, so the 32-bit case
  // at z = 1 also catches a scale that overflows.
  const Case cases[] = {
      {16, 0, 1.0f, 0xFFFF},     {16, 0, 0.25f, 0x4000},      {16, 0, 0.0f, 0},
      {24, 8, 0.5f, 0x00800000}, {24, 8, 1.0f, 0x00FFFFFF},   {32, 0, 1.0f, 0xFFFFFFFF},
      {32, 0, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depthBits << " bits, z=" << c.z);
    IDirectDrawSurface7* target = MakeTarget();
    IDirectDrawSurface7* depth = AttachDepth(target, c.depthBits, c.stencilBits);
    IDirect3DDevice7* device = MakeDevice(target);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFFFFFF, c.z, 0), D3D_OK);
    ExpectPixels(depth, {kWhole}, c.pixel, 0);
    ExpectPixels(target, {}, 0, 0);  // the colour goes nowhere without D3DCLEAR_TARGET
  }
}

// In a 24-bit depth with 8 stencil bits, each clear writes only its own bits.
TEST_F(ClearTest, DepthAndStencilClearsKeepEachOthersBits) {
  IDirectDrawSurface7* target = MakeTarget();
  IDirectDrawSurface7* depth = AttachDepth(target, 24, 8);
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  soft::ClearTrace();
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x0, 1.0f, 0x5A),
            D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DDevice7#1.Clear(count=0, rects=null, flags=D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER|D3DCLEAR_STENCIL, "
            "colour=0x0, z=1, stencil=90) -> D3D_OK");
  ExpectPixels(depth, {kWhole}, 0x5AFFFFFF, 0);

  D3DRECT corner = {{0}, {0}, {4}, {4}};
  // The stencil argument 0 must be ignored without D3DCLEAR_STENCIL, so 0x5A stays in the top byte
  // while the depth below it becomes 0x800000.
  ASSERT_EQ(device->Clear(1, &corner, D3DCLEAR_ZBUFFER, 0x0, 0.5f, 0), D3D_OK);
  ExpectPixels(depth, {{0, 0, 4, 4}}, 0x5A800000, 0x5AFFFFFF);

  // Over the corner's right half and beyond; only 8 bits of the value are kept.
  D3DRECT right = {{2}, {0}, {16}, {8}};
  // 0x1C3 is cut to 0xC3, and the z of 0.0 must have no effect without D3DCLEAR_ZBUFFER.
  ASSERT_EQ(device->Clear(1, &right, D3DCLEAR_STENCIL, 0x0, 0.0f, 0x1C3), D3D_OK);
  // The two overlapping rectangles leave four different values, more than ExpectPixels can tell
  // apart. On row 0, x 0..1 is 0x5A800000, x 2..3 is 0xC3800000 and the rest is 0xC3FFFFFF.
  for (DWORD y = 0; y < kHeight; ++y) {
    for (DWORD x = 0; x < kWidth; ++x) {
      const uint32_t stencil = x >= 2 ? 0xC3000000 : 0x5A000000;
      const uint32_t z = x < 4 && y < 4 ? 0x800000 : 0xFFFFFF;
      ASSERT_EQ(PixelAt(depth, x, y), stencil | z) << "at " << x << "," << y;
    }
  }
}

TEST_F(ClearTest, RefusedClearsWriteNothing) {
  struct Case {
    const char* what;
    DWORD depthBits, stencilBits;
    DWORD flags;
    DWORD count;
    HRESULT result;
  };
  const Case cases[] = {
      {"depth without a depth buffer", 0, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, D3DERR_ZBUFFER_NOTPRESENT},
      {"stencil without a depth buffer", 0, 0, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0,
       D3DERR_STENCILBUFFER_NOTPRESENT},
      {"stencil without stencil bits", 16, 0, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0,
       D3DERR_STENCILBUFFER_NOTPRESENT},
      {"no flags", 16, 0, 0, 0, DDERR_INVALIDPARAMS},
      {"an unknown flag", 16, 0, D3DCLEAR_TARGET | 0x8, 0, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IDirectDrawSurface7* target = MakeTarget();
    IDirectDrawSurface7* depth = AttachDepth(target, c.depthBits, c.stencilBits);
    IDirect3DDevice7* device = MakeDevice(target);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Clear(c.count, nullptr, c.flags, 0xFFFFFF, 1.0f, 0xFF), c.result);
    ExpectPixels(target, {}, 0, 0);
    if (depth != nullptr) ExpectPixels(depth, {}, 0, 0);
  }

  IDirectDrawSurface7* target = MakeTarget();
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  soft::FailCall("IDirect3DDevice7::Clear", 1, DDERR_GENERIC);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF, 1.0f, 0), DDERR_GENERIC);
  ExpectPixels(target, {}, 0, 0);
  soft::LoseAllSurfaces();
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFF, 1.0f, 0), DDERR_SURFACELOST);
  ExpectPixels(target, {}, 0, 0);
}

}  // namespace
