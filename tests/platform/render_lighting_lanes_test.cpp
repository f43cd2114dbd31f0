// Draws light four vertices at once (VertexStage::IlluminateLanes); each
// lane must give exactly the floats of the per-vertex form (Illuminate),
// whatever the lights, the material sources and the vertices, including
// lanes that a light leaves out while their neighbours take it and values
// that are not numbers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/soft/d3d/device3d_state.h"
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

TEST(RenderLightingLanesTest, EachLaneLightsBitForBitAsTheOneVertexForm) {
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

}  // namespace
