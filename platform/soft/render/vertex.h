// The vertex stage: reads vertices of a flexible vertex format and hands on
// clip-space positions with their colours, fog factor and texture
// coordinates. World, view and projection; vertex blending with WORLD1 to
// WORLD3; normals into camera space; Direct3D 7's lighting in camera space;
// vertex fog. Pre-transformed (XYZRHW) vertices pass with their own
// colours, their screen position kept as a homogeneous point.
#pragma once

#include <array>
#include <vector>

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/renderer.h"
#include "platform/soft/render/varyings.h"
#include "platform/soft/render/vertex_math.h"

namespace soft::render {

// Where each element of a vertex sits, in bytes from the vertex's start;
// -1 when the format has no such element.
struct VertexLayout {
  DWORD stride = 0;
  bool pretransformed = false;  // XYZRHW
  int weightCount = 0;          // betas of XYZB1 to XYZB5
  int weightOffset = -1;
  int normalOffset = -1;
  int reservedOffset = -1;      // D3DFVF_RESERVED1
  int diffuseOffset = -1;
  int specularOffset = -1;
  int textureSets = 0;
  std::array<int, 8> textureOffset{};
  std::array<int, 8> textureFloats{};
};

// The layout of a format; stride 0 takes the format's own size. A format
// without a position gives stride 0.
VertexLayout DescribeVertices(DWORD fvf, DWORD stride);

// Row-vector matrices, as Direct3D multiplies them: p' = p * M.
struct Matrix {
  float m[4][4];
};

class VertexStage {
 public:
  // Rebuilds what the stage derives: matrices multiplied once, lights in
  // camera space, material and fog settings.
  void Derive(const DrawState& state);

  // Runs count vertices of the source into out. lightingAllowed is false
  // for ProcessVertices without D3DVOP_LIGHT.
  void Run(const VertexSource& source, const VertexLayout& layout, bool lightingAllowed,
           ClipVertex* out) const;

  // The fog factor of a camera-space depth (or distance), for vertex fog.
  float VertexFog(float distance) const;

  // Whether Run computes the fog factor of vertices of this layout (vertex
  // fog on untransformed vertices) rather than carrying it through.
  bool ComputesFog(const VertexLayout& layout) const;

  // Whether Run lights vertices of this layout.
  bool Lights(const VertexLayout& layout, bool lightingAllowed) const;

  // Lights one vertex in camera space: the plain form of the lighting
  // equations. Draws light through IlluminateLanes; this form is the
  // reference the lane form is tested against (render_vertex_lanes_test).
  // vertexDiffuse and vertexSpecular are null when the vertex has no such
  // colour.
  void Illuminate(const Vec3& position, const Vec3& normal, bool hasNormal, const Color4* vertexDiffuse,
                  const Color4* vertexSpecular, Color4& diffuseOut, Color4& specularOut) const;

  // Lights kVertexLanes vertices at once, light by light, each lane
  // computing what Illuminate computes for its vertex, bit for bit.
  // vertexDiffuse and vertexSpecular point to one colour per lane, or are
  // null.
  void IlluminateLanes(const Vec3Lanes& position, const Vec3Lanes& normal, bool hasNormal,
                       const Color4* vertexDiffuse, const Color4* vertexSpecular, Color4* diffuseOut,
                       Color4* specularOut) const;

 private:
  struct LightSource {
    D3DLIGHTTYPE type;
    Color4 diffuse, specular, ambient;
    Vec3 position;   // camera space
    Vec3 direction;  // camera space, unit, the way the light shines
    float range;
    float falloff;
    float attenuation0, attenuation1, attenuation2;
    float cosHalfTheta, cosHalfPhi;
    Vec3 toLight;  // directional and parallel-point lights: the same on every vertex
  };

  // The material colour each term takes: the vertex's own where the
  // source names one it has, else the material's.
  const Color4& SourceOf(DWORD which, const Color4& material, const Color4* vertexDiffuse,
                         const Color4* vertexSpecular) const;
  // SourceOf for kVertexLanes vertices.
  struct Color4Lanes {
    Float4 r, g, b, a;
  };
  Color4Lanes SourceLanes(DWORD which, const Color4& material, const Color4* vertexDiffuse,
                          const Color4* vertexSpecular) const;
  // Emissive, ambient, diffuse and specular terms summed into the colours.
  void Combine(const Color4& ambient, const Color4& diffuse, const Color4& specular, const Color4* vertexDiffuse,
               const Color4* vertexSpecular, Color4& diffuseOut, Color4& specularOut) const;

  std::array<Matrix, 4> worldView_{};    // WORLD..WORLD3 times VIEW
  std::array<Matrix, 4> normalMatrix_{};  // the inverse transpose of each
  std::array<Matrix, 4> worldViewProjection_{};
  Matrix projection_{};
  int blendMatrices_ = 1;
  bool lighting_ = true;
  bool normalize_ = false;
  bool localViewer_ = true;
  bool colorVertex_ = true;
  bool specularEnable_ = false;
  DWORD diffuseSource_ = D3DMCS_COLOR1, specularSource_ = D3DMCS_COLOR2;
  DWORD ambientSource_ = D3DMCS_MATERIAL, emissiveSource_ = D3DMCS_MATERIAL;
  Color4 globalAmbient_;
  Color4 materialDiffuse_, materialAmbient_, materialSpecular_, materialEmissive_;
  float materialPower_ = 0;
  std::vector<LightSource> lights_;
  // A world-view matrix whose last column is not (0, 0, 0, 1) leaves every
  // light out, as Direct3D's lighting does.
  bool lightsReach_ = true;
  // Fog computed here: vertex fog, or the specular alpha carried through.
  bool fogEnable_ = false;
  DWORD vertexFogMode_ = D3DFOG_NONE;
  bool rangeFog_ = false;
  float fogStart_ = 0, fogEnd_ = 1, fogDensity_ = 1;
  DWORD textureSetOfStage0_ = 0;
};

}  // namespace soft::render
