#include "platform/soft/render/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace soft::render {
namespace {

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

SpanPlan Plan(const PixelPipeline& p) {
  SpanPlan plan;
  plan.depth = DepthStencilActive(*p.depthStencil, p.depthFormat, p.depthView);
  plan.sample = CombineReadsTexture(*p.combine);
  plan.earlyDepth = !p.alphaTest->enabled && !(plan.sample && TextureMayDiscard(p.boundTexture));
  plan.specular = CombineReadsSpecular(*p.combine);
  plan.fog = p.fog->enabled;
  plan.vertexFog = plan.fog && !p.fog->table;
  plan.needW = plan.fog && p.fog->table && p.fog->useW;
  return plan;
}

struct Tile {
  int left, top, right, bottom;  // inclusive
};

class SpanShader {
 public:
  SpanShader(const PixelPipeline& pipeline, const SpanPlan& plan) : p_(pipeline), plan_(plan) {}

  uint64_t pixels = 0;

  void Shade(const Primitive& prim, int y, int x0, int x1) {
    Span& s = span_;
    s.y = y;
    s.x0 = x0;
    s.count = x1 - x0 + 1;
    s.planes = &prim.planes;
    const PrimitivePlanes& pl = prim.planes;
    const int n = s.count;
    pixels += static_cast<uint64_t>(n);
    const float dy = static_cast<float>(y) - pl.oy;
    for (int i = 0; i < n; ++i) s.dx[i] = static_cast<float>(x0 + i) - pl.ox;
    Interpolate(pl.z, dy, s.z);
    for (int i = 0; i < n; ++i) s.live[i] = 1;
    if (plan_.depth && plan_.earlyDepth) {
      DepthStencilSpan(*p_.depthStencil, p_.depthFormat, p_.depthView, s);
      if (!AnyLive()) return;
    }
    const bool perspective = pl.perspective;
    if (perspective || plan_.needW) {
      Interpolate(pl.rhw, dy, s.w);
      for (int i = 0; i < n; ++i) s.w[i] = 1.0f / s.w[i];
    }
    auto varying = [&](int which, float* out) {
      Interpolate(pl.v[which], dy, out);
      if (perspective)
        for (int i = 0; i < n; ++i) out[i] *= s.w[i];
    };
    for (int c = 0; c < 4; ++c) varying(kDiffuseR + c, s.diffuse[c]);
    if (plan_.specular)
      for (int c = 0; c < 3; ++c) varying(kSpecularR + c, s.specular[c]);
    if (plan_.vertexFog) varying(kFog, s.fog);
    if (plan_.sample) {
      varying(kTexU, s.u);
      varying(kTexV, s.v);
      SampleSpan(*p_.texture, p_.boundTexture, s);
    }
    CombineSpan(*p_.combine, s);
    if (plan_.fog) FogSpan(*p_.fog, s);
    if (p_.alphaTest->enabled) AlphaTestSpan(*p_.alphaTest, s);
    if (plan_.depth && !plan_.earlyDepth) DepthStencilSpan(*p_.depthStencil, p_.depthFormat, p_.depthView, s);
    if (!AnyLive()) return;
    if (p_.blend->enabled) {
      ReadTargetSpan(p_.targetFormat, p_.targetView, s, destination_);
      BlendSpan(*p_.blend, destination_, s);
    }
    WriteTargetSpan(*p_.target, p_.targetFormat, p_.targetView, s);
  }

 private:
  void Interpolate(const Plane& plane, float dy, float* out) const {
    const float row = plane.a0 + plane.dy * dy;
    const float step = plane.dx;
    for (int i = 0; i < span_.count; ++i) out[i] = row + step * span_.dx[i];
  }

  bool AnyLive() const {
    uint8_t any = 0;
    for (int i = 0; i < span_.count; ++i) any |= span_.live[i];
    return any != 0;
  }

  const PixelPipeline& p_;
  const SpanPlan& plan_;
  Span span_;
  float destination_[4][kSpanMax];
};

void CoverTriangle(const Primitive& p, const Tile& t, SpanShader& shader) {
  const int top = std::max(p.minY, t.top), bottom = std::min(p.maxY, t.bottom);
  const int left = std::max(p.minX, t.left), right = std::min(p.maxX, t.right);
  for (int y = top; y <= bottom; ++y) {
    int64_t lo = left, hi = right;
    for (const Edge& e : p.edges) {
      const int64_t c = e.c0 + e.cStep * y;
      // a * x + c >= threshold
      if (e.a > 0) {
        const int64_t num = e.threshold - c;
        const int64_t q = num / e.a;
        lo = std::max(lo, (num % e.a != 0 && num > 0) ? q + 1 : q);
      } else if (e.a < 0) {
        const int64_t num = c - e.threshold, den = -e.a;
        const int64_t q = num / den;
        hi = std::min(hi, (num % den != 0 && num < 0) ? q - 1 : q);
      } else if (c < e.threshold) {
        hi = lo - 1;
      }
    }
    if (lo <= hi) shader.Shade(p, y, static_cast<int>(lo), static_cast<int>(hi));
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
        shader.Shade(p, runY, runStart, x - 1);
        inRun = false;
      }
      if (inside && !inRun) {
        runStart = x;
        runY = y;
        inRun = true;
      }
    }
    if (inRun) shader.Shade(p, runY, runStart, last);
  } else {
    const int first = std::max(p.majorFirst, top), last = std::min(p.majorLast, bottom);
    for (int y = first; y <= last; ++y) {
      const int x = minor(y);
      if (x >= left && x <= right) shader.Shade(p, y, x, x);
    }
  }
}

}  // namespace

uint64_t Rasterizer::Run(const std::vector<Primitive>& primitives, const PixelPipeline& pipeline,
                         const Scissor& scissor, unsigned threads, ThreadPool& pool) {
  if (primitives.empty() || scissor.left >= scissor.right || scissor.top >= scissor.bottom) return 0;
  const int tilesX = (scissor.right + kTileSize - 1) / kTileSize;
  const int tilesY = (scissor.bottom + kTileSize - 1) / kTileSize;
  const auto tileCount = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
  if (bins_.size() < tileCount) bins_.resize(tileCount);
  for (std::size_t i = 0; i < tileCount; ++i) bins_[i].clear();

  for (std::size_t i = 0; i < primitives.size(); ++i) {
    const Primitive& p = primitives[i];
    for (int ty = p.minY / kTileSize; ty <= p.maxY / kTileSize; ++ty)
      for (int tx = p.minX / kTileSize; tx <= p.maxX / kTileSize; ++tx)
        bins_[static_cast<std::size_t>(ty) * tilesX + tx].push_back(static_cast<uint32_t>(i));
  }
  busyTiles_.clear();
  for (std::size_t i = 0; i < tileCount; ++i)
    if (!bins_[i].empty()) busyTiles_.push_back(static_cast<uint32_t>(i));

  const SpanPlan plan = Plan(pipeline);
  const unsigned used = std::max(1u, threads);
  std::vector<std::unique_ptr<SpanShader>> shaders(used);
  auto job = [&](std::size_t index, unsigned thread) {
    if (!shaders[thread]) shaders[thread] = std::make_unique<SpanShader>(pipeline, plan);
    SpanShader& shader = *shaders[thread];
    const uint32_t tile = busyTiles_[index];
    const int tx = static_cast<int>(tile % tilesX), ty = static_cast<int>(tile / tilesX);
    const Tile t{tx * kTileSize, ty * kTileSize, std::min(scissor.right, (tx + 1) * kTileSize) - 1,
                 std::min(scissor.bottom, (ty + 1) * kTileSize) - 1};
    for (uint32_t i : bins_[tile]) {
      const Primitive& p = primitives[i];
      switch (p.kind) {
        case PrimitiveKind::kTriangle: CoverTriangle(p, t, shader); break;
        case PrimitiveKind::kLine: CoverLine(p, t, shader); break;
        case PrimitiveKind::kPoint:
          if (p.minX >= t.left && p.minX <= t.right && p.minY >= t.top && p.minY <= t.bottom)
            shader.Shade(p, p.minY, p.minX, p.minX);
          break;
      }
    }
  };
  pool.Run(busyTiles_.size(), used, job);
  uint64_t pixels = 0;
  for (const auto& shader : shaders)
    if (shader) pixels += shader->pixels;
  return pixels;
}

}  // namespace soft::render
