// ProcessVertices: screen positions for known transforms and viewport, what
// it carries over, vertex blending, lit colours against the same vertices
// drawn, clip flags, and what Direct3D 7 refuses.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/platform/geometry_fixture.h"

namespace {

constexpr DWORD kSourceFvf = D3DFVF_XYZ;
constexpr DWORD kResultFvf = D3DFVF_XYZRHW;

struct Point {
  float x, y, z;
};

struct Screen {
  float x, y, z, rhw;
};

// Pixels to within 1e-4, depth and rhw to within 1e-6: float arithmetic
// of a few products and one division.
::testing::AssertionResult ScreenNear(const BYTE* vertex, const Screen& expected) {
  Screen got;
  std::memcpy(&got, vertex, sizeof got);
  if (std::fabs(got.x - expected.x) <= 1e-4f && std::fabs(got.y - expected.y) <= 1e-4f &&
      std::fabs(got.z - expected.z) <= 1e-6f && std::fabs(got.rhw - expected.rhw) <= 1e-6f)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ", " << got.rhw
                                       << "), expected (" << expected.x << ", " << expected.y << ", "
                                       << expected.z << ", " << expected.rhw << ")";
}

D3DMATRIX Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m = Identity();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

class ProcessVerticesTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    device_ = MakeDevice(MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, Rgb565(), 64, 32));
    ASSERT_NE(device_, nullptr);
  }

  void SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX matrix) {
    ASSERT_EQ(device_->SetTransform(state, &matrix), D3D_OK);
  }

  void SetViewport(D3DVIEWPORT7 viewport) { ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK); }

  IDirect3DDevice7* device_ = nullptr;
};

// world: move by (1, 0, 5); view: x twice as wide (applied after the world,
// so the move is widened too); projection: x by 2, y by 4, depth from
// near 1 to far 10 (Q = 10/9); viewport 32 x 16 at (8, 4), depth 0.25 to 0.75.
TEST_F(ProcessVerticesTest, ScreenPositionsForKnownTransformsAndViewport) {
  SetTransform(D3DTRANSFORMSTATE_WORLD, Translation(1, 0, 5));
  D3DMATRIX view = Identity();
  view._11 = 2;
  SetTransform(D3DTRANSFORMSTATE_VIEW, view);
  const float q = 10.0f / 9.0f;
  SetTransform(D3DTRANSFORMSTATE_PROJECTION, {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, q, 1, 0, 0, -q, 0});
  SetViewport({8, 4, 32, 16, 0.25f, 0.75f});

  // The buffers ProjectPoints of the library uses.
  IDirect3DVertexBuffer7* source = MakeBuffer(kSourceFvf, 4, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP);
  IDirect3DVertexBuffer7* result = MakeBuffer(kResultFvf, 6, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(result, nullptr);
  const Point points[] = {{99, 99, 99}, {0, 1, 0}, {-1, 0, -4}, {-1.5f, -0.5f, 5}};
  ASSERT_TRUE(Fill(source, points, sizeof points));
  const std::vector<BYTE> before(6 * 16, 0x5A);
  ASSERT_TRUE(Fill(result, before.data(), before.size()));

  soft::ClearTrace();
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 2, 3, source, 1, device_, D3DPV_DONOTCOPYDATA), D3D_OK);
  EXPECT_EQ(soft::TraceLines().back(),
            "IDirect3DVertexBuffer7#2.ProcessVertices(operations=D3DVOP_TRANSFORM, destIndex=2, count=3, "
            "source=IDirect3DVertexBuffer7#1, sourceIndex=1, device=IDirect3DDevice7#1, "
            "flags=D3DPV_DONOTCOPYDATA) -> D3D_OK");

  const std::vector<BYTE> after = Contents(result);
  // (0, 1, 0) -> world (1, 1, 5) -> view (2, 1, 5) -> clip (4, 4, 4Q, 5).
  EXPECT_TRUE(ScreenNear(&after[2 * 16], {8 + 16 + 0.8f * 16, 4 + 8 - 0.8f * 8, 0.25f + 0.8f * q * 0.5f, 0.2f}));
  // (-1, 0, -4) -> (0, 0, 1) on the near plane: the viewport's centre at minZ.
  EXPECT_TRUE(ScreenNear(&after[3 * 16], {24, 12, 0.25f, 1}));
  // (-1.5, -0.5, 5) -> world (-0.5, -0.5, 10) -> view (-1, -0.5, 10) on the far plane.
  EXPECT_TRUE(ScreenNear(&after[4 * 16], {24 - 0.2f * 16, 12 + 0.2f * 8, 0.75f, 0.1f}));
  EXPECT_EQ(std::vector<BYTE>(after.begin(), after.begin() + 32), std::vector<BYTE>(32, 0x5A));
  EXPECT_EQ(std::vector<BYTE>(after.begin() + 80, after.end()), std::vector<BYTE>(16, 0x5A));
}

// Without D3DPV_DONOTCOPYDATA the components both formats have come along;
// with it only the position is written.
TEST_F(ProcessVerticesTest, CarriesOverWhatBothFormatsHave) {
  struct Source {
    Point position;
    DWORD diffuse;
    float u, v;
  };
  struct Result {
    Screen position;
    DWORD diffuse;
    DWORD specular;
    float u, v;
  };
  IDirect3DVertexBuffer7* source = MakeBuffer(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 1);
  IDirect3DVertexBuffer7* result = MakeBuffer(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 1);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(result, nullptr);
  const Source input = {{0, 0, 0.5f}, 0xFF102030, 0.25f, 0.75f};
  ASSERT_TRUE(Fill(source, &input, sizeof input));

  for (DWORD flags : {0u, DWORD{D3DPV_DONOTCOPYDATA}}) {
    SCOPED_TRACE(flags);
    const Result untouched = {{-1, -1, -1, -1}, 0xAAAAAAAA, 0xBBBBBBBB, -1, -1};
    ASSERT_TRUE(Fill(result, &untouched, sizeof untouched));
    ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, source, 0, device_, flags), D3D_OK);
    Result output;
    std::memcpy(&output, Contents(result).data(), sizeof output);
    // Identity transforms: the centre of the whole 64 x 32 target, z as given.
    EXPECT_TRUE(ScreenNear(Contents(result).data(), {32, 16, 0.5f, 1}));
    const bool copied = flags == 0;
    EXPECT_EQ(output.diffuse, copied ? input.diffuse : untouched.diffuse);
    EXPECT_EQ(output.specular, untouched.specular);
    EXPECT_EQ(output.u, copied ? input.u : untouched.u);
    EXPECT_EQ(output.v, copied ? input.v : untouched.v);
  }
}

// With identity view and projection on a 64 x 32 viewport, screen x is
// 32 + 32 * world x; the worlds move x by 4, 8 and 16.
TEST_F(ProcessVerticesTest, BlendsBetweenTheWorldsByTheWeights) {
  SetTransform(D3DTRANSFORMSTATE_WORLD, Translation(4, 0, 0));
  SetTransform(D3DTRANSFORMSTATE_WORLD1, Translation(8, 0, 0));
  SetTransform(D3DTRANSFORMSTATE_WORLD2, Translation(16, 0, 0));
  struct Case {
    const char* name;
    DWORD fvf;
    DWORD blend;
    float weights[2];
    float worldX;  // of a vertex at x = -10
  };
  const Case cases[] = {
      {"blending off uses WORLD alone", D3DFVF_XYZB1, D3DVBLEND_DISABLE, {0.25f, 0}, -6},
      {"one weight: WORLD and WORLD1", D3DFVF_XYZB1, D3DVBLEND_1WEIGHT, {0.25f, 0}, -10 + 0.25f * 4 + 0.75f * 8},
      {"two weights: WORLD, WORLD1 and WORLD2", D3DFVF_XYZB2, D3DVBLEND_2WEIGHTS, {0.5f, 0.25f},
       -10 + 0.5f * 4 + 0.25f * 8 + 0.25f * 16},
      {"one weight of two the vertex has", D3DFVF_XYZB2, D3DVBLEND_1WEIGHT, {0.5f, 0.25f},
       -10 + 0.5f * 4 + 0.5f * 8},
      {"more weights asked than the vertex has", D3DFVF_XYZB1, D3DVBLEND_2WEIGHTS, {0.25f, 0},
       -10 + 0.25f * 4 + 0.75f * 8},
      {"a vertex without weights is not blended", D3DFVF_XYZ, D3DVBLEND_2WEIGHTS, {0, 0}, -6},
  };
  IDirect3DVertexBuffer7* result = MakeBuffer(kResultFvf, 1);
  ASSERT_NE(result, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device_->SetRenderState(D3DRENDERSTATE_VERTEXBLEND, c.blend), D3D_OK);
    IDirect3DVertexBuffer7* source = MakeBuffer(c.fvf, 1);
    ASSERT_NE(source, nullptr);
    const float vertex[5] = {-10, 0, 0.5f, c.weights[0], c.weights[1]};
    ASSERT_TRUE(Fill(source, vertex, soft::VertexStride(c.fvf)));
    ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, source, 0, device_, 0), D3D_OK);
    EXPECT_TRUE(ScreenNear(Contents(result).data(), {32 + 32 * c.worldX, 16, 0.5f, 1}));
  }
}

// Lit vertices: what ProcessVertices writes is what a draw of the same
// vertices puts on the target. Each case lights one triangle whose three
// vertices share a normal under directional lights, so the triangle is one
// colour; the pixel at its middle is read back from a 32-bit target.
// Tolerance: 1 of 255 per channel for the diffuse colour (the draw
// interpolates the vertex colour in float and rounds once, ProcessVertices
// rounds the same value once; an ulp across a rounding boundary is one
// step), 2 of 255 where the draw adds the specular colour (two colours each
// rounded once against their rounded sum).
TEST_F(ProcessVerticesTest, LitVerticesGetTheColourTheSameVerticesGetDrawn) {
  IDirectDrawSurface7* target = MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, Xrgb8888(), 64, 32);
  ASSERT_NE(target, nullptr);
  IDirect3DDevice7* device = MakeDevice(target);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), D3D_OK);

  struct Lit {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR
    Point position;
    float nx, ny, nz;
    DWORD diffuse, specular;
  };
  struct Processed {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR
    Screen position;
    DWORD diffuse, specular;
  };
  constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
  constexpr DWORD kProcessedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR;
  // Identity transforms: clip space is the position; the triangle covers
  // the middle of the 64 x 32 target, its normal half toward the eye.
  const float n[3] = {0.0f, 0.6f, -0.8f};
  auto vertex = [&](float x, float y) { return Lit{{x, y, 0.5f}, n[0], n[1], n[2], 0xFF3366CC, 0x80FFFFFF}; };
  const Lit vertices[3] = {vertex(-0.75f, -0.75f), vertex(0.0f, 0.75f), vertex(0.75f, -0.75f)};
  IDirect3DVertexBuffer7* source = MakeBuffer(kLitFvf, 3);
  IDirect3DVertexBuffer7* result = MakeBuffer(kProcessedFvf, 3);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(Fill(source, vertices, sizeof vertices));

  auto color = [](float r, float g, float b, float a = 1) { return D3DCOLORVALUE{{r}, {g}, {b}, {a}}; };
  D3DLIGHT7 key{};
  key.dltType = D3DLIGHT_DIRECTIONAL;
  key.dcvDiffuse = color(1, 0.75f, 0.5f);
  key.dcvSpecular = color(0.5f, 0.5f, 1);
  key.dcvAmbient = color(0.1f, 0.1f, 0.1f);
  key.dvDirection = D3DVECTOR{{0.3f}, {-0.4f}, {0.866f}};
  D3DLIGHT7 fill{};
  fill.dltType = D3DLIGHT_DIRECTIONAL;
  fill.dcvDiffuse = color(0.2f, 0.3f, 0.4f);
  fill.dvDirection = D3DVECTOR{{-0.5f}, {0}, {0.866f}};
  ASSERT_EQ(device->SetLight(0, &key), D3D_OK);
  ASSERT_EQ(device->SetLight(1, &fill), D3D_OK);
  ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
  ASSERT_EQ(device->LightEnable(1, TRUE), D3D_OK);
  D3DMATERIAL7 material{};
  material.diffuse = color(0.8f, 0.6f, 0.4f, 0.5f);
  material.ambient = color(0.5f, 0.25f, 1);
  material.specular = color(1, 0.5f, 0.25f);
  material.emissive = color(0.05f, 0.1f, 0);
  material.power = 4;
  ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00303030), D3D_OK);
  // An eye at infinity: the half vector, hence the specular colour, is the
  // same at every vertex.
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_LOCALVIEWER, FALSE), D3D_OK);

  struct Case {
    const char* name;
    DWORD diffuseSource, ambientSource, specularSource;
    BOOL specular;
  };
  const Case cases[] = {
      {"the material", D3DMCS_MATERIAL, D3DMCS_MATERIAL, D3DMCS_MATERIAL, FALSE},
      {"vertex colours as diffuse and ambient", D3DMCS_COLOR1, D3DMCS_COLOR1, D3DMCS_MATERIAL, FALSE},
      {"the vertex diffuse as ambient, specular added", D3DMCS_MATERIAL, D3DMCS_COLOR1, D3DMCS_MATERIAL, TRUE},
      {"the vertex specular as specular, added", D3DMCS_COLOR1, D3DMCS_MATERIAL, D3DMCS_COLOR2, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, c.diffuseSource), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, c.ambientSource), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, c.specularSource), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, c.specular), D3D_OK);

    ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_LIGHT, 0, 3, source, 0, device, 0), D3D_OK);
    Processed processed[3];
    std::memcpy(processed, Contents(result).data(), sizeof processed);
    for (const Processed& p : processed) {
      EXPECT_EQ(p.diffuse, processed[0].diffuse);
      EXPECT_EQ(p.specular, processed[0].specular);
    }
    EXPECT_TRUE(ScreenNear(reinterpret_cast<const BYTE*>(&processed[1]), {32, 4, 0.5f, 1}));
    // Lighting wrote the colours: neither is the vertex's own.
    EXPECT_NE(processed[0].diffuse, vertices[0].diffuse);
    EXPECT_NE(processed[0].specular, vertices[0].specular);
    const DWORD specularAlpha = c.specularSource == D3DMCS_COLOR2 ? vertices[0].specular >> 24 : 0xFFu;
    EXPECT_EQ(processed[0].specular >> 24, specularAlpha) << "no fog: the specular source's alpha";
    if (!c.specular) {
      EXPECT_EQ(processed[0].specular & 0xFFFFFF, 0u) << "SPECULARENABLE off: no specular";
    }

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, source, 0, 3, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const uint32_t drawn = PixelAt(target, 32, 20);
    const int tolerance = c.specular ? 2 : 1;
    for (int shift : {16, 8, 0}) {
      const int diffuse = static_cast<int>((processed[0].diffuse >> shift) & 0xFF);
      const int specular = c.specular ? static_cast<int>((processed[0].specular >> shift) & 0xFF) : 0;
      const int expected = std::min(diffuse + specular, 255);
      const int got = static_cast<int>((drawn >> shift) & 0xFF);
      EXPECT_LE(std::abs(got - expected), tolerance)
          << "channel at bit " << shift << ": drawn " << got << ", processed " << expected;
    }
  }
}

// Clip flags go with each destination vertex, as Direct3D 7 keeps them
// beside a buffer made without D3DVBCAPS_DONOTCLIP. Identity transforms:
// the view volume is -w <= x, y <= w and 0 <= z <= w with w = 1; then a
// perspective projection.
TEST_F(ProcessVerticesTest, ClipFlagsNameThePlanesEachVertexIsOutside) {
  struct Case {
    const char* name;
    Point p;
    DWORD flags;
  };
  const Case cases[] = {
      {"inside", {0.5f, -0.5f, 0.5f}, 0},
      {"on every plane, inside", {1, -1, 1}, 0},
      {"left", {-1.5f, 0, 0.5f}, D3DCLIP_LEFT},
      {"right", {1.5f, 0, 0.5f}, D3DCLIP_RIGHT},
      {"top", {0, 1.25f, 0.5f}, D3DCLIP_TOP},
      {"bottom", {0, -1.25f, 0.5f}, D3DCLIP_BOTTOM},
      {"in front", {0, 0, -0.25f}, D3DCLIP_FRONT},
      {"behind", {0, 0, 1.25f}, D3DCLIP_BACK},
      {"left, bottom and behind", {-2, -2, 2}, D3DCLIP_LEFT | D3DCLIP_BOTTOM | D3DCLIP_BACK},
      {"right, top and in front", {2, 2, -2}, D3DCLIP_RIGHT | D3DCLIP_TOP | D3DCLIP_FRONT},
  };
  constexpr DWORD kCount = sizeof cases / sizeof cases[0];
  Point points[kCount];
  for (DWORD i = 0; i < kCount; ++i) points[i] = cases[i].p;
  IDirect3DVertexBuffer7* source = MakeBuffer(kSourceFvf, kCount);
  IDirect3DVertexBuffer7* result = MakeBuffer(kResultFvf, kCount + 2);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(Fill(source, points, sizeof points));
  const soft::VertexBuffer* behind = soft::VertexBuffer::From(result);
  ASSERT_EQ(behind->clipFlags(), std::vector<DWORD>(kCount + 2, 0)) << "no flags before processing";

  // Into the destination from its second vertex: the flags go with the vertices.
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP, 1, kCount, source, 0, device_, 0), D3D_OK);
  const std::vector<DWORD>& flags = behind->clipFlags();
  ASSERT_EQ(flags.size(), kCount + 2);
  EXPECT_EQ(flags[0], 0u);
  EXPECT_EQ(flags[kCount + 1], 0u);
  for (DWORD i = 0; i < kCount; ++i) EXPECT_EQ(flags[1 + i], cases[i].flags) << cases[i].name;

  // Processing again without D3DVOP_CLIP leaves no flags on the vertices written.
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 1, 3, source, 7, device_, 0), D3D_OK);
  for (DWORD i = 1; i <= 3; ++i) EXPECT_EQ(flags[i], 0u) << i;
  EXPECT_EQ(flags[4], cases[3].flags) << "a vertex not written keeps its flags";

  // Perspective: near 1, far 10. A point nearer than the near plane is in
  // front, one past the far plane behind; one behind the eye (negative w)
  // fails every inequality of the volume that compares with w: in front,
  // and outside the four sides.
  const float q = 10.0f / 9.0f;
  SetTransform(D3DTRANSFORMSTATE_PROJECTION, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q, 0});
  const Point deep[] = {{0, 0, 5}, {0, 0, -2}, {0, 0, 0.5f}, {0, 0, 12}, {8, 0, 5}};
  const DWORD deepFlags[] = {
      0, D3DCLIP_LEFT | D3DCLIP_RIGHT | D3DCLIP_TOP | D3DCLIP_BOTTOM | D3DCLIP_FRONT, D3DCLIP_FRONT, D3DCLIP_BACK,
      D3DCLIP_RIGHT};
  ASSERT_TRUE(Fill(source, deep, sizeof deep));
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP, 0, 5, source, 0, device_, 0), D3D_OK);
  for (DWORD i = 0; i < 5; ++i) EXPECT_EQ(flags[i], deepFlags[i]) << "point " << i;

  // A buffer made with D3DVBCAPS_DONOTCLIP keeps none.
  IDirect3DVertexBuffer7* unclipped = MakeBuffer(kResultFvf, 4, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP);
  ASSERT_NE(unclipped, nullptr);
  EXPECT_TRUE(soft::VertexBuffer::From(unclipped)->clipFlags().empty());
}

// A point at w = 0 has no screen position: the viewport's centre, its
// nearest depth and rhw 0.
TEST_F(ProcessVerticesTest, APointAtTheEyeGetsTheViewportCentre) {
  SetTransform(D3DTRANSFORMSTATE_PROJECTION, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});
  SetViewport({8, 4, 32, 16, 0.25f, 0.75f});
  IDirect3DVertexBuffer7* source = MakeBuffer(kSourceFvf, 1);
  IDirect3DVertexBuffer7* result = MakeBuffer(kResultFvf, 1);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(result, nullptr);
  const Point eye = {3, 2, 0};
  ASSERT_TRUE(Fill(source, &eye, sizeof eye));
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, source, 0, device_, 0), D3D_OK);
  EXPECT_TRUE(ScreenNear(Contents(result).data(), {24, 12, 0.25f, 0}));
}

// As Windows does, a destination without D3DFVF_XYZRHW takes the screen x,
// y and z and the copied colour; strict mode refuses it (below).
TEST_F(ProcessVerticesTest, ADestinationWithoutScreenPositionsTakesScreenXyz) {
  SetViewport({8, 4, 32, 16, 0.25f, 0.75f});
  IDirect3DVertexBuffer7* source = MakeBuffer(kSourceFvf | D3DFVF_DIFFUSE, 1);
  IDirect3DVertexBuffer7* result = MakeBuffer(kSourceFvf | D3DFVF_DIFFUSE, 1);
  ASSERT_TRUE(source && result);
  struct {
    float x, y, z;
    DWORD diffuse;
  } const point = {0.5f, 0.5f, 0.5f, 0x80112233};
  ASSERT_TRUE(Fill(source, &point, sizeof point));
  ASSERT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, source, 0, device_, 0), D3D_OK);
  const std::vector<BYTE> bytes = Contents(result);
  float screen[3];
  DWORD diffuse = 0;
  std::memcpy(screen, bytes.data(), sizeof screen);
  std::memcpy(&diffuse, bytes.data() + 12, sizeof diffuse);
  EXPECT_FLOAT_EQ(screen[0], 32.0f);
  EXPECT_FLOAT_EQ(screen[1], 8.0f);
  EXPECT_FLOAT_EQ(screen[2], 0.5f);
  EXPECT_EQ(diffuse, point.diffuse);
}

// Refused before anything is written: the destination keeps its bytes.
// Strict mode is on, so the destination without screen positions is refused.
TEST_F(ProcessVerticesTest, RefusedProcessingWritesNothing) {
  soft::SetStrictMode(true);
  IDirect3DVertexBuffer7* source = MakeBuffer(kSourceFvf, 4);
  IDirect3DVertexBuffer7* result = MakeBuffer(kResultFvf, 4);
  IDirect3DVertexBuffer7* screenSource = MakeBuffer(kResultFvf, 4);
  IDirect3DVertexBuffer7* unclipped = MakeBuffer(kResultFvf, 4, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP);
  IDirect3DVertexBuffer7* untransformed = MakeBuffer(kSourceFvf | D3DFVF_DIFFUSE, 4);
  ASSERT_TRUE(source && result && screenSource && unclipped && untransformed);
  struct Case {
    const char* name;
    IDirect3DVertexBuffer7* destination;
    DWORD operations;
    DWORD destIndex;
    DWORD count;
    IDirect3DVertexBuffer7* source;
    DWORD sourceIndex;
    bool device;
    DWORD flags;
    HRESULT expected;
  };
  const Case cases[] = {
      {"no transform asked", result, D3DVOP_CLIP, 0, 4, source, 0, true, 0, DDERR_INVALIDPARAMS},
      {"an operation of no name", result, D3DVOP_TRANSFORM | 0x2, 0, 4, source, 0, true, 0, DDERR_INVALIDPARAMS},
      {"a flag of no name", result, D3DVOP_TRANSFORM, 0, 4, source, 0, true, 0x2, DDERR_INVALIDPARAMS},
      {"no source", result, D3DVOP_TRANSFORM, 0, 4, nullptr, 0, true, 0, DDERR_INVALIDPARAMS},
      {"no device", result, D3DVOP_TRANSFORM, 0, 4, source, 0, false, 0, DDERR_INVALIDPARAMS},
      {"destination without screen positions (strict mode)", untransformed, D3DVOP_TRANSFORM, 0, 4, source, 0, true, 0,
       D3DERR_INVALIDVERTEXFORMAT},
      {"source of screen positions", result, D3DVOP_TRANSFORM, 0, 4, screenSource, 0, true, 0,
       D3DERR_INVALIDVERTEXFORMAT},
      {"clip codes into a buffer without room for them", unclipped, D3DVOP_TRANSFORM | D3DVOP_CLIP, 0, 4, source,
       0, true, 0, DDERR_INVALIDPARAMS},
      {"source range past the end", result, D3DVOP_TRANSFORM, 0, 2, source, 3, true, 0, DDERR_INVALIDPARAMS},
      {"destination range past the end", result, D3DVOP_TRANSFORM, 3, 2, source, 0, true, 0, DDERR_INVALIDPARAMS},
      {"range that wraps around", result, D3DVOP_TRANSFORM, 0xFFFFFFFF, 2, source, 0, true, 0,
       DDERR_INVALIDPARAMS},
  };
  const std::vector<BYTE> kept(4 * 16, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fill(c.destination, kept.data(), kept.size()));
    const std::vector<BYTE> before = Contents(c.destination);
    EXPECT_EQ(c.destination->ProcessVertices(c.operations, c.destIndex, c.count, c.source, c.sourceIndex,
                                             c.device ? device_ : nullptr, c.flags),
              c.expected);
    EXPECT_EQ(Contents(c.destination), before);
  }

  // Locked buffers and an optimized destination.
  void* data = nullptr;
  ASSERT_EQ(source->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  EXPECT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 4, source, 0, device_, 0), D3DERR_VERTEXBUFFERLOCKED);
  ASSERT_EQ(source->Unlock(), D3D_OK);
  ASSERT_EQ(result->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  EXPECT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 4, source, 0, device_, 0), D3DERR_VERTEXBUFFERLOCKED);
  ASSERT_EQ(result->Unlock(), D3D_OK);
  ASSERT_EQ(result->Optimize(device_, 0), D3D_OK);
  EXPECT_EQ(result->ProcessVertices(D3DVOP_TRANSFORM, 0, 4, source, 0, device_, 0), D3DERR_VERTEXBUFFEROPTIMIZED);
  EXPECT_EQ(Contents(result), kept);
  // An optimized source is still read.
  ASSERT_EQ(source->Optimize(device_, 0), D3D_OK);
  EXPECT_EQ(unclipped->ProcessVertices(D3DVOP_TRANSFORM, 0, 4, source, 0, device_, 0), D3D_OK);
}

}  // namespace
