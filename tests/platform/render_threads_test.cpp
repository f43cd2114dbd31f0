// The same scene drawn with one thread and with every thread gives the
// same pixels; with rasterization off nothing is drawn; the statistics
// count what was drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

// A fixed sequence of floats in [0, 1) from a seed.
class Sequence {
 public:
  explicit Sequence(uint32_t seed) : seed_(seed) {}
  float operator()() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return (seed_ >> 8) / static_cast<float>(1 << 24);
  }

 private:
  uint32_t seed_;
};

// A 5-6-5 texture of size x size texels of hashed values, one level.
struct HashedTexture {
  explicit HashedTexture(int size) : texels(static_cast<std::size_t>(size) * size) {
    for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    view.format = Rgb565();
    view.levels[0] = {reinterpret_cast<const BYTE*>(texels.data()), 2 * size, static_cast<DWORD>(size),
                      static_cast<DWORD>(size)};
    view.levelCount = 1;
  }
  HashedTexture(const HashedTexture&) = delete;
  HashedTexture& operator=(const HashedTexture&) = delete;
  std::vector<uint16_t> texels;
  soft::render::TextureView view;
};

class RenderThreadsTest : public RenderTest {
 protected:
  // Hundreds of overlapping blended, depth-tested and textured triangles
  // across a 256x192 target, from a fixed sequence.
  void DrawScene(Canvas& canvas) {
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    state.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    const HashedTexture texture(16);
    Sequence next(12345);
    std::vector<TlVertex> triangles;
    for (int i = 0; i < 600; ++i) {
      const float cx = next() * 256, cy = next() * 192, size = 4 + next() * 60;
      const DWORD color = 0x80000000u | static_cast<DWORD>(next() * 0xFFFFFF);
      const float z = next();
      triangles.push_back(Tl(cx, cy, color, z, next(), next(), 0.5f + next()));
      triangles.push_back(Tl(cx + size, cy + next() * size, color, z, next(), next(), 0.5f + next()));
      triangles.push_back(Tl(cx + next() * size, cy + size, color, z, next(), next(), 0.5f + next()));
    }
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, triangles, &texture.view);
  }
};

TEST_F(RenderThreadsTest, OneThreadAndEveryThreadDrawTheSamePixels) {
  const DDPIXELFORMAT depth = soft::MakeDepthFormat(16, 0);
  Canvas one(256, 192, Rgb565(), &depth), all(256, 192, Rgb565(), &depth);
  one.ClearDepth(1);
  all.ClearDepth(1);
  soft::SetRenderThreads(1);
  DrawScene(one);
  soft::SetRenderThreads(0);
  DrawScene(all);
  EXPECT_EQ(one.color.memory, all.color.memory);
  EXPECT_EQ(one.depth.memory, all.depth.memory);
  int drawn = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) drawn += one.color.Raw(x, y) != 0;
  EXPECT_GT(drawn, 256 * 192 / 2);
}

// Draws of thousands of primitives run the vertex stage and the set-up in
// chunks on every thread, and bin each chunk apart; the tiles take the
// chunks in order, so the pixels are those of one thread. Small textured,
// blended triangles as a list, an indexed list, a strip and a fan, and
// lines, some of them crossing the near plane so that clipping runs too.
TEST_F(RenderThreadsTest, DrawsSetUpInChunksOnEveryThreadGiveTheSamePixels) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
    float x, y, z;
    DWORD diffuse;
    float u, v;
  };
  constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  Sequence next(777);
  // Around the view axis at depth 1..4 (some vertices nearer than the near
  // plane at 0.5), a perspective projection.
  std::vector<Vertex> vertices;
  for (int i = 0; i < 9000; ++i) {
    const float z = 0.3f + next() * 4;
    vertices.push_back({(next() * 2 - 1) * z, (next() * 2 - 1) * z, z,
                        0x80000000u | static_cast<DWORD>(next() * 0xFFFFFF), next() * 4, next() * 4});
  }
  // Triangles from neighbours, so they stay small.
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (i % 3 == 0) continue;
    Vertex& v = vertices[i];
    const Vertex& from = vertices[i - 1];
    v.x = from.x + (next() - 0.5f) * 0.2f;
    v.y = from.y + (next() - 0.5f) * 0.2f;
    v.z = from.z + (next() - 0.5f) * 0.1f;
  }
  std::vector<WORD> indices;
  for (int i = 0; i < 12000; ++i) indices.push_back(static_cast<WORD>(next() * 8999));
  const HashedTexture texture(32);

  // Blended, half transparent (the order shows), unlit, with a perspective
  // projection.
  auto prepare = [&](Canvas& canvas) {
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    state.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    state.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    D3DMATRIX projection{};
    projection._11 = projection._22 = projection._34 = 1;
    projection._33 = 10.0f / 9.5f;
    projection._43 = -0.5f * 10.0f / 9.5f;
    state.SetTransform(D3DTRANSFORMSTATE_PROJECTION, projection);
    return state;
  };
  auto draw = [&](Canvas& canvas) {
    soft::DeviceState state = prepare(canvas);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    Draw(state, canvas, D3DPT_TRIANGLELIST, vertices, kFvf, {}, &texture.view);
    Draw(state, canvas, D3DPT_TRIANGLELIST, vertices, kFvf, indices, &texture.view);
    Draw(state, canvas, D3DPT_TRIANGLESTRIP, vertices, kFvf, {}, &texture.view);
    Draw(state, canvas, D3DPT_TRIANGLEFAN, std::vector<Vertex>(vertices.begin(), vertices.begin() + 3000), kFvf, {},
         &texture.view);
    Draw(state, canvas, D3DPT_LINESTRIP, vertices, kFvf, {}, &texture.view);
    return renderer_.statistics();
  };
  const DDPIXELFORMAT depth = soft::MakeDepthFormat(16, 0);
  Canvas one(320, 240, Xrgb8888(), &depth), all(320, 240, Xrgb8888(), &depth);
  one.ClearDepth(1);
  all.ClearDepth(1);
  soft::SetRenderThreads(1);
  renderer_.ResetStatistics();
  const soft::render::DrawStatistics alone = draw(one);
  soft::SetRenderThreads(0);
  renderer_.ResetStatistics();
  const soft::render::DrawStatistics shared = draw(all);
  EXPECT_EQ(one.color.memory, all.color.memory);
  EXPECT_EQ(one.depth.memory, all.depth.memory);
  EXPECT_EQ(alone.primitives, shared.primitives);
  EXPECT_EQ(alone.pixels, shared.pixels);
  EXPECT_GT(alone.primitives, 20000u);
  int drawn = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) drawn += one.color.Raw(x, y) != 0;
  EXPECT_GT(drawn, 320 * 240 / 2);

  // A draw is its primitives in order: the list drawn whole, in chunks on
  // every thread, gives what its triangles give drawn a few hundred at a
  // time, each draw too small for chunks, on one thread.
  Canvas whole(320, 240, Xrgb8888(), &depth), pieces(320, 240, Xrgb8888(), &depth);
  whole.ClearDepth(1);
  pieces.ClearDepth(1);
  soft::SetRenderThreads(0);
  soft::DeviceState wholeState = prepare(whole);
  Draw(wholeState, whole, D3DPT_TRIANGLELIST, vertices, kFvf, {}, &texture.view);
  soft::SetRenderThreads(1);
  soft::DeviceState piecesState = prepare(pieces);
  for (std::size_t first = 0; first < vertices.size(); first += 3 * 300) {
    const std::size_t last = std::min(vertices.size(), first + 3 * 300);
    Draw(piecesState, pieces, D3DPT_TRIANGLELIST, std::vector<Vertex>(vertices.begin() + first, vertices.begin() + last),
         kFvf, {}, &texture.view);
  }
  EXPECT_EQ(whole.color.memory, pieces.color.memory);
  EXPECT_EQ(whole.depth.memory, pieces.depth.memory);
}

TEST_F(RenderThreadsTest, WithRasterizationOffDrawsLeaveThePixels) {
  Canvas canvas(64, 64);
  soft::render::SetRasterizationEnabled(false);
  soft::DeviceState state = StateFor(canvas);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 64, 64));
  EXPECT_EQ(canvas.Argb(10, 10), 0xFF000000u);
  // The state was still taken in: nothing is left dirty.
  EXPECT_EQ(state.dirtyStages(), 0u);
  soft::render::SetRasterizationEnabled(true);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 64, 64));
  EXPECT_EQ(canvas.Argb(10, 10), 0xFFFFFFFFu);
}

// The statistics count the primitives and pixels a draw wrote: none on a
// palette-indexed target, which no 3D draw writes.
TEST_F(RenderThreadsTest, StatisticsCountOnlyWhatIsDrawn) {
  DDPIXELFORMAT palette8{};
  palette8.dwSize = sizeof(palette8);
  palette8.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  palette8.dwRGBBitCount = 8;
  const struct {
    const char* name;
    DDPIXELFORMAT format;
    uint64_t primitives, pixels;
  } cases[] = {
      {"X8R8G8B8", Xrgb8888(), 2, 64 * 64},
      {"palette-indexed", palette8, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(64, 64, c.format);
    soft::DeviceState state = StateFor(canvas);
    renderer_.ResetStatistics();
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 64, 64));
    EXPECT_EQ(renderer_.statistics().primitives, c.primitives);
    EXPECT_EQ(renderer_.statistics().pixels, c.pixels);
  }
}

}  // namespace
