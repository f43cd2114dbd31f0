// The vertex stage's lighting, Direct3D 7's equations in camera space:
//   diffuse  = emissive + ambient * (global ambient + sum of Atten*Spot*La)
//            + sum of diffuse * max(N.L, 0) * Ld * Atten * Spot
//   specular = sum of specular * max(N.H, 0)^power * Ls * Atten * Spot
// with H = normalize(L + V), V toward the eye (LOCALVIEWER) or along -z,
// Atten = 1 / (a0 + a1 d + a2 d^2) inside the range, the spot factor from
// the cone angles and the falloff; the result clamped to [0, 1], the
// diffuse alpha from the diffuse source, the specular alpha from the
// specular source. A light adds specular only where it reaches the front of
// the surface (N.L > 0); under a world-view matrix that is not affine no
// light adds anything.
//
// Two forms compute it: Illuminate, one vertex, the plain one; and
// IlluminateLanes, four vertices at once, which draws use. A lane a light
// leaves out keeps its sums untouched (a select, not an added zero), so each
// lane's sums take the same additions in the same order as Illuminate's;
// each mask is the negation of the comparison Illuminate skips on, so that a
// NaN goes the same way in both.
#include <cmath>

#include "platform/soft/render/vertex.h"
#include "platform/soft/render/vertex_math.h"

namespace soft::render {

const Color4& VertexStage::SourceOf(DWORD which, const Color4& material, const Color4* vertexDiffuse,
                                    const Color4* vertexSpecular) const {
  if (colorVertex_) {
    if (which == D3DMCS_COLOR1 && vertexDiffuse != nullptr) return *vertexDiffuse;
    if (which == D3DMCS_COLOR2 && vertexSpecular != nullptr) return *vertexSpecular;
  }
  return material;
}

void VertexStage::Combine(const Color4& ambient, const Color4& diffuse, const Color4& specular,
                          const Color4* vertexDiffuse, const Color4* vertexSpecular, Color4& diffuseOut,
                          Color4& specularOut) const {
  const Color4& md = SourceOf(diffuseSource_, materialDiffuse_, vertexDiffuse, vertexSpecular);
  const Color4& ma = SourceOf(ambientSource_, materialAmbient_, vertexDiffuse, vertexSpecular);
  const Color4& ms = SourceOf(specularSource_, materialSpecular_, vertexDiffuse, vertexSpecular);
  const Color4& me = SourceOf(emissiveSource_, materialEmissive_, vertexDiffuse, vertexSpecular);
  diffuseOut = Color4{Clamp01(me.r + ma.r * ambient.r + md.r * diffuse.r),
                      Clamp01(me.g + ma.g * ambient.g + md.g * diffuse.g),
                      Clamp01(me.b + ma.b * ambient.b + md.b * diffuse.b), Clamp01(md.a)};
  specularOut = Color4{Clamp01(ms.r * specular.r), Clamp01(ms.g * specular.g), Clamp01(ms.b * specular.b),
                       Clamp01(ms.a)};
}

void VertexStage::Illuminate(const Vec3& position, const Vec3& normal, bool hasNormal, const Color4* vertexDiffuse,
                             const Color4* vertexSpecular, Color4& diffuseOut, Color4& specularOut) const {
  Color4 ambient = globalAmbient_, diffuse{}, specular{};
  const Vec3 toEye = localViewer_ ? Normalize(Scale(position, -1.0f)) : Vec3{0, 0, -1};
  const std::size_t reaching = lightsReach_ ? lights_.size() : 0;
  for (std::size_t index = 0; index < reaching; ++index) {
    const LightSource& light = lights_[index];
    Vec3 toLight;
    float attenuation = 1.0f;
    if (light.type == D3DLIGHT_DIRECTIONAL || light.type == D3DLIGHT_PARALLELPOINT) {
      toLight = light.toLight;
    } else {
      const Vec3 offset = Sub(light.position, position);
      const float distance = Length(offset);
      if (distance > light.range) continue;
      toLight = distance > 0 ? Scale(offset, 1.0f / distance) : Vec3{0, 0, 0};
      const float denominator =
          light.attenuation0 + light.attenuation1 * distance + light.attenuation2 * distance * distance;
      attenuation = denominator > 0 ? 1.0f / denominator : 1.0f;
      if (light.type == D3DLIGHT_SPOT) {
        const float rho = -Dot(toLight, light.direction);
        if (rho <= light.cosHalfPhi) continue;
        if (rho < light.cosHalfTheta) {
          const float t = (rho - light.cosHalfPhi) / (light.cosHalfTheta - light.cosHalfPhi);
          attenuation *= light.falloff == 1.0f ? t : std::pow(t, light.falloff);
        }
      }
    }
    ambient.r += light.ambient.r * attenuation;
    ambient.g += light.ambient.g * attenuation;
    ambient.b += light.ambient.b * attenuation;
    if (!hasNormal) continue;
    const float nDotL = Dot(normal, toLight);
    if (nDotL <= 0) continue;
    const float d = nDotL * attenuation;
    diffuse.r += light.diffuse.r * d;
    diffuse.g += light.diffuse.g * d;
    diffuse.b += light.diffuse.b * d;
    if (!specularEnable_) continue;
    const float nDotH = Dot(normal, Normalize(Add(toLight, toEye)));
    if (nDotH <= 0) continue;
    const float s = (materialPower_ > 0 ? std::pow(nDotH, materialPower_) : 1.0f) * attenuation;
    specular.r += light.specular.r * s;
    specular.g += light.specular.g * s;
    specular.b += light.specular.b * s;
  }
  Combine(ambient, diffuse, specular, vertexDiffuse, vertexSpecular, diffuseOut, specularOut);
}

namespace {

// Sums of one colour in lanes.
struct ColorLanes {
  Float4 r, g, b;
};

// sum + color * factor where the mask holds; elsewhere sum as it is.
// Where every lane takes the light, as most do, without the selects.
[[gnu::always_inline]] inline void AddWhere(const Mask4& mask, ColorLanes& sum, const Color4& color,
                                            const Float4& factor) {
  if (AllLanes(mask)) {
    sum.r = sum.r + color.r * factor;
    sum.g = sum.g + color.g * factor;
    sum.b = sum.b + color.b * factor;
    return;
  }
  sum.r = Select(mask, sum.r + color.r * factor, sum.r);
  sum.g = Select(mask, sum.g + color.g * factor, sum.g);
  sum.b = Select(mask, sum.b + color.b * factor, sum.b);
}

// Clamp01 of each lane.
[[gnu::always_inline]] inline Float4 Clamp01(const Float4& v) {
  return Select(v < 0, Broadcast(0.0f), Select(v > 1, Broadcast(1.0f), v));
}

// std::pow of each lane where the mask holds (the others are not read).
Float4 PowWhere(const Mask4& mask, const Float4& base, float exponent) {
  Float4 result = base;
  for (int lane = 0; lane < kVertexLanes; ++lane)
    if (mask[lane] != 0) result[lane] = std::pow(base[lane], exponent);
  return result;
}

}  // namespace

VertexStage::Color4Lanes VertexStage::SourceLanes(DWORD which, const Color4& material, const Color4* vertexDiffuse,
                                                  const Color4* vertexSpecular) const {
  const Color4* lanes = nullptr;
  if (colorVertex_) {
    if (which == D3DMCS_COLOR1 && vertexDiffuse != nullptr)
      lanes = vertexDiffuse;
    else if (which == D3DMCS_COLOR2 && vertexSpecular != nullptr)
      lanes = vertexSpecular;
  }
  if (lanes == nullptr) return Color4Lanes{Broadcast(material.r), Broadcast(material.g), Broadcast(material.b),
                                           Broadcast(material.a)};
  return Color4Lanes{Float4{lanes[0].r, lanes[1].r, lanes[2].r, lanes[3].r},
                     Float4{lanes[0].g, lanes[1].g, lanes[2].g, lanes[3].g},
                     Float4{lanes[0].b, lanes[1].b, lanes[2].b, lanes[3].b},
                     Float4{lanes[0].a, lanes[1].a, lanes[2].a, lanes[3].a}};
}

void VertexStage::IlluminateLanes(const Vec3Lanes& position, const Vec3Lanes& normal, bool hasNormal,
                                  const Color4* vertexDiffuse, const Color4* vertexSpecular, Color4* diffuseOut,
                                  Color4* specularOut) const {
  ColorLanes ambient{Broadcast(globalAmbient_.r), Broadcast(globalAmbient_.g), Broadcast(globalAmbient_.b)};
  ColorLanes diffuse{}, specular{};
  const bool specularLit = hasNormal && specularEnable_;
  Vec3Lanes toEye{Broadcast(0.0f), Broadcast(0.0f), Broadcast(-1.0f)};
  if (specularLit && localViewer_) toEye = Normalize(Scale(position, Broadcast(-1.0f)));
  const std::size_t reaching = lightsReach_ ? lights_.size() : 0;
  for (std::size_t index = 0; index < reaching; ++index) {
    const LightSource& light = lights_[index];
    Vec3Lanes toLight;
    Float4 attenuation = Broadcast(1.0f);
    // Lanes the light reaches.
    Mask4 reached = Mask4{-1, -1, -1, -1};
    if (light.type == D3DLIGHT_DIRECTIONAL || light.type == D3DLIGHT_PARALLELPOINT) {
      toLight = Broadcast(light.toLight);
    } else {
      const Vec3Lanes offset{light.position.x - position.x, light.position.y - position.y,
                             light.position.z - position.z};
      const Float4 distance = SqrtLanes(Dot(offset, offset));
      reached = ~(distance > light.range);
      const Mask4 away = distance > 0;
      const Float4 inverse = 1.0f / distance;
      toLight = Vec3Lanes{offset.x * inverse, offset.y * inverse, offset.z * inverse};
      if (!AllLanes(away))
        toLight = Vec3Lanes{Select(away, toLight.x, Broadcast(0.0f)), Select(away, toLight.y, Broadcast(0.0f)),
                            Select(away, toLight.z, Broadcast(0.0f))};
      const Float4 denominator =
          light.attenuation0 + light.attenuation1 * distance + light.attenuation2 * distance * distance;
      attenuation = 1.0f / denominator;
      const Mask4 attenuated = denominator > 0;
      if (!AllLanes(attenuated)) attenuation = Select(attenuated, attenuation, Broadcast(1.0f));
      if (light.type == D3DLIGHT_SPOT) {
        const Float4 rho = -Dot(toLight, Broadcast(light.direction));
        reached &= ~(rho <= light.cosHalfPhi);
        const Mask4 penumbra = reached & (rho < light.cosHalfTheta);
        if (AnyLane(penumbra)) {
          const Float4 t = (rho - light.cosHalfPhi) / (light.cosHalfTheta - light.cosHalfPhi);
          const Float4 spot = light.falloff == 1.0f ? t : PowWhere(penumbra, t, light.falloff);
          attenuation = Select(penumbra, attenuation * spot, attenuation);
        }
      }
      if (!AnyLane(reached)) continue;
    }
    AddWhere(reached, ambient, light.ambient, attenuation);
    if (!hasNormal) continue;
    const Float4 nDotL = Dot(normal, toLight);
    const Mask4 front = reached & ~(nDotL <= 0);
    if (!AnyLane(front)) continue;
    AddWhere(front, diffuse, light.diffuse, nDotL * attenuation);
    if (!specularLit) continue;
    const Float4 nDotH = Dot(normal, Normalize(Add(toLight, toEye)));
    const Mask4 highlight = front & ~(nDotH <= 0);
    if (!AnyLane(highlight)) continue;
    const Float4 power = materialPower_ > 0 ? PowWhere(highlight, nDotH, materialPower_) : Broadcast(1.0f);
    AddWhere(highlight, specular, light.specular, power * attenuation);
  }
  const Color4Lanes md = SourceLanes(diffuseSource_, materialDiffuse_, vertexDiffuse, vertexSpecular);
  const Color4Lanes ma = SourceLanes(ambientSource_, materialAmbient_, vertexDiffuse, vertexSpecular);
  const Color4Lanes ms = SourceLanes(specularSource_, materialSpecular_, vertexDiffuse, vertexSpecular);
  const Color4Lanes me = SourceLanes(emissiveSource_, materialEmissive_, vertexDiffuse, vertexSpecular);
  const Color4Lanes diffuseSum{Clamp01(me.r + ma.r * ambient.r + md.r * diffuse.r),
                               Clamp01(me.g + ma.g * ambient.g + md.g * diffuse.g),
                               Clamp01(me.b + ma.b * ambient.b + md.b * diffuse.b), Clamp01(md.a)};
  const Color4Lanes specularSum{Clamp01(ms.r * specular.r), Clamp01(ms.g * specular.g), Clamp01(ms.b * specular.b),
                                Clamp01(ms.a)};
  for (int lane = 0; lane < kVertexLanes; ++lane) {
    diffuseOut[lane] = Color4{diffuseSum.r[lane], diffuseSum.g[lane], diffuseSum.b[lane], diffuseSum.a[lane]};
    specularOut[lane] = Color4{specularSum.r[lane], specularSum.g[lane], specularSum.b[lane], specularSum.a[lane]};
  }
}

}  // namespace soft::render
