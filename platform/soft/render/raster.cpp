#include "platform/soft/render/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>

namespace soft::render {

// Diffuse always (its alpha stands in for a texture that is not bound),
// specular when the combine adds it, the fog factor under vertex fog, the
// texture coordinates when the combine samples. The span's plan reads the
// same set, so a plane set-up leaves out is one no span interpolates.
VaryingSet VaryingsRead(const CombineState& combine, const PixelFogState& fog) {
  VaryingSet read = (1u << kDiffuseR) | (1u << kDiffuseG) | (1u << kDiffuseB) | (1u << kDiffuseA);
  if (CombineReadsSpecular(combine)) read |= (1u << kSpecularR) | (1u << kSpecularG) | (1u << kSpecularB);
  if (fog.enabled && !fog.table) read |= 1u << kFog;
  if (CombineReadsTexture(combine)) read |= (1u << kTexU) | (1u << kTexV);
  return read;
}

// What a draw's pixel stages need, decided once per draw.
struct SpanPlan {
  bool depth = false;       // the depth and stencil stage runs
  bool earlyDepth = false;  // ... before shading, as nothing can discard a pixel after it
  bool sample = false;
  bool specular = false;
  bool vertexFog = false;
  bool fog = false;
  bool needW = false;
};

namespace {

SpanPlan Plan(const PixelPipeline& p) {
  SpanPlan plan;
  const VaryingSet read = VaryingsRead(*p.combine, *p.fog);
  plan.depth = DepthStencilActive(*p.depthStencil, p.depthFormat, p.depthView);
  plan.sample = (read & (1u << kTexU)) != 0;
  plan.earlyDepth = !p.alphaTest->enabled && !(plan.sample && TextureMayDiscard(p.boundTexture));
  plan.specular = (read & (1u << kSpecularR)) != 0;
  plan.fog = p.fog->enabled;
  plan.vertexFog = (read & (1u << kFog)) != 0;
  plan.needW = plan.fog && p.fog->table && p.fog->useW;
  return plan;
}

struct Tile {
  int left, top, right, bottom;  // inclusive
};

// 0, 1, 2, ... for a run's lanes: a lane's offset loaded as a vector
// rather than built from its index.
struct LaneOffsets {
  int32_t at[kSpanMax + kLanes];
};
constexpr LaneOffsets MakeLaneOffsets() {
  LaneOffsets r{};
  for (int i = 0; i < kSpanMax + kLanes; ++i) r.at[i] = i;
  return r;
}
constexpr LaneOffsets kLaneOffsets = MakeLaneOffsets();

// The places of a run's pixels, x0 onwards on row y, lane by lane.
inline void AppendRun(int x0, int y, float ox, float dy, int32_t* SOFT_RESTRICT xs, int32_t* SOFT_RESTRICT ys,
                      float* SOFT_RESTRICT dxs, float* SOFT_RESTRICT dys, int lanes) {
  const int32_t* SOFT_RESTRICT offset = kLaneOffsets.at;
  SOFT_FOR_LANES(i, lanes) {
    const int32_t x = x0 + offset[i];
    xs[i] = x;
    ys[i] = y;
    dxs[i] = static_cast<float>(x) - ox;
    dys[i] = dy;
  }
}

}  // namespace

// Gathers the runs of pixels a primitive covers into spans and shades each
// span once it is full, or once the primitive is done (another primitive
// comes, or the tile ends): the stages run once for a small triangle, and
// the primitives of a tile still reach its pixels in their order.
class SpanShader {
 public:
  // Every array of the span and of the destination colours starts zeroed.
  SpanShader() : span_{}, destination_{} {}

  // For a draw with these pixel stages.
  void Bind(const PixelPipeline& pipeline, const SpanPlan& plan) {
    p_ = &pipeline;
    plan_ = &plan;
    pixels = 0;
    span_.count = 0;
    span_.runs = 0;
    span_.planes = nullptr;
  }

  uint64_t pixels = 0;

  // The pixels x0..x1 of row y that the primitive covers.
  void Run(const Primitive& prim, int y, int x0, int x1) {
    Span& s = span_;
    const int length = x1 - x0 + 1;
    if (s.planes != &prim.planes || s.count + length > kSpanMax) {
      Flush();
      s.planes = &prim.planes;
    }
    const PrimitivePlanes& pl = prim.planes;
    const float dy = static_cast<float>(y) - pl.oy, ox = pl.ox;
    // In whole groups: what lies past the run is written over by the next
    // run, or is a lane past the count.
    AppendRun(x0, y, ox, dy, s.x + s.count, s.y + s.count, s.dx + s.count, s.dy + s.count, Lanes(length));
    s.runStart[s.runs++] = static_cast<uint8_t>(s.count);
    s.count += length;
    s.runStart[s.runs] = static_cast<uint8_t>(s.count);
  }

  // Shades what the span holds.
  void Flush() {
    Span& s = span_;
    if (s.count == 0) return;
    Shade();
    s.count = 0;
    s.runs = 0;
  }

 private:
  void Shade() {
    Span& s = span_;
    const PrimitivePlanes& pl = *s.planes;
    const int n = s.count, lanes = Lanes(n);
    pixels += static_cast<uint64_t>(n);
    // The lanes past the count at places of their own, as far as the last group.
    for (int i = n; i < lanes; ++i) {
      s.x[i] = s.x[n - 1];
      s.y[i] = s.y[n - 1];
      s.dx[i] = s.dx[n - 1];
      s.dy[i] = s.dy[n - 1];
    }
    Interpolate(pl.z, s.z);
    StartLive(n, s.live, lanes);
    if (plan_->depth && plan_->earlyDepth) {
      DepthStencilSpan(*p_->depthStencil, p_->depthFormat, p_->depthView, s);
      if (!AnyLive(s.live, lanes)) return;
    }
    const bool perspective = pl.perspective;
    if (perspective || plan_->needW) {
      Interpolate(pl.rhw, s.w);
      float* SOFT_RESTRICT w = s.w;
      SOFT_FOR_LANES(i, lanes) w[i] = 1.0f / w[i];
    }
    auto varying = [&](int which, float* out) {
      const Plane& plane = pl.v[which];
      if (s.runs == 1) {
        const float row = plane.a0 + plane.dy * s.dy[0];
        if (perspective)
          InterpolateRowLanesTimes(row, plane.dx, s.dx, s.w, out, lanes);
        else
          InterpolateRowLanes(row, plane.dx, s.dx, out, lanes);
      } else if (perspective) {
        InterpolateLanesTimes(plane.a0, plane.dx, plane.dy, s.dx, s.dy, s.w, out, lanes);
      } else {
        InterpolateLanes(plane.a0, plane.dx, plane.dy, s.dx, s.dy, out, lanes);
      }
    };
    for (int c = 0; c < 4; ++c) varying(kDiffuseR + c, s.diffuse[c]);
    if (plan_->specular)
      for (int c = 0; c < 3; ++c) varying(kSpecularR + c, s.specular[c]);
    if (plan_->vertexFog) varying(kFog, s.fog);
    if (plan_->sample) {
      varying(kTexU, s.u);
      varying(kTexV, s.v);
      SampleSpan(*p_->texture, p_->boundTexture, s);
    }
    CombineSpan(*p_->combine, s);
    if (plan_->fog) FogSpan(*p_->fog, s);
    if (p_->alphaTest->enabled) AlphaTestSpan(*p_->alphaTest, s);
    if (plan_->depth && !plan_->earlyDepth) DepthStencilSpan(*p_->depthStencil, p_->depthFormat, p_->depthView, s);
    if (!AnyLive(s.live, lanes)) return;
    if (p_->blend->enabled) {
      ReadTargetSpan(p_->targetFormat, p_->targetView, s, destination_);
      BlendSpan(*p_->blend, destination_, s);
    }
    WriteTargetSpan(*p_->target, p_->targetFormat, p_->targetView, s);
  }

  // A plane at each pixel; a span of one run is one row, whose part of the
  // plane is computed once.
  void Interpolate(const Plane& plane, float* out) const {
    const int lanes = Lanes(span_.count);
    if (span_.runs == 1)
      InterpolateRowLanes(plane.a0 + plane.dy * span_.dy[0], plane.dx, span_.dx, out, lanes);
    else
      InterpolateLanes(plane.a0, plane.dx, plane.dy, span_.dx, span_.dy, out, lanes);
  }

  const PixelPipeline* p_ = nullptr;
  const SpanPlan* plan_ = nullptr;
  Span span_;
  float destination_[4][kSpanMax];
};

namespace {

// floor(a / b) and its remainder in [0, b), for b > 0.
inline void FloorDivide(int64_t a, int64_t b, int64_t& quotient, int64_t& remainder) {
  quotient = a / b;
  remainder = a - quotient * b;
  if (remainder < 0) {
    remainder += b;
    --quotient;
  }
}

// Asks for the cache line holding `at`. GCC (12, at -O1 and above) drops
// its prefetch built-in from the loops below, so on x86 the instruction is
// written out.
inline void PrefetchLine(const BYTE* at) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*at));
#else
  __builtin_prefetch(at, 1);
#endif
}

// The depth and target rows a tile's triangles are about to reach, asked
// of the memory a few rows ahead: a tile's rows lie a pitch apart, a
// stride the processor's own prefetcher does not follow, and after a clear
// they are seldom in the cache.
class RowPrefetch {
 public:
  static constexpr int kRowsAhead = 2;

  RowPrefetch(const PixelPipeline& p, const SpanPlan& plan) {
    if (plan.depth) buffers_[count_++] = {p.depthView.memory, p.depthView.pitch, p.depthFormat.bytes};
    if (p.targetView.memory != nullptr) buffers_[count_++] = {p.targetView.memory, p.targetView.pitch, p.targetFormat.bytes};
  }

  // Pixels left..right of row y, for writing.
  void Row(int y, int left, int right) const {
    for (int b = 0; b < count_; ++b) {
      const Buffer& buffer = buffers_[b];
      const BYTE* row = buffer.memory + static_cast<std::ptrdiff_t>(y) * buffer.pitch;
      const BYTE* first = row + static_cast<std::ptrdiff_t>(left) * buffer.bytes;
      const BYTE* last = row + static_cast<std::ptrdiff_t>(right + 1) * buffer.bytes - 1;
      for (const BYTE* at = first; at <= last; at += kLine) PrefetchLine(at);
      PrefetchLine(last);
    }
  }

 private:
  static constexpr int kLine = 64;
  struct Buffer {
    BYTE* memory;
    LONG pitch;
    int bytes;
  };
  Buffer buffers_[2] = {};
  int count_ = 0;
};

// The rows of a triangle inside a tile: each edge bounds a row from the
// left (a > 0) or the right (a < 0), or takes it whole or not at all
// (a = 0, by the sign of m(y)). floor(m(y) / |a|) is found once, for the
// first row, and then stepped row by row with its remainder, so a row
// costs additions only.
void CoverTriangle(const Primitive& p, const Tile& t, const RowPrefetch& prefetch, SpanShader& shader) {
  const int top = std::max(p.minY, t.top), bottom = std::min(p.maxY, t.bottom);
  const int left = std::max(p.minX, t.left), right = std::min(p.maxX, t.right);
  if (top > bottom || left > right) return;
  // For a != 0 floor(m / |a|) and its remainder; for a = 0, m itself.
  int64_t quotient[3], remainder[3];
  for (int i = 0; i < 3; ++i) {
    const Edge& e = p.edges[i];
    const int64_t m = e.c0 + e.cStep * top - e.threshold;
    if (e.a != 0) {
      FloorDivide(m, e.divisor, quotient[i], remainder[i]);
    } else {
      quotient[i] = m;
      remainder[i] = 0;
    }
  }
  for (int y = top; y <= bottom; ++y) {
    if (y + RowPrefetch::kRowsAhead <= t.bottom) prefetch.Row(y + RowPrefetch::kRowsAhead, left, right);
    int64_t lo = left, hi = right;
    for (int i = 0; i < 3; ++i) {
      const Edge& e = p.edges[i];
      if (e.a > 0) {
        lo = std::max(lo, -quotient[i]);
      } else if (e.a < 0) {
        hi = std::min(hi, quotient[i]);
      } else {
        if (quotient[i] < 0) hi = lo - 1;
        quotient[i] += e.cStep;
        continue;
      }
      quotient[i] += e.stepQuotient;
      remainder[i] += e.stepRemainder;
      if (remainder[i] >= e.divisor) {
        remainder[i] -= e.divisor;
        ++quotient[i];
      }
    }
    if (lo <= hi) shader.Run(p, y, static_cast<int>(lo), static_cast<int>(hi));
  }
}

void CoverLine(const Primitive& p, const Tile& t, SpanShader& shader) {
  const int left = std::max(p.minX, t.left), right = std::min(p.maxX, t.right);
  const int top = std::max(p.minY, t.top), bottom = std::min(p.maxY, t.bottom);
  if (left > right || top > bottom) return;
  auto minor = [&](int m) {
    return static_cast<int>(std::floor(p.minor0 + (static_cast<float>(m) - p.major0) * p.slope + 0.5f));
  };
  if (p.xMajor) {
    const int first = std::max(p.majorFirst, left), last = std::min(p.majorLast, right);
    int runStart = 0, runY = 0;
    bool inRun = false;
    for (int x = first; x <= last; ++x) {
      const int y = minor(x);
      const bool inside = y >= top && y <= bottom;
      if (inRun && (!inside || y != runY)) {
        shader.Run(p, runY, runStart, x - 1);
        inRun = false;
      }
      if (inside && !inRun) {
        runStart = x;
        runY = y;
        inRun = true;
      }
    }
    if (inRun) shader.Run(p, runY, runStart, last);
  } else {
    const int first = std::max(p.majorFirst, top), last = std::min(p.majorLast, bottom);
    for (int y = first; y <= last; ++y) {
      const int x = minor(y);
      if (x >= left && x <= right) shader.Run(p, y, x, x);
    }
  }
}

}  // namespace

Rasterizer::Rasterizer() = default;
Rasterizer::~Rasterizer() = default;

uint64_t Rasterizer::Run(const std::vector<Primitive>* chunks, std::size_t chunkCount, const PixelPipeline& pipeline,
                         const Scissor& scissor, unsigned threads, ThreadPool& pool) {
  if (chunkCount == 0 || scissor.left >= scissor.right || scissor.top >= scissor.bottom) return 0;
  const int tilesX = (scissor.right + kTileSize - 1) / kTileSize;
  const int tilesY = (scissor.bottom + kTileSize - 1) / kTileSize;
  const auto tileCount = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
  const unsigned used = std::max(1u, threads);
  // Everything the threads need is made here, on the calling thread.
  if (bins_.size() < chunkCount) bins_.resize(chunkCount);
  for (std::size_t c = 0; c < chunkCount; ++c) {
    if (bins_[c].size() < tileCount) bins_[c].resize(tileCount);
    for (std::size_t i = 0; i < tileCount; ++i) bins_[c][i].clear();
  }
  while (shaders_.size() < used) shaders_.push_back(std::make_unique<SpanShader>());

  // Binning, chunk by chunk: each chunk's bins keep its primitives' order.
  auto bin = [&](std::size_t c) {
    const std::vector<Primitive>& primitives = chunks[c];
    std::vector<std::vector<uint32_t>>& bins = bins_[c];
    for (std::size_t i = 0; i < primitives.size(); ++i) {
      const Primitive& p = primitives[i];
      for (int ty = p.minY / kTileSize; ty <= p.maxY / kTileSize; ++ty)
        for (int tx = p.minX / kTileSize; tx <= p.maxX / kTileSize; ++tx)
          bins[static_cast<std::size_t>(ty) * tilesX + tx].push_back(static_cast<uint32_t>(i));
    }
  };
  if (used > 1 && chunkCount > 1) {
    std::atomic<bool> failed{false};
    pool.Run(chunkCount, used, [&](std::size_t c, unsigned) {
      try {
        if (!failed) bin(c);
      } catch (...) {
        failed = true;
      }
    });
    if (failed) throw std::bad_alloc();
  } else {
    for (std::size_t c = 0; c < chunkCount; ++c) bin(c);
  }
  busyTiles_.clear();
  for (std::size_t i = 0; i < tileCount; ++i)
    for (std::size_t c = 0; c < chunkCount; ++c)
      if (!bins_[c][i].empty()) {
        busyTiles_.push_back(static_cast<uint32_t>(i));
        break;
      }

  const SpanPlan plan = Plan(pipeline);
  const RowPrefetch prefetch(pipeline, plan);
  for (unsigned t = 0; t < used; ++t) shaders_[t]->Bind(pipeline, plan);
  auto job = [&](std::size_t index, unsigned thread) {
    SpanShader& shader = *shaders_[thread];
    const uint32_t tile = busyTiles_[index];
    const int tx = static_cast<int>(tile % tilesX), ty = static_cast<int>(tile / tilesX);
    const Tile t{tx * kTileSize, ty * kTileSize, std::min(scissor.right, (tx + 1) * kTileSize) - 1,
                 std::min(scissor.bottom, (ty + 1) * kTileSize) - 1};
    for (std::size_t c = 0; c < chunkCount; ++c) {
      const std::vector<Primitive>& primitives = chunks[c];
      for (uint32_t i : bins_[c][tile]) {
        const Primitive& p = primitives[i];
        switch (p.kind) {
          case PrimitiveKind::kTriangle: CoverTriangle(p, t, prefetch, shader); break;
          case PrimitiveKind::kLine: CoverLine(p, t, shader); break;
          case PrimitiveKind::kPoint:
            if (p.minX >= t.left && p.minX <= t.right && p.minY >= t.top && p.minY <= t.bottom)
              shader.Run(p, p.minY, p.minX, p.minX);
            break;
        }
      }
    }
    shader.Flush();
  };
  pool.Run(busyTiles_.size(), used, job);
  uint64_t pixels = 0;
  for (unsigned t = 0; t < used; ++t) pixels += shaders_[t]->pixels;
  return pixels;
}

}  // namespace soft::render
