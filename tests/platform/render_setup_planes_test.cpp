// Triangle set-up computes only the planes of the varyings a draw's pixel
// stages read (SetVaryingsRead), in groups: the diffuse colour always, the
// specular colour, the fog factor, the texture coordinates. Each plane it
// computes must be bit for bit the one set-up of every plane gives,
// whatever else is computed with it, and a plane left out is 0. A primitive is made without being zeroed
// first, so set-up must write every field the rasterizer reads.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/soft/render/setup.h"

namespace {

using soft::render::Edge;
using soft::render::kEveryVarying;
using soft::render::kVaryingCount;
using soft::render::Plane;
using soft::render::Primitive;
using soft::render::PrimitivePlanes;
using soft::render::Scissor;
using soft::render::ScreenVertex;
using soft::render::SetupState;
using soft::render::VaryingSet;

constexpr Scissor kScissor{0, 0, 640, 480};

// The varyings whose planes are computed together, as bits.
constexpr VaryingSet kPlaneGroups[] = {0x00F, 0x070, 0x080, 0x300};

// Whether set-up of `read` computes varying i: when its group has a
// varying in `read`, or it is diffuse.
bool Computed(VaryingSet read, int i) {
  for (VaryingSet group : kPlaneGroups)
    if ((group >> i) & 1u) return group == 0x00F || (read & group) != 0;
  return false;
}

ScreenVertex RandomVertex(std::mt19937& random) {
  std::uniform_real_distribution<float> x(-40, 680), y(-40, 520), unit(0, 1), rhw(0.05f, 2);
  ScreenVertex v{};
  v.x = x(random);
  v.y = y(random);
  v.z = unit(random);
  v.rhw = rhw(random);
  for (float& value : v.v) value = 4 * unit(random) - 1;
  return v;
}

::testing::AssertionResult SamePlane(const Plane& a, const Plane& b) {
  if (std::bit_cast<uint32_t>(a.a0) == std::bit_cast<uint32_t>(b.a0) &&
      std::bit_cast<uint32_t>(a.dx) == std::bit_cast<uint32_t>(b.dx) &&
      std::bit_cast<uint32_t>(a.dy) == std::bit_cast<uint32_t>(b.dy))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "{" << a.a0 << ", " << a.dx << ", " << a.dy << "} vs {" << b.a0 << ", "
                                       << b.dx << ", " << b.dy << "}";
}

struct SetupCase {
  const char* name;
  bool perspective;
  bool flat;
};

constexpr SetupCase kSetupCases[] = {
    {"perspective", true, false},
    {"affine", false, false},
    {"flat_perspective", true, true},
};

TEST(RenderSetupPlanes, PlanesReadEqualEveryPlaneSetUpAndTheRestAreZero) {
  for (const SetupCase& c : kSetupCases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    SetupState every;
    every.cullMode = D3DCULL_NONE;
    every.perspective = c.perspective;
    every.flat = c.flat;
    every.zBias = 3 * soft::render::kZBiasStep;
    int compared = 0;
    for (int t = 0; t < 40; ++t) {
      const ScreenVertex a = RandomVertex(random), b = RandomVertex(random), f = RandomVertex(random);
      const ScreenVertex d = RandomVertex(random);
      std::vector<Primitive> full;
      soft::render::SetupTriangle(every, kScissor, a, b, d, f, full);
      // Every subset of the varyings, the draws' usual ones among them.
      for (VaryingSet read = 0; read <= kEveryVarying; ++read) {
        SetupState some = every;
        soft::render::SetVaryingsRead(read, some);
        std::vector<Primitive> part;
        soft::render::SetupTriangle(some, kScissor, a, b, d, f, part);
        ASSERT_EQ(part.size(), full.size());
        if (part.empty()) break;
        const PrimitivePlanes& p = part[0].planes;
        const PrimitivePlanes& q = full[0].planes;
        ASSERT_TRUE(SamePlane(p.z, q.z));
        ASSERT_TRUE(SamePlane(p.rhw, q.rhw));
        for (int i = 0; i < kVaryingCount; ++i) {
          SCOPED_TRACE(testing::Message() << "varying " << i << " of set " << read);
          ASSERT_TRUE(SamePlane(p.v[i], Computed(read, i) ? q.v[i] : Plane{0, 0, 0}));
        }
        ++compared;
      }
    }
    EXPECT_GT(compared, 10 * 1024);  // most random triangles cover pixels
  }
}

// Every field of a triangle that the rasterizer reads, compared one by one
// (padding holds whatever the memory held).
void ExpectSameTriangle(const Primitive& a, const Primitive& b) {
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.minX, b.minX);
  EXPECT_EQ(a.maxX, b.maxX);
  EXPECT_EQ(a.minY, b.minY);
  EXPECT_EQ(a.maxY, b.maxY);
  EXPECT_EQ(std::bit_cast<uint32_t>(a.planes.ox), std::bit_cast<uint32_t>(b.planes.ox));
  EXPECT_EQ(std::bit_cast<uint32_t>(a.planes.oy), std::bit_cast<uint32_t>(b.planes.oy));
  EXPECT_EQ(a.planes.perspective, b.planes.perspective);
  EXPECT_TRUE(SamePlane(a.planes.z, b.planes.z));
  EXPECT_TRUE(SamePlane(a.planes.rhw, b.planes.rhw));
  for (int i = 0; i < kVaryingCount; ++i) EXPECT_TRUE(SamePlane(a.planes.v[i], b.planes.v[i])) << "varying " << i;
  for (int e = 0; e < 3; ++e) {
    const Edge &x = a.edges[e], &y = b.edges[e];
    EXPECT_EQ(x.a, y.a);
    EXPECT_EQ(x.c0, y.c0);
    EXPECT_EQ(x.cStep, y.cStep);
    EXPECT_EQ(x.threshold, y.threshold);
    EXPECT_EQ(x.divisor, y.divisor);
    EXPECT_EQ(x.stepQuotient, y.stepQuotient);
    EXPECT_EQ(x.stepRemainder, y.stepRemainder);
  }
}

// Set-up into memory that held other bytes gives what it gives into zeroed
// memory: no field is left as the memory was. A horizontal edge (a = 0)
// and a draw reading few varyings are the cases with fields set apart.
TEST(RenderSetupPlanes, EveryFieldIsWrittenWhateverTheMemoryHeld) {
  auto setUpOver = [](unsigned char filler, VaryingSet read) {
    std::vector<Primitive> out(1);
    std::memset(static_cast<void*>(out.data()), filler, sizeof(Primitive));
    out.clear();  // keeps the storage, which the next primitive is made in
    SetupState state;
    soft::render::SetVaryingsRead(read, state);
    ScreenVertex a{}, b{}, c{};
    a.x = 10.25f, a.y = 10, a.rhw = 1;
    b.x = 90, b.y = 10, b.rhw = 0.5f;
    c.x = 30, c.y = 70.5f, c.rhw = 0.25f;
    for (int i = 0; i < kVaryingCount; ++i) a.v[i] = 0.1f * i, b.v[i] = 0.5f, c.v[i] = 1 - 0.1f * i;
    soft::render::SetupTriangle(state, kScissor, a, b, c, a, out);
    return out;
  };
  const VaryingSet kDiffuseOnly = 0xF;
  for (VaryingSet read : {kEveryVarying, kDiffuseOnly}) {
    const std::vector<Primitive> over0 = setUpOver(0x00, read), overFF = setUpOver(0xFF, read);
    ASSERT_EQ(over0.size(), 1u);
    ASSERT_EQ(overFF.size(), 1u);
    ExpectSameTriangle(over0[0], overFF[0]);
  }
}

}  // namespace
