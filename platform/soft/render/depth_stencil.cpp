// Depth is compared as the buffer stores it: the span's z clamped to
// [0, 1] and rounded to the depth bits, as Clear stores a depth. The
// stencil test is (reference & mask) FUNC (stored & mask), Direct3D's order.
#include "platform/soft/render/depth_stencil.h"

#include <cmath>

namespace soft::render {

void DeriveDepthStencil(const DrawState& state, DepthStencilState& s) {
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
  // Stencil enabled on a format without stencil bits counts as nothing to do, unless the depth
  // test is on.
  return s.depthTest || (s.stencil && format.stencil.mask != 0);
}

// Needs max to be all one bits, since it serves as a mask too. With max 255, INCRSAT keeps 255 at
// 255 while INCR wraps it to 0, and DECR wraps 0 to 255.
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

namespace {

// incoming = round(z * max) for z in [0, 1], max below 2^24: inside int.
inline void Quantize(const float* SOFT_RESTRICT z, float max, uint32_t* SOFT_RESTRICT incoming, int lanes) {
  // With 16 depth bits, z = 0.5 gives 32767.5 + 0.5 = 32768.
  SOFT_FOR_LANES(i, lanes) incoming[i] = static_cast<uint32_t>(static_cast<int32_t>(z[i] * max + 0.5f));
}

// pass = incoming FUNC the depth bits of stored.
template <class Compare>
void CompareDepth(const uint32_t* SOFT_RESTRICT incoming, const uint32_t* SOFT_RESTRICT stored, uint32_t mask,
                  int shift, uint32_t* SOFT_RESTRICT pass, int lanes, Compare compare) {
  // The stored depth is shifted down to bit 0, so both sides are on the scale that Quantize
  // produces.
  SOFT_FOR_LANES(i, lanes) pass[i] = compare(incoming[i], (stored[i] & mask) >> shift) ? 1u : 0u;
}

// Bytes 0 is the format's own size.
template <int Bytes>
void DepthStencil(const DepthStencilState& s, const DepthFormat& format, const PixelView& depth, Span& span) {
  const int bytes = Bytes != 0 ? Bytes : format.bytes;
  const int n = span.count, lanes = Lanes(n);
  const Channel dz = format.depth;
  uint32_t stored[kSpanMax];
  uint32_t incoming[kSpanMax];
  ClearLastGroup(stored, lanes);
  LoadSpanPixels<Bytes>(span, depth.memory, depth.pitch, bytes, stored);
  // z in [0, 1] (not a number as 0).
  float z[kSpanMax];
  SaturateLanes(span.z, z, lanes);
  if (dz.max > 0xFFFFFF) {
    for (int i = 0; i < lanes; ++i) incoming[i] = static_cast<uint32_t>(static_cast<double>(z[i]) * dz.max + 0.5);
  } else {
    Quantize(z, static_cast<float>(dz.max), incoming, lanes);
  }

  uint32_t depthPass[kSpanMax];
  if (s.depthTest) {
    WithComparison(s.depthFunction, [&](auto compare) {
      CompareDepth(incoming, stored, dz.mask, dz.shift, depthPass, lanes, compare);
    });
  } else {
    for (int i = 0; i < lanes; ++i) depthPass[i] = 1;
  }

  const Channel st = format.stencil;
  const bool stencil = s.stencil && st.mask != 0;
  uint32_t written[kSpanMax];
  if (!stencil) {
    KeepPassing(depthPass, span.live, lanes);
    if (!s.depthWrite) return;
    const uint32_t keep = ~dz.mask;
    const int shift = dz.shift;
    const uint32_t* SOFT_RESTRICT from = stored;
    const uint32_t* SOFT_RESTRICT value = incoming;
    uint32_t* SOFT_RESTRICT out = written;
    SOFT_FOR_LANES(i, lanes) out[i] = (from[i] & keep) | (value[i] << shift);
    StoreSpanPixels<Bytes>(span, depth.memory, depth.pitch, bytes, written, span.live, stored);
    return;
  }

  const uint32_t reference = s.reference & st.max;
  const uint32_t readMask = s.readMask & st.max;
  const uint32_t writeMask = s.writeMask & st.max;
  uint8_t stencilPass[kSpanMax];
  WithComparison(s.stencilFunction, [&](auto compare) {
    for (int i = 0; i < lanes; ++i)
      stencilPass[i] = compare(reference & readMask, ((stored[i] & st.mask) >> st.shift) & readMask);
  });
  // Every pixel that reached the stage is stored, whether it passes or not.
  uint32_t reached[kSpanMax];
  for (int i = 0; i < lanes; ++i) reached[i] = span.live[i];
  for (int i = 0; i < lanes; ++i) {
    written[i] = stored[i];
    if (!span.live[i]) continue;
    const uint32_t value = (stored[i] & st.mask) >> st.shift;
    const DWORD op = !stencilPass[i] ? s.failOp : (!depthPass[i] ? s.depthFailOp : s.passOp);
    const uint32_t changed = StencilOperation(op, value, reference, st.max);
    const uint32_t kept = (value & ~writeMask) | (changed & writeMask);
    uint32_t pixel = (stored[i] & ~st.mask) | (kept << st.shift);
    const bool pass = stencilPass[i] && depthPass[i];
    if (pass && s.depthWrite) pixel = (pixel & ~dz.mask) | (incoming[i] << dz.shift);
    written[i] = pixel;
    span.live[i] = pass ? 1u : 0u;
  }
  StoreSpanPixels<Bytes>(span, depth.memory, depth.pitch, bytes, written, reached, stored);
}

}  // namespace

// Pixels of 2 and 4 bytes get versions with the size fixed when compiling; other sizes, such as 3,
// read it from the format.
void DepthStencilSpan(const DepthStencilState& s, const DepthFormat& format, const PixelView& depth, Span& span) {
  switch (format.bytes) {
    case 2: DepthStencil<2>(s, format, depth, span); break;
    case 4: DepthStencil<4>(s, format, depth, span); break;
    default: DepthStencil<0>(s, format, depth, span); break;
  }
}

}  // namespace soft::render
