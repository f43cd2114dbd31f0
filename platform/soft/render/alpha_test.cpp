#include "platform/soft/render/alpha_test.h"

namespace soft::render {
namespace {

template <class Compare>
void Test(const float* SOFT_RESTRICT alpha, uint32_t reference, uint32_t* SOFT_RESTRICT pass, int lanes,
          Compare compare) {
  SOFT_FOR_LANES(i, lanes) {
    // Adding 0.5 before truncating rounds to nearest: alpha 0.5 gives 127.5 + 0.5 = 128. Alpha
    // must already be in [0, 1].
    const auto a8 = static_cast<uint32_t>(static_cast<int32_t>(alpha[i] * 255.0f + 0.5f));
    pass[i] = compare(a8, reference) ? 1u : 0u;
  }
}

}  // namespace

void DeriveAlphaTest(const DrawState& state, AlphaTestState& a) {
  a.enabled = state.renderState(D3DRENDERSTATE_ALPHATESTENABLE) != FALSE;
  a.function = state.renderState(D3DRENDERSTATE_ALPHAFUNC);
  a.reference = state.renderState(D3DRENDERSTATE_ALPHAREF) & 0xFF;
}

void AlphaTestSpan(const AlphaTestState& state, Span& span) {
  const int lanes = Lanes(span.count);
  // Alpha in [0, 1] (not a number as 0) as 0..255, against the reference.
  float alpha[kSpanMax];
  SaturateLanes(span.color[3], alpha, lanes);
  uint32_t pass[kSpanMax];
  WithComparison(state.function, [&](auto compare) { Test(alpha, state.reference, pass, lanes, compare); });
  KeepPassing(pass, span.live, lanes);
}

}  // namespace soft::render
