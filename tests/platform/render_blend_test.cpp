// The alpha test, the blend factors, the stage-0 colour and alpha
// operations with the specular add, and the writes to 16- and 32-bit
// targets, with dithering.
#include <set>
#include <string>

#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

class RenderBlendTest : public RenderTest {};

// Draws an opaque-white-coloured quad with alpha one below, at and one above the reference 0x80,
// for each compare function. One step either side is enough to tell LESS from LESSEQUAL and
// GREATER from GREATEREQUAL.
TEST_F(RenderBlendTest, AlphaTestComparesAlphaWithTheReference) {
  struct Case {
    const char* name;
    DWORD function;
    bool less, equal, greater;  // passes when the pixel's alpha is less, equal, greater
  };
  const Case cases[] = {
      {"NEVER", D3DCMP_NEVER, false, false, false},     {"LESS", D3DCMP_LESS, true, false, false},
      {"EQUAL", D3DCMP_EQUAL, false, true, false},      {"LESSEQUAL", D3DCMP_LESSEQUAL, true, true, false},
      {"GREATER", D3DCMP_GREATER, false, false, true},  {"NOTEQUAL", D3DCMP_NOTEQUAL, true, false, true},
      {"GREATEREQUAL", D3DCMP_GREATEREQUAL, false, true, true}, {"ALWAYS", D3DCMP_ALWAYS, true, true, true},
  };
  for (const Case& c : cases) {
    for (const auto& [alpha, expected] : {std::pair{0x7Fu, c.less}, std::pair{0x80u, c.equal}, std::pair{0x81u, c.greater}}) {
      SCOPED_TRACE(std::string(c.name) + " alpha " + std::to_string(alpha));
      // A new canvas for each alpha value, since a pixel left by an earlier pass would hide a
      // rejection.
      Canvas canvas(4, 4);
      soft::DeviceState state = StateFor(canvas);
      // Takes the pixel's alpha from the vertex colour, which is where the loop puts the value
      // under test.
      state.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
      state.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
      state.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, c.function);
      state.SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
      DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, alpha << 24 | 0xFFFFFF));
      // White means the pixel was written. The expected top byte is 0xFF although the quad's alpha
      // is about half, so this reads whether the colour arrived and not which alpha was drawn.
      EXPECT_EQ(canvas.Argb(1, 1) == 0xFFFFFFFFu, expected);
    }
  }
}

TEST_F(RenderBlendTest, BlendFactorsFollowTheirFormulas) {
  // Source colour (0.8, 0.4, 0.2) alpha 0.6 over destination (0.2, 0.5,
  // 1.0) alpha 0.25 on an A8R8G8B8 target; result = s * F + d * G per
  // channel, clamped; within 1 of 255.
  const double s[4] = {0.2, 0.4, 0.8, 0.6}, d[4] = {1.0, 0.5, 0.2, 0.25};  // blue, green, red, alpha
  // The expected factor for channel c, worked out separately from the renderer. The BOTH modes
  // have no case here; their pairs carry the plain factors they act as.
  auto factor = [&](DWORD f, int c) -> double {
    switch (f) {
      case D3DBLEND_ZERO: return 0;
      case D3DBLEND_ONE: return 1;
      case D3DBLEND_SRCCOLOR: return s[c];
      case D3DBLEND_INVSRCCOLOR: return 1 - s[c];
      case D3DBLEND_SRCALPHA: return s[3];
      case D3DBLEND_INVSRCALPHA: return 1 - s[3];
      case D3DBLEND_DESTALPHA: return d[3];
      case D3DBLEND_INVDESTALPHA: return 1 - d[3];
      case D3DBLEND_DESTCOLOR: return d[c];
      case D3DBLEND_INVDESTCOLOR: return 1 - d[c];
      // For colour this gives min(0.6, 1 - 0.25) = 0.6, the same as SRCALPHA with these inputs;
      // only the alpha channel, where the factor is 1, tells the two apart.
      case D3DBLEND_SRCALPHASAT: return c == 3 ? 1 : std::min(s[3], 1 - d[3]);
    }
    return -1;
  };
  const DWORD factors[] = {D3DBLEND_ZERO,        D3DBLEND_ONE,          D3DBLEND_SRCCOLOR,   D3DBLEND_INVSRCCOLOR,
                           D3DBLEND_SRCALPHA,    D3DBLEND_INVSRCALPHA,  D3DBLEND_DESTALPHA,  D3DBLEND_INVDESTALPHA,
                           D3DBLEND_DESTCOLOR,   D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHASAT};
  // Rounds to the nearest byte: 0.5 becomes 128 and 0.25 becomes 64. The source packs to
  // 0x99CC6633 and the destination to 0x403380FF.
  auto byte = [](double v) { return static_cast<DWORD>(v * 255 + 0.5); };
  const DWORD source = byte(s[3]) << 24 | byte(s[2]) << 16 | byte(s[1]) << 8 | byte(s[0]);
  const DWORD destination = byte(d[3]) << 24 | byte(d[2]) << 16 | byte(d[1]) << 8 | byte(d[0]);
  struct Pair {
    DWORD source, destination;     // as set
    DWORD sourceAs, destinationAs; // as they act
  };
  std::vector<Pair> pairs;
  // Each factor is tried as source and then as destination against a fixed partner, so a mismatch
  // points to one factor without running every combination.
  for (DWORD f : factors) pairs.push_back({f, D3DBLEND_INVSRCCOLOR, f, D3DBLEND_INVSRCCOLOR});
  for (DWORD f : factors) pairs.push_back({D3DBLEND_DESTCOLOR, f, D3DBLEND_DESTCOLOR, f});
  // BOTHSRCALPHA sets both factors from the source side. Destination is set to ZERO, which must be
  // ignored: if it were honoured, the destination's share would vanish from the result.
  pairs.push_back({D3DBLEND_BOTHSRCALPHA, D3DBLEND_ZERO, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA});
  pairs.push_back({D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ZERO, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA});
  for (const Pair& p : pairs) {
    SCOPED_TRACE("source " + std::to_string(p.source) + " destination " + std::to_string(p.destination));
    // The target needs a stored alpha channel, because the DESTALPHA factors and SRCALPHASAT read
    // it back.
    Canvas canvas(4, 4, Argb8888());
    canvas.Fill(destination);
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    state.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    state.SetRenderState(D3DRENDERSTATE_SRCBLEND, p.source);
    state.SetRenderState(D3DRENDERSTATE_DESTBLEND, p.destination);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, source));
    const uint32_t result = canvas.Argb(2, 2);
    for (int c = 0; c < 4; ++c) {
      // With DESTCOLOR and ONE, red is 0.8 * 0.2 + 0.2 * 1 = 0.36, while blue is 0.2 * 1 + 1 * 1 =
      // 1.2 and clamps to 1. Alpha goes through the same formula as the colours.
      const double expected = std::min(1.0, s[c] * factor(p.sourceAs, c) + d[c] * factor(p.destinationAs, c));
      EXPECT_NEAR(ChannelOf(result, c), expected * 255, 1.5) << "channel " << c;
    }
  }
}

TEST_F(RenderBlendTest, StageZeroOperationsCombineTextureDiffuseFactorAndSpecular) {
  // One texel (0.6, 0.2, 1.0, alpha 0.5) times diffuse (0.5, 1, 0.25,
  // alpha 0.8); texture factor (0.1, 0.3, 0.2, alpha 0.4). Red channel and alpha checked.
  std::vector<uint32_t> texel = {0x80FF3399};  // a r g b: 0.5, 1.0, 0.2, 0.6
  // The view only points into texel, so that vector must stay alive and keep its size until the
  // last draw. A single texel also leaves filtering no different neighbour to mix in.
  soft::render::TextureView texture;
  texture.format = Argb8888();
  texture.levels[0] = {reinterpret_cast<const BYTE*>(texel.data()), 4, 1, 1};
  texture.levelCount = 1;
  const double t[4] = {0.6, 0.2, 1.0, 0.5}, dif[4] = {0.25, 1.0, 0.5, 0.8}, f[4] = {0.2, 0.3, 0.1, 0.4};
  // blue, green, red, alpha as stored above: texel r=1.0, g=0.2, b=0.6.
  const double tex[4] = {t[0], t[1], t[2], t[3]};
  struct Case {
    const char* name;
    DWORD colorOp, arg1, arg2, alphaOp;
    double red, alpha;
  };
  // Expected red and alpha for each operation. SUBTRACT's alpha would be 0.5 - 0.8, so it clamps
  // to 0; ADD would reach 1.5 and 1.3, so both clamp to 1. BLENDTEXTUREALPHA gives red 1 * 0.5 +
  // 0.5 * 0.5 = 0.75. In the DISABLE row the alpha operation still selects the texture, yet the
  // diffuse alpha 0.8 is expected, because a disabled colour operation switches off the whole
  // stage.
  const Case cases[] = {
      {"MODULATE", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, tex[2] * dif[2], tex[3] * dif[3]},
      {"SELECTARG1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, tex[2], tex[3]},
      {"SELECTARG2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, dif[2], dif[3]},
      {"ADD saturates", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, 1.0, 1.0},
      {"SUBTRACT", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SUBTRACT, tex[2] - dif[2], 0.0},
      {"MODULATE2X", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE2X, 2 * tex[2] * f[2],
       2 * tex[3] * f[3]},
      {"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
       1 - tex[2], 1 - tex[3]},
      {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
       tex[3], tex[3]},
      {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2,
       tex[2] * tex[3] + dif[2] * (1 - tex[3]), dif[3]},
      {"DISABLE shows the diffuse colour", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, dif[2],
       dif[3]},
  };
  auto byte = [](double v) { return static_cast<DWORD>(v * 255 + 0.5); };
  const DWORD diffuse = byte(dif[3]) << 24 | byte(dif[2]) << 16 | byte(dif[1]) << 8 | byte(dif[0]);
  const DWORD factor = byte(f[3]) << 24 | byte(f[2]) << 16 | byte(f[1]) << 8 | byte(f[0]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(4, 4, Argb8888());
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp);
    state.SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
    state.SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
    state.SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
    // Alpha replication only makes sense for a colour argument, so it is masked off here. The
    // complement flag stays, which is why the complement row expects inverted alpha too.
    state.SetTextureStageState(0, D3DTSS_ALPHAARG1, c.arg1 & ~DWORD{D3DTA_ALPHAREPLICATE});
    state.SetTextureStageState(0, D3DTSS_ALPHAARG2, c.arg2);
    state.SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, factor);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, diffuse), &texture);
    // Channel 2 is red and 3 is alpha. The tolerance absorbs inputs already rounded to bytes: the
    // texel's alpha 0.5 is stored as 128, so MODULATE gives about 102.4 where the table says 102.
    EXPECT_NEAR(ChannelOf(canvas.Argb(1, 1), 2), std::clamp(c.red, 0.0, 1.0) * 255, 1.5);
    EXPECT_NEAR(ChannelOf(canvas.Argb(1, 1), 3), std::clamp(c.alpha, 0.0, 1.0) * 255, 1.5);
  }
}

// MODULATE of the texture by the diffuse colour on colour and alpha, the
// stage's default, runs as one pass; the same product with the arguments
// swapped, or the alpha taken apart, runs the general operations. The
// pixels are the same, exactly, on a textured quad with a colour in each
// corner.
TEST_F(RenderBlendTest, ModulatingTheTextureByTheDiffuseColourInOnePassGivesTheGeneralPixels) {
  std::vector<uint32_t> texels(16 * 16);
  uint32_t seed = 3;
  for (uint32_t& texel : texels) texel = seed = seed * 1664525u + 1013904223u;
  soft::render::TextureView texture;
  texture.format = Argb8888();
  texture.levels[0] = {reinterpret_cast<const BYTE*>(texels.data()), 16 * 4, 16, 16};
  texture.levelCount = 1;
  struct Arguments {
    const char* name;
    DWORD colorArg1, colorArg2, alphaArg1, alphaArg2;
  };
  const Arguments fused = {"texture by diffuse", D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE};
  const Arguments general[] = {
      {"diffuse by texture", D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE},
      {"alpha swapped", D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTA_TEXTURE},
  };
  auto draw = [&](const Arguments& a, bool specular) {
    Canvas canvas(32, 32, Argb8888());
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    state.SetTextureStageState(0, D3DTSS_COLORARG1, a.colorArg1);
    state.SetTextureStageState(0, D3DTSS_COLORARG2, a.colorArg2);
    state.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    state.SetTextureStageState(0, D3DTSS_ALPHAARG1, a.alphaArg1);
    state.SetTextureStageState(0, D3DTSS_ALPHAARG2, a.alphaArg2);
    state.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    state.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, specular);
    std::vector<TlVertex> quad = {Tl(0, 0, 0xFFFF8040, 0.5f, 0, 0),    Tl(32, 0, 0x80FFFFFF, 0.5f, 1, 0),
                                  Tl(0, 32, 0x4020C0FF, 0.5f, 0, 1),   Tl(32, 0, 0x80FFFFFF, 0.5f, 1, 0),
                                  Tl(32, 32, 0xC0808080, 0.5f, 1, 1), Tl(0, 32, 0x4020C0FF, 0.5f, 0, 1)};
    for (TlVertex& v : quad) v.specular = 0x00302010;
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, quad, &texture);
    return canvas;
  };
  for (const bool specular : {false, true}) {
    const Canvas one = draw(fused, specular);
    std::set<uint32_t> colors;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) colors.insert(one.Argb(x, y));
    EXPECT_GT(colors.size(), 200u) << "the texture and the colours show";
    for (const Arguments& a : general) {
      SCOPED_TRACE(std::string(a.name) + (specular ? " with specular" : ""));
      EXPECT_EQ(draw(a, specular).color.memory, one.color.memory);
    }
  }
}

TEST_F(RenderBlendTest, SpecularIsAddedWhenEnabled) {
  for (const BOOL enabled : {FALSE, TRUE}) {
    Canvas canvas(4, 4);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_SPECULARENABLE, enabled);
    std::vector<TlVertex> quad = Rectangle(0, 0, 4, 4, 0xFF404040);
    // The same specular on every vertex keeps the sum constant across the quad. Per channel it is
    // 0x40 + 0x30 = 0x70, 0x40 + 0x20 = 0x60 and 0x40 + 0x10 = 0x50, with no channel near
    // saturation.
    for (TlVertex& v : quad) v.specular = 0x00302010;
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, quad);
    EXPECT_EQ(canvas.Argb(1, 1), enabled ? 0xFF706050u : 0xFF404040u);
  }
}

TEST_F(RenderBlendTest, TargetsOfEachFormatStoreRoundedChannels) {
  // Colour (200, 100, 50): 5-6-5 stores 200*31/255, 100*63/255, 50*31/255
  // rounded; 1-5-5-5 with 5 bits each; 8-8-8-8 as it is.
  struct Case {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t raw;
  };
  // Adding 127, half of 255, before the integer division rounds to nearest. For 5-6-5 the channels
  // become 24, 25 and 6, packed as 0xC326; plain truncation would give 24 for green.
  auto round = [](int v, int max) { return static_cast<uint32_t>((v * max + 127) / 255); };
  // Raw pixel values, so the unused bits count as well: the X formats expect them zero, while the
  // A formats expect the opaque alpha, a single top bit in 1-5-5-5.
  const Case cases[] = {
      {"R5G6B5", Rgb565(), round(200, 31) << 11 | round(100, 63) << 5 | round(50, 31)},
      {"X1R5G5B5", Xrgb1555(), round(200, 31) << 10 | round(100, 31) << 5 | round(50, 31)},
      {"A1R5G5B5", Argb1555(), 0x8000u | round(200, 31) << 10 | round(100, 31) << 5 | round(50, 31)},
      {"X8R8G8B8", Xrgb8888(), 0x00C86432},
      {"A8R8G8B8", Argb8888(), 0xFFC86432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(4, 4, c.format);
    soft::DeviceState state = StateFor(canvas);
    state.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, 0xFFC86432));
    EXPECT_EQ(canvas.color.Raw(2, 2), c.raw);
  }
}

TEST_F(RenderBlendTest, DitheringSpreadsA16BitTargetsRoundingOverA4x4Pattern) {
  // A level between two 5-bit steps: without dithering every pixel rounds
  // alike; dithered, the mean over the 4x4 pattern is the true level within
  // a sixteenth of a step. 32-bit targets are never dithered.
  const int red = 0x84;  // 16.06 steps of 31
  for (const BOOL dither : {FALSE, TRUE}) {
    Canvas canvas(8, 8, Rgb565());
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_DITHERENABLE, dither);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFF000000 | red << 16));
    double sum = 0;
    std::set<uint32_t> levels;
    // Only the top-left 4x4 block is sampled: one full period of the pattern, over which the mean
    // is meaningful.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // In 5-6-5 the red field is the top five bits.
        const uint32_t level = canvas.color.Raw(x, y) >> 11;
        sum += level;
        levels.insert(level);
      }
    if (dither) {
      // The level is 132 * 31 / 255, about 16.05, so one pixel of the sixteen at 17 gives a mean
      // of 16.0625 and passes.
      EXPECT_NEAR(sum / 16, red * 31.0 / 255, 1.0 / 16);
      // Needed beside the mean: sixteen undithered pixels at 16 would also lie within a sixteenth
      // of 16.05.
      EXPECT_EQ(levels.size(), 2u);
    } else {
      EXPECT_EQ(levels, std::set<uint32_t>{16});
    }
  }
  Canvas canvas(4, 4, Xrgb8888());
  soft::DeviceState state = StateFor(canvas);
  state.SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 4, 4, 0xFF846421));
  // Four neighbouring pixels span one row of the pattern, so any dithering would show as a
  // difference from the exact colour.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.color.Raw(x, 1), 0x00846421u);
}

}  // namespace
