// Fog: table fog (linear, exponential, squared exponential) by depth or by
// eye distance, vertex fog, and the fog factor pre-lit vertices carry in
// their specular alpha.
#include <cmath>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

// Pure blue, while the fogged quads are pure red: the two share no channel, so the red left in a
// pixel gives the fog factor directly and the blue gives its complement.
constexpr DWORD kFogColor = 0xFF0000FF;

class RenderFogTest : public RenderTest {
 protected:
  // Sets all the fog states, including those a mode does not use. Render states are DWORDs, so
  // start, end and density are passed as the bit patterns of the floats, not as converted
  // integers.
  static void Fog(soft::DeviceState& state, DWORD tableMode, float start, float end, float density) {
    state.SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_FOGCOLOR, kFogColor);
    state.SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, tableMode);
    state.SetRenderState(D3DRENDERSTATE_FOGSTART, Bits(start));
    state.SetRenderState(D3DRENDERSTATE_FOGEND, Bits(end));
    state.SetRenderState(D3DRENDERSTATE_FOGDENSITY, Bits(density));
  }
  // Red drawn at depth z: red = 255 f, blue = 255 (1 - f).
  static double FogFactorSeen(const Canvas& canvas) { return ChannelOf(canvas.Argb(2, 2), 2) / 255.0; }
};

TEST_F(RenderFogTest, TableFogByDepthFollowsItsFormula) {
  // With an identity projection table fog reads the depth z.
  struct Case {
    const char* name;
    DWORD mode;
    float z;
    double f;
  };
  // Linear fog is (end - z) / (end - start), clamped to 0 and 1: z 0.4 gives 0.2 / 0.4 = 0.5. With
  // density 2, exp and exp2 both give e^-1 at z 0.5, so the row at 0.25 is the one that tells them
  // apart: exp2 gives e^-0.25 where exp would give e^-0.5.
  const float start = 0.2f, end = 0.6f, density = 2;
  const Case cases[] = {
      {"linear at the start", D3DFOG_LINEAR, 0.2f, 1},          {"linear before the start", D3DFOG_LINEAR, 0.1f, 1},
      {"linear halfway", D3DFOG_LINEAR, 0.4f, 0.5},             {"linear at the end", D3DFOG_LINEAR, 0.6f, 0},
      {"linear beyond the end", D3DFOG_LINEAR, 0.9f, 0},        {"exp", D3DFOG_EXP, 0.5f, std::exp(-1.0)},
      {"exp2", D3DFOG_EXP2, 0.5f, std::exp(-1.0)},              {"exp2 nearer", D3DFOG_EXP2, 0.25f, std::exp(-0.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(4, 4);
    soft::DeviceState state = StateFor(canvas);
    Fog(state, c.mode, start, end, density);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, 0xFFFF0000, c.z));
    EXPECT_NEAR(FogFactorSeen(canvas), c.f, 1.0 / 255);
    EXPECT_NEAR(ChannelOf(canvas.Argb(2, 2), 0), 255 * (1 - c.f), 1.0);
  }
}

// Every quad has the same z of 0.5, which lies before the fog start of 10 and would give no fog at
// all. The factor can fall from 1 to 0 only if the distance comes from rhw: w 20 gives (30 - 20) /
// 20 = 0.5.
TEST_F(RenderFogTest, TableFogReadsEyeDistanceWithAPerspectiveProjection) {
  // A perspective projection (_34 = 1): the distance is w = 1 / rhw.
  Canvas canvas(4, 4);
  soft::DeviceState state = StateFor(canvas);
  D3DMATRIX projection{};
  projection._11 = projection._22 = projection._33 = projection._34 = 1;
  // The vertices are already transformed, so this matrix does not move them; it is set only to
  // select eye distance over depth.
  state.SetTransform(D3DTRANSFORMSTATE_PROJECTION, projection);
  Fog(state, D3DFOG_LINEAR, 10, 30, 1);
  for (const auto& [w, f] : {std::pair{10.0f, 1.0}, std::pair{20.0f, 0.5}, std::pair{30.0f, 0.0}}) {
    std::vector<TlVertex> quad = Rectangle(0, 0, 4, 4, 0xFFFF0000, 0.5f);
    for (TlVertex& v : quad) v.rhw = 1 / w;
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, quad);
    EXPECT_NEAR(FogFactorSeen(canvas), f, 1.0 / 255) << "w " << w;
  }
}

// With no table mode the factor is the specular alpha itself: 0xFF means no fog, 0x00 full fog,
// and 0x80 leaves 128 / 255 of the red.
TEST_F(RenderFogTest, PreLitVerticesCarryTheirFogInSpecularAlpha) {
  for (const DWORD alpha : {0xFFu, 0x80u, 0x00u}) {
    Canvas canvas(4, 4);
    soft::DeviceState state = StateFor(canvas);
    Fog(state, D3DFOG_NONE, 0, 1, 1);
    std::vector<TlVertex> quad = Rectangle(0, 0, 4, 4, 0xFFFF0000);
    // The shift leaves the specular colour bits at zero, so only the fog factor can affect the
    // pixel.
    for (TlVertex& v : quad) v.specular = alpha << 24;
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, quad);
    EXPECT_NEAR(FogFactorSeen(canvas), alpha / 255.0, 1.0 / 255) << "alpha " << alpha;
  }
}

// Checks the vertex stage alone, with no canvas: ProcessVertices writes the factor into the
// specular alpha, where the previous test's draws read it. Depth 5 gives (8 - 5) / 4 = 0.75; range
// sqrt(9 + 25) = 5.83 gives about 0.54.
TEST_F(RenderFogTest, VertexFogUsesCameraDepthOrRange) {
  // Untransformed vertices at camera z = 5, offset 3 sideways (range 5.83),
  // linear vertex fog from 4 to 8 with an identity projection.
  struct Position {
    float x, y, z;
    DWORD diffuse;
  };
  for (const BOOL range : {FALSE, TRUE}) {
    SCOPED_TRACE(range ? "range" : "depth");
    soft::DeviceState state(8, 8, false);
    state.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    Fog(state, D3DFOG_NONE, 4, 8, 1);
    state.SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    state.SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, range);
    const std::vector<Position> vertex = {{3, 0, 5, 0xFFFF0000}};
    std::vector<TlVertex> out(1);
    soft::render::VertexSource source{reinterpret_cast<const BYTE*>(vertex.data()), D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                      sizeof(Position), 1};
    // The output format must include specular, since that is where the fog factor is returned, and
    // must match the layout of TlVertex.
    soft::render::VertexDestination destination{reinterpret_cast<BYTE*>(out.data()),
                                                D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                                                sizeof(TlVertex), nullptr};
    renderer_.ProcessVertices(state, D3DVOP_TRANSFORM, source, destination, 0);
    const double distance = range ? std::sqrt(34.0) : 5.0;
    EXPECT_NEAR((out[0].specular >> 24) / 255.0, (8 - distance) / 4, 1.0 / 255);
  }
}

}  // namespace
