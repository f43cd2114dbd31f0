// The vertex stage's lanes. Draws light four vertices at once
// (VertexStage::IlluminateLanes); each lane must give exactly the floats of
// the per-vertex form (Illuminate), whatever the lights, the material
// sources and the vertices, including lanes that a light leaves out while
// their neighbours take it and values that are not numbers. Vertices under
// one world are transformed in lanes; they must come out as the general
// blend path makes them of the same world with a weight of 1. The front
// end's planes and projection in lanes must equal OutsidePlanes and Project.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/soft/d3d/device3d_state.h"
#include "platform/soft/render/clip.h"
#include "platform/soft/render/varyings.h"
#include "platform/soft/render/vertex.h"

namespace {

using soft::render::Color4;
using soft::render::Vec3;

D3DCOLORVALUE Rgba(float r, float g, float b, float a = 1) { return D3DCOLORVALUE{{r}, {g}, {b}, {a}}; }

D3DLIGHT7 LightOf(D3DLIGHTTYPE type, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(-1, 1), positive(0, 1);
  D3DLIGHT7 light{};
  light.dltType = type;
  light.dcvDiffuse = Rgba(positive(random), positive(random), positive(random));
  light.dcvSpecular = Rgba(positive(random), positive(random), positive(random));
  light.dcvAmbient = Rgba(0.3f * positive(random), 0.2f * positive(random), 0.1f * positive(random));
  light.dvPosition = D3DVECTOR{{4 * unit(random)}, {4 * unit(random)}, {4 * unit(random)}};
  light.dvDirection = D3DVECTOR{{unit(random)}, {unit(random)}, {unit(random) - 1.5f}};
  // A range some vertices are beyond and others within.
  light.dvRange = 3 + 3 * positive(random);
  light.dvAttenuation0 = positive(random);
  light.dvAttenuation1 = 0.3f * positive(random);
  light.dvAttenuation2 = 0.1f * positive(random);
  light.dvTheta = 0.4f + positive(random);
  light.dvPhi = light.dvTheta + 0.8f;
  light.dvFalloff = type == D3DLIGHT_SPOT && positive(random) < 0.5f ? 1.0f : 0.5f + 2 * positive(random);
  return light;
}

struct Setting {
  const char* name;
  std::vector<D3DLIGHTTYPE> lights;
  bool specular;
  bool localViewer;
  bool vertexColors;  // the vertices carry diffuse and specular colours, sources from them
  bool hasNormal;
  float power;
};

const Setting kSettings[] = {
    {"one directional light", {D3DLIGHT_DIRECTIONAL}, false, true, false, true, 0},
    {"point lights and a directional one, as the engine's scene",
     {D3DLIGHT_POINT, D3DLIGHT_DIRECTIONAL, D3DLIGHT_POINT, D3DLIGHT_POINT, D3DLIGHT_POINT, D3DLIGHT_POINT,
      D3DLIGHT_POINT, D3DLIGHT_POINT},
     false, true, false, true, 0},
    {"spot lights with falloff", {D3DLIGHT_SPOT, D3DLIGHT_SPOT, D3DLIGHT_SPOT}, false, true, false, true, 0},
    {"parallel point", {D3DLIGHT_PARALLELPOINT, D3DLIGHT_POINT}, true, true, false, true, 12},
    {"specular with a local viewer",
     {D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL},
     true, true, false, true, 20},
    {"specular along -z, power 0", {D3DLIGHT_POINT, D3DLIGHT_DIRECTIONAL}, true, false, false, true, 0},
    {"vertex colours as material sources", {D3DLIGHT_POINT, D3DLIGHT_SPOT}, true, true, true, true, 7},
    {"no normals: ambient alone", {D3DLIGHT_POINT, D3DLIGHT_SPOT, D3DLIGHT_DIRECTIONAL}, true, true, true, false, 5},
};

bool SameBits(const Color4& a, const Color4& b) {
  return std::bit_cast<uint32_t>(a.r) == std::bit_cast<uint32_t>(b.r) &&
         std::bit_cast<uint32_t>(a.g) == std::bit_cast<uint32_t>(b.g) &&
         std::bit_cast<uint32_t>(a.b) == std::bit_cast<uint32_t>(b.b) &&
         std::bit_cast<uint32_t>(a.a) == std::bit_cast<uint32_t>(b.a);
}

TEST(RenderVertexLanesTest, EachLaneLightsBitForBitAsTheOneVertexForm) {
  constexpr int kLanes = soft::render::kVertexLanes;
  for (const Setting& setting : kSettings) {
    SCOPED_TRACE(setting.name);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(-1, 1), positive(0, 1);
    soft::DeviceState state(64, 64, false);
    D3DMATERIAL7 material{};
    material.diffuse = Rgba(0.8f, 0.7f, 0.6f, 0.9f);
    material.ambient = Rgba(0.5f, 0.5f, 0.4f);
    material.specular = Rgba(0.9f, 0.9f, 1.0f, 0.5f);
    material.emissive = Rgba(0.05f, 0.0f, 0.1f);
    material.power = setting.power;
    state.SetMaterial(material);
    state.SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00203040);
    state.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, setting.specular);
    state.SetRenderState(D3DRENDERSTATE_LOCALVIEWER, setting.localViewer);
    if (setting.vertexColors) {
      state.SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
      state.SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR2);
    }
    for (DWORD i = 0; i < setting.lights.size(); ++i) {
      state.SetLight(i, LightOf(setting.lights[i], random));
      state.EnableLight(i, true);
    }
    soft::render::VertexStage stage;
    stage.Derive(state);
    // Colours strictly between 0 and 1, so that the comparison sees sums
    // rather than their clamps.
    int unclamped = 0;

    for (int group = 0; group < 64; ++group) {
      Vec3 positions[kLanes], normals[kLanes];
      Color4 diffuse[kLanes], specular[kLanes];
      for (int lane = 0; lane < kLanes; ++lane) {
        positions[lane] = Vec3{5 * unit(random), 5 * unit(random), 5 * unit(random)};
        const Vec3 n{unit(random), unit(random), unit(random)};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        normals[lane] = setting.hasNormal ? Vec3{n.x / length, n.y / length, n.z / length} : Vec3{};
        diffuse[lane] = Color4{positive(random), positive(random), positive(random), positive(random)};
        specular[lane] = Color4{positive(random), positive(random), positive(random), positive(random)};
      }
      // Now and then a vertex at a light or with a position that is no number.
      if (group % 16 == 5) positions[1] = Vec3{0, 0, 0};
      if (group % 16 == 9) positions[2].y = std::numeric_limits<float>::quiet_NaN();
      if (group % 16 == 11) normals[3] = Vec3{};
      if (group % 16 == 13) normals[0].x = std::numeric_limits<float>::quiet_NaN();

      auto lanes = [&](const Vec3* v) {
        soft::render::Vec3Lanes out{};
        for (int lane = 0; lane < kLanes; ++lane) {
          out.x[lane] = v[lane].x;
          out.y[lane] = v[lane].y;
          out.z[lane] = v[lane].z;
        }
        return out;
      };
      const Color4* vertexDiffuse = setting.vertexColors ? diffuse : nullptr;
      const Color4* vertexSpecular = setting.vertexColors ? specular : nullptr;
      Color4 laneDiffuse[kLanes], laneSpecular[kLanes];
      stage.IlluminateLanes(lanes(positions), lanes(normals), setting.hasNormal, vertexDiffuse, vertexSpecular,
                            laneDiffuse, laneSpecular);
      for (int lane = 0; lane < kLanes; ++lane) {
        Color4 oneDiffuse, oneSpecular;
        stage.Illuminate(positions[lane], normals[lane], setting.hasNormal,
                         vertexDiffuse != nullptr ? &vertexDiffuse[lane] : nullptr,
                         vertexSpecular != nullptr ? &vertexSpecular[lane] : nullptr, oneDiffuse, oneSpecular);
        EXPECT_TRUE(SameBits(laneDiffuse[lane], oneDiffuse)) << "group " << group << " lane " << lane;
        unclamped += oneDiffuse.g > 0 && oneDiffuse.g < 1;
        EXPECT_TRUE(SameBits(laneSpecular[lane], oneSpecular)) << "group " << group << " lane " << lane;
      }
    }
    EXPECT_GT(unclamped, 64 * kLanes / 2);
  }
}

D3DMATRIX MatrixOf(std::mt19937& random) {
  std::uniform_real_distribution<float> unit(-1, 1);
  D3DMATRIX m{};
  float* cells = &m._11;
  for (int i = 0; i < 16; ++i) cells[i] = unit(random);
  m._14 = m._24 = m._34 = 0;
  m._44 = 1;
  return m;
}

bool SameBits(const soft::render::ClipVertex& a, const soft::render::ClipVertex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RenderVertexLanesTest, OneWorldInLanesGivesWhatTheBlendOfThatWorldWithWeightOneGives) {
  struct OneWorldVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
    float x, y, z, nx, ny, nz, u, v;
  };
  struct BlendedVertex {  // D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1
    float x, y, z, beta, nx, ny, nz, u, v;
  };
  struct Setting {
    const char* name;
    bool lighting, fog, normalize;
  };
  const Setting settings[] = {
      {"lit, normalised, fogged", true, true, true},
      {"lit without fog", true, false, false},
      {"neither lit nor fogged", false, false, false},
      {"fogged alone", false, true, false},
  };
  for (const Setting& setting : settings) {
    SCOPED_TRACE(setting.name);
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(-1, 1);
    soft::DeviceState state(64, 64, false);
    state.SetTransform(D3DTRANSFORMSTATE_WORLD, MatrixOf(random));
    state.SetTransform(D3DTRANSFORMSTATE_WORLD1, MatrixOf(random));
    state.SetTransform(D3DTRANSFORMSTATE_VIEW, MatrixOf(random));
    D3DMATRIX projection = MatrixOf(random);
    projection._34 = 1;
    projection._44 = 0;
    state.SetTransform(D3DTRANSFORMSTATE_PROJECTION, projection);
    state.SetRenderState(D3DRENDERSTATE_LIGHTING, setting.lighting);
    state.SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, setting.normalize);
    state.SetRenderState(D3DRENDERSTATE_FOGENABLE, setting.fog);
    state.SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    D3DLIGHT7 light = LightOf(D3DLIGHT_POINT, random);
    light.dvRange = 100;
    state.SetLight(0, light);
    state.EnableLight(0, true);
    D3DMATERIAL7 material{};
    material.diffuse = Rgba(0.8f, 0.7f, 0.6f);
    state.SetMaterial(material);
    soft::render::VertexStage oneWorld;
    oneWorld.Derive(state);
    state.SetRenderState(D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_1WEIGHT);
    soft::render::VertexStage blended;
    blended.Derive(state);

    // Seven vertices: a whole group of lanes and one that is not.
    constexpr int kCount = 7;
    std::vector<OneWorldVertex> plain;
    std::vector<BlendedVertex> weighed;
    for (int i = 0; i < kCount; ++i) {
      const OneWorldVertex v{3 * unit(random), 3 * unit(random), 3 * unit(random), unit(random), unit(random),
                             unit(random), unit(random), unit(random)};
      plain.push_back(v);
      weighed.push_back(BlendedVertex{v.x, v.y, v.z, 1.0f, v.nx, v.ny, v.nz, v.u, v.v});
    }
    plain[3].y = -0.0f;
    weighed[3].y = -0.0f;
    constexpr DWORD kPlainFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    constexpr DWORD kBlendedFvf = D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1;
    std::vector<soft::render::ClipVertex> fromLanes(kCount), fromBlend(kCount);
    oneWorld.Run({reinterpret_cast<const BYTE*>(plain.data()), kPlainFvf, 0, kCount},
                 soft::render::DescribeVertices(kPlainFvf, 0), true, fromLanes.data());
    blended.Run({reinterpret_cast<const BYTE*>(weighed.data()), kBlendedFvf, 0, kCount},
                soft::render::DescribeVertices(kBlendedFvf, 0), true, fromBlend.data());
    for (int i = 0; i < kCount; ++i) EXPECT_TRUE(SameBits(fromLanes[i], fromBlend[i])) << "vertex " << i;
    EXPECT_NE(fromLanes[0].w, 0.0f);
  }
}

TEST(RenderVertexLanesTest, PlanesAndProjectionInLanesAreThoseOfOneVertexAtATime) {
  using soft::render::ClipVertex;
  using soft::render::ScreenVertex;
  namespace planes = soft::render::planes;
  D3DVIEWPORT7 viewport{};
  viewport.dwX = 8;
  viewport.dwY = 4;
  viewport.dwWidth = 320;
  viewport.dwHeight = 200;
  viewport.dvMinZ = 0.25f;
  viewport.dvMaxZ = 0.75f;
  struct Case {
    const char* name;
    bool pretransformed;
    uint32_t refused;
  };
  const Case cases[] = {
      {"transformed, every plane refused", false, planes::kAll},
      {"transformed, guard band and w only", false,
       planes::kGuardLeft | planes::kGuardRight | planes::kGuardBottom | planes::kGuardTop | planes::kPositiveW},
      {"pre-transformed", true, planes::kAll},
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const soft::render::ClipSpace space = soft::render::MakeClipSpace(viewport, c.pretransformed);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::vector<ClipVertex> vertices(203);
    for (ClipVertex& v : vertices) {
      // Mostly inside, some far past the guard band, behind the eye or beyond the far plane.
      const float w = unit(random) < -0.8f ? -unit(random) * 0.5f : 0.5f + unit(random) * 0.4f;
      const float reach = unit(random) < -0.7f ? 40.0f : 1.2f;
      v = ClipVertex{reach * w * unit(random), reach * w * unit(random), w * (0.5f + 0.7f * unit(random)), w, {}};
      for (float& value : v.v) value = unit(random);
    }
    vertices[5].w = 0;
    vertices[9].x = nan;
    vertices[13].w = nan;
    vertices[17].z = -0.0f;
    std::vector<uint32_t> outside(vertices.size(), 0xDEAD);
    std::vector<ScreenVertex> screen(vertices.size());
    // Groups of four, then a group of three.
    for (std::size_t i = 0; i < vertices.size(); i += 4) {
      const int count = static_cast<int>(std::min<std::size_t>(4, vertices.size() - i));
      soft::render::ProjectLanes(vertices.data() + i, count, space, c.refused, outside.data() + i, screen.data() + i);
    }
    int behind = 0, clipped = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const uint32_t expected = soft::render::OutsidePlanes(vertices[i], space) & c.refused;
      EXPECT_EQ(outside[i], expected) << "vertex " << i;
      behind += (expected & planes::kPositiveW) != 0;
      clipped += expected != 0;
      if ((expected & planes::kPositiveW) != 0) continue;
      const ScreenVertex one = soft::render::Project(vertices[i], space);
      EXPECT_EQ(std::memcmp(&one, &screen[i], sizeof one), 0) << "vertex " << i;
    }
    EXPECT_GT(behind, 0);
    EXPECT_GT(clipped, behind);
  }
}

}  // namespace
