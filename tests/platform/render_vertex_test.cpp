// The vertex stage through ProcessVertices: lights at known angles and
// distances, specular at a known half vector, ambient, material sources,
// vertex blending, normals, the viewport's depth range and clip flags.
#include <cmath>

#include "platform/soft/d3d/vertex_format.h"
#include "platform/soft/render/vertex.h"
#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

constexpr double kPi = 3.14159265358979323846;
constexpr DWORD kOut = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct LitVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL
  float x, y, z, nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

D3DCOLORVALUE Rgb(float r, float g, float b) { return D3DCOLORVALUE{{r}, {g}, {b}, {1}}; }

class RenderVertexTest : public RenderTest {
 protected:
  RenderVertexTest() : state_(64, 64, false) {
    D3DMATERIAL7 material{};
    material.diffuse = Rgb(0.8f, 0.8f, 0.8f);
    material.specular = Rgb(1, 1, 1);
    material.power = 10;
    state_.SetMaterial(material);
  }

  template <class Vertex>
  std::vector<TlVertex> Process(const std::vector<Vertex>& vertices, DWORD fvf, DWORD operations = D3DVOP_TRANSFORM |
                                                                                              D3DVOP_LIGHT |
                                                                                              D3DVOP_CLIP) {
    std::vector<TlVertex> out(vertices.size());
    clipFlags_.assign(vertices.size(), 0xDEAD);
    soft::render::VertexSource source{reinterpret_cast<const BYTE*>(vertices.data()), fvf, sizeof(Vertex),
                                      static_cast<DWORD>(vertices.size())};
    soft::render::VertexDestination destination{reinterpret_cast<BYTE*>(out.data()), kOut, sizeof(TlVertex),
                                                clipFlags_.data()};
    renderer_.ProcessVertices(state_, operations, source, destination, 0);
    return out;
  }

  // One vertex at the origin with a normal, lit.
  TlVertex LightOne(float nx, float ny, float nz, float x = 0, float y = 0, float z = 0) {
    return Process(std::vector<LitVertex>{{x, y, z, nx, ny, nz}}, kLitFvf)[0];
  }

  void SetLight(const D3DLIGHT7& light) {
    state_.SetLight(0, light);
    state_.EnableLight(0, true);
  }

  static D3DLIGHT7 Directional(float dx, float dy, float dz) {
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = Rgb(1, 0.5f, 0.25f);
    light.dcvSpecular = Rgb(1, 1, 1);
    light.dvDirection = D3DVECTOR{{dx}, {dy}, {dz}};
    return light;
  }

  static D3DLIGHT7 PointAt(float x, float y, float z, float a0, float a1, float a2, float range = 100) {
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_POINT;
    light.dcvDiffuse = Rgb(1, 1, 1);
    light.dvPosition = D3DVECTOR{{x}, {y}, {z}};
    light.dvRange = range;
    light.dvAttenuation0 = a0;
    light.dvAttenuation1 = a1;
    light.dvAttenuation2 = a2;
    return light;
  }

  soft::DeviceState state_;
  std::vector<DWORD> clipFlags_;
};

// Within 1 of 255 per channel.
void ExpectColor(DWORD color, double red, double green, double blue, int line) {
  SCOPED_TRACE(testing::Message() << "checked at line " << line);
  EXPECT_NEAR(ChannelOf(color, 2), std::clamp(red, 0.0, 1.0) * 255, 1.0);
  EXPECT_NEAR(ChannelOf(color, 1), std::clamp(green, 0.0, 1.0) * 255, 1.0);
  EXPECT_NEAR(ChannelOf(color, 0), std::clamp(blue, 0.0, 1.0) * 255, 1.0);
}
#define EXPECT_COLOR(color, r, g, b) ExpectColor(color, r, g, b, __LINE__)

TEST_F(RenderVertexTest, ADirectionalLightLightsByTheCosineOfItsAngleToTheNormal) {
  // Shining along +z; a normal at angle a from -z gets cos(a) of the
  // light's colour times the material's 0.8, none past 90 degrees.
  SetLight(Directional(0, 0, 1));
  for (const double degrees : {0.0, 30.0, 60.0, 90.0, 120.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * kPi / 180, c = std::max(0.0, std::cos(a));
    const TlVertex v = LightOne(static_cast<float>(std::sin(a)), 0, static_cast<float>(-std::cos(a)));
    EXPECT_COLOR(v.diffuse, 0.8 * c, 0.8 * 0.5 * c, 0.8 * 0.25 * c);
  }
}

TEST_F(RenderVertexTest, APointLightAttenuatesWithDistanceAndStopsAtItsRange) {
  struct Case {
    const char* name;
    float a0, a1, a2, range;
    double degrees;
    double expected;  // N.L times the attenuation, times 0.8
  };
  // The light is 2 away from the vertex, at the given angle from its normal.
  const Case cases[] = {
      {"constant", 1, 0, 0, 100, 0, 1.0},         {"linear", 0, 1, 0, 100, 0, 0.5},
      {"quadratic", 0, 0, 1, 100, 0, 0.25},       {"all three", 1, 1, 1, 100, 0, 1.0 / 7},
      {"at 60 degrees", 1, 0, 0, 100, 60, 0.5},   {"beyond the range", 1, 0, 0, 1.9f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double a = c.degrees * kPi / 180;
    SetLight(PointAt(static_cast<float>(2 * std::sin(a)), 0, static_cast<float>(-2 * std::cos(a)), c.a0, c.a1, c.a2,
                     c.range));
    const TlVertex v = LightOne(0, 0, -1);
    EXPECT_COLOR(v.diffuse, 0.8 * c.expected, 0.8 * c.expected, 0.8 * c.expected);
  }
}

TEST_F(RenderVertexTest, ASpotLightIsFullInsideItsInnerConeAndFallsOffToTheOuter) {
  // The spot 2 above the vertex pointing down at it, cones of 40 and 80
  // degrees; the vertex's offset sets the angle off the spot's axis.
  D3DLIGHT7 spot = PointAt(0, 0, -2, 1, 0, 0);
  spot.dltType = D3DLIGHT_SPOT;
  spot.dvDirection = D3DVECTOR{{0}, {0}, {1}};
  spot.dvTheta = static_cast<float>(40 * kPi / 180);
  spot.dvPhi = static_cast<float>(80 * kPi / 180);
  spot.dvFalloff = 1;
  SetLight(spot);
  for (const double degrees : {10.0, 30.0, 50.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * kPi / 180;
    const float offset = static_cast<float>(2 * std::tan(a));
    const TlVertex v = LightOne(0, 0, -1, offset, 0, 0);
    const double inner = std::cos(20 * kPi / 180), outer = std::cos(40 * kPi / 180), rho = std::cos(a);
    const double spotFactor = rho >= inner ? 1 : (rho <= outer ? 0 : (rho - outer) / (inner - outer));
    // N.L is cos(a) and the distance attenuation stays 1 (a0 only).
    const double expected = 0.8 * std::cos(a) * spotFactor;
    EXPECT_COLOR(v.diffuse, expected, expected, expected);
  }
}

TEST_F(RenderVertexTest, SpecularFollowsTheHalfVectorAndTheViewer) {
  // Light from 60 degrees off the view axis: H lies at 30 degrees; a normal
  // along the view axis gets cos(30)^10, one along H gets 1. With a local
  // viewer the view vector points from the vertex to the eye instead.
  state_.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
  const double a = 60 * kPi / 180;
  SetLight(Directional(static_cast<float>(-std::sin(a)), 0, static_cast<float>(std::cos(a))));
  state_.SetRenderState(D3DRENDERSTATE_LOCALVIEWER, FALSE);
  const double along = std::pow(std::cos(30 * kPi / 180), 10);
  EXPECT_COLOR(LightOne(0, 0, -1).specular, along, along, along);
  const double h = 30 * kPi / 180;
  EXPECT_COLOR(LightOne(static_cast<float>(std::sin(h)), 0, static_cast<float>(-std::cos(h))).specular, 1, 1, 1);

  // Local viewer: vertex at (5, 0, 5), eye at the origin, light along +z.
  SetLight(Directional(0, 0, 1));
  state_.SetRenderState(D3DRENDERSTATE_LOCALVIEWER, TRUE);
  const double local = std::pow(std::cos(22.5 * kPi / 180), 10);
  EXPECT_COLOR(LightOne(0, 0, -1, 5, 0, 5).specular, local, local, local);
  state_.SetRenderState(D3DRENDERSTATE_LOCALVIEWER, FALSE);
  EXPECT_COLOR(LightOne(0, 0, -1, 5, 0, 5).specular, 1, 1, 1);
  // Without SPECULARENABLE there is no specular.
  state_.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  EXPECT_COLOR(LightOne(0, 0, -1, 5, 0, 5).specular, 0, 0, 0);
}

TEST_F(RenderVertexTest, AmbientEmissiveAndMaterialSourcesMakeTheColour) {
  D3DLIGHT7 light = Directional(0, 0, 1);
  light.dcvAmbient = Rgb(0.25f, 0.25f, 0.25f);
  SetLight(light);
  D3DMATERIAL7 material{};
  material.diffuse = Rgb(0.5f, 0.5f, 0.5f);
  material.ambient = Rgb(1, 0.5f, 0);
  material.emissive = Rgb(0, 0, 0.125f);
  state_.SetMaterial(material);
  state_.SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00404040);  // 0.251
  const double ambient = 0x40 / 255.0 + 0.25;
  // A normal facing away: ambient and emissive alone.
  EXPECT_COLOR(LightOne(0, 0, 1).diffuse, ambient, 0.5 * ambient, 0.125);

  struct ColoredVertex {
    float x, y, z, nx, ny, nz;
    DWORD diffuse;
  };
  const std::vector<ColoredVertex> colored = {{0, 0, 0, 0, 0, -1, 0xFF00FF00}};
  const DWORD fvf = kLitFvf | D3DFVF_DIFFUSE;
  // The diffuse source is the vertex colour (COLOR1) by default...
  state_.SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
  material.ambient = Rgb(0, 0, 0);
  material.emissive = Rgb(0, 0, 0);
  state_.SetMaterial(material);
  EXPECT_COLOR(Process(colored, fvf)[0].diffuse, 0, 0.5, 0);  // green times the light's (1, 0.5, 0.25)
  // ... the material with COLORVERTEX off or the source set to it.
  state_.SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
  EXPECT_COLOR(Process(colored, fvf)[0].diffuse, 0.5, 0.25, 0.125);
  state_.SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
  state_.SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  EXPECT_COLOR(Process(colored, fvf)[0].diffuse, 0.5, 0.25, 0.125);
  // Lighting off passes the vertex colour through.
  state_.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  EXPECT_EQ(Process(colored, fvf)[0].diffuse, 0xFF00FF00u);
}

TEST_F(RenderVertexTest, NormalsAreTransformedAndNormalisedOnRequest) {
  // A world that scales by 2 shrinks transformed normals to half length
  // (the inverse transpose); NORMALIZENORMALS makes them unit again.
  SetLight(Directional(0, 0, 1));
  D3DMATRIX scale{};
  scale._11 = scale._22 = scale._33 = 2;
  scale._44 = 1;
  state_.SetTransform(D3DTRANSFORMSTATE_WORLD, scale);
  EXPECT_COLOR(LightOne(0, 0, -1).diffuse, 0.4, 0.2, 0.1);
  state_.SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
  EXPECT_COLOR(LightOne(0, 0, -1).diffuse, 0.8, 0.4, 0.2);
}

TEST_F(RenderVertexTest, VertexBlendingMixesTheWorldMatricesByTheWeights) {
  // WORLD moves x by +0.5, WORLD1 by -0.5; a weight of 0.25 gives
  // 0.25 * 0.5 - 0.75 * 0.5 = -0.25: screen x = 32 + 32 * -0.25 = 24.
  auto translate = [](float x) {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    m._41 = x;
    return m;
  };
  state_.SetTransform(D3DTRANSFORMSTATE_WORLD, translate(0.5f));
  state_.SetTransform(D3DTRANSFORMSTATE_WORLD1, translate(-0.5f));
  state_.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  struct Weighted {
    float x, y, z, weight;
  };
  const std::vector<Weighted> vertex = {{0, 0, 0.5f, 0.25f}};
  EXPECT_FLOAT_EQ(Process(vertex, D3DFVF_XYZB1)[0].x, 48);  // blending off: WORLD only
  state_.SetRenderState(D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_1WEIGHT);
  EXPECT_FLOAT_EQ(Process(vertex, D3DFVF_XYZB1)[0].x, 24);
}

TEST_F(RenderVertexTest, TheViewportMapsDepthOntoItsRangeAndClipFlagsNameThePlanesOutside) {
  state_.SetViewport(D3DVIEWPORT7{0, 0, 64, 64, 0.25f, 0.75f});
  state_.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  struct Position {
    float x, y, z;
  };
  struct Case {
    const char* name;
    Position p;
    DWORD flags;
  };
  const Case cases[] = {
      {"inside", {0, 0, 0.5f}, 0},
      {"left", {-1.5f, 0, 0.5f}, D3DCLIP_LEFT},
      {"right and top", {1.5f, 1.5f, 0.5f}, D3DCLIP_RIGHT | D3DCLIP_TOP},
      {"bottom", {0, -2, 0.5f}, D3DCLIP_BOTTOM},
      {"in front", {0, 0, -0.5f}, D3DCLIP_FRONT},
      {"behind", {0, 0, 1.5f}, D3DCLIP_BACK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TlVertex v = Process(std::vector<Position>{c.p}, D3DFVF_XYZ)[0];
    EXPECT_EQ(clipFlags_[0], c.flags);
    EXPECT_FLOAT_EQ(v.x, 32 + 32 * c.p.x);
    EXPECT_FLOAT_EQ(v.y, 32 - 32 * c.p.y);
    EXPECT_FLOAT_EQ(v.z, 0.25f + 0.5f * c.p.z);
    EXPECT_FLOAT_EQ(v.rhw, 1);
  }
}

// The vertex stage finds each element where the platform's vertex formats
// put it, blend weights included (XYZB1 carries one beta, XYZB5 five).
TEST(RenderVertexLayout, ElementsLieWhereTheVertexFormatPutsThem) {
  const DWORD positions[] = {D3DFVF_XYZ,   D3DFVF_XYZRHW, D3DFVF_XYZB1, D3DFVF_XYZB2,
                             D3DFVF_XYZB3, D3DFVF_XYZB4,  D3DFVF_XYZB5};
  const DWORD rest[] = {0, D3DFVF_NORMAL, D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
                        D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
                        D3DFVF_NORMAL | D3DFVF_SPECULAR | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(0)};
  for (DWORD position : positions)
    for (DWORD other : rest) {
      const DWORD fvf = position | other;
      SCOPED_TRACE(fvf);
      const soft::VertexLayout expected = soft::LayoutOf(fvf);
      const soft::render::VertexLayout got = soft::render::DescribeVertices(fvf, 0);
      auto offset = [](DWORD value) { return value == soft::kAbsent ? -1 : static_cast<int>(value); };
      EXPECT_EQ(got.stride, expected.stride);
      EXPECT_EQ(got.pretransformed, expected.transformed());
      EXPECT_EQ(got.weightCount, static_cast<int>(expected.blendWeights));
      if (expected.blendWeights > 0) {
        EXPECT_EQ(got.weightOffset, 12);
      }
      EXPECT_EQ(got.normalOffset, offset(expected.normal));
      EXPECT_EQ(got.reservedOffset, offset(expected.reserved));
      EXPECT_EQ(got.diffuseOffset, offset(expected.diffuse));
      EXPECT_EQ(got.specularOffset, offset(expected.specular));
      ASSERT_EQ(got.textureSets, static_cast<int>(expected.textureSets));
      for (int set = 0; set < got.textureSets; ++set) {
        EXPECT_EQ(got.textureOffset[set], offset(expected.textureOffset[set]));
        EXPECT_EQ(got.textureFloats[set], static_cast<int>(expected.textureFloats[set]));
      }
    }
}

}  // namespace
