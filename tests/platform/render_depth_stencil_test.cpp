// Depth and stencil: every comparison function, every stencil operation,
// reference and masks, depth writes, ZBIAS, and the depth formats.
#include "tests/platform/render_scene.h"

namespace {

using namespace render_test;

// Each case draws on a fresh canvas whose depth and stencil were cleared to known values, so no
// result depends on an earlier draw, and a failed test shows as the cleared value still in place.
class RenderDepthStencilTest : public RenderTest {
 protected:
  static DDPIXELFORMAT D24S8() { return soft::MakeDepthFormat(24, 8); }
};

// One row holds the answers for the three possible orderings of two values. The depth test reads
// them with the incoming z against the stored z, the stencil test with the masked reference
// against the masked stored value, so the reference counts as the incoming side.
struct ComparisonCase {
  const char* name;
  DWORD function;
  bool less, equal, greater;  // passes when the incoming value is less, equal, greater
};
const ComparisonCase kComparisons[] = {
    {"NEVER", D3DCMP_NEVER, false, false, false},
    {"LESS", D3DCMP_LESS, true, false, false},
    {"EQUAL", D3DCMP_EQUAL, false, true, false},
    {"LESSEQUAL", D3DCMP_LESSEQUAL, true, true, false},
    {"GREATER", D3DCMP_GREATER, false, false, true},
    {"NOTEQUAL", D3DCMP_NOTEQUAL, true, false, true},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL, false, true, true},
    {"ALWAYS", D3DCMP_ALWAYS, true, true, true},
};

// Draws at z 0.25, 0.5 and 0.75 over a stored 0.5 to produce less, equal and greater. LESS, for
// example, must paint and store 0.25 in the first draw and leave black and 0.5 in the other two.
TEST_F(RenderDepthStencilTest, DepthFunctionsCompareIncomingWithStoredAndWriteWhatPasses) {
  const DDPIXELFORMAT format = D24S8();
  for (const ComparisonCase& c : kComparisons) {
    for (const auto& [z, expected] : {std::pair{0.25f, c.less}, std::pair{0.5f, c.equal}, std::pair{0.75f, c.greater}}) {
      SCOPED_TRACE(std::string(c.name) + " at z " + std::to_string(z));
      Canvas canvas(8, 8, Xrgb8888(), &format);
      canvas.ClearDepth(0.5f);
      soft::DeviceState state = StateFor(canvas);
      state.SetRenderState(D3DRENDERSTATE_ZFUNC, c.function);
      DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFFFFFF, z));
      EXPECT_EQ(canvas.Argb(3, 3), expected ? 0xFFFFFFFFu : 0xFF000000u);
      // A pass must store the new z and a failure must keep 0.5, within one step of 24-bit depth.
      // For the equal draw both outcomes leave 0.5, so there only the colour tells a pass from a
      // failure.
      EXPECT_NEAR(canvas.Depth(3, 3), expected ? z : 0.5f, 1.0 / 0xFFFFFF);
    }
  }
}

// Switching the depth test off must also stop depth writes, even with ZWRITEENABLE set: the "depth
// off" row paints a quad at 0.75 and still expects 0.5 in the buffer. The comparison function is
// left at its default, which has to reject a farther value for the other two rows to hold.
TEST_F(RenderDepthStencilTest, DepthWriteOffOrDepthDisabledLeavesTheBuffer) {
  const DDPIXELFORMAT format = soft::MakeDepthFormat(16, 0);
  struct Case {
    const char* name;
    DWORD zEnable, zWrite;
    bool drawn;
    float depthAfter;
  };
  const Case cases[] = {{"write off", D3DZB_TRUE, FALSE, false, 0.5f},
                        {"depth off", D3DZB_FALSE, TRUE, true, 0.5f},
                        {"both on", D3DZB_TRUE, TRUE, false, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(8, 8, Xrgb8888(), &format);
    canvas.ClearDepth(0.5f);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_ZENABLE, c.zEnable);
    state.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, c.zWrite);
    // Behind what is stored: passes only when the test is off.
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFFFFFF, 0.75f));
    EXPECT_EQ(canvas.Argb(2, 2) == 0xFFFFFFFFu, c.drawn);
    EXPECT_NEAR(canvas.Depth(2, 2), c.depthAfter, 1.0 / 65535);
  }
  // With writes off a nearer draw passes without changing the buffer.
  Canvas canvas(8, 8, Xrgb8888(), &format);
  canvas.ClearDepth(0.5f);
  soft::DeviceState state = StateFor(canvas);
  // The "write off" row above is rejected by the depth test, so it would keep 0.5 even if the flag
  // were ignored. This draw at 0.25 passes, which makes the unchanged depth evidence of the flag
  // itself.
  state.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFFFFFF, 0.25f));
  EXPECT_EQ(canvas.Argb(2, 2), 0xFFFFFFFFu);
  EXPECT_NEAR(canvas.Depth(2, 2), 0.5f, 1.0 / 65535);
}

TEST_F(RenderDepthStencilTest, DepthIsInterpolatedAndStoredInEachFormat) {
  // A quad from z 0 at the left to z 1 at the right edge of 64 pixels:
  // the pixel at x stores round(x / 64 * max) within one step.
  struct Case {
    const char* name;
    DDPIXELFORMAT format;
    // Allowed error for the format: one quantisation step for 16 and 24 bits. For D32 a step of
    // 1/2^32 is finer than a float z can resolve near 1, so a float-sized tolerance is used
    // instead.
    double step;
  };
  const Case cases[] = {{"D16", soft::MakeDepthFormat(16, 0), 1.0 / 65535},
                        {"D24S8", soft::MakeDepthFormat(24, 8), 1.0 / 0xFFFFFF},
                        {"D32", soft::MakeDepthFormat(32, 0), 1e-6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(64, 4, Xrgb8888(), &c.format);
    canvas.ClearDepth(1.0f);
    soft::DeviceState state = StateFor(canvas);
    // ALWAYS lets every pixel store its own z whatever the clear left there, so the readings show
    // interpolation and packing and not the comparison.
    state.SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    DrawTl(state, canvas, D3DPT_TRIANGLESTRIP,
           {Tl(0, 4, 0xFFFFFFFF, 0.0f), Tl(0, 0, 0xFFFFFFFF, 0.0f), Tl(64, 4, 0xFFFFFFFF, 1.0f),
            Tl(64, 0, 0xFFFFFFFF, 1.0f)});
    // Pixel centres lie on integer coordinates, so x needs no half-pixel offset: x 17 expects 17 /
    // 64 = 0.265625. The extra 1e-6 leaves room for rounding during interpolation.
    for (int x : {0, 17, 40, 63}) EXPECT_NEAR(canvas.Depth(x, 1), x / 64.0, c.step + 1e-6) << "x " << x;
  }
}

// Draws blue and then red at the same z with LESS. With bias 0 the red quad is not strictly nearer
// and blue stays; with bias 1 red must win, so a single bias unit has to be large enough to
// survive rounding to 16 bits.
TEST_F(RenderDepthStencilTest, ZBiasBringsCoplanarDrawsForward) {
  const DDPIXELFORMAT format = soft::MakeDepthFormat(16, 0);
  for (const DWORD bias : {0u, 1u}) {
    Canvas canvas(8, 8, Xrgb8888(), &format);
    canvas.ClearDepth(1.0f);
    soft::DeviceState state = StateFor(canvas);
    state.SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFF0000FF, 0.5f));
    // Set after the blue draw so that only the second quad is shifted. Biasing both would leave
    // them equal again and LESS would reject the red one.
    state.SetRenderState(D3DRENDERSTATE_ZBIAS, bias);
    DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFF0000, 0.5f));
    EXPECT_EQ(canvas.Argb(4, 4), bias != 0 ? 0xFFFF0000u : 0xFF0000FFu) << "bias " << bias;
  }
}

// The mask must apply to both sides. Unmasked, all three references are below 0x35 and would count
// as less, so the equal and greater columns would go wrong for most functions.
TEST_F(RenderDepthStencilTest, StencilFunctionsCompareReferenceWithStoredThroughTheMask) {
  // Stored 0x35, mask 0x0F: the masked stored value is 5; references 0x24,
  // 0x15 and 0x06 mask to 4, 5 and 6 (less, equal, greater).
  const DDPIXELFORMAT format = D24S8();
  for (const ComparisonCase& c : kComparisons) {
    for (const auto& [reference, expected] :
         {std::pair{0x24u, c.less}, std::pair{0x15u, c.equal}, std::pair{0x06u, c.greater}}) {
      SCOPED_TRACE(std::string(c.name) + " reference " + std::to_string(reference));
      Canvas canvas(8, 8, Xrgb8888(), &format);
      canvas.ClearDepth(1.0f, 0x35);
      soft::DeviceState state = StateFor(canvas);
      state.SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
      state.SetRenderState(D3DRENDERSTATE_STENCILFUNC, c.function);
      state.SetRenderState(D3DRENDERSTATE_STENCILREF, reference);
      state.SetRenderState(D3DRENDERSTATE_STENCILMASK, 0x0F);
      DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8));
      EXPECT_EQ(canvas.Argb(1, 1) == 0xFFFFFFFFu, expected);
    }
  }
}

// Runs every operation in every outcome. Only the state belonging to the outcome under test is
// set, so an operation taken from the wrong state shows up as a wrong stencil value wherever the
// expected value differs from the stored one.
TEST_F(RenderDepthStencilTest, StencilOperationsRunOnFailDepthFailAndPassThroughTheWriteMask) {
  struct OpCase {
    const char* name;
    DWORD op;
    DWORD stored;
    DWORD expected;
  };
  // Reference 0x5A; 8 stencil bits.
  const OpCase ops[] = {
      {"KEEP", D3DSTENCILOP_KEEP, 0x10, 0x10},       {"ZERO", D3DSTENCILOP_ZERO, 0x10, 0x00},
      {"REPLACE", D3DSTENCILOP_REPLACE, 0x10, 0x5A}, {"INCRSAT", D3DSTENCILOP_INCRSAT, 0x10, 0x11},
      {"INCRSAT at the top", D3DSTENCILOP_INCRSAT, 0xFF, 0xFF},
      {"DECRSAT", D3DSTENCILOP_DECRSAT, 0x10, 0x0F}, {"DECRSAT at zero", D3DSTENCILOP_DECRSAT, 0x00, 0x00},
      {"INVERT", D3DSTENCILOP_INVERT, 0x10, 0xEF},   {"INCR wraps", D3DSTENCILOP_INCR, 0xFF, 0x00},
      {"DECR wraps", D3DSTENCILOP_DECR, 0x00, 0xFF},
  };
  // The three ways a pixel can end, each with its own operation state. The depth test counts only
  // once the stencil test has passed.
  enum class Outcome { kStencilFails, kDepthFails, kBothPass };
  const DDPIXELFORMAT format = D24S8();
  for (const OpCase& op : ops) {
    for (const Outcome outcome : {Outcome::kStencilFails, Outcome::kDepthFails, Outcome::kBothPass}) {
      SCOPED_TRACE(std::string(op.name) + " on outcome " + std::to_string(static_cast<int>(outcome)));
      Canvas canvas(8, 8, Xrgb8888(), &format);
      canvas.ClearDepth(0.5f, op.stored);
      soft::DeviceState state = StateFor(canvas);
      state.SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
      state.SetRenderState(D3DRENDERSTATE_STENCILREF, 0x5A);
      state.SetRenderState(D3DRENDERSTATE_STENCILFUNC,
                           outcome == Outcome::kStencilFails ? D3DCMP_NEVER : D3DCMP_ALWAYS);
      // The stencil operation has to run even when the pixel is rejected: in the two failing
      // outcomes the stencil value changes while colour and depth must stay as cleared.
      const DWORD which = outcome == Outcome::kStencilFails ? D3DRENDERSTATE_STENCILFAIL
                          : outcome == Outcome::kDepthFails ? D3DRENDERSTATE_STENCILZFAIL
                                                            : D3DRENDERSTATE_STENCILPASS;
      state.SetRenderState(which, op.op);
      // 0.75 lies behind the stored 0.5 and fails the depth test. The stencil-fail outcome uses
      // 0.25, which depth alone would accept, so an unpainted pixel there is the stencil test's
      // doing.
      const float z = outcome == Outcome::kDepthFails ? 0.75f : 0.25f;
      DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFFFFFF, z));
      EXPECT_EQ(canvas.Stencil(2, 2), op.expected);
      EXPECT_EQ(canvas.Argb(2, 2) == 0xFFFFFFFFu, outcome == Outcome::kBothPass);
      EXPECT_NEAR(canvas.Depth(2, 2), outcome == Outcome::kBothPass ? 0.25f : 0.5f, 1.0 / 0xFFFFFF);
    }
  }
  // The write mask keeps the bits it does not name.
  Canvas canvas(8, 8, Xrgb8888(), &format);
  canvas.ClearDepth(0.5f, 0xF0);
  soft::DeviceState state = StateFor(canvas);
  state.SetRenderState(D3DRENDERSTATE_STENCILENABLE, TRUE);
  state.SetRenderState(D3DRENDERSTATE_STENCILREF, 0x0F);
  state.SetRenderState(D3DRENDERSTATE_STENCILPASS, D3DSTENCILOP_REPLACE);
  // REPLACE may change only bits 2 to 5. The stored 0xF0 keeps 0xC0, the reference 0x0F
  // contributes 0x0C, and the result is 0xCC.
  state.SetRenderState(D3DRENDERSTATE_STENCILWRITEMASK, 0x3C);
  DrawTl(state, canvas, D3DPT_TRIANGLELIST, Rectangle(0, 0, 8, 8, 0xFFFFFFFF, 0.25f));
  EXPECT_EQ(canvas.Stencil(2, 2), (0xF0u & ~0x3Cu) | (0x0Fu & 0x3Cu));
}

}  // namespace
