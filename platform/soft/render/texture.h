// The texture stage: samples stage 0's texture for each pixel of a span,
// with its address modes, filters, mip selection and colour key.
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/renderer.h"
#include "platform/soft/render/span.h"
#include "platform/soft/render/target.h"

namespace soft::render {

// What the texture stage derives for sampling from stage 0's states and the
// colour-key render states.
struct SamplerState {
  DWORD magFilter = D3DTFG_POINT;
  DWORD minFilter = D3DTFN_POINT;
  DWORD mipFilter = D3DTFP_NONE;
  DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
  float border[4] = {0, 0, 0, 0};
  float lodBias = 0;
  int largestLevel = 0;  // D3DTSS_MAXMIPLEVEL
  bool colorKey = false;       // D3DRENDERSTATE_COLORKEYENABLE
  bool colorKeyBlend = false;  // D3DRENDERSTATE_COLORKEYBLENDENABLE
};

void DeriveTexture(const DrawState& state, SamplerState& texture);

struct BoundTexture;

// Samples the live pixels of a span (SampleSpan's work), compiled for one
// texel layout.
using SampleFunction = void (*)(const SamplerState& state, const BoundTexture& texture, Span& span);

// A texture ready to sample: its view, what its format decodes to, and the
// sampler compiled for its texel layout, chosen once per draw: 5-6-5,
// X8R8G8B8, A8R8G8B8 and 4-4-4-4 have their own, every other format decodes
// by its masks (or its palette). Each gives the texels the masks give.
struct BoundTexture {
  const TextureView* view = nullptr;
  ColorFormat format;
  bool keyed = false;       // colour keying applies to this texture
  uint32_t keyMask = 0;     // the bits of a texel the key compares
  uint32_t keyLow = 0, keyHigh = 0;
  bool killOnKey = false;   // keyed texels discard the pixel (else they blend as transparent black)
  SampleFunction sample = nullptr;
};

BoundTexture BindTexture(const SamplerState& state, const TextureView* view);

// Whether sampling may discard pixels (a colour key without blending).
inline bool TextureMayDiscard(const BoundTexture& texture) { return texture.keyed && texture.killOnKey; }

// span.texel for the live pixels from span.u and span.v (and the planes,
// for the level of detail). Without a texture the texels are opaque white.
void SampleSpan(const SamplerState& state, const BoundTexture& texture, Span& span);

}  // namespace soft::render
