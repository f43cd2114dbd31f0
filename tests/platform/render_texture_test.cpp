// Texture sampling: point and linear filters and the address modes on a
// 2x2 checker, mip selection at known texel-per-pixel ratios, and the
// colour key on every texture format.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kBorder = 0xFFFF0000;

// Texels of one format in memory, with the view the renderer samples.
struct Texture {
  Texture(const DDPIXELFORMAT& format, std::vector<std::pair<int, int>> sizes) : format(format) {
    view.format = format;
    for (const auto& [width, height] : sizes) levels.emplace_back(width, height, format);
    view.levelCount = static_cast<int>(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i)
      view.levels[i] = {levels[i].memory.data(), levels[i].pitch, static_cast<DWORD>(levels[i].width),
                        static_cast<DWORD>(levels[i].height)};
  }
  void Set(int level, int x, int y, uint32_t argb) { levels[level].SetRaw(x, y, soft::PackColor(format, argb)); }
  DDPIXELFORMAT format;
  std::vector<Buffer> levels;
  soft::render::TextureView view;
};

class RenderTextureTest : public RenderTest {
 protected:
  static Texture Checker() {
    Texture t(Xrgb8888(), {{2, 2}});
    t.Set(0, 0, 0, kWhite);
    t.Set(0, 1, 0, kBlack);
    t.Set(0, 0, 1, kBlack);
    t.Set(0, 1, 1, kWhite);
    return t;
  }
  // A quad over [0, width) x [0, height) with u from 0 to uMax and v from 0 to vMax.
  static std::vector<TlVertex> Mapped(float width, float height, float uMax, float vMax) {
    return {Tl(0, 0, kWhite, 0.5f, 0, 0),         Tl(width, 0, kWhite, 0.5f, uMax, 0),
            Tl(0, height, kWhite, 0.5f, 0, vMax), Tl(width, 0, kWhite, 0.5f, uMax, 0),
            Tl(width, height, kWhite, 0.5f, uMax, vMax), Tl(0, height, kWhite, 0.5f, 0, vMax)};
  }
  static void Sampler(soft::DeviceState& state, DWORD address, bool linear) {
    state.SetTextureStageState(0, D3DTSS_ADDRESS, address);
    state.SetTextureStageState(0, D3DTSS_BORDERCOLOR, kBorder);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, linear ? D3DTFG_LINEAR : D3DTFG_POINT);
    state.SetTextureStageState(0, D3DTSS_MINFILTER, linear ? D3DTFN_LINEAR : D3DTFN_POINT);
  }
};

TEST_F(RenderTextureTest, PointSamplingTakesTheTexelEachAddressModeNames) {
  // 16x8 pixels over u 0..2: pixel x samples u = x / 8, texel floor(x / 4);
  // texels 2 and 3 lie beyond the texture.
  struct Case {
    const char* name;
    DWORD address;
    uint32_t texel2, texel3;
  };
  const Case cases[] = {{"wrap", D3DTADDRESS_WRAP, kWhite, kBlack},
                        {"mirror", D3DTADDRESS_MIRROR, kBlack, kWhite},
                        {"clamp", D3DTADDRESS_CLAMP, kBlack, kBlack},
                        {"border", D3DTADDRESS_BORDER, kBorder, kBorder}};
  Texture checker = Checker();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(16, 8);
    soft::DeviceState state = StateFor(canvas);
    Sampler(state, c.address, false);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Mapped(16, 8, 2, 1), &checker.view);
    const uint32_t expected[4] = {kWhite, kBlack, c.texel2, c.texel3};
    for (int x = 0; x < 16; ++x) EXPECT_EQ(canvas.Argb(x, 1), expected[x / 4]) << "x " << x;
    EXPECT_EQ(canvas.Argb(1, 5), kBlack);  // texel (0, 1)
  }
}

TEST_F(RenderTextureTest, LinearFilteringWeighsTheFourTexelsAroundTheSample) {
  // 8x8 pixels over one copy: pixel x samples texel space x / 4 - 0.5.
  // x = 2 is a texel centre; x = 4 halfway between texels 0 and 1; x = 0
  // halfway between texel -1 (the address mode's) and texel 0. Grey is
  // 127.5 within 1.
  Texture checker = Checker();
  for (const DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER}) {
    SCOPED_TRACE("address " + std::to_string(address));
    Canvas canvas(8, 8);
    soft::DeviceState state = StateFor(canvas);
    Sampler(state, address, true);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Mapped(8, 8, 1, 1), &checker.view);
    EXPECT_EQ(canvas.Argb(2, 2), kWhite);  // the centre of texel (0, 0)
    EXPECT_EQ(canvas.Argb(6, 2), kBlack);  // the centre of texel (1, 0)
    EXPECT_NEAR(ChannelOf(canvas.Argb(4, 2), 1), 127.5, 1.0);
    // Pixel (0, 2): half texel (-1, 0) and half texel (0, 0) = white.
    const uint32_t left = canvas.Argb(0, 2);
    double red = 0, green = 0;
    switch (address) {
      case D3DTADDRESS_WRAP: red = green = 127.5; break;        // texel -1 is texel 1, black
      case D3DTADDRESS_MIRROR:                                   // texel -1 is texel 0, white
      case D3DTADDRESS_CLAMP: red = green = 255; break;
      case D3DTADDRESS_BORDER: red = 255; green = 127.5; break;  // half red border
    }
    EXPECT_NEAR(ChannelOf(left, 2), red, 1.0);
    EXPECT_NEAR(ChannelOf(left, 1), green, 1.0);
  }
}

class RenderMipTest : public RenderTextureTest {
 protected:
  // 64x64 down to 1x1, each level one colour.
  static constexpr uint32_t kLevelColors[7] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                               0xFF00FFFF, 0xFFFF00FF, 0xFF808080};
  static Texture Chain() {
    std::vector<std::pair<int, int>> sizes;
    for (int size = 64; size >= 1; size /= 2) sizes.emplace_back(size, size);
    Texture t(Xrgb8888(), sizes);
    for (int level = 0; level < 7; ++level)
      for (int y = 0; y < sizes[level].second; ++y)
        for (int x = 0; x < sizes[level].first; ++x) t.Set(level, x, y, kLevelColors[level]);
    return t;
  }
};

TEST_F(RenderMipTest, LevelsFollowTheTexelsPerPixel) {
  // A quad of w x h pixels over the whole 64x64 texture: rho =
  // max(64 / w, 64 / h), lambda = log2(rho) + bias. POINT takes level
  // round(lambda); LINEAR mixes floor(lambda) and the next by the fraction.
  struct Case {
    const char* name;
    float width, height;
    DWORD mip;
    float bias;
    DWORD largest;
    int level;          // POINT and NONE: the level; LINEAR: the first one
    double fraction;    // LINEAR: weight of the next level
  };
  const double lambda24 = std::log2(64.0 / 24);  // 1.415
  const Case cases[] = {
      {"magnified: the largest level", 64, 64, D3DTFP_POINT, 0, 0, 0, 0},
      {"four texels a pixel: level 2", 16, 16, D3DTFP_POINT, 0, 0, 2, 0},
      {"a slope of 4 along x only: level 2", 16, 64, D3DTFP_POINT, 0, 0, 2, 0},
      {"lambda 1.415 rounds to 1", 24, 24, D3DTFP_POINT, 0, 0, 1, 0},
      {"no mipmapping stays on level 0", 16, 16, D3DTFP_NONE, 0, 0, 0, 0},
      {"bias moves a level", 16, 16, D3DTFP_POINT, 1.0f, 0, 3, 0},
      {"MAXMIPLEVEL bounds the largest level", 64, 64, D3DTFP_POINT, 0, 2, 2, 0},
      {"linear between 1 and 2", 24, 24, D3DTFP_LINEAR, 0, 0, 1, lambda24 - 1},
  };
  Texture chain = Chain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(64, 64);
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_MIPFILTER, c.mip);
    state.SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, Bits(c.bias));
    state.SetTextureStageState(0, D3DTSS_MAXMIPLEVEL, c.largest);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Mapped(c.width, c.height, 1, 1), &chain.view);
    const uint32_t color = canvas.Argb(static_cast<int>(c.width / 2), static_cast<int>(c.height / 2));
    for (int channel = 0; channel < 3; ++channel) {
      const double first = ChannelOf(kLevelColors[c.level], channel);
      const double next = ChannelOf(kLevelColors[std::min(c.level + 1, 6)], channel);
      EXPECT_NEAR(ChannelOf(color, channel), first + (next - first) * c.fraction, 1.5) << "channel " << channel;
    }
  }
}

TEST_F(RenderMipTest, APerspectivePlaneChoosesLevelsByItsDepth) {
  // A floor seen in perspective: rhw q1 on the far (top) edge, 64 * q1
  // pixels wide and centred, rhw 1 on the near (bottom) edge, 64 wide.
  // U = u * rhw, V = v * rhw and rhw are planes on the screen; at the
  // column x = 32, u = U / q and v = V / q give the derivatives
  // du/dx = U_x / q, dv/dy = (V_y - v q_y) / q (du/dy and dv/dx vanish
  // there), so lambda = log2(64 * max(du/dx, dv/dy)).
  Canvas canvas(64, 64);
  soft::DeviceState state = StateFor(canvas);
  state.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
  Texture chain = Chain();
  const float q1 = 0.125f, inset = 32 * (1 - q1);
  const std::vector<TlVertex> floor = {
      Tl(inset, 0, kWhite, 0.5f, 0, 0, q1),      Tl(64 - inset, 0, kWhite, 0.5f, 1, 0, q1),
      Tl(0, 64, kWhite, 0.5f, 0, 1, 1),          Tl(64 - inset, 0, kWhite, 0.5f, 1, 0, q1),
      Tl(64, 64, kWhite, 0.5f, 1, 1, 1),         Tl(0, 64, kWhite, 0.5f, 0, 1, 1)};
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, floor, &chain.view);
  int rowsChecked = 0;
  std::set<int> levelsSeen;
  for (int y = 1; y < 64; ++y) {
    const double t = y / 64.0;
    const double q = q1 + (1 - q1) * t, qy = (1 - q1) / 64.0;
    const double v = t / q;
    const double dudx = (1 / 64.0) / q, dvdy = (1 / 64.0 - v * qy) / q;
    const double lambda = std::log2(64 * std::max(dudx, dvdy));
    if (std::fabs(lambda - std::floor(lambda) - 0.5) < 0.05) continue;  // at a level boundary
    const int level = lambda <= 0 ? 0 : std::min(6, static_cast<int>(std::floor(lambda + 0.5)));
    EXPECT_EQ(canvas.Argb(32, y), kLevelColors[level]) << "row " << y << " lambda " << lambda;
    levelsSeen.insert(level);
    ++rowsChecked;
  }
  EXPECT_GT(rowsChecked, 50);
  EXPECT_GE(levelsSeen.size(), 3u);
}

// A span takes one level for all its pixels when the bounds of its texels
// per pixel prove they all choose it, and each pixel's own level near a
// change of level. On quads whose texels per pixel lie a hair either side
// of a change (of level with D3DTFP_POINT, of filter with D3DTFP_NONE and
// POINT magnification, LINEAR minification), the lane-by-lane sampler
// gives the pixels of the pixel-by-pixel one (forced by a colour key that
// blends and matches no texel), exactly.
TEST_F(RenderMipTest, AChangeOfLevelFallsWhereThePixelByPixelPathPutsIt) {
  std::vector<std::pair<int, int>> sizes;
  for (int size = 64; size >= 1; size /= 2) sizes.emplace_back(size, size);
  Texture noise(Xrgb8888(), sizes);
  uint32_t seed = 5;
  for (auto& level : noise.levels)
    for (int y = 0; y < level.height; ++y)
      for (int x = 0; x < level.width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        level.SetRaw(x, y, (seed >> 8) & 0xFEFEFE);  // never the key below
      }
  struct Change {
    const char* name;
    DWORD mip, magnify;
    double log2Rho;  // where lambda + bias crosses the change
  };
  const Change changes[] = {{"level 0 to 1", D3DTFP_POINT, D3DTFG_LINEAR, 0.5},
                            {"level 2 to 3", D3DTFP_POINT, D3DTFG_LINEAR, 2.5},
                            {"magnified to minified", D3DTFP_NONE, D3DTFG_POINT, 0.0}};
  constexpr float kQuad = 48;
  for (const Change& change : changes)
    for (const float bias : {0.0f, 0.25f}) {
      auto draw = [&](double factor, bool perPixel) {
        Canvas canvas(64, 64);
        soft::DeviceState state = StateFor(canvas);
        state.SetTextureStageState(0, D3DTSS_MAGFILTER, change.magnify);
        state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        state.SetTextureStageState(0, D3DTSS_MIPFILTER, change.mip);
        state.SetTextureStageState(0, D3DTSS_MIPMAPLODBIAS, Bits(bias));
        state.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, perPixel);
        state.SetRenderState(D3DRENDERSTATE_COLORKEYBLENDENABLE, perPixel);
        noise.view.hasColorKey = perPixel;
        noise.view.colorKeyLow = noise.view.colorKeyHigh = 0xFFFFFFFF;
        // rho = 64 * uvMax / kQuad texels a pixel along both axes.
        const float uvMax = static_cast<float>(kQuad / 64 * std::exp2(change.log2Rho - bias) * factor);
        DrawTl(state, canvas, D3DPT_TRIANGLELIST, Mapped(kQuad, kQuad, uvMax, uvMax), &noise.view);
        return canvas.color.memory;
      };
      for (const double step : {1e-3, 1e-4, 3e-5, 1e-5, 1e-6, 2e-7, 0.0, -2e-7, -1e-6, -1e-5, -3e-5, -1e-4, -1e-3}) {
        const double factor = 1 + step;
        SCOPED_TRACE(std::string(change.name) + " bias " + std::to_string(bias) + " step " +
                     std::to_string(step));
        EXPECT_EQ(draw(factor, false), draw(factor, true));
      }
      SCOPED_TRACE(change.name);
      EXPECT_NE(draw(1 - 1e-3, false), draw(1 + 1e-3, false)) << "the two sides differ";
    }
}

TEST_F(RenderTextureTest, TheColourKeyDiscardsMatchingTexelsInEveryFormat) {
  // A 2x1 texture: texel 0 is the key, texel 1 a colour. Drawn over blue:
  // keying off shows both, keying on leaves blue where the key was, and
  // with COLORKEYBLENDENABLE and alpha blending the key is transparent.
  struct Case {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t key, other;  // raw texels
  };
  const Case cases[] = {
      {"R5G6B5", Rgb565(), 0xF81F, 0x07E0},           {"X1R5G5B5", Xrgb1555(), 0x7C1F, 0x03E0},
      {"A1R5G5B5", Argb1555(), 0xFC1F, 0x83E0},       {"A4R4G4B4", Argb4444(), 0xFF0F, 0xF0F0},
      {"A8R8G8B8", Argb8888(), 0xFFFF00FF, 0xFF00FF00}, {"X8R8G8B8", Xrgb8888(), 0x00FF00FF, 0x0000FF00},
      {"P8", soft::MakePaletteFormat(), 7, 9},
  };
  std::vector<uint32_t> palette(256, 0xFF000000);
  palette[7] = 0xFFFF00FF;
  palette[9] = 0xFF00FF00;
  for (const Case& c : cases) {
    for (const int mode : {0, 1, 2}) {  // keying off, on, on with blending
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      Texture texture(c.format, {{2, 1}});
      texture.levels[0].SetRaw(0, 0, c.key);
      texture.levels[0].SetRaw(1, 0, c.other);
      texture.view.palette = palette.data();
      texture.view.hasColorKey = true;
      texture.view.colorKeyLow = texture.view.colorKeyHigh = c.key;
      Canvas canvas(8, 4);
      canvas.Fill(0xFF0000FF);
      soft::DeviceState state = StateFor(canvas);
      state.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, mode != 0);
      if (mode == 2) {
        state.SetRenderState(D3DRENDERSTATE_COLORKEYBLENDENABLE, TRUE);
        state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        state.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        state.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
      }
      DrawTl(state, canvas, D3DPT_TRIANGLELIST, Mapped(8, 4, 1, 1), &texture.view);
      const bool paletted = soft::IsPaletteIndexed(c.format);
      const uint32_t keyColor = paletted ? palette[c.key] : soft::UnpackColor(c.format, c.key);
      const uint32_t otherColor = paletted ? palette[c.other] : soft::UnpackColor(c.format, c.other);
      EXPECT_EQ(canvas.Argb(1, 1) & 0xFFFFFF, (mode == 0 ? keyColor : 0xFF0000FFu) & 0xFFFFFF);
      EXPECT_EQ(canvas.Argb(6, 1) & 0xFFFFFF, otherColor & 0xFFFFFF);
    }
  }
}

// The quad the sampling-path comparisons draw over a 48x40 target: near at
// the top, far at the bottom, and sideways; u and v from -1.5 to 3.5, so
// the levels change across it and each address mode is reached.
std::vector<TlVertex> KeyedQuad() {
  return {Tl(2, 1, kWhite, 0.2f, -1.5f, -1.5f, 1.0f),  Tl(46, 4, kWhite, 0.2f, 3.5f, -1.0f, 1.0f),
          Tl(0, 39, kWhite, 0.9f, -1.0f, 3.5f, 0.15f), Tl(46, 4, kWhite, 0.2f, 3.5f, -1.0f, 1.0f),
          Tl(47, 38, kWhite, 0.9f, 3.0f, 3.0f, 0.2f),  Tl(0, 39, kWhite, 0.9f, -1.0f, 3.5f, 0.15f)};
}

// 5-6-5, X8R8G8B8, A8R8G8B8 and 4-4-4-4 textures are sampled lane by lane,
// with their own texel fetch; a colour key that blends (here one no texel
// matches) sends the same texture through the pixel-by-pixel path that
// decodes by the format's masks. Both give the same pixels, exactly, for every filter,
// mip filter and address mode but the border, on a perspective-mapped,
// tilted quad whose pixels cross levels, with sides a power of two and not.
TEST_F(RenderTextureTest, TheFormatsWithTheirOwnFetchSampleAsTheMasksDo) {
  struct Format {
    const char* name;
    DDPIXELFORMAT format;
  };
  const Format formats[] = {
      {"R5G6B5", Rgb565()}, {"X8R8G8B8", Xrgb8888()}, {"A8R8G8B8", Argb8888()}, {"A4R4G4B4", Argb4444()}};
  const DWORD addresses[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP};
  const DWORD mipFilters[] = {D3DTFP_NONE, D3DTFP_POINT, D3DTFP_LINEAR};
  for (const Format& f : formats) {
    for (const bool powerOfTwo : {true, false}) {
      std::vector<std::pair<int, int>> sizes;
      for (int w = powerOfTwo ? 32 : 24, h = powerOfTwo ? 16 : 20;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
        sizes.emplace_back(w, h);
        if (w == 1 && h == 1) break;
      }
      Texture texture(f.format, sizes);
      uint32_t seed = 99;
      for (auto& level : texture.levels)
        for (int y = 0; y < level.height; ++y)
          for (int x = 0; x < level.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            level.SetRaw(x, y, seed >> 7);
          }
      for (const DWORD address : addresses)
        for (const DWORD mip : mipFilters)
          for (const int filters : {0, 1, 2, 3}) {  // magnification and minification: point or linear
            SCOPED_TRACE(std::string(f.name) + (powerOfTwo ? " 2^n" : " other") + " address " +
                         std::to_string(address) + " mip " + std::to_string(mip) + " filters " +
                         std::to_string(filters));
            auto draw = [&](bool keyed) {
              Canvas canvas(48, 40);
              soft::DeviceState state = StateFor(canvas);
              state.SetTextureStageState(0, D3DTSS_ADDRESS, address);
              state.SetTextureStageState(0, D3DTSS_MAGFILTER, (filters & 1) ? D3DTFG_LINEAR : D3DTFG_POINT);
              state.SetTextureStageState(0, D3DTSS_MINFILTER, (filters & 2) ? D3DTFN_LINEAR : D3DTFN_POINT);
              state.SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
              state.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
              state.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, keyed);
              state.SetRenderState(D3DRENDERSTATE_COLORKEYBLENDENABLE, keyed);
              texture.view.hasColorKey = keyed;
              // A key range above every texel of the format.
              texture.view.colorKeyLow = texture.view.colorKeyHigh = 0xFFFFFFFF;
              state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
              DrawTl(state, canvas, D3DPT_TRIANGLELIST, KeyedQuad(), &texture.view);
              return canvas.color.memory;
            };
            const std::vector<BYTE> lanes = draw(false), masks = draw(true);
            EXPECT_EQ(lanes, masks);
            std::set<uint32_t> colors;
            for (std::size_t i = 0; i + 4 <= lanes.size(); i += 4) {
              uint32_t pixel;
              std::memcpy(&pixel, &lanes[i], 4);
              colors.insert(pixel);
            }
            EXPECT_GT(colors.size(), 16u) << "the texture shows";
          }
    }
  }
}

// A colour key that discards is sampled lane by lane too. With point
// filters and no blending of levels its pixels are those of the
// pixel-by-pixel path with a key that blends (keyed texels transparent
// black) and an alpha test that drops transparent texels: the same pixels
// discarded, the others the same colour; on a quad whose pixels cross
// levels, a key matching about a quarter of the texels.
TEST_F(RenderTextureTest, AColourKeyThatDiscardsSamplesLaneByLaneAsPixelByPixel) {
  struct Format {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t keyMask;  // the texel bits a key of this format compares
  };
  const Format formats[] = {{"R5G6B5", Rgb565(), 0xFFFF}, {"X8R8G8B8", Xrgb8888(), 0xFFFFFF}};
  const DWORD addresses[] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP};
  for (const Format& f : formats) {
    std::vector<std::pair<int, int>> sizes;
    for (int w = 32, h = 16;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
      sizes.emplace_back(w, h);
      if (w == 1 && h == 1) break;
    }
    Texture texture(f.format, sizes);
    constexpr uint32_t kKey = 0x001F;  // blue in both layouts' low bits
    uint32_t seed = 7;
    for (auto& level : texture.levels)
      for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          level.SetRaw(x, y, (seed >> 30) == 0 ? kKey : ((seed >> 8) & f.keyMask) | 0x0100);
        }
    texture.view.hasColorKey = true;
    texture.view.colorKeyLow = texture.view.colorKeyHigh = kKey;
    for (const DWORD address : addresses)
      for (const DWORD mip : {DWORD{D3DTFP_NONE}, DWORD{D3DTFP_POINT}}) {
        SCOPED_TRACE(std::string(f.name) + " address " + std::to_string(address) + " mip " + std::to_string(mip));
        auto draw = [&](bool blendsKey) {
          Canvas canvas(48, 40);
          canvas.Fill(0xFF0000FF);
          soft::DeviceState state = StateFor(canvas);
          state.SetTextureStageState(0, D3DTSS_ADDRESS, address);
          state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
          state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
          state.SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
          state.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
          state.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
          state.SetRenderState(D3DRENDERSTATE_COLORKEYBLENDENABLE, blendsKey);
          state.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
          state.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
          state.SetRenderState(D3DRENDERSTATE_ALPHAREF, 0);
          state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
          DrawTl(state, canvas, D3DPT_TRIANGLELIST, KeyedQuad(), &texture.view);
          return canvas;
        };
        const Canvas lanes = draw(false), perPixel = draw(true);
        EXPECT_EQ(lanes.color.memory, perPixel.color.memory);
        int discarded = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 48; ++x) discarded += (perPixel.Argb(x, y) & 0xFFFFFF) == 0x0000FF;
        EXPECT_GT(discarded, 40) << "the key discards pixels";
      }
  }
}

// With linear filters the key discards a pixel by the nearest of its four
// texels. 5-6-5 is sampled lane by lane, 1-5-5-5 pixel by pixel through
// its masks: with the key on the same texels of the same raw values, the
// two discard the same pixels.
TEST_F(RenderTextureTest, AColourKeyThatDiscardsTakesTheNearestTexelLaneByLaneAsPixelByPixel) {
  const std::vector<std::pair<int, int>> sizes = {{32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
  constexpr uint32_t kKey = 0x001F;
  auto discardedPixels = [&](const DDPIXELFORMAT& format, DWORD address, DWORD mip) {
    Texture texture(format, sizes);
    uint32_t seed = 11;
    for (auto& level : texture.levels)
      for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
          seed = seed * 1664525u + 1013904223u;
          level.SetRaw(x, y, (seed >> 30) == 0 ? kKey : ((seed >> 8) & 0x7FFF) | 0x0100);
        }
    texture.view.hasColorKey = true;
    texture.view.colorKeyLow = texture.view.colorKeyHigh = kKey;
    Canvas canvas(48, 40);
    canvas.Fill(0xFF0000FF);
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_ADDRESS, address);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    state.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    state.SetTextureStageState(0, D3DTSS_MIPFILTER, mip);
    state.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, KeyedQuad(), &texture.view);
    std::vector<bool> discarded;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) discarded.push_back((canvas.Argb(x, y) & 0xFFFFFF) == 0x0000FF);
    return discarded;
  };
  for (const DWORD address : {DWORD{D3DTADDRESS_WRAP}, DWORD{D3DTADDRESS_MIRROR}, DWORD{D3DTADDRESS_CLAMP}})
    for (const DWORD mip : {DWORD{D3DTFP_NONE}, DWORD{D3DTFP_POINT}, DWORD{D3DTFP_LINEAR}}) {
      SCOPED_TRACE("address " + std::to_string(address) + " mip " + std::to_string(mip));
      const std::vector<bool> lanes = discardedPixels(Rgb565(), address, mip);
      const std::vector<bool> perPixel = discardedPixels(Xrgb1555(), address, mip);
      EXPECT_EQ(lanes, perPixel);
      EXPECT_GT(std::count(perPixel.begin(), perPixel.end(), true), 40) << "the key discards pixels";
    }
}

}  // namespace
