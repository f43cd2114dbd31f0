#include "platform/soft/render/alpha_test.h"

namespace soft::render {

void DeriveAlphaTest(const DeviceState& state, AlphaTestState& a) {
  a.enabled = state.renderState(D3DRENDERSTATE_ALPHATESTENABLE) != FALSE;
  a.function = state.renderState(D3DRENDERSTATE_ALPHAFUNC);
  a.reference = state.renderState(D3DRENDERSTATE_ALPHAREF) & 0xFF;
}

void AlphaTestSpan(const AlphaTestState& state, Span& span) {
  const float* alpha = span.color[3];
  const int n = span.count;
  WithComparison(state.function, [&](auto compare) {
    for (int i = 0; i < n; ++i) {
      const float a = alpha[i] < 0 ? 0.0f : (alpha[i] > 1 ? 1.0f : alpha[i]);
      const auto a8 = static_cast<uint32_t>(a * 255.0f + 0.5f);
      span.live[i] = span.live[i] && compare(a8, state.reference);
    }
  });
}

}  // namespace soft::render
