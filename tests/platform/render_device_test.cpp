// Drawing through IDirect3DDevice7 on the software platform puts the
// renderer's pixels into the render target's and the depth buffer's memory,
// with the device's states and its stage-0 texture.
#include <vector>

#include "platform/soft/ddraw/pixel_format.h"
#include "tests/platform/device3d_fixture.h"

namespace {

// The member order has to follow the vertex format below, because DrawPrimitive receives no stride
// and derives the layout from the format flags: 16 bytes of position, 4 each of diffuse and
// specular, 8 of texture coordinates, 32 in all.
struct TlVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A clockwise quad over [0, 16) x [0, 8) as a strip, u and v from 0 to 1.
std::vector<TlVertex> Quad(DWORD diffuse, float z) {
  // Bottom-left, top-left, bottom-right, top-right: this order makes the strip's first triangle
  // clockwise on a screen whose y grows downwards.
  return {{0, 8, z, 1, diffuse, 0, 0, 1}, {0, 0, z, 1, diffuse, 0, 0, 0},
          {16, 8, z, 1, diffuse, 0, 1, 1}, {16, 0, z, 1, diffuse, 0, 1, 0}};
}

class RenderDeviceTest : public Device3DFixture {
 protected:
  // The rasterization switch is set through a free function and not on the device, and a failed
  // ASSERT leaves a test before it can switch it back on. Restoring it here keeps later tests
  // drawing.
  void TearDown() override {
    soft::SetRasterization(true);
    Device3DFixture::TearDown();
  }
  // Draws one quad inside its own scene and hands back the draw's result for the caller to assert.
  // The scene calls use EXPECT because a fatal ASSERT cannot be used in a function that returns a
  // value.
  HRESULT DrawQuad(IDirect3DDevice7* device, DWORD diffuse, float z) {
    std::vector<TlVertex> quad = Quad(diffuse, z);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    const HRESULT result = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kTlFvf, quad.data(), 4, 0);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    return result;
  }
};

// Three draws share one target: red at 0.5 passes against the cleared 1.0, green at 0.75 is
// rejected, and the same green draw succeeds once ZFUNC is ALWAYS. Only that state differs between
// the last two.
TEST_F(RenderDeviceTest, DrawPrimitiveWritesTheTargetAndTheDepthBuffer) {
  IDirectDrawSurface7* target = MakeTarget(Rgb565());
  IDirectDrawSurface7* depth = AttachDepth(target, 16, 0);
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
  ASSERT_EQ(DrawQuad(device, 0xFFFF0000, 0.5f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 3, 3), 0xF800u);
  EXPECT_EQ(PixelAt(depth, 3, 3), soft::PackDepthStencil(soft::MakeDepthFormat(16, 0), 0.5f, 0));
  // Behind it, the depth test keeps the first quad.
  ASSERT_EQ(DrawQuad(device, 0xFF00FF00, 0.75f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 3, 3), 0xF800u);
  // A state set through the device reaches the renderer.
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS), D3D_OK);
  ASSERT_EQ(DrawQuad(device, 0xFF00FF00, 0.75f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 3, 3), 0x07E0u);
}

// The two texels split the 16-pixel quad in half. Pixel 2 has u = 2 / 16 = 0.125 and hits the
// keyed texel, pixel 12 has u = 0.75 and hits the green one. The white diffuse leaves the texel
// colour unchanged.
TEST_F(RenderDeviceTest, TheStageTextureIsSampledWithItsColourKey) {
  IDirectDrawSurface7* target = MakeTarget(Xrgb8888());
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  IDirectDrawSurface7* texture = MakeSurface(DDSCAPS_TEXTURE, Rgb565(), 2, 1);
  ASSERT_NE(texture, nullptr);
  soft::Surface* texels = soft::Surface::From(texture);
  soft::WritePixel(texels->PixelAddress(0, 0), 2, 0xF81F);  // magenta: the key
  soft::WritePixel(texels->PixelAddress(1, 0), 2, 0x07E0);  // green
  DDCOLORKEY key{0xF81F, 0xF81F};
  ASSERT_EQ(texture->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(DrawQuad(device, 0xFFFFFFFF, 0.5f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 2, 4), 0x000000FFu);  // keyed: the clear colour stays
  EXPECT_EQ(PixelAt(target, 12, 4), 0x0000FF00u);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
}

TEST_F(RenderDeviceTest, WithRasterizationOffDrawsAreRecordedAndDrawNothing) {
  IDirectDrawSurface7* target = MakeTarget(Rgb565());
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  // Empties the record list first, since the test expects exactly one entry after its draw.
  soft::ClearDrawRecords();
  soft::SetRasterization(false);
  ASSERT_EQ(DrawQuad(device, 0xFFFFFFFF, 0.5f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 3, 3), 0u);
  ASSERT_EQ(soft::DrawRecords().size(), 1u);
  // A strip of 4 vertices makes 4 - 2 = 2 triangles.
  EXPECT_EQ(soft::DrawRecords()[0].primitiveCount, 2u);
  soft::SetRasterization(true);
  // The same draw now paints white, which shows that the switch, not the quad or the states, kept
  // the target empty before.
  ASSERT_EQ(DrawQuad(device, 0xFFFFFFFF, 0.5f), D3D_OK);
  EXPECT_EQ(PixelAt(target, 3, 3), 0xFFFFu);
}

}  // namespace
