// Transforms, the vertex blend state and the viewport as the 3D device
// keeps them.
#include <string>

#include "tests/platform/geometry_fixture.h"

namespace {

// Gives each test a device drawing to a 64 by 32 target. The two sides differ, so a check that
// mixes up width and height shows, and the viewport cases are built around these limits.
class TransformViewportTest : public GeometryFixture {
 protected:
  static constexpr DWORD kTargetWidth = 64;
  static constexpr DWORD kTargetHeight = 32;

  void SetUp() override {
    // The base fixture has to be set up first, since the surface and device are made with its
    // helpers.
    GeometryFixture::SetUp();
    device_ = MakeDevice(MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, Rgb565(), kTargetWidth,
                                     kTargetHeight));
    ASSERT_NE(device_, nullptr);
    // Drops the lines written by the setup. Object numbers are not restarted by this, and the
    // tests expect the device to be IDirect3DDevice7#1.
    soft::ClearTrace();
  }

  IDirect3DDevice7* device_ = nullptr;
};

// No two matrices share an element: a transform kept in another's place shows.
D3DMATRIX Distinct(DWORD seed) {
  D3DMATRIX m;
  // Walks the sixteen floats of the matrix from its first element. With seed 2 they are 200 to
  // 215; sixteen values never reach the next hundred, so different seeds share none.
  float* element = &m._11;
  for (int i = 0; i < 16; ++i) element[i] = static_cast<float>(seed * 100 + i);
  return m;
}

TEST_F(TransformViewportTest, EachTransformIsKeptOnItsOwn) {
  struct Case {
    D3DTRANSFORMSTATETYPE state;
    const char* name;
  };
  const Case cases[] = {
      {D3DTRANSFORMSTATE_WORLD, "D3DTRANSFORMSTATE_WORLD"},
      {D3DTRANSFORMSTATE_WORLD1, "D3DTRANSFORMSTATE_WORLD1"},
      {D3DTRANSFORMSTATE_WORLD2, "D3DTRANSFORMSTATE_WORLD2"},
      {D3DTRANSFORMSTATE_VIEW, "D3DTRANSFORMSTATE_VIEW"},
      {D3DTRANSFORMSTATE_PROJECTION, "D3DTRANSFORMSTATE_PROJECTION"},
  };
  for (const Case& c : cases) {
    D3DMATRIX matrix = Distinct(c.state);
    ASSERT_EQ(device_->SetTransform(c.state, &matrix), D3D_OK);
    // Only the start of the line is compared: the state's name and the first matrix element, which
    // is the state's number times 100 and is written without decimals.
    const std::string start = "IDirect3DDevice7#1.SetTransform(state=" + std::string(c.name) + ", matrix={{" +
                              std::to_string(c.state * 100) + ",";
    EXPECT_TRUE(soft::TraceLines().back().starts_with(start)) << soft::TraceLines().back();
  }
  // Reading back starts only after all the transforms are set; checking each one right after its
  // own call would miss a later one overwriting it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DMATRIX kept{};
    ASSERT_EQ(device_->GetTransform(c.state, &kept), D3D_OK);
    const D3DMATRIX expected = Distinct(c.state);
    // Comparing bytes is exact enough here, because the values are small whole numbers that are
    // stored and returned without arithmetic.
    EXPECT_EQ(std::memcmp(&kept, &expected, sizeof kept), 0);
  }
  // WORLD3 is not set above, so it must still be the identity. The matrix starts as zeros, so the
  // 1 in _11 can only have come from the device.
  D3DMATRIX unused{};
  ASSERT_EQ(device_->GetTransform(D3DTRANSFORMSTATE_WORLD3, &unused), D3D_OK);
  EXPECT_EQ(unused._11, 1.0f);
  EXPECT_EQ(unused._41, 0.0f);
}

TEST_F(TransformViewportTest, VertexBlendIsKept) {
  // Starts at a value other than the expected default, so the check proves that the call wrote its
  // answer.
  DWORD value = 0xFF;
  ASSERT_EQ(device_->GetRenderState(D3DRENDERSTATE_VERTEXBLEND, &value), D3D_OK);
  EXPECT_EQ(value, DWORD{D3DVBLEND_DISABLE});
  // Disabling comes last, so the step back from a weighted state to the default is covered too.
  for (DWORD blend : {D3DVBLEND_1WEIGHT, D3DVBLEND_2WEIGHTS, D3DVBLEND_3WEIGHTS, D3DVBLEND_DISABLE}) {
    SCOPED_TRACE(blend);
    ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_VERTEXBLEND, blend), D3D_OK);
    // The decimal digits can follow 0x because the blend values used here are all below ten.
    EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.SetRenderState(state=D3DRENDERSTATE_VERTEXBLEND, value=0x" +
                                             std::to_string(blend) + ") -> D3D_OK");
    ASSERT_EQ(device_->GetRenderState(D3DRENDERSTATE_VERTEXBLEND, &value), D3D_OK);
    EXPECT_EQ(value, blend);
  }
}

// Direct3D 7 refuses a viewport that does not lie within the render target
// with DDERR_INVALIDPARAMS and keeps the one it had.
TEST_F(TransformViewportTest, ViewportThatLeavesTheTargetIsRefused) {
  struct Case {
    const char* name;
    D3DVIEWPORT7 viewport;
    HRESULT result;
  };
  // The corner case ends exactly on the limits: 60 + 4 = 64 and 30 + 2 = 32. In the wrapping cases
  // a 32-bit sum would look harmless, as 0xFFFFFFFF + 2 gives 1 and 1 + 0xFFFFFFFF gives 0, so the
  // range check must not rely on that sum.
  const Case cases[] = {
      {"whole target", {0, 0, kTargetWidth, kTargetHeight, 0.0f, 1.0f}, D3D_OK},
      {"touching the bottom right corner", {60, 30, 4, 2, 0.25f, 0.5f}, D3D_OK},
      {"one pixel too wide", {0, 0, kTargetWidth + 1, kTargetHeight, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {"one pixel too tall", {0, 0, kTargetWidth, kTargetHeight + 1, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {"shifted past the right edge", {1, 0, kTargetWidth, 1, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {"shifted past the bottom edge", {0, 31, 1, 2, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {"x and width wrap around", {0xFFFFFFFF, 0, 2, 1, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
      {"y and height wrap around", {0, 1, 1, 0xFFFFFFFF, 0.0f, 1.0f}, DDERR_INVALIDPARAMS},
  };
  // Lies inside the target and differs from every case, so a viewport that was kept can be told
  // from one that was taken.
  const D3DVIEWPORT7 kept = {8, 4, 32, 16, 0.0f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DVIEWPORT7 before = kept;
    // Set again for each case, so that what an accepted case left behind does not carry over into
    // the next one.
    ASSERT_EQ(device_->SetViewport(&before), D3D_OK);
    D3DVIEWPORT7 asked = c.viewport;
    EXPECT_EQ(device_->SetViewport(&asked), c.result);
    D3DVIEWPORT7 now{};
    ASSERT_EQ(device_->GetViewport(&now), D3D_OK);
    const D3DVIEWPORT7& expected = c.result == D3D_OK ? c.viewport : kept;
    EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0);
  }
  // The loop has traced many calls; clearing leaves just the two refused ones for the full
  // comparison. Refused calls are traced with their arguments too.
  soft::ClearTrace();
  D3DVIEWPORT7 wide = {0, 0, kTargetWidth + 1, kTargetHeight, 0.0f, 1.0f};
  EXPECT_EQ(device_->SetViewport(&wide), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->SetViewport(nullptr), DDERR_INVALIDPARAMS);
  const std::vector<std::string> expected = {
      "IDirect3DDevice7#1.SetViewport(x=0, y=0, width=65, height=32, minZ=0, maxZ=1) -> DDERR_INVALIDPARAMS",
      "IDirect3DDevice7#1.SetViewport(viewport=null) -> DDERR_INVALIDPARAMS",
  };
  EXPECT_EQ(soft::TraceLines(), expected);
}

}  // namespace
