// Drawing indexed primitives from vertex buffers and from the engine's
// memory: the lighting switch both share, the world transforms sent before
// a draw, the primitive types and vertex codes that reach Direct3D, the
// draws refused before any platform call, and the test quad.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "resources/vertex_formats.h"
#include "support/fpu_control.h"
#include "tests/common/device_fixture.h"

namespace {

using test::DeviceTest;
using test::ModeOf;

constexpr uint32_t kWithNormals = 0x00D;      // position, normal, diffuse
constexpr uint32_t kWithoutNormals = 0x009;   // position, diffuse
// The highest index is 2, so this list fits any draw that is given at least three vertices.
constexpr uint16_t kTriangle[] = {0, 1, 2};

int LinesWith(const std::string& text) { return static_cast<int>(soft::TraceLinesContaining(text).size()); }

// The text stops before the call's result, so a refused switch is counted like an accepted one.
// Counts start at the last ClearTrace.
int LightingCalls(bool on) {
  return LinesWith(std::string("state=D3DRENDERSTATE_LIGHTING, value=") + (on ? "0x1" : "0x0"));
}

int NormalizeCalls() { return LinesWith("state=D3DRENDERSTATE_NORMALIZENORMALS, value=0x1"); }

// One draw of either kind has to give 1. The two methods are therefore counted by their full
// names, although one name is the beginning of the other.
int DrawCalls() {
  return soft::CallCount("IDirect3DDevice7::DrawIndexedPrimitive") +
         soft::CallCount("IDirect3DDevice7::DrawIndexedPrimitiveVB");
}

// A started device inside a frame. Vertex buffers and vertices in memory
// hold zeros: what is checked is what reaches Direct3D, not pixels.
class DrawingTest : public DeviceTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a started
  // device and an open frame.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    ASSERT_TRUE(d_->BeginFrame());
  }

  // The frame is closed first, and the buffers are destroyed while the device is still up; the
  // base class takes its turn last.
  void TearDown() override {
    d_->EndFrame();
    for (VertexBufferRecord* buffer : buffers_) d_->DestroyVertexBuffer(buffer);
    buffers_.clear();
    DeviceTest::TearDown();
  }

  // Makes an empty buffer of count vertices and remembers it for TearDown, so a test never
  // destroys it itself. A failed creation is reported and returns null, which is not remembered.
  VertexBufferRecord* Buffer(uint32_t count, uint32_t format) {
    const VertexBufferDesc desc{0, 0, count, nullptr, format};
    VertexBufferRecord* buffer = d_->CreateEmptyVertexBuffer(&desc, 0);
    EXPECT_NE(buffer, nullptr);
    if (buffer != nullptr) buffers_.push_back(buffer);
    return buffer;
  }

  // The block lives until the fixture goes. Growing memory_ moves the inner vectors without moving
  // their bytes, so pointers returned earlier stay good. Three vertices of position, normal and
  // diffuse take 3 * (12 + 12 + 4) = 84 bytes.
  const void* Vertices(uint32_t count, uint32_t format) {
    memory_.emplace_back(std::size_t{count} * VertexSize(format), 0);
    return memory_.back().data();
  }

  // Lighting off as a draw without normals leaves it, and the trace empty.
  void StartWithLightingOff() {
    // The switch is made by an ordinary draw, so the device's flag and the state sent to Direct3D
    // agree when the test begins.
    d_->DrawIndexedVertices(0, kWithoutNormals, Vertices(3, kWithoutNormals), 3, kTriangle, 3, 0);
    ASSERT_FALSE(d_->renderStates.m_lightingEnabled);
    soft::ClearTrace();
    soft::ClearDrawRecords();
  }

  std::vector<VertexBufferRecord*> buffers_;
  std::vector<std::vector<uint8_t>> memory_;
};

// The two draw operations, one triangle of a format each.
struct DrawPath {
  const char* name;
  bool fromBuffer;
};

// GoogleTest finds this overload by the parameter's type and prints the name in failure messages
// in place of raw bytes.
void PrintTo(const DrawPath& p, std::ostream* out) { *out << p.name; }

const DrawPath kPaths[] = {{"vertices_in_memory", false}, {"vertex_buffer", true}};

class DrawPathTest : public DrawingTest, public ::testing::WithParamInterface<DrawPath> {
 protected:
  // The buffer path makes a new buffer on each call, so its creation also lands in the trace. A
  // start and count of -1 mean the whole buffer, which matches the three vertices given on the
  // memory path.
  bool Draw(uint32_t format, int32_t type = 0) {
    if (GetParam().fromBuffer) return d_->DrawIndexedVertexBuffer(type, Buffer(3, format), kTriangle, 3, -1, -1, 0);
    return d_->DrawIndexedVertices(type, format, Vertices(3, format), 3, kTriangle, 3, 0);
  }
};

TEST_P(DrawPathTest, LightingFollowsTheNormalsAndIsSentOnlyWhenItChanges) {
  StartWithLightingOff();
  Draw(kWithNormals);
  // The second draw finds the flag already on, so it adds a normalisation call but no lighting
  // call: 1 and 2 below.
  Draw(kWithNormals);
  EXPECT_EQ(LightingCalls(true), 1);
  EXPECT_EQ(NormalizeCalls(), 2) << "normalisation goes with every draw of normals";
  // The last text has no opening parenthesis, so it matches the draw call of both paths.
  EXPECT_TRUE(test::TraceHasInOrder({"D3DRENDERSTATE_LIGHTING, value=0x1", "D3DRENDERSTATE_NORMALIZENORMALS",
                                     ".DrawIndexedPrimitive"}));
  EXPECT_TRUE(d_->renderStates.m_lightingEnabled);

  soft::ClearTrace();
  // Going back to a format without normals switches lighting off once and sends no normalisation.
  Draw(kWithoutNormals);
  EXPECT_EQ(LightingCalls(false), 1);
  EXPECT_EQ(NormalizeCalls(), 0);
  EXPECT_FALSE(d_->renderStates.m_lightingEnabled);
}

TEST_P(DrawPathTest, WorldTransformsGoBeforeADrawOnlyWhenNotSent) {
  const Matrix43 world{{1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}};
  ASSERT_TRUE(d_->SetMatrix(&world, MatrixTarget::World));
  // Clearing after SetMatrix means that the transform found below was sent by the draw and not by
  // SetMatrix.
  soft::ClearTrace();
  Draw(kWithoutNormals);
  EXPECT_TRUE(test::TraceHasInOrder({".SetTransform(state=D3DTRANSFORMSTATE_WORLD,", ".DrawIndexedPrimitive"}));
  EXPECT_TRUE(d_->transforms.m_worldSent);

  soft::ClearTrace();
  Draw(kWithoutNormals);
  // m_worldSent is now set, so a second draw with the same matrix goes straight to Direct3D.
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::SetTransform"), 0);
  EXPECT_EQ(DrawCalls(), 1);
}

TEST_P(DrawPathTest, PrimitiveTypeOutsideTheTableIsRefusedWithoutAPlatformCall) {
  // The types run from 0 to 5, so these are the first values past either end.
  for (int32_t type : {6, -1}) {
    SCOPED_TRACE(type);
    // Buffer and vertices are made before the trace is cleared; otherwise the buffer's creation
    // would count as a platform call of the refused draw.
    VertexBufferRecord* buffer = Buffer(3, kWithNormals);
    const void* vertices = Vertices(3, kWithNormals);
    soft::ClearTrace();
    EXPECT_FALSE(GetParam().fromBuffer ? d_->DrawIndexedVertexBuffer(type, buffer, kTriangle, 3, 0, 3, 0)
                                       : d_->DrawIndexedVertices(type, kWithNormals, vertices, 3, kTriangle, 3, 0));
    EXPECT_TRUE(soft::TraceLines().empty());
  }
}

// GoogleTest builds the test names from these strings, so each must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, DrawPathTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

// The lighting state refused: the flag holds what was asked, so it is not
// sent again; the draw from memory is skipped, the buffer draw is not.
TEST_F(DrawingTest, FailedLightingSwitchSkipsOnlyTheDrawFromMemory) {
  StartWithLightingOff();
  const Matrix43 world{{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}};
  // The new matrix leaves a world transform waiting, which shows below whether the refused draw
  // still sends it.
  ASSERT_TRUE(d_->SetMatrix(&world, MatrixTarget::World));
  // Lighting is off and the format has normals, so the first render state sent is the lighting
  // switch, and that is the one refused.
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->DrawIndexedVertices(0, kWithNormals, Vertices(3, kWithNormals), 3, kTriangle, 3, 0));
  soft::ClearFaults();
  // The steps after the refused switch still run, normalisation first and then the world
  // transform; the draw call alone is missing.
  EXPECT_TRUE(test::TraceHasInOrder({"D3DRENDERSTATE_LIGHTING, value=0x1) -> DDERR_GENERIC (injected)",
                                     "D3DRENDERSTATE_NORMALIZENORMALS", ".SetTransform(state=D3DTRANSFORMSTATE_WORLD,"}));
  EXPECT_EQ(DrawCalls(), 0);
  EXPECT_TRUE(d_->renderStates.m_lightingEnabled);

  soft::ClearTrace();
  // The flag was set by the refused attempt, so this draw sends no lighting state and goes
  // through.
  d_->DrawIndexedVertices(0, kWithNormals, Vertices(3, kWithNormals), 3, kTriangle, 3, 0);
  EXPECT_EQ(LightingCalls(true), 0);
  EXPECT_EQ(DrawCalls(), 1);

  // The flag is on by now, so a format without normals asks for a switch to off, and that becomes
  // the first render state to be refused.
  VertexBufferRecord* buffer = Buffer(3, kWithoutNormals);
  soft::ClearTrace();
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 0, 3, 0);
  soft::ClearFaults();
  EXPECT_TRUE(test::TraceHasLine({"D3DRENDERSTATE_LIGHTING, value=0x0) -> DDERR_GENERIC (injected)"}));
  EXPECT_EQ(soft::CallCount("IDirect3DDevice7::DrawIndexedPrimitiveVB"), 1);
  EXPECT_FALSE(d_->renderStates.m_lightingEnabled);
}

// Ranges past the buffer, indices past the vertices given and null
// pointers would have the platform read outside what it was given.
TEST_F(DrawingTest, DrawsReachingPastTheirVerticesAreRefusedBeforeAnyPlatformCall) {
  VertexBufferRecord* buffer = Buffer(10, kWithNormals);
  const void* vertices = Vertices(3, kWithNormals);
  // Indices count from the start of the range. Start 4 with 5 vertices ends at 9 and fits the
  // buffer of 10, but index 5 lies past the range's last index, 4.
  const uint16_t reachingFive[] = {0, 1, 5};
  // Three vertices allow indices 0 to 2, so 3 is the first one too high.
  const uint16_t reachingThree[] = {0, 1, 3};
  struct Case {
    const char* name;
    std::function<bool()> draw;
  };
  // The first two cases both end at 11 in a buffer of 10: 5 + 6, and 1 + 10, as a count of -1
  // stands for the whole buffer even when the start is not 0.
  const Case cases[] = {
      {"range_past_the_buffer", [&] { return d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 5, 6, 0); }},
      {"start_past_the_whole_buffer", [&] { return d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 1, -1, 0); }},
      {"index_past_the_range", [&] { return d_->DrawIndexedVertexBuffer(0, buffer, reachingFive, 3, 4, 5, 0); }},
      {"index_past_the_vertices",
       [&] { return d_->DrawIndexedVertices(0, kWithNormals, vertices, 3, reachingThree, 3, 0); }},
      {"null_buffer", [&] { return d_->DrawIndexedVertexBuffer(0, nullptr, kTriangle, 3, 0, 3, 0); }},
      {"null_buffer_indices", [&] { return d_->DrawIndexedVertexBuffer(0, buffer, nullptr, 3, 0, 3, 0); }},
      {"null_vertices", [&] { return d_->DrawIndexedVertices(0, kWithNormals, nullptr, 3, kTriangle, 3, 0); }},
      {"null_indices", [&] { return d_->DrawIndexedVertices(0, kWithNormals, vertices, 3, nullptr, 3, 0); }},
  };
  const bool lightingBefore = d_->renderStates.m_lightingEnabled;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    soft::ClearTrace();
    EXPECT_FALSE(c.draw());
    EXPECT_TRUE(soft::TraceLines().empty());
    // The flag must keep matching what the device was sent. Had a refused draw changed it without
    // a call, the next draw would leave out a switch it needs.
    EXPECT_EQ(d_->renderStates.m_lightingEnabled, lightingBefore);
  }
}

// ---- What reaches Direct3D -------------------------------------------------------

TEST_F(DrawingTest, NegativeStartAndCountDrawTheWholeBuffer) {
  VertexBufferRecord* buffer = Buffer(300, kWithoutNormals);
  soft::ClearDrawRecords();
  // The negative pair becomes start 0 and count 300; the second draw's 10 and 20 pass through as
  // they are.
  EXPECT_TRUE(d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, -1, -1, 0));
  EXPECT_TRUE(d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 10, 20, 0));
  const std::vector<soft::DrawRecord>& draws = soft::DrawRecords();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].method, "DrawIndexedPrimitiveVB");
  EXPECT_EQ(draws[0].startVertex, 0u);
  EXPECT_EQ(draws[0].vertexCount, 300u);
  EXPECT_EQ(draws[0].indexCount, 3u);
  EXPECT_EQ(draws[0].fvf, MapVertexFormat(kWithoutNormals));
  EXPECT_EQ(draws[1].startVertex, 10u);
  EXPECT_EQ(draws[1].vertexCount, 20u);
}

struct TypeCase {
  const char* name;
  int32_t engine;
  D3DPRIMITIVETYPE d3d;
};

void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }

// The two numberings differ, so a cast would not do: the engine's 0 is D3DPT_TRIANGLELIST, which
// is 4, and its 3 is D3DPT_POINTLIST, which is 1.
const TypeCase kTypes[] = {
    {"triangle_list", 0, D3DPT_TRIANGLELIST}, {"triangle_strip", 1, D3DPT_TRIANGLESTRIP},
    {"triangle_fan", 2, D3DPT_TRIANGLEFAN},   {"point_list", 3, D3DPT_POINTLIST},
    {"line_list", 4, D3DPT_LINELIST},         {"line_strip", 5, D3DPT_LINESTRIP},
};

class PrimitiveTypeTest : public DrawingTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(PrimitiveTypeTest, BothDrawsSendTheDirect3DType) {
  VertexBufferRecord* buffer = Buffer(3, kWithoutNormals);
  // Records are cleared after the buffer is made, so record 0 is the buffer draw and record 1 the
  // draw from memory.
  soft::ClearDrawRecords();
  EXPECT_TRUE(d_->DrawIndexedVertexBuffer(GetParam().engine, buffer, kTriangle, 3, 0, 3, 0));
  EXPECT_TRUE(d_->DrawIndexedVertices(GetParam().engine, kWithoutNormals, Vertices(3, kWithoutNormals), 3, kTriangle,
                                      3, 0));
  const std::vector<soft::DrawRecord>& draws = soft::DrawRecords();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].type, GetParam().d3d);
  EXPECT_EQ(draws[1].type, GetParam().d3d);
}

INSTANTIATE_TEST_SUITE_P(Types, PrimitiveTypeTest, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingTest, VerticesInMemoryGoWithTheirDirect3DCode) {
  soft::ClearDrawRecords();
  soft::ClearTrace();
  const uint32_t transformedDiffuseSpecular = 0x01A;
  const void* vertices = Vertices(3, transformedDiffuseSpecular);
  EXPECT_TRUE(d_->DrawIndexedVertices(0, transformedDiffuseSpecular, vertices, 3, kTriangle, 3, 0));
  EXPECT_EQ(LightingCalls(false), 1) << "transformed vertices carry no normals";
  const std::vector<soft::DrawRecord>& draws = soft::DrawRecords();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].method, "DrawIndexedPrimitive");
  // 0xC4 is D3DFVF_XYZRHW (0x04), D3DFVF_DIFFUSE (0x40) and D3DFVF_SPECULAR (0x80) together.
  EXPECT_EQ(draws[0].fvf, 0xC4u);
  // Four position floats and two colours: 16 + 4 + 4 = 24 bytes.
  EXPECT_EQ(draws[0].stride, 24u);
  EXPECT_EQ(draws[0].vertexCount, 3u);
  EXPECT_EQ(draws[0].indices, std::vector<WORD>(std::begin(kTriangle), std::end(kTriangle)));
}

TEST_F(DrawingTest, BufferDrawAnswersTheDrawDespiteAFailedLightingSwitch) {
  // Starting with lighting off makes the draw with normals send the switch, so the fault below
  // hits the lighting state.
  StartWithLightingOff();
  VertexBufferRecord* buffer = Buffer(3, kWithNormals);
  soft::ClearDrawRecords();
  soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_GENERIC);
  EXPECT_TRUE(d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 0, 3, 0));
  soft::ClearFaults();
  EXPECT_EQ(soft::DrawRecords().size(), 1u);
}

TEST_F(DrawingTest, AFailedDrawAnswersFalse) {
  VertexBufferRecord* buffer = Buffer(3, kWithoutNormals);
  // Each fault waits for its own method, so both can be set at once: the buffer draw meets the
  // first and the memory draw the second.
  soft::FailCall("IDirect3DDevice7::DrawIndexedPrimitiveVB", 1, DDERR_GENERIC);
  soft::FailCall("IDirect3DDevice7::DrawIndexedPrimitive", 1, DDERR_GENERIC);
  EXPECT_FALSE(d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 0, 3, 0));
  EXPECT_FALSE(d_->DrawIndexedVertices(0, kWithoutNormals, Vertices(3, kWithoutNormals), 3, kTriangle, 3, 0));
  soft::ClearFaults();
  // The same buffer draws again once the faults are gone, so a failed draw leaves it usable.
  EXPECT_TRUE(d_->DrawIndexedVertexBuffer(0, buffer, kTriangle, 3, 0, 3, 0));
}

// ---- The test quad --------------------------------------------------------------

// Outside a frame: the quad brings its own scene.
// Hostile but finite vertices: positions and blend weights up to the
// largest float, on a small window with the camera SetCamera leaves. Their
// screen positions do not fit the renderer's fixed point; the draw is
// accepted and draws nowhere, and a triangle after it is drawn as usual.
class HugeVertexTest : public DeviceTest {
 protected:
  static constexpr uint32_t kBlendedFormat = 0xB93;

  static int Lit(const soft::Frame& frame) {
    int lit = 0;
    for (uint32_t pixel : frame.pixels) lit += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
    return lit;
  }
};

TEST_F(HugeVertexTest, ATriangleOfHugeFiniteVerticesIsDrawnNowhere) {
  soft::ResizeTestWindow(window_, 64, 48);
  ASSERT_TRUE(Start(ModeOf(64, 48, 32), false));
  const float origin[3] = {0, 0, 0};
  ASSERT_TRUE(d_->SetCamera(origin, 0, 0, 0, 1));
  struct Case {
    const char* name;
    std::vector<float> vertices;  // three vertices of the format, as floats
  };
  const Case cases[] = {
      {"every float the largest", std::vector<float>(27, 3.4e38f)},
      {"signs alternating", {3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f,
                             -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f,
                             3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f}},
      // Found by a randomized run: clipping leaves corners far beyond the
      // guard band whose fixed-point area overflows 64 bits.
      {"clipped beyond the fixed point",
       {2.00969942e+27f, 2.75247878e+14f, -0.556557596f, -6.17509556e-07f, -2.57597756e+23f, 2.16598376e-36f,
        1.46483478e-10f, 1.59734839e+24f, 8.94742999e-25f, -7.28968955e-34f, 43907628.0f, 57550.3438f,
        -1.52180073e-05f, 2.47936533e+35f, -0.05735958f, 8.90180658e-34f, 4.95114873e-27f, -40.1282997f,
        -2.7949554e-19f, 3.68470254e+23f, -3.35856357e+28f, -16950974.0f, 12551.5586f, 1.0807417e+25f,
        -8.8905544e+27f, -1.84075335e-18f, 2.07189679e+36f}},
  };
  ASSERT_EQ(VertexSize(kBlendedFormat), 9 * sizeof(float));
  for (const Case& c : cases) {
    const std::vector<float>& vertices = c.vertices;
    ASSERT_EQ(vertices.size(), 27u) << c.name;
    ASSERT_TRUE(d_->BeginFrame());
    ASSERT_TRUE(d_->ClearFrame());
    EXPECT_TRUE(d_->DrawIndexedVertices(0, kBlendedFormat, vertices.data(), 3, kTriangle, 3, 0)) << c.name;
    ASSERT_TRUE(d_->EndFrame());
    ASSERT_TRUE(d_->Present());
    EXPECT_EQ(Lit(soft::ReadWindowFrame(window_)), 0) << c.name;
  }

  // Position and diffuse, unlit, in front of the camera on both windings.
  struct Plain {
    float x, y, z;
    DWORD diffuse;
  };
  const Plain plain[] = {{10, -50, -50, 0xFFFFFFFF}, {10, 50, -50, 0xFFFFFFFF}, {10, 0, 50, 0xFFFFFFFF}};
  const uint16_t bothWindings[] = {0, 1, 2, 0, 2, 1};
  ASSERT_EQ(VertexSize(kWithoutNormals), sizeof(Plain));
  ASSERT_TRUE(d_->BeginFrame());
  ASSERT_TRUE(d_->ClearFrame());
  EXPECT_TRUE(d_->DrawIndexedVertices(0, kWithoutNormals, plain, 3, bothWindings, 6, 0));
  ASSERT_TRUE(d_->EndFrame());
  ASSERT_TRUE(d_->Present());
  EXPECT_GT(Lit(soft::ReadWindowFrame(window_)), 0) << "a plain triangle after them";
}

// Outside a frame: the quad brings its own scene.
class TestQuadTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(Start(ModeOf(640, 480, 32), false));
    // The start-up calls are dropped so that the quad's own calls can be counted exactly.
    soft::ClearTrace();
  }
};

TEST_F(TestQuadTest, DrawsInASceneOfItsOwnAndLeavesTheFloatingPointModeAlone) {
  const uint16_t original = ReadX87ControlWord();
  // 0x0300 sets both precision control bits of the x87 control word, which selects extended
  // precision.
  const uint16_t extended = static_cast<uint16_t>(original | 0x0300);   // what BeginFrame would change
  LoadX87ControlWord(extended);
  d_->DrawTestQuad();
  EXPECT_EQ(ReadX87ControlWord(), extended);
  // The mode belongs to the whole thread, so it is put back here; the check above is not fatal and
  // cannot skip this line.
  LoadX87ControlWord(original);
  EXPECT_TRUE(test::TraceHasInOrder({".BeginScene() -> D3D_OK", ".DrawIndexedPrimitive(", ".EndScene() -> D3D_OK"}));
  // Three lines in all: the quad sends no render state, texture or transform of its own.
  EXPECT_EQ(soft::TraceLines().size(), 3u);
}

TEST_F(TestQuadTest, QuadIsTwentyPixelsInTheTopLeftCorner) {
  soft::ClearDrawRecords();
  d_->DrawTestQuad();
  const std::vector<soft::DrawRecord>& draws = soft::DrawRecords();
  ASSERT_EQ(draws.size(), 1u);
  const soft::DrawRecord& quad = draws[0];
  EXPECT_EQ(quad.type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(quad.fvf, DWORD{D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1});
  // Position with rhw 16, two colours 8, one pair of texture coordinates 8: 32 bytes.
  EXPECT_EQ(quad.stride, 32u);
  EXPECT_EQ(quad.vertexCount, 4u);
  // Two triangles share the edge from corner 1 to corner 2, and both run the same way round.
  EXPECT_EQ(quad.indices, (std::vector<WORD>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(quad.flags, 0u);
  // The fields must stay in the order of the vertex format and add up to 32 bytes, because the
  // recorded bytes are copied straight into this struct.
  struct QuadVertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
  };
  // Corners go left to right, top row first, coloured white, red, green and blue with an alpha of
  // 0.
  const QuadVertex expected[] = {
      {0, 0, 0.1f, 0.1f, 0x00FFFFFF, 0, 0, 0},
      {20, 0, 0.1f, 0.1f, 0x00FF0000, 0, 0, 0},
      {0, 20, 0.1f, 0.1f, 0x0000FF00, 0, 0, 0},
      {20, 20, 0.1f, 0.1f, 0x000000FF, 0, 0, 0},
  };
  // 4 * 32 = 128 bytes; a shorter record would make the copies below read past its end.
  ASSERT_EQ(quad.vertices.size(), sizeof expected);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    QuadVertex actual{};
    std::memcpy(&actual, quad.vertices.data() + i * sizeof actual, sizeof actual);
    EXPECT_EQ(actual.x, expected[i].x);
    EXPECT_EQ(actual.y, expected[i].y);
    EXPECT_EQ(actual.z, expected[i].z);
    EXPECT_EQ(actual.rhw, expected[i].rhw);
    EXPECT_EQ(actual.diffuse, expected[i].diffuse);
    EXPECT_EQ(actual.specular, 0u);
  }
}

}  // namespace
