// ProcessVertices: screen positions for known transforms and viewport, what
// it carries over, vertex blending, and what Direct3D 7 refuses.
#include <cmath>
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

// Refused before anything is written: the destination keeps its bytes.
TEST_F(ProcessVerticesTest, RefusedProcessingWritesNothing) {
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
      {"destination without screen positions", untransformed, D3DVOP_TRANSFORM, 0, 4, source, 0, true, 0,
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
