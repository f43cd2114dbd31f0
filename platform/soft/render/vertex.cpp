// The vertex stage. Lighting is in lighting.cpp; Run lights the vertices
// of a draw four at a time (IlluminateLanes).
//
// Vertex fog takes the eye depth's magnitude (or the eye distance with
// RANGEFOGENABLE); linear fog with FOGSTART == FOGEND fogs fully. It is
// computed whatever the table mode: draws then fog by the table, while
// ProcessVertices writes it.
//
// Vertex blending mixes as many worlds as D3DRENDERSTATE_VERTEXBLEND asks,
// but never more than one beyond the betas the vertex carries: WORLD takes
// the first beta, WORLD1 the second, and the last world what the betas
// leave of 1, so a vertex without betas takes WORLD alone. Each world's
// clip position is weighed, and so is its camera position and normal.
#include "platform/soft/render/vertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soft::render {
namespace {

Matrix FromD3D(const D3DMATRIX& d) {
  return Matrix{{{d._11, d._12, d._13, d._14},
                 {d._21, d._22, d._23, d._24},
                 {d._31, d._32, d._33, d._34},
                 {d._41, d._42, d._43, d._44}}};
}

// With row vectors the product applies a first and b second, so world, view and projection are
// chained from left to right.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

// The inverse transpose of the upper 3x3, which carries normals as
// n' = n * N; a matrix with no inverse carries them as it is.
Matrix NormalMatrix(const Matrix& a) {
  const float(&m)[4][4] = a.m;
  // The first row's cofactors serve twice: they give the determinant and, scaled, the first row of
  // the result. A matrix that doubles x alone has determinant 2 and c00 = 1, so normals get their
  // x halved.
  const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  // Near-zero determinants would blow up the reciprocal. The translation row that comes back with
  // a does no harm, since TransformDirection reads only the upper 3x3.
  if (std::fabs(det) < 1e-20f) return a;
  const float inv = 1.0f / det;
  Matrix r{};
  // Cofactors over the determinant: the transpose of the inverse.
  r.m[0][0] = c00 * inv;
  r.m[0][1] = c01 * inv;
  r.m[0][2] = c02 * inv;
  r.m[1][0] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
  r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
  r.m[1][2] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
  r.m[2][0] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
  r.m[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
  r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
  r.m[3][3] = 1;
  return r;
}

// Takes w as 1 and ignores the fourth column, which suits the view and world-view matrices it is
// given; there is no divide.
Vec3 TransformPoint3(const Vec3& p, const Matrix& a) {
  return Vec3{p.x * a.m[0][0] + p.y * a.m[1][0] + p.z * a.m[2][0] + a.m[3][0],
              p.x * a.m[0][1] + p.y * a.m[1][1] + p.z * a.m[2][1] + a.m[3][1],
              p.x * a.m[0][2] + p.y * a.m[1][2] + p.z * a.m[2][2] + a.m[3][2]};
}

// Leaves out the translation row, so moving the camera or the object turns no direction or normal.
Vec3 TransformDirection(const Vec3& d, const Matrix& a) {
  return Vec3{d.x * a.m[0][0] + d.y * a.m[1][0] + d.z * a.m[2][0],
              d.x * a.m[0][1] + d.y * a.m[1][1] + d.z * a.m[2][1],
              d.x * a.m[0][2] + d.y * a.m[1][2] + d.z * a.m[2][2]};
}

// Keeps the fourth component undivided, as clip space needs it.
void TransformPoint4(const Vec3& p, const Matrix& a, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p.x * a.m[0][j] + p.y * a.m[1][j] + p.z * a.m[2][j] + a.m[3][j];
}

Color4 FromValue(const D3DCOLORVALUE& c) { return Color4{c.r, c.g, c.b, c.a}; }
// Packed colours hold alpha in the top byte, then red, green and blue: 0x80FF0000 becomes red 1
// and alpha 128/255, about 0.5.
Color4 FromPacked(DWORD c) {
  constexpr float k = 1.0f / 255.0f;
  return Color4{((c >> 16) & 0xFF) * k, ((c >> 8) & 0xFF) * k, (c & 0xFF) * k, (c >> 24) * k};
}

template <class T>
T Load(const BYTE* at) {
  // Copying the bytes avoids any alignment demand on the vertex data, whose stride and offsets
  // come from the caller's format.
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Each set has a two-bit code from bit 16 up, so set 1 uses bits 18 and 19. The codes are not the
// float counts themselves: code 0 means two floats, which the default covers.
int TextureFloats(DWORD fvf, int set) {
  switch ((fvf >> (16 + 2 * set)) & 3) {
    case D3DFVF_TEXTUREFORMAT1: return 1;
    case D3DFVF_TEXTUREFORMAT3: return 3;
    case D3DFVF_TEXTUREFORMAT4: return 4;
    default: return 2;
  }
}

Vec3 V3(const D3DVECTOR& v) { return Vec3{v.x, v.y, v.z}; }

// The positions of up to kVertexLanes vertices in clip and camera space
// and their normals in camera space, under one world: what the blend of
// one matrix gives (0 plus the weight 1 times each), lane by lane.
struct WorldLanes {
  Float4 clip[4];
  Vec3Lanes camera, normal;
};

Float4 Column(const Vec3Lanes& p, const Matrix& a, int j, bool point) {
  const Float4 sum = p.x * a.m[0][j] + p.y * a.m[1][j] + p.z * a.m[2][j];
  return point ? sum + a.m[3][j] : sum;
}

WorldLanes TransformLanes(const BYTE* first, const VertexLayout& layout, int count, const Matrix& clipMatrix,
                          const Matrix& cameraMatrix, const Matrix& normalMatrix, bool camera, bool normal) {
  // The float at `offset` of each vertex; lanes past the last are zero. A
  // whole group is built in registers: four scalar stores read back as one
  // vector would stall on store forwarding.
  const std::size_t stride = layout.stride;
  auto gather = [&](int offset) {
    const BYTE* at = first + offset;
    if (count == kVertexLanes)
      return Float4{Load<float>(at), Load<float>(at + stride), Load<float>(at + 2 * stride),
                    Load<float>(at + 3 * stride)};
    Float4 lanes = Broadcast(0.0f);
    for (int lane = 0; lane < count; ++lane) lanes[lane] = Load<float>(at + lane * stride);
    return lanes;
  };
  const Vec3Lanes p{gather(0), gather(4), gather(8)};
  const Float4 zero = Broadcast(0.0f), weight = Broadcast(1.0f);
  WorldLanes out{};
  for (int j = 0; j < 4; ++j) out.clip[j] = zero + weight * Column(p, clipMatrix, j, true);
  if (camera)
    out.camera = Vec3Lanes{zero + Column(p, cameraMatrix, 0, true) * weight,
                           zero + Column(p, cameraMatrix, 1, true) * weight,
                           zero + Column(p, cameraMatrix, 2, true) * weight};
  if (normal) {
    const Vec3Lanes n{gather(layout.normalOffset), gather(layout.normalOffset + 4), gather(layout.normalOffset + 8)};
    out.normal = Vec3Lanes{zero + Column(n, normalMatrix, 0, false) * weight,
                           zero + Column(n, normalMatrix, 1, false) * weight,
                           zero + Column(n, normalMatrix, 2, false) * weight};
  }
  return out;
}

}  // namespace

// Elements follow each other in the fixed order of the flexible vertex format, so the tests below
// must keep that order for the running offset to be right. Position, normal and one two-float
// texture set put the normal at 12, the coordinates at 24 and the size at 32.
VertexLayout DescribeVertices(DWORD fvf, DWORD stride) {
  VertexLayout layout;
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: offset = 12; break;
    case D3DFVF_XYZRHW: offset = 16; layout.pretransformed = true; break;
    case D3DFVF_XYZB1: case D3DFVF_XYZB2: case D3DFVF_XYZB3: case D3DFVF_XYZB4: case D3DFVF_XYZB5:
      // XYZB1 is 0x006, each further beta 2 more.
      layout.weightCount = static_cast<int>(((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZRHW) / 2);
      layout.weightOffset = 12;
      // For XYZB2, 0x008, the count is (8 - 4) / 2 = 2 betas, and the next element starts at 12 +
      // 8 = 20.
      offset = 12 + 4 * layout.weightCount;
      break;
    default: return layout;
  }
  if (fvf & D3DFVF_NORMAL) { layout.normalOffset = offset; offset += 12; }
  if (fvf & D3DFVF_RESERVED1) { layout.reservedOffset = offset; offset += 4; }
  if (fvf & D3DFVF_DIFFUSE) { layout.diffuseOffset = offset; offset += 4; }
  if (fvf & D3DFVF_SPECULAR) { layout.specularOffset = offset; offset += 4; }
  // The count field is four bits wide and can say more than 8; the cap keeps the loop inside the
  // layout's arrays.
  layout.textureSets = std::min<int>(8, static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT));
  for (int set = 0; set < layout.textureSets; ++set) {
    layout.textureOffset[set] = offset;
    layout.textureFloats[set] = TextureFloats(fvf, set);
    offset += 4 * layout.textureFloats[set];
  }
  // A caller's stride may be larger than the elements need; it changes the step between vertices
  // but none of the offsets.
  layout.stride = stride != 0 ? stride : static_cast<DWORD>(offset);
  return layout;
}

void VertexStage::Derive(const DrawState& state) {
  const Matrix view = FromD3D(state.transform(D3DTRANSFORMSTATE_VIEW));
  projection_ = FromD3D(state.transform(D3DTRANSFORMSTATE_PROJECTION));
  constexpr DWORD kWorlds[4] = {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_WORLD1, D3DTRANSFORMSTATE_WORLD2,
                                D3DTRANSFORMSTATE_WORLD3};
  const DWORD blend = state.renderState(D3DRENDERSTATE_VERTEXBLEND);
  blendMatrices_ = blend <= D3DVBLEND_3WEIGHTS ? static_cast<int>(blend) + 1 : 1;
  for (int i = 0; i < blendMatrices_; ++i) {
    worldView_[i] = Multiply(FromD3D(state.transform(kWorlds[i])), view);
    normalMatrix_[i] = NormalMatrix(worldView_[i]);
    worldViewProjection_[i] = Multiply(worldView_[i], projection_);
  }

  lighting_ = state.renderState(D3DRENDERSTATE_LIGHTING) != FALSE;
  normalize_ = state.renderState(D3DRENDERSTATE_NORMALIZENORMALS) != FALSE;
  localViewer_ = state.renderState(D3DRENDERSTATE_LOCALVIEWER) != FALSE;
  colorVertex_ = state.renderState(D3DRENDERSTATE_COLORVERTEX) != FALSE;
  specularEnable_ = state.renderState(D3DRENDERSTATE_SPECULARENABLE) != FALSE;
  diffuseSource_ = state.renderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE);
  specularSource_ = state.renderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE);
  ambientSource_ = state.renderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE);
  emissiveSource_ = state.renderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE);
  globalAmbient_ = FromPacked(state.renderState(D3DRENDERSTATE_AMBIENT));
  const D3DMATERIAL7& material = state.material();
  materialDiffuse_ = FromValue(material.diffuse);
  materialAmbient_ = FromValue(material.ambient);
  materialSpecular_ = FromValue(material.specular);
  materialEmissive_ = FromValue(material.emissive);
  materialPower_ = material.power;

  const Matrix& worldView = worldView_[0];
  lightsReach_ = worldView.m[0][3] == 0 && worldView.m[1][3] == 0 && worldView.m[2][3] == 0 && worldView.m[3][3] == 1;
  lights_.clear();
  for (const auto& [index, slot] : state.lights()) {
    if (!slot.enabled) continue;
    const D3DLIGHT7& l = slot.light;
    LightSource light{};
    light.type = l.dltType;
    light.diffuse = FromValue(l.dcvDiffuse);
    light.specular = FromValue(l.dcvSpecular);
    light.ambient = FromValue(l.dcvAmbient);
    light.position = TransformPoint3(V3(l.dvPosition), view);
    light.direction = Normalize(TransformDirection(V3(l.dvDirection), view));
    light.range = l.dvRange;
    light.falloff = l.dvFalloff;
    light.attenuation0 = l.dvAttenuation0;
    light.attenuation1 = l.dvAttenuation1;
    light.attenuation2 = l.dvAttenuation2;
    light.cosHalfTheta = std::cos(l.dvTheta * 0.5f);
    light.cosHalfPhi = std::cos(l.dvPhi * 0.5f);
    if (light.type == D3DLIGHT_DIRECTIONAL) {
      light.toLight = Scale(light.direction, -1.0f);
    } else if (light.type == D3DLIGHT_PARALLELPOINT) {
      // Shines from its position toward the object's origin, alike on every vertex.
      const Vec3 origin{worldView.m[3][0], worldView.m[3][1], worldView.m[3][2]};
      light.toLight = Normalize(Sub(light.position, origin));
    }
    lights_.push_back(light);
  }

  fogEnable_ = state.renderState(D3DRENDERSTATE_FOGENABLE) != FALSE;
  vertexFogMode_ = state.renderState(D3DRENDERSTATE_FOGVERTEXMODE);
  rangeFog_ = state.renderState(D3DRENDERSTATE_RANGEFOGENABLE) != FALSE;
  fogStart_ = state.renderStateFloat(D3DRENDERSTATE_FOGSTART);
  fogEnd_ = state.renderStateFloat(D3DRENDERSTATE_FOGEND);
  fogDensity_ = state.renderStateFloat(D3DRENDERSTATE_FOGDENSITY);
  textureSetOfStage0_ = state.textureStageState(0, D3DTSS_TEXCOORDINDEX) & 0xFFFF;
}

float VertexStage::VertexFog(float distance) const {
  switch (vertexFogMode_) {
    case D3DFOG_LINEAR:
      if (fogEnd_ == fogStart_) return 0.0f;
      return Clamp01((fogEnd_ - distance) / (fogEnd_ - fogStart_));
    case D3DFOG_EXP: return Clamp01(std::exp(-fogDensity_ * distance));
    case D3DFOG_EXP2: {
      const float dd = fogDensity_ * distance;
      return Clamp01(std::exp(-dd * dd));
    }
    default: return 1.0f;
  }
}

bool VertexStage::ComputesFog(const VertexLayout& layout) const {
  return fogEnable_ && vertexFogMode_ != D3DFOG_NONE && !layout.pretransformed;
}

bool VertexStage::Lights(const VertexLayout& layout, bool lightingAllowed) const {
  return lightingAllowed && lighting_ && !layout.pretransformed;
}

void VertexStage::Run(const VertexSource& source, const VertexLayout& layout, bool lightingAllowed,
                      ClipVertex* out) const {
  const bool light = Lights(layout, lightingAllowed);
  const bool vertexFog = ComputesFog(layout);
  const bool needCamera = light || vertexFog;
  const bool hasNormal = layout.normalOffset >= 0;
  const int set = static_cast<int>(textureSetOfStage0_);
  const bool hasTexture = set < layout.textureSets;
  // A vertex blends as many worlds as the state asks and its weights
  // allow: one more than the weights it carries at most.
  const int matrices = layout.pretransformed ? 1 : std::min(blendMatrices_, layout.weightCount + 1);
  // One world: transformed in lanes, weighed by 1 as the blend does.
  const bool oneWorld = !layout.pretransformed && matrices == 1;

  // Vertices go through in groups of kVertexLanes: transformed one by one,
  // lit together, then written one by one.
  for (DWORD group = 0; group < source.count; group += kVertexLanes) {
    const int count = static_cast<int>(std::min<DWORD>(kVertexLanes, source.count - group));
    // Camera-space positions and normals, a lane per vertex; lanes past the
    // last vertex stay zero and are lit but never written.
    float camera[3][kVertexLanes] = {}, normal[3][kVertexLanes] = {};
    Color4 vertexDiffuse[kVertexLanes], vertexSpecular[kVertexLanes];
    Color4 diffuse[kVertexLanes], specular[kVertexLanes];
    for (int lane = 0; lane < count; ++lane) {
      const BYTE* vertex = source.data + static_cast<std::size_t>(group + lane) * layout.stride;
      ClipVertex& o = out[group + lane];
      const Vec3 p{Load<float>(vertex), Load<float>(vertex + 4), Load<float>(vertex + 8)};
      vertexDiffuse[lane] = Color4{1, 1, 1, 1};
      vertexSpecular[lane] = Color4{0, 0, 0, 0};
      if (layout.diffuseOffset >= 0) vertexDiffuse[lane] = FromPacked(Load<DWORD>(vertex + layout.diffuseOffset));
      if (layout.specularOffset >= 0)
        vertexSpecular[lane] = FromPacked(Load<DWORD>(vertex + layout.specularOffset));
      diffuse[lane] = vertexDiffuse[lane];
      specular[lane] = vertexSpecular[lane];
      if (oneWorld) continue;

      if (layout.pretransformed) {
        float rhw = Load<float>(vertex + 12);
        if (!(rhw != 0 && std::isfinite(rhw))) rhw = 1.0f;  // no depth to divide by: treat as w = 1
        const float w = 1.0f / rhw;
        o.x = p.x * w;
        o.y = p.y * w;
        o.z = p.z * w;
        o.w = w;
        continue;
      }
      // Blend weights: the first matrices take the vertex's betas, the last
      // what they leave of 1.
      float weights[4] = {1, 0, 0, 0};
      if (matrices > 1) {
        float sum = 0;
        for (int m = 0; m < matrices - 1; ++m) {
          weights[m] = Load<float>(vertex + layout.weightOffset + 4 * m);
          sum += weights[m];
        }
        weights[matrices - 1] = 1.0f - sum;
      }
      float clip[4] = {0, 0, 0, 0};
      Vec3 cameraPosition{}, cameraNormal{};
      const Vec3 n = hasNormal ? Vec3{Load<float>(vertex + layout.normalOffset),
                                      Load<float>(vertex + layout.normalOffset + 4),
                                      Load<float>(vertex + layout.normalOffset + 8)}
                               : Vec3{};
      for (int m = 0; m < matrices; ++m) {
        if (matrices > 1 && weights[m] == 0) continue;
        float c[4];
        TransformPoint4(p, worldViewProjection_[m], c);
        for (int k = 0; k < 4; ++k) clip[k] += weights[m] * c[k];
        if (needCamera) cameraPosition = Add(cameraPosition, Scale(TransformPoint3(p, worldView_[m]), weights[m]));
        if (light && hasNormal)
          cameraNormal = Add(cameraNormal, Scale(TransformDirection(n, normalMatrix_[m]), weights[m]));
      }
      o.x = clip[0];
      o.y = clip[1];
      o.z = clip[2];
      o.w = clip[3];
      camera[0][lane] = cameraPosition.x;
      camera[1][lane] = cameraPosition.y;
      camera[2][lane] = cameraPosition.z;
      normal[0][lane] = cameraNormal.x;
      normal[1][lane] = cameraNormal.y;
      normal[2][lane] = cameraNormal.z;
    }

    if (oneWorld) {
      const WorldLanes world = TransformLanes(source.data + static_cast<std::size_t>(group) * layout.stride, layout,
                                              count, worldViewProjection_[0], worldView_[0], normalMatrix_[0],
                                              needCamera, light && hasNormal);
      for (int lane = 0; lane < count; ++lane) {
        ClipVertex& o = out[group + lane];
        o.x = world.clip[0][lane];
        o.y = world.clip[1][lane];
        o.z = world.clip[2][lane];
        o.w = world.clip[3][lane];
      }
      StoreLanes(camera[0], world.camera.x);
      StoreLanes(camera[1], world.camera.y);
      StoreLanes(camera[2], world.camera.z);
      StoreLanes(normal[0], world.normal.x);
      StoreLanes(normal[1], world.normal.y);
      StoreLanes(normal[2], world.normal.z);
    }

    if (light) {
      const Vec3Lanes position{LoadLanes(camera[0]), LoadLanes(camera[1]), LoadLanes(camera[2])};
      Vec3Lanes normals{LoadLanes(normal[0]), LoadLanes(normal[1]), LoadLanes(normal[2])};
      if (normalize_) normals = Normalize(normals);
      IlluminateLanes(position, normals, hasNormal, layout.diffuseOffset >= 0 ? vertexDiffuse : nullptr,
                      layout.specularOffset >= 0 ? vertexSpecular : nullptr, diffuse, specular);
    }

    for (int lane = 0; lane < count; ++lane) {
      const BYTE* vertex = source.data + static_cast<std::size_t>(group + lane) * layout.stride;
      ClipVertex& o = out[group + lane];
      if (light && !specularEnable_) specular[lane] = Color4{0, 0, 0, specular[lane].a};
      float fog = layout.specularOffset >= 0 ? vertexSpecular[lane].a : 1.0f;
      if (vertexFog) {
        const Vec3 c{camera[0][lane], camera[1][lane], camera[2][lane]};
        fog = VertexFog(rangeFog_ ? Length(c) : std::fabs(c.z));
      }
      // Without fog the pixels read no fog factor, so the slot carries the
      // specular alpha for ProcessVertices: the lit one, else the vertex's.
      if (!fogEnable_) fog = light ? specular[lane].a : (layout.specularOffset >= 0 ? vertexSpecular[lane].a : 1.0f);

      o.v[kDiffuseR] = diffuse[lane].r;
      o.v[kDiffuseG] = diffuse[lane].g;
      o.v[kDiffuseB] = diffuse[lane].b;
      o.v[kDiffuseA] = diffuse[lane].a;
      o.v[kSpecularR] = specular[lane].r;
      o.v[kSpecularG] = specular[lane].g;
      o.v[kSpecularB] = specular[lane].b;
      o.v[kFog] = fog;
      if (hasTexture) {
        const BYTE* coords = vertex + layout.textureOffset[set];
        o.v[kTexU] = Load<float>(coords);
        o.v[kTexV] = layout.textureFloats[set] > 1 ? Load<float>(coords + 4) : 0.0f;
      } else {
        o.v[kTexU] = o.v[kTexV] = 0;
      }
    }
  }
}

}  // namespace soft::render
