// Depth is compared as the buffer stores it: the span's z clamped to
// [0, 1] and rounded to the depth bits, as Clear stores a depth. The
// stencil test is (reference & mask) FUNC (stored & mask), Direct3D's order.
#include "platform/soft/render/depth_stencil.h"

#include <cmath>

namespace soft::render {

void DeriveDepthStencil(const DeviceState& state, DepthStencilState& s) {
  s.depthTest = state.renderState(D3DRENDERSTATE_ZENABLE) != D3DZB_FALSE;
  s.depthWrite = s.depthTest && state.renderState(D3DRENDERSTATE_ZWRITEENABLE) != FALSE;
  s.depthFunction = state.renderState(D3DRENDERSTATE_ZFUNC);
  s.stencil = state.renderState(D3DRENDERSTATE_STENCILENABLE) != FALSE;
  s.stencilFunction = state.renderState(D3DRENDERSTATE_STENCILFUNC);
  s.reference = state.renderState(D3DRENDERSTATE_STENCILREF);
  s.readMask = state.renderState(D3DRENDERSTATE_STENCILMASK);
  s.writeMask = state.renderState(D3DRENDERSTATE_STENCILWRITEMASK);
  s.failOp = state.renderState(D3DRENDERSTATE_STENCILFAIL);
  s.depthFailOp = state.renderState(D3DRENDERSTATE_STENCILZFAIL);
  s.passOp = state.renderState(D3DRENDERSTATE_STENCILPASS);
}

bool DepthStencilActive(const DepthStencilState& s, const DepthFormat& format, const PixelView& depth) {
  if (depth.memory == nullptr) return false;
  return s.depthTest || (s.stencil && format.stencil.mask != 0);
}

uint32_t StencilOperation(DWORD op, uint32_t value, uint32_t reference, uint32_t max) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return 0;
    case D3DSTENCILOP_REPLACE: return reference & max;
    case D3DSTENCILOP_INCRSAT: return value < max ? value + 1 : max;
    case D3DSTENCILOP_DECRSAT: return value > 0 ? value - 1 : 0;
    case D3DSTENCILOP_INVERT: return ~value & max;
    case D3DSTENCILOP_INCR: return (value + 1) & max;
    case D3DSTENCILOP_DECR: return (value - 1) & max;
    default: return value;  // D3DSTENCILOP_KEEP
  }
}

void DepthStencilSpan(const DepthStencilState& s, const DepthFormat& format, const PixelView& depth, Span& span) {
  BYTE* row = depth.memory + static_cast<std::ptrdiff_t>(span.y) * depth.pitch + span.x0 * format.bytes;
  const int n = span.count;
  const Channel dz = format.depth;
  uint32_t stored[kSpanMax];
  uint32_t incoming[kSpanMax];
  for (int i = 0; i < n; ++i) stored[i] = LoadPixel(row + i * format.bytes, format.bytes);
  if (dz.max > 0xFFFFFF) {
    for (int i = 0; i < n; ++i) {
      const double z = span.z[i] < 0 ? 0.0 : (span.z[i] > 1 ? 1.0 : span.z[i]);
      incoming[i] = static_cast<uint32_t>(z * dz.max + 0.5);
    }
  } else {
    const float max = static_cast<float>(dz.max);
    for (int i = 0; i < n; ++i) {
      const float z = span.z[i] < 0 ? 0.0f : (span.z[i] > 1 ? 1.0f : span.z[i]);
      incoming[i] = static_cast<uint32_t>(z * max + 0.5f);
    }
  }

  uint8_t depthPass[kSpanMax];
  if (s.depthTest) {
    WithComparison(s.depthFunction, [&](auto compare) {
      for (int i = 0; i < n; ++i) depthPass[i] = compare(incoming[i], (stored[i] & dz.mask) >> dz.shift);
    });
  } else {
    for (int i = 0; i < n; ++i) depthPass[i] = 1;
  }

  const Channel st = format.stencil;
  const bool stencil = s.stencil && st.mask != 0;
  if (!stencil) {
    for (int i = 0; i < n; ++i) {
      const bool pass = span.live[i] && depthPass[i];
      if (pass && s.depthWrite)
        StorePixel(row + i * format.bytes, format.bytes, (stored[i] & ~dz.mask) | (incoming[i] << dz.shift));
      span.live[i] = pass;
    }
    return;
  }

  const uint32_t reference = s.reference & st.max;
  const uint32_t readMask = s.readMask & st.max;
  const uint32_t writeMask = s.writeMask & st.max;
  uint8_t stencilPass[kSpanMax];
  WithComparison(s.stencilFunction, [&](auto compare) {
    for (int i = 0; i < n; ++i)
      stencilPass[i] = compare(reference & readMask, ((stored[i] & st.mask) >> st.shift) & readMask);
  });
  for (int i = 0; i < n; ++i) {
    if (!span.live[i]) continue;
    const uint32_t value = (stored[i] & st.mask) >> st.shift;
    const DWORD op = !stencilPass[i] ? s.failOp : (!depthPass[i] ? s.depthFailOp : s.passOp);
    const uint32_t changed = StencilOperation(op, value, reference, st.max);
    const uint32_t written = (value & ~writeMask) | (changed & writeMask);
    uint32_t pixel = (stored[i] & ~st.mask) | (written << st.shift);
    const bool pass = stencilPass[i] && depthPass[i];
    if (pass && s.depthWrite) pixel = (pixel & ~dz.mask) | (incoming[i] << dz.shift);
    if (pixel != stored[i]) StorePixel(row + i * format.bytes, format.bytes, pixel);
    span.live[i] = pass;
  }
}

}  // namespace soft::render
