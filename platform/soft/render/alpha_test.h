// The alpha test: the pixel's alpha, as 0..255, against D3DRENDERSTATE_ALPHAREF.
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/span.h"

namespace soft::render {

struct AlphaTestState {
  bool enabled = false;
  DWORD function = D3DCMP_ALWAYS;
  uint32_t reference = 0;
};

void DeriveAlphaTest(const DrawState& state, AlphaTestState& alphaTest);

// Clears live for the pixels whose alpha fails: alpha FUNC reference.
void AlphaTestSpan(const AlphaTestState& state, Span& span);

}  // namespace soft::render
