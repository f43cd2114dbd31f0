// The blend stage: colour = source * source factor + destination *
// destination factor, with Direct3D 7's factors (D3DBLEND_*).
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/span.h"

namespace soft::render {

struct BlendState {
  bool enabled = false;
  DWORD source = D3DBLEND_ONE;
  DWORD destination = D3DBLEND_ZERO;
};

// BOTHSRCALPHA and BOTHINVSRCALPHA as the source factor set both factors.
void DeriveBlend(const DrawState& state, BlendState& blend);

// Blends span.color with the destination colours (alpha 1 where the target
// has none); the result is clamped to [0, 1].
void BlendSpan(const BlendState& state, const float destination[4][kSpanMax], Span& span);

}  // namespace soft::render
