// An indexed draw runs the front end over the vertices from its smallest to
// its largest index only. Its picture must be the one of the same triangles
// drawn from just those vertices, at the start of their array, whether the
// range is short (the calling thread) or long enough for chunks on several
// threads, and whatever an earlier draw left in the renderer's buffers.
#include <algorithm>
#include <cmath>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

struct ColoredVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
  float x, y, z;
  DWORD diffuse;
};
constexpr DWORD kColoredFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// A strip of `columns` cells of two triangles across the view, vertices
// in pairs top and bottom, each with a colour of its own.
std::vector<ColoredVertex> Band(int columns, float top, float bottom) {
  std::vector<ColoredVertex> vertices;
  for (int i = 0; i <= columns; ++i) {
    const float x = -0.9f + 1.8f * static_cast<float>(i) / static_cast<float>(columns);
    const auto shade = static_cast<DWORD>(i * 37 % 256);
    vertices.push_back({x, top, 0.5f, 0xFF000000u | shade << 16 | (255 - shade)});
    vertices.push_back({x, bottom, 0.5f, 0xFF000000u | shade << 8 | 0x40});
  }
  return vertices;
}

std::vector<WORD> BandIndices(int columns, WORD first) {
  std::vector<WORD> indices;
  for (int i = 0; i < columns; ++i) {
    const auto a = static_cast<WORD>(first + 2 * i);
    for (WORD k : {a, static_cast<WORD>(a + 2), static_cast<WORD>(a + 1), static_cast<WORD>(a + 1),
                   static_cast<WORD>(a + 2), static_cast<WORD>(a + 3)})
      indices.push_back(k);
  }
  return indices;
}

class RenderIndexRangeTest : public RenderTest {};

TEST_F(RenderIndexRangeTest, OnlyTheIndexedRangeIsTransformedAndItDrawsAsTheSameVerticesAlone) {
  struct Case {
    const char* name;
    int columns;    // cells of the band
    int before;     // vertices ahead of the first index
    int after;      // vertices past the largest index
    unsigned threads;
  };
  const Case cases[] = {
      {"a few cells in the middle of the array", 6, 7, 5, 1},
      {"from the first vertex", 6, 0, 9, 1},
      {"to the last vertex", 6, 9, 0, 1},
      {"a range long enough for chunks on several threads", 1500, 1001, 777, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soft::SetRenderThreads(c.threads);
    const std::vector<ColoredVertex> band = Band(c.columns, 0.6f, -0.6f);
    // White vertices at the corners around the range, never indexed.
    std::vector<ColoredVertex> whole(static_cast<std::size_t>(c.before), ColoredVertex{-1, 1, 0.5f, 0xFFFFFFFF});
    whole.insert(whole.end(), band.begin(), band.end());
    whole.insert(whole.end(), static_cast<std::size_t>(c.after), ColoredVertex{1, -1, 0.5f, 0xFFFFFFFF});

    Canvas alone(96, 64), inRange(96, 64);
    alone.Fill(0xFF000000);
    inRange.Fill(0xFF000000);
    soft::DeviceState state = StateFor(alone);
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    state.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    Draw(state, alone, D3DPT_TRIANGLELIST, band, kColoredFvf, BandIndices(c.columns, 0));
    // An earlier draw over every vertex leaves its own results in the
    // renderer's buffers beside those of the range.
    Canvas scratch(96, 64);
    std::vector<ColoredVertex> shifted = whole;
    for (ColoredVertex& v : shifted) v.x = -v.x;
    Draw(state, scratch, D3DPT_POINTLIST, shifted, kColoredFvf);
    Draw(state, inRange, D3DPT_TRIANGLELIST, whole, kColoredFvf,
         BandIndices(c.columns, static_cast<WORD>(c.before)));

    int lit = 0, differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        lit += (alone.Argb(x, y) & 0xFFFFFF) != 0;
        differing += alone.Argb(x, y) != inRange.Argb(x, y);
      }
    EXPECT_GT(lit, 96 * 64 / 2) << "the band covers most of the view";
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
