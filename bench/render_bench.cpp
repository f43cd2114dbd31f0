// Fill rate and triangle rate of the software renderer: many small and a
// few large textured, depth-tested triangles at 640x480 and 1024x768, on
// one thread and on every thread. Counters: triangles/s, pixels/s (pixels
// shaded) and the threads used.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/soft/control.h"
#include "platform/soft/d3d/device3d_state.h"
#include "platform/soft/render/renderer.h"

namespace {

// Direct3D fixes the order of these fields for kTlFvf: position with rhw, the two colours, then
// one pair of texture coordinates. That makes 16 + 8 + 8 = 32 bytes, and Input passes sizeof as
// the stride, so a new field needs a matching change to the format.
struct TlVertex {
  float x, y, z, rhw;
  DWORD diffuse, specular;
  float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A 32-bit target with a 24-bit depth buffer and a 256x256 5-6-5 texture
// with its mipmap chain.
struct Scene {
  // 0xFFFFFF is the largest 24-bit depth, the far end, so the initial contents do not hide the
  // first triangles.
  Scene(int width, int height)
      : width(width), height(height), color(static_cast<std::size_t>(width) * height),
        depth(static_cast<std::size_t>(width) * height, 0xFFFFFF) {
    for (int size = 256; size >= 1; size /= 2) texels.emplace_back(static_cast<std::size_t>(size) * size);
    texture.format = soft::MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    for (std::size_t level = 0; level < texels.size(); ++level) {
      const int size = 256 >> level;
      // The unsigned product wraps at 32 bits and its upper half becomes the texel: i = 1 gives
      // 0x9E3779B1 and so 0x9E37. The pattern is therefore the same in each run.
      for (int i = 0; i < size * size; ++i) texels[level][i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
      // The level keeps a raw pointer into texels, so a copied Scene would still point at the
      // original's storage. The pitch is in bytes, 512 for the level of width 256.
      texture.levels[level] = {reinterpret_cast<const BYTE*>(texels[level].data()), size * 2,
                               static_cast<DWORD>(size), static_cast<DWORD>(size)};
    }
    texture.levelCount = static_cast<int>(texels.size());
  }

  // The result only borrows its memory: the vertices and this Scene must outlive it, and their
  // vectors must not be resized meanwhile.
  soft::render::DrawInput Input(const std::vector<TlVertex>& vertices) {
    soft::render::DrawInput input;
    input.type = D3DPT_TRIANGLELIST;
    input.vertices = {reinterpret_cast<const BYTE*>(vertices.data()), kTlFvf, sizeof(TlVertex),
                      static_cast<DWORD>(vertices.size())};
    input.target = {reinterpret_cast<BYTE*>(color.data()), width * 4, static_cast<DWORD>(width),
                    static_cast<DWORD>(height), soft::MakeRgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0)};
    input.depth = {reinterpret_cast<BYTE*>(depth.data()), width * 4, static_cast<DWORD>(width),
                   static_cast<DWORD>(height), soft::MakeDepthFormat(24, 8)};
    input.textures[0] = &texture;
    return input;
  }

  int width, height;
  std::vector<uint32_t> color, depth;
  std::vector<std::vector<uint16_t>> texels;
  soft::render::TextureView texture;
};

soft::DeviceState TexturedDepthTested(int width, int height) {
  soft::DeviceState state(static_cast<DWORD>(width), static_cast<DWORD>(height), true);
  state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  state.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
  state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  return state;
}

// Scene and renderer are built once, outside the timed loop. Colour and depth are not cleared
// between iterations, so from the second one on the draws meet the depths left by earlier ones.
void Run(benchmark::State& bench, const std::vector<TlVertex>& vertices, int width, int height) {
  const auto threads = static_cast<unsigned>(bench.range(2));
  soft::SetRenderThreads(threads);
  Scene scene(width, height);
  soft::DeviceState state = TexturedDepthTested(width, height);
  soft::render::Renderer renderer;
  const soft::render::DrawInput input = scene.Input(vertices);
  for (auto _ : bench) {
    renderer.Draw(state, input);
    benchmark::ClobberMemory();
  }
  const auto& stats = renderer.statistics();
  bench.counters["triangles/s"] = benchmark::Counter(static_cast<double>(stats.primitives), benchmark::Counter::kIsRate);
  bench.counters["pixels/s"] = benchmark::Counter(static_cast<double>(stats.pixels), benchmark::Counter::kIsRate);
  bench.counters["threads"] = soft::RenderThreads();
  // The thread count is a setting outside this benchmark's objects, so it goes back to 0 for
  // whatever runs next; the counter above has to be read before that.
  soft::SetRenderThreads(0);
}

// Triangles of about 32 pixels on a grid over the screen, each textured.
void BM_ManySmallTriangles(benchmark::State& bench) {
  const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
  std::vector<TlVertex> vertices;
  float z = 0.9f;
  // Only whole 8-pixel cells get a triangle: 640x480 gives 80 * 60 = 4800 per layer and 9600 in
  // both, the second layer at 0.6 in front of the first at 0.9.
  for (int layer = 0; layer < 2; ++layer, z -= 0.3f)
    for (float y = 0; y + 8 <= static_cast<float>(height); y += 8)
      for (float x = 0; x + 8 <= static_cast<float>(width); x += 8) {
        // d covers 8 of the texture's 256 texels over 8 pixels, about one texel per pixel.
        const float u = x / static_cast<float>(width), v = y / static_cast<float>(height), d = 8.0f / 256;
        vertices.push_back({x, y, z, 1, 0xFFFFFFFF, 0, u, v});
        vertices.push_back({x + 8, y, z, 1, 0xFFFFFFFF, 0, u + d, v});
        vertices.push_back({x, y + 8, z, 1, 0xFFFFFFFF, 0, u, v + d});
      }
  Run(bench, vertices, width, height);
}

// Eight full-screen layers of two triangles, nearer each time.
void BM_FewLargeTriangles(benchmark::State& bench) {
  const int width = static_cast<int>(bench.range(0)), height = static_cast<int>(bench.range(1));
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  std::vector<TlVertex> vertices;
  for (int layer = 0; layer < 8; ++layer) {
    // z runs from 0.9 to 0.2 and s from 2.0 to 3.75, so the coordinates go past 1; at width 640
    // the first layer spreads 512 texels across the screen.
    const float z = 0.9f - 0.1f * static_cast<float>(layer), s = 2.0f + static_cast<float>(layer) * 0.25f;
    vertices.push_back({0, 0, z, 1, 0xFFFFFFFF, 0, 0, 0});
    vertices.push_back({w, 0, z, 1, 0xFFFFFFFF, 0, s, 0});
    vertices.push_back({0, h, z, 1, 0xFFFFFFFF, 0, 0, s});
    vertices.push_back({w, 0, z, 1, 0xFFFFFFFF, 0, s, 0});
    vertices.push_back({w, h, z, 1, 0xFFFFFFFF, 0, s, s});
    vertices.push_back({0, h, z, 1, 0xFFFFFFFF, 0, 0, s});
  }
  Run(bench, vertices, width, height);
}

// Sizes and thread counts: one thread, and 0 for one per core.
void Sizes(benchmark::internal::Benchmark* b) {
  for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1024, 768}})
    for (const int threads : {1, 0}) b->Args({width, height, threads});
  // Real time is needed because the default CPU time counts the main thread only and would leave
  // out work done on render threads.
  b->ArgNames({"width", "height", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_ManySmallTriangles)->Apply(Sizes);
BENCHMARK(BM_FewLargeTriangles)->Apply(Sizes);

}  // namespace
