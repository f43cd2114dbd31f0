// The combine stage: stage 0's colour and alpha operations on their
// arguments (diffuse, current, texture, texture factor, specular, with the
// complement and alpha-replicate modifiers), then the specular add.
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/span.h"

namespace soft::render {

struct CombineState {
  DWORD colorOp = D3DTOP_MODULATE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
  float factor[4] = {1, 1, 1, 1};  // D3DRENDERSTATE_TEXTUREFACTOR
  bool specularAdd = false;
};

void DeriveCombine(const DrawState& state, CombineState& combine);

// Whether the operations read the texture, or the specular colour.
bool CombineReadsTexture(const CombineState& state);
bool CombineReadsSpecular(const CombineState& state);

// span.color from span.diffuse, span.texel and span.specular.
void CombineSpan(const CombineState& state, Span& span);

}  // namespace soft::render
