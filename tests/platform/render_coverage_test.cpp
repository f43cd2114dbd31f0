// Which pixels primitives cover: the top-left rule at pixel centres on
// integer coordinates, shared edges of strips and fans, culling, fill
// modes, shading and interpolation, lines and points, clipping.
#include <cmath>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

class RenderCoverageTest : public RenderTest {
 protected:
  // Every draw adds 1 to the blue channel of the pixels it covers.
  static void CountCoverage(soft::DeviceState& state) {
    state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    state.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  }
  static constexpr DWORD kOne = 0xFF000001;

  static int Count(const Canvas& canvas, int x, int y) { return ChannelOf(canvas.Argb(x, y), 0); }
};

// The sign of the cross product of (b - a) and (p - a); positive on the
// inside of a clockwise polygon on the screen.
double Side(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

struct Point2 {
  double x, y;
};

// -1 outside, 0 on the boundary, 1 strictly inside a clockwise convex polygon.
int Inside(const std::vector<Point2>& polygon, double x, double y) {
  int result = 1;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point2& a = polygon[i];
    const Point2& b = polygon[(i + 1) % polygon.size()];
    const double side = Side(a.x, a.y, b.x, b.y, x, y);
    if (side < 0) return -1;
    if (side == 0) result = 0;
  }
  return result;
}

TEST_F(RenderCoverageTest, RectanglesCoverThePixelCentresInsideTopAndLeftEdgesIncluded) {
  struct Case {
    const char* name;
    float x0, y0, x1, y1;
    int firstX, lastX, firstY, lastY;  // covered pixels, inclusive
  };
  const Case cases[] = {
      {"integer corners", 2, 2, 6, 6, 2, 5, 2, 5},
      {"half-pixel corners", 2.5f, 1.5f, 7.5f, 3.5f, 3, 7, 2, 3},
      {"sub-pixel corners", 1.25f, 3.75f, 4.0625f, 9.99f, 2, 4, 4, 9},
      {"a sliver between centres", 3.1f, 1, 3.9f, 5, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(16, 16);
    soft::DeviceState state = StateFor(canvas);
    CountCoverage(state);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(c.x0, c.y0, c.x1, c.y1, kOne));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const bool inside = x >= c.firstX && x <= c.lastX && y >= c.firstY && y <= c.lastY;
        ASSERT_EQ(Count(canvas, x, y), inside ? 1 : 0) << "pixel " << x << "," << y;
      }
  }
}

TEST_F(RenderCoverageTest, StripsAndFansCoverEveryPixelOfTheirAreaExactlyOnce) {
  // The fan's spokes from an integer centre run through pixel centres; so
  // do the strip's shared edges between integer vertices.
  const std::vector<Point2> fan = {{35, 20}, {30, 30}, {20, 35}, {10, 30}, {5, 20}, {10, 10}, {20, 5}, {30, 10}};
  const std::vector<Point2> strip = {{5, 52}, {8, 40}, {15, 52}, {19, 40}, {25.5, 52}, {29, 40}, {36, 52}, {40.25, 40}};
  Canvas canvas(64, 64);
  soft::DeviceState state = StateFor(canvas);
  CountCoverage(state);
  std::vector<TlVertex> fanVertices = {Tl(20, 20, kOne)};
  for (const Point2& p : fan) fanVertices.push_back(Tl(static_cast<float>(p.x), static_cast<float>(p.y), kOne));
  fanVertices.push_back(fanVertices[1]);
  DrawTl(state, canvas, D3DPT_TRIANGLEFAN, fanVertices);
  std::vector<TlVertex> stripVertices;
  for (const Point2& p : strip) stripVertices.push_back(Tl(static_cast<float>(p.x), static_cast<float>(p.y), kOne));
  DrawTl(state, canvas, D3DPT_TRIANGLESTRIP, stripVertices);

  const std::vector<Point2> band = {{5, 52}, {8, 40}, {40.25, 40}, {36, 52}};
  int checked = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int inFan = Inside(fan, x, y), inBand = Inside(band, x, y);
      ASSERT_LE(Count(canvas, x, y), 1) << "pixel " << x << "," << y;
      if (inFan == 0 || inBand == 0) continue;  // on an outer edge: the rule decides, checked above
      ASSERT_EQ(Count(canvas, x, y), (inFan > 0 || inBand > 0) ? 1 : 0) << "pixel " << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 60 * 60);
}

TEST_F(RenderCoverageTest, CullModesKeepTheFacesTheyDoNotCull) {
  struct Case {
    const char* name;
    DWORD cull;
    bool clockwise;
    bool drawn;
  };
  const Case cases[] = {
      {"CCW culls counter-clockwise", D3DCULL_CCW, false, false}, {"CCW keeps clockwise", D3DCULL_CCW, true, true},
      {"CW culls clockwise", D3DCULL_CW, true, false},           {"CW keeps counter-clockwise", D3DCULL_CW, false, true},
      {"NONE keeps clockwise", D3DCULL_NONE, true, true},        {"NONE keeps counter-clockwise", D3DCULL_NONE, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(16, 16);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
    std::vector<TlVertex> triangle = {Tl(1, 1), Tl(14, 1), Tl(1, 14)};
    if (!c.clockwise) std::swap(triangle[1], triangle[2]);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, triangle);
    EXPECT_EQ(canvas.Argb(4, 4), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
  }
}

TEST_F(RenderCoverageTest, FillModesDrawVerticesEdgesOrTheWholeTriangle) {
  struct Case {
    const char* name;
    DWORD fill;
    bool vertex, edge, interior;
  };
  const Case cases[] = {{"point", D3DFILL_POINT, true, false, false},
                        {"wireframe", D3DFILL_WIREFRAME, true, true, false},
                        {"solid", D3DFILL_SOLID, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(16, 16);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_FILLMODE, c.fill);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, {Tl(2, 2), Tl(12, 2), Tl(2, 12)});
    auto drawn = [&](int x, int y) { return canvas.Argb(x, y) == 0xFFFFFFFFu; };
    EXPECT_EQ(drawn(2, 2), c.vertex);
    EXPECT_EQ(drawn(7, 2), c.edge);   // top edge
    EXPECT_EQ(drawn(2, 7), c.edge);   // left edge
    EXPECT_EQ(drawn(4, 4), c.interior);
    EXPECT_FALSE(drawn(12, 12));
  }
}

TEST_F(RenderCoverageTest, FlatShadingTakesTheFirstVertexGouraudInterpolates) {
  // Red, green and blue corners; at a pixel the Gouraud colour is the
  // barycentric mix of the corners (tolerance 1 of 255).
  const float x0 = 0, y0 = 0, x1 = 30, y1 = 0, x2 = 0, y2 = 30;
  for (const DWORD shade : {D3DSHADE_FLAT, D3DSHADE_GOURAUD}) {
    Canvas canvas(32, 32);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_SHADEMODE, shade);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, {Tl(x0, y0, 0xFFFF0000), Tl(x1, y1, 0xFF00FF00), Tl(x2, y2, 0xFF0000FF)});
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{10, 15}, std::pair{20, 5}}) {
      const double b1 = x / 30.0, b2 = y / 30.0, b0 = 1 - b1 - b2;
      const uint32_t color = canvas.Argb(x, y);
      if (shade == D3DSHADE_FLAT) {
        EXPECT_EQ(color, 0xFFFF0000u) << x << "," << y;
      } else {
        EXPECT_NEAR(ChannelOf(color, 2), 255 * b0, 1.0) << x << "," << y;
        EXPECT_NEAR(ChannelOf(color, 1), 255 * b1, 1.0) << x << "," << y;
        EXPECT_NEAR(ChannelOf(color, 0), 255 * b2, 1.0) << x << "," << y;
      }
    }
  }
}

TEST_F(RenderCoverageTest, ColoursInterpolateWithPerspective) {
  // Left edge rhw 1 and red 0, right edge rhw 1/4 and red 255: at screen
  // fraction t the red is 255 * (t / 4) / ((1 - t) + t / 4). Without
  // perspective it is 255 * t.
  for (const bool perspective : {true, false}) {
    SCOPED_TRACE(perspective ? "perspective" : "affine");
    Canvas canvas(40, 4);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, perspective);
    const float right = 0.25f;
    DrawTl(state, canvas, D3DPT_TRIANGLESTRIP,
           {Tl(0, 4, 0xFF000000, 0.5f, 0, 0, 1), Tl(0, 0, 0xFF000000, 0.5f, 0, 0, 1),
            Tl(40, 4, 0xFFFF0000, 0.5f, 0, 0, right), Tl(40, 0, 0xFFFF0000, 0.5f, 0, 0, right)});
    for (int x : {5, 20, 35}) {
      const double t = x / 40.0;
      const double expected = perspective ? 255 * (t * right) / ((1 - t) + t * right) : 255 * t;
      EXPECT_NEAR(ChannelOf(canvas.Argb(x, 1), 2), expected, 1.0) << "x " << x;
    }
  }
}

TEST_F(RenderCoverageTest, LinesAndPointsCoverTheirPixels) {
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    std::vector<TlVertex> vertices;
    bool lastPixel;
    std::vector<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {"horizontal line with its last pixel", D3DPT_LINELIST, {Tl(2, 5), Tl(6, 5)}, true,
       {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {"horizontal line without its last pixel", D3DPT_LINELIST, {Tl(2, 5), Tl(6, 5)}, false,
       {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
      {"diagonal line", D3DPT_LINELIST, {Tl(1, 1), Tl(4, 4)}, true, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"steep line rounds across", D3DPT_LINELIST, {Tl(3, 1), Tl(4, 5)}, true,
       {{3, 1}, {3, 2}, {4, 3}, {4, 4}, {4, 5}}},
      {"strip draws each joint once", D3DPT_LINESTRIP, {Tl(1, 1), Tl(4, 1), Tl(4, 3)}, false,
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}},
      {"points round to their pixel", D3DPT_POINTLIST, {Tl(2.4f, 3.6f), Tl(7.5f, 0.49f)}, true, {{2, 4}, {8, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(10, 8);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_LASTPIXEL, c.lastPixel);
    DrawTl(state, canvas, c.type, c.vertices);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x) drawn += canvas.Argb(x, y) == 0xFFFFFFFFu;
    EXPECT_EQ(drawn, static_cast<int>(c.pixels.size()));
    for (const auto& [x, y] : c.pixels) EXPECT_EQ(canvas.Argb(x, y), 0xFFFFFFFFu) << x << "," << y;
  }
}

// Untransformed vertices with a perspective projection: x and y over z,
// depth (z - near) * far / ((far - near) * z), a 90 degree field of view.
class RenderClipTest : public RenderCoverageTest {
 protected:
  static constexpr float kNear = 1, kFar = 100;
  static void Perspective(soft::DeviceState& state) {
    D3DMATRIX projection{};
    projection._11 = 1;
    projection._22 = 1;
    projection._33 = kFar / (kFar - kNear);
    projection._34 = 1;
    projection._43 = -kNear * kFar / (kFar - kNear);
    state.SetTransform(D3DTRANSFORMSTATE_PROJECTION, projection);
    state.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  }
  struct Vertex {
    float x, y, z;
    DWORD diffuse;
  };
  static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
};

TEST_F(RenderClipTest, ATriangleCrossingTheNearPlaneIsCutThere) {
  // A floor at y = -0.5 from behind the eye to z = 10. In front of the eye
  // it covers the rows whose centres see it between the near plane and
  // z = 10: y_screen = 32 + 32 * 0.5 / z, so rows 34 to 48; the part behind
  // the eye must not fold onto the upper half.
  Canvas canvas(64, 64);
  soft::DeviceState state = StateFor(canvas);
  Perspective(state);
  const std::vector<Vertex> floor = {
      {-40, -0.5f, -5, 0xFFFFFFFF}, {40, -0.5f, -5, 0xFFFFFFFF}, {0, -0.5f, 10, 0xFFFFFFFF}};
  Draw(state, canvas, D3DPT_TRIANGLELIST, floor, kFvf);
  for (int y = 0; y < 64; ++y) {
    const bool covered = canvas.Argb(32, y) == 0xFFFFFFFFu;
    // The row sees the floor at z = 16 / (y - 32); it is covered when that
    // lies in [near, 10] (row 48 is exactly the near plane).
    const double z = y > 32 ? 16.0 / (y - 32) : -1;
    if (y == 48 || y == 33) continue;
    EXPECT_EQ(covered, z >= kNear && z <= 10) << "row " << y;
  }
}

TEST_F(RenderClipTest, TrianglesFarOutsideTheGuardBandAreCutToTheViewport) {
  // One huge triangle around the whole view, at z = 2 (clip x and y are
  // hundreds of thousands of pixels away): every pixel exactly once.
  Canvas canvas(48, 32);
  soft::DeviceState state = StateFor(canvas);
  Perspective(state);
  CountCoverage(state);
  const std::vector<Vertex> huge = {{-20000, -20000, 2, kOne}, {20000, -20000, 2, kOne}, {0, 40000, 2, kOne}};
  Draw(state, canvas, D3DPT_TRIANGLELIST, huge, kFvf);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(Count(canvas, x, y), 1) << x << "," << y;
}

TEST_F(RenderClipTest, TheViewportMapsAndBoundsTheDrawing) {
  // A viewport of 20x10 at (8, 4): clip x in [-1, 1] maps onto pixels 8 to
  // 27, and a square larger than the view touches nothing outside.
  Canvas canvas(40, 20);
  soft::DeviceState state = StateFor(canvas);
  state.SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  state.SetViewport(D3DVIEWPORT7{8, 4, 20, 10, 0, 1});
  const std::vector<Vertex> square = {{-2, -2, 0.5f, 0xFFFFFFFF}, {2, -2, 0.5f, 0xFFFFFFFF},
                                      {-2, 2, 0.5f, 0xFFFFFFFF},  {2, 2, 0.5f, 0xFFFFFFFF}};
  Draw(state, canvas, D3DPT_TRIANGLESTRIP, square, kFvf);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inView = x >= 8 && x < 28 && y >= 4 && y < 14;
      ASSERT_EQ(canvas.Argb(x, y) == 0xFFFFFFFFu, inView) << x << "," << y;
    }
}

}  // namespace
