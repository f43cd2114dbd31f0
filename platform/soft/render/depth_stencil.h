// The depth and stencil stage: the stencil test with its reference, masks
// and operations, the depth test and write, on depth buffers of 16, 24 and
// 32 bits with or without 8 stencil bits.
#pragma once

#include "platform/soft/render/draw_state.h"
#include "platform/soft/render/renderer.h"
#include "platform/soft/render/span.h"
#include "platform/soft/render/target.h"

namespace soft::render {

struct DepthStencilState {
  bool depthTest = false;
  bool depthWrite = false;
  DWORD depthFunction = D3DCMP_LESSEQUAL;
  bool stencil = false;
  DWORD stencilFunction = D3DCMP_ALWAYS;
  uint32_t reference = 0, readMask = 0xFFFFFFFF, writeMask = 0xFFFFFFFF;
  DWORD failOp = D3DSTENCILOP_KEEP, depthFailOp = D3DSTENCILOP_KEEP, passOp = D3DSTENCILOP_KEEP;
};

void DeriveDepthStencil(const DrawState& state, DepthStencilState& depthStencil);

// Whether the stage does anything with this buffer.
bool DepthStencilActive(const DepthStencilState& state, const DepthFormat& format, const PixelView& depth);

// Tests the live pixels of the span, writes depth and stencil as the
// results say, and clears live for the pixels that failed.
void DepthStencilSpan(const DepthStencilState& state, const DepthFormat& format, const PixelView& depth,
                      Span& span);

// What a stencil operation makes of a value of `max` at most.
uint32_t StencilOperation(DWORD op, uint32_t value, uint32_t reference, uint32_t max);

}  // namespace soft::render
