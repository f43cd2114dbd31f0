// The raster stage: bins primitives into screen tiles and covers each tile
// on one thread, in the order the primitives came, span by span; each span
// runs through the pixel stages. As a tile is only ever drawn by one thread
// and in primitive order, the pixels do not depend on the thread count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soft/render/alpha_test.h"
#include "platform/soft/render/blend.h"
#include "platform/soft/render/combine.h"
#include "platform/soft/render/depth_stencil.h"
#include "platform/soft/render/fog.h"
#include "platform/soft/render/setup.h"
#include "platform/soft/render/target.h"
#include "platform/soft/render/texture.h"
#include "platform/soft/render/thread_pool.h"

namespace soft::render {

inline constexpr int kTileSize = kSpanMax;

// The varyings a draw's pixel stages read: set-up computes only their planes.
VaryingSet VaryingsRead(const CombineState& combine, const PixelFogState& fog);

// What the pixel stages of one draw read.
struct PixelPipeline {
  const SamplerState* texture = nullptr;
  BoundTexture boundTexture;
  const CombineState* combine = nullptr;
  const PixelFogState* fog = nullptr;
  const AlphaTestState* alphaTest = nullptr;
  const BlendState* blend = nullptr;
  const DepthStencilState* depthStencil = nullptr;
  const TargetState* target = nullptr;
  ColorFormat targetFormat;
  DepthFormat depthFormat;
  PixelView targetView;
  PixelView depthView;
};

class SpanShader;

class Rasterizer {
 public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Covers the primitives of the chunks, chunk after chunk, each in its
  // order; answers the pixels shaded. Throws std::bad_alloc when memory
  // for the bins runs out, before any pixel is touched.
  uint64_t Run(const std::vector<Primitive>* chunks, std::size_t chunkCount, const PixelPipeline& pipeline,
               const Scissor& scissor, unsigned threads, ThreadPool& pool);

 private:
  // For each chunk, for each tile, the primitives of the chunk that reach it.
  std::vector<std::vector<std::vector<uint32_t>>> bins_;
  std::vector<uint32_t> busyTiles_;
  std::vector<std::unique_ptr<SpanShader>> shaders_;  // one for each thread
};

}  // namespace soft::render
