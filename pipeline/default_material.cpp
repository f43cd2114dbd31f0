/*
 * Builds the default material once and hands every caller a reference to that same constant
 * object.
 */
#include "pipeline/default_material.h"

namespace {

D3DCOLORVALUE Colour(float red, float green, float blue, float alpha) {
  D3DCOLORVALUE colour{};
  colour.r = red;
  colour.g = green;
  colour.b = blue;
  colour.a = alpha;
  return colour;
}

D3DMATERIAL7 MakeDefaultMaterial() {
  D3DMATERIAL7 material{};
  material.diffuse = Colour(1.0f, 1.0f, 1.0f, 1.0f);
  material.ambient = Colour(0.3f, 0.3f, 0.3f, 1.0f);
  material.specular = Colour(1.0f, 1.0f, 1.0f, 1.0f);
  material.emissive = Colour(0.0f, 0.0f, 0.0f, 1.0f);
  material.power = 0.0f;
  return material;
}

}  // namespace

const D3DMATERIAL7& DefaultMaterial() {
  // Built on the first call, so it is ready even for code running during static construction.
  static const D3DMATERIAL7 material = MakeDefaultMaterial();
  return material;
}
