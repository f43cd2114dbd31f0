// Draw calls: what Direct3D 7 refuses, and the record of each draw it takes.
#include <algorithm>
#include <array>
#include <string>

#include "diagnostics/names/results.h"
#include "tests/platform/geometry_fixture.h"

namespace {

// XYZRHW marks vertices already in screen space, so no transform or lighting stands between them
// and the draw.
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
// Four floats and one DWORD: 4 * 4 + 4 = 20 bytes.
constexpr DWORD kStride = 20;
constexpr DWORD kBufferVertices = 6;

// The members stand in the order the vertex format prescribes, position and rhw before diffuse,
// because Direct3D finds them by offset alone.
struct ScreenVertex {
  float x, y, z, rhw;
  DWORD diffuse;
};
// Padding would shift every vertex after the first and break the byte comparisons.
static_assert(sizeof(ScreenVertex) == kStride);

// What a refused draw meets besides its arguments.
enum class Situation { InScene, OutsideScene, BufferLocked, TargetLost };

// Every test starts inside an open scene, with a render target, a device and a filled, unlocked
// buffer of six vertices. The same vertices stay in vertices_, so memory draws and buffer draws
// can be checked against one array. Enter and Leave move the fixture out of that state and back.
class DrawCallTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    target_ = MakeTarget();
    ASSERT_NE(target_, nullptr);
    device_ = MakeDevice(target_);
    ASSERT_NE(device_, nullptr);
    buffer_ = MakeBuffer(kFvf, kBufferVertices);
    ASSERT_NE(buffer_, nullptr);
    // Each vertex differs from the others, so recorded bytes show which ones were taken: vertex 3
    // is x 3, y 6, diffuse 0xFF000003.
    for (DWORD i = 0; i < kBufferVertices; ++i)
      vertices_[i] = {float(i), float(2 * i), 0.5f, 1.0f, 0xFF000000u | i};
    ASSERT_TRUE(Fill(buffer_, vertices_.data(), sizeof vertices_));
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    // Drops the trace of the setup calls, so that tests see only their own.
    soft::ClearTrace();
  }

  // Brings about the one condition a case needs. Each call must be paired with Leave for the same
  // situation before the next case starts.
  void Enter(Situation situation) {
    void* locked = nullptr;
    switch (situation) {
      case Situation::InScene: break;
      case Situation::OutsideScene: ASSERT_EQ(device_->EndScene(), D3D_OK); break;
      // Only the locked state matters; the pointer is never used and the size is not asked for.
      case Situation::BufferLocked: ASSERT_EQ(buffer_->Lock(DDLOCK_WAIT, &locked, nullptr), D3D_OK); break;
      case Situation::TargetLost: soft::Surface::From(target_)->Lose(); break;
    }
  }

  // Undoes Enter. A scene left closed, a buffer left locked or a target left lost would make the
  // following cases fail for the wrong reason.
  void Leave(Situation situation) {
    switch (situation) {
      case Situation::InScene: break;
      case Situation::OutsideScene: ASSERT_EQ(device_->BeginScene(), D3D_OK); break;
      case Situation::BufferLocked: ASSERT_EQ(buffer_->Unlock(), D3D_OK); break;
      case Situation::TargetLost: ASSERT_EQ(target_->Restore(), DD_OK); break;
    }
  }

  // Records hold vertices as raw bytes, so expected values are built the same way: 4 vertices give
  // 80 bytes. The caller keeps first + count inside the array.
  static std::vector<BYTE> BytesOf(const ScreenVertex* first, DWORD count) {
    const auto* bytes = reinterpret_cast<const BYTE*>(first);
    return {bytes, bytes + count * sizeof(ScreenVertex)};
  }

  IDirectDrawSurface7* target_ = nullptr;
  IDirect3DDevice7* device_ = nullptr;
  IDirect3DVertexBuffer7* buffer_ = nullptr;
  std::array<ScreenVertex, kBufferVertices> vertices_{};
};

// What a refused draw is drawn with; each case gives one draw call.
struct Draw {
  IDirect3DDevice7* device;
  IDirect3DVertexBuffer7* buffer;
  ScreenVertex* vertices;
};

// The draw is a plain function pointer, so its lambda cannot capture; whatever it needs comes
// through Draw or from namespace scope.
struct RefusalCase {
  const char* name;
  Situation situation;
  HRESULT (*draw)(const Draw&);
  HRESULT result;
};

// Not const, because the Direct3D 7 draw methods take a pointer to writable indices. The highest
// index is 3, which is valid for the six-vertex draws that use this array.
WORD gIndices[] = {0, 1, 2, 2, 1, 3};
WORD gIndexAtCount[] = {0, 1, 6};  // 6 is one past the six vertices
WORD gIndexPastRange[] = {0, 1, 3};  // three vertices from the start: 3 is past them

// A new row should be valid apart from the point it tests, or another check may answer first. Two
// range cases rest on the six-vertex buffer: start 4 with 3 vertices ends at 7, one too far, and
// 0xFFFFFFFF + 2 wraps to 1 in 32 bits, so a plain sum compared with 6 would let it pass.
const RefusalCase kRefusals[] = {
    {"memory draw without vertices", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, nullptr, 3, 0); },
     DDERR_INVALIDPARAMS},
    {"primitive type 0", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPRIMITIVETYPE(0), kFvf, d.vertices, 3, 0); },
     DDERR_INVALIDPARAMS},
    {"primitive type 7", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPRIMITIVETYPE(7), kFvf, d.vertices, 3, 0); },
     DDERR_INVALIDPARAMS},
    {"a flag of no draw", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, d.vertices, 3, 0x20); },
     DDERR_INVALIDPARAMS},
    {"format without position", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_DIFFUSE, d.vertices, 3, 0); },
     D3DERR_INVALIDVERTEXFORMAT},
    // Refused before a byte is read: the array holds six vertices.
    {"more vertices than Direct3D draws at once", Situation::InScene,
     [](const Draw& d) {
       return d.device->DrawPrimitive(D3DPT_POINTLIST, kFvf, d.vertices, D3DMAXNUMVERTICES + 1, 0);
     },
     DDERR_INVALIDPARAMS},
    {"more primitives than Direct3D draws at once", Situation::InScene,
     [](const Draw& d) {
       // Points use one index each, so this index count is one primitive too many. gIndices holds
       // only six entries, so the refusal has to come before the indices are read.
       return d.device->DrawIndexedPrimitive(D3DPT_POINTLIST, kFvf, d.vertices, 6, gIndices,
                                             D3DMAXNUMPRIMITIVES + 1, 0);
     },
     DDERR_INVALIDPARAMS},
    {"indexed draw without indices", Situation::InScene,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, d.vertices, 6, nullptr, 3, 0);
     },
     DDERR_INVALIDPARAMS},
    {"index equal to the vertex count", Situation::InScene,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, d.vertices, 6, gIndexAtCount, 3, 0);
     },
     DDERR_INVALIDPARAMS},
    {"buffer draw without a buffer", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, nullptr, 0, 3, 0); },
     DDERR_INVALIDPARAMS},
    {"buffer that is no vertex buffer", Situation::InScene,
     [](const Draw& d) {
       // A live COM object of another interface, so a null check alone cannot refuse it.
       auto* notABuffer = reinterpret_cast<IDirect3DVertexBuffer7*>(d.device);
       return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, notABuffer, 0, 3, 0);
     },
     DDERR_INVALIDPARAMS},
    {"vertices past the end of the buffer", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 4, 3, 0); },
     DDERR_INVALIDPARAMS},
    {"start that wraps around", Situation::InScene,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_LINELIST, d.buffer, 0xFFFFFFFF, 2, 0); },
     DDERR_INVALIDPARAMS},
    {"indexed buffer draw past the end", Situation::InScene,
     [](const Draw& d) {
       // The range is at fault, not the indices: 1 + 6 = 7 passes the end of six vertices, while
       // the highest index would reach only vertex 1 + 3 = 4.
       return d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 1, 6, gIndices, 6, 0);
     },
     DDERR_INVALIDPARAMS},
    {"index past the vertices of the range", Situation::InScene,
     [](const Draw& d) {
       // Indices count from the start of the range, which holds vertices 2 to 4 as 0 to 2. Index 3
       // would be vertex 5, which the buffer does have, so checking against the buffer's size
       // would not catch it.
       return d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 2, 3, gIndexPastRange, 3, 0);
     },
     DDERR_INVALIDPARAMS},
    {"indexed buffer draw without indices", Situation::InScene,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 6, nullptr, 3, 0);
     },
     DDERR_INVALIDPARAMS},
    {"locked buffer", Situation::BufferLocked,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 3, 0); },
     D3DERR_VERTEXBUFFERLOCKED},
    {"indexed draw from a locked buffer", Situation::BufferLocked,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 6, gIndices, 6, 0);
     },
     D3DERR_VERTEXBUFFERLOCKED},
    {"memory draw outside a scene", Situation::OutsideScene,
     [](const Draw& d) { return d.device->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, d.vertices, 3, 0); },
     D3DERR_SCENE_NOT_IN_SCENE},
    {"indexed memory draw outside a scene", Situation::OutsideScene,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, d.vertices, 6, gIndices, 6, 0);
     },
     D3DERR_SCENE_NOT_IN_SCENE},
    {"buffer draw outside a scene", Situation::OutsideScene,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 3, 0); },
     D3DERR_SCENE_NOT_IN_SCENE},
    {"indexed buffer draw outside a scene", Situation::OutsideScene,
     [](const Draw& d) {
       return d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 6, gIndices, 6, 0);
     },
     D3DERR_SCENE_NOT_IN_SCENE},
    {"lost render target", Situation::TargetLost,
     [](const Draw& d) { return d.device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, d.buffer, 0, 3, 0); },
     DDERR_SURFACELOST},
};

// As on Windows (strict mode off): a draw outside a scene is drawn and
// recorded, and a draw of nothing succeeds whatever its pointers.
TEST_F(DrawCallTest, DrawsOutsideASceneAndEmptyDrawsAreTaken) {
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  soft::ClearDrawRecords();
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, vertices_.data(), 3, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 0, 3, 0), D3D_OK);
  EXPECT_EQ(soft::DrawRecords().size(), 2u);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, nullptr, 0, 0), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, vertices_.data(), 3, nullptr, 0, 0), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, nullptr, 3, 0), DDERR_INVALIDPARAMS)
      << "a null pointer with vertices to read";

  soft::SetStrictMode(true);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, vertices_.data(), 0, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, kFvf, nullptr, 0, 0), DDERR_INVALIDPARAMS);
}

// In strict mode, so that draws outside a scene are refused too.
TEST_F(DrawCallTest, RefusedDrawsAreNotRecorded) {
  soft::SetStrictMode(true);
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Enter(c.situation));

    soft::ClearTrace();
    EXPECT_EQ(c.draw(Draw{device_, buffer_, vertices_.data()}), c.result);
    EXPECT_TRUE(soft::DrawRecords().empty());
    ASSERT_EQ(soft::TraceLines().size(), 1u);
    const std::string answer = soft::ResultName(c.result, soft::ResultFamily::Direct3D);
    EXPECT_TRUE(soft::TraceLines()[0].ends_with(" -> " + answer)) << soft::TraceLines()[0];

    ASSERT_NO_FATAL_FAILURE(Leave(c.situation));
  }
}

// Makes one draw through each of the four methods, then compares every record and trace line with
// what was passed in.
TEST_F(DrawCallTest, EachDrawRecordsWhatItDrewFrom) {
  WORD listIndices[] = {0, 1, 2, 3, 2, 1, 0};  // two triangles and one index left over
  // The range is vertices 2 to 5, and 7 indices make 7 / 3 = 2 whole triangles.
  ASSERT_EQ(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 2, 4, listIndices, 7, D3DDP_WAIT), D3D_OK);
  // A strip gives a triangle for each vertex after the second: 5 - 2 = 3.
  ASSERT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFvf, vertices_.data(), 5, 0), D3D_OK);
  WORD lineIndices[] = {5, 0, 3};
  // Three indices make one line and leave the last one over.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_LINELIST, kFvf, vertices_.data(), 6, lineIndices, 3, 0), D3D_OK);
  // The last vertex alone: start 5 plus 1 is exactly the buffer's six, the highest range allowed.
  ASSERT_EQ(device_->DrawPrimitiveVB(D3DPT_POINTLIST, buffer_, 5, 1, 0), D3D_OK);

  // The records are copies: what changes in the buffer later is not in them.
  const std::vector<BYTE> zeros(kBufferVertices * kStride, 0);
  ASSERT_TRUE(Fill(buffer_, zeros.data(), zeros.size()));

  const int bufferId = soft::VertexBuffer::From(buffer_)->id();
  // A reference to the store, not a copy, so the records must not be cleared while it is in use.
  const std::vector<soft::DrawRecord>& records = soft::DrawRecords();
  ASSERT_EQ(records.size(), 4u);

  EXPECT_EQ(records[0].method, "DrawIndexedPrimitiveVB");
  EXPECT_EQ(records[0].device, 1);
  EXPECT_EQ(records[0].buffer, bufferId);
  EXPECT_EQ(records[0].type, D3DPT_TRIANGLELIST);
  EXPECT_EQ(records[0].fvf, kFvf);
  EXPECT_EQ(records[0].stride, kStride);
  EXPECT_EQ(records[0].startVertex, 2u);
  EXPECT_EQ(records[0].vertexCount, 4u);
  // The leftover index counts here and stays in the copied indices; only primitiveCount is rounded
  // down.
  EXPECT_EQ(records[0].indexCount, 7u);
  EXPECT_EQ(records[0].primitiveCount, 2u);
  EXPECT_EQ(records[0].flags, DWORD{D3DDP_WAIT});
  // Just the range drawn from is copied, beginning at vertex 2, so index 0 of the record means its
  // first vertex.
  EXPECT_EQ(records[0].vertices, BytesOf(&vertices_[2], 4));
  EXPECT_EQ(records[0].indices, std::vector<WORD>(std::begin(listIndices), std::end(listIndices)));

  EXPECT_EQ(records[1].method, "DrawPrimitive");
  // A buffer number of 0 marks a draw from memory.
  EXPECT_EQ(records[1].buffer, 0);
  EXPECT_EQ(records[1].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(records[1].startVertex, 0u);
  EXPECT_EQ(records[1].vertexCount, 5u);
  EXPECT_EQ(records[1].indexCount, 0u);
  EXPECT_EQ(records[1].primitiveCount, 3u);
  EXPECT_EQ(records[1].vertices, BytesOf(&vertices_[0], 5));
  EXPECT_TRUE(records[1].indices.empty());

  EXPECT_EQ(records[2].method, "DrawIndexedPrimitive");
  EXPECT_EQ(records[2].type, D3DPT_LINELIST);
  EXPECT_EQ(records[2].primitiveCount, 1u);
  // All six vertices passed are kept, not just those the indices name.
  EXPECT_EQ(records[2].vertices, BytesOf(&vertices_[0], 6));
  EXPECT_EQ(records[2].indices, (std::vector<WORD>{5, 0, 3}));

  EXPECT_EQ(records[3].method, "DrawPrimitiveVB");
  EXPECT_EQ(records[3].type, D3DPT_POINTLIST);
  EXPECT_EQ(records[3].startVertex, 5u);
  EXPECT_EQ(records[3].primitiveCount, 1u);
  EXPECT_EQ(records[3].vertices, BytesOf(&vertices_[5], 1));

  const std::string buffer = "IDirect3DVertexBuffer7#" + std::to_string(bufferId);
  const std::vector<std::string> expected = {
      "IDirect3DDevice7#1.DrawIndexedPrimitiveVB(type=D3DPT_TRIANGLELIST, vertices=4, indices=7, buffer=" + buffer +
          ", start=2, flags=D3DDP_WAIT, primitives=2) -> D3D_OK",
      "IDirect3DDevice7#1.DrawPrimitive(type=D3DPT_TRIANGLESTRIP, vertices=5, fvf=D3DFVF_XYZRHW|D3DFVF_DIFFUSE, "
      "flags=0, primitives=3) -> D3D_OK",
      "IDirect3DDevice7#1.DrawIndexedPrimitive(type=D3DPT_LINELIST, vertices=6, indices=3, "
      "fvf=D3DFVF_XYZRHW|D3DFVF_DIFFUSE, flags=0, primitives=1) -> D3D_OK",
      "IDirect3DDevice7#1.DrawPrimitiveVB(type=D3DPT_POINTLIST, vertices=1, buffer=" + buffer +
          ", start=5, flags=0, primitives=1) -> D3D_OK",
  };
  // The filter leaves out the buffer calls made by Fill, so only the four draws are compared, in
  // call order.
  const std::vector<std::string> draws = soft::TraceLinesContaining(".Draw");
  EXPECT_EQ(draws, expected);
}

// Whole primitives only; a draw of none succeeds and draws nothing.
TEST_F(DrawCallTest, CountsMakeWholePrimitives) {
  struct Case {
    const char* name;
    D3DPRIMITIVETYPE type;
    DWORD vertices;
    DWORD primitives;
  };
  // With n vertices, points give n, lines n / 2, a line strip n - 1, triangles n / 3, and strips
  // and fans n - 2. Too few vertices must give 0 and not wrap below it, as with a fan of two or an
  // empty list. No row may exceed the six vertices in vertices_.
  const Case cases[] = {
      {"points", D3DPT_POINTLIST, 5, 5},
      {"lines, one vertex left over", D3DPT_LINELIST, 5, 2},
      {"line strip", D3DPT_LINESTRIP, 4, 3},
      {"line strip of one vertex", D3DPT_LINESTRIP, 1, 0},
      {"triangles, two vertices left over", D3DPT_TRIANGLELIST, 5, 1},
      {"too few for a triangle", D3DPT_TRIANGLELIST, 2, 0},
      {"triangle strip", D3DPT_TRIANGLESTRIP, 6, 4},
      {"triangle fan", D3DPT_TRIANGLEFAN, 5, 3},
      {"fan of two vertices", D3DPT_TRIANGLEFAN, 2, 0},
      {"nothing", D3DPT_TRIANGLELIST, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes record 0 belong to this row.
    soft::ClearDrawRecords();
    ASSERT_EQ(device_->DrawPrimitive(c.type, kFvf, vertices_.data(), c.vertices, 0), D3D_OK);
    ASSERT_EQ(soft::DrawRecords().size(), 1u);
    EXPECT_EQ(soft::DrawRecords()[0].primitiveCount, c.primitives);
    // Vertices left over are still copied: 5 for a triangle list keep 100 bytes, though one
    // triangle uses 60.
    EXPECT_EQ(soft::DrawRecords()[0].vertices.size(), c.vertices * kStride);
  }
}

TEST_F(DrawCallTest, OptimizedBufferIsDrawnFrom) {
  // Direct3D does not let an optimized buffer be locked again, so its contents must be written
  // before this; SetUp has done so.
  ASSERT_EQ(buffer_->Optimize(device_, 0), D3D_OK);
  WORD indices[] = {0, 1, 2};
  // Start 3 turns indices 0 to 2 into vertices 3 to 5, the end of the buffer.
  ASSERT_EQ(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 3, 3, indices, 3, 0), D3D_OK);
  ASSERT_EQ(soft::DrawRecords().size(), 1u);
  EXPECT_EQ(soft::DrawRecords()[0].vertices, BytesOf(&vertices_[3], 3));
}

TEST_F(DrawCallTest, InjectedFailureDrawsNothing) {
  // The rule hits the first matching call after it and no later one, so the identical draw below
  // succeeds and leaves the only record.
  soft::FailCall("IDirect3DDevice7::DrawPrimitiveVB", 1, DDERR_GENERIC);
  EXPECT_EQ(device_->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 0, 3, 0), DDERR_GENERIC);
  EXPECT_TRUE(soft::DrawRecords().empty());
  EXPECT_EQ(device_->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 0, 3, 0), D3D_OK);
  EXPECT_EQ(soft::DrawRecords().size(), 1u);
}

// While the trace is not recorded a draw keeps no record and copies
// nothing: the renderer reads the caller's memory and the picture is the
// one of the recorded draw.
TEST_F(DrawCallTest, WithoutTheTraceDrawsKeepNoRecordAndDrawTheSame) {
  const ScreenVertex triangle[] = {{2, 1, 0.5f, 1, 0xFFFF0000}, {60, 4, 0.5f, 1, 0xFF00FF00},
                                   {10, 50, 0.5f, 1, 0xFF0000FF}, {62, 48, 0.5f, 1, 0xFFFFFFFF}};
  WORD indices[] = {0, 1, 2, 2, 1, 3};
  soft::Surface& target = *soft::Surface::From(target_);
  const std::size_t bytes = static_cast<std::size_t>(target.pitch()) * target.height();
  auto drawBoth = [&] {
    std::fill(target.pixels(), target.pixels() + bytes, BYTE{0});
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kFvf, const_cast<ScreenVertex*>(triangle), 4, indices,
                                            6, 0),
              D3D_OK);
    ASSERT_TRUE(Fill(buffer_, triangle, sizeof triangle));
    ASSERT_EQ(device_->DrawPrimitiveVB(D3DPT_TRIANGLELIST, buffer_, 1, 3, 0), D3D_OK);
  };
  drawBoth();
  ASSERT_EQ(soft::DrawRecords().size(), 2u);
  const std::vector<BYTE> recorded(target.pixels(), target.pixels() + bytes);
  EXPECT_NE(std::count(recorded.begin(), recorded.end(), BYTE{0}), static_cast<std::ptrdiff_t>(bytes));

  soft::ClearDrawRecords();
  soft::SetTraceRecording(false);
  drawBoth();
  soft::SetTraceRecording(true);
  EXPECT_TRUE(soft::DrawRecords().empty());
  EXPECT_EQ(soft::DroppedDrawRecords(), 0u);
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), target.pixels()));
}

// The store keeps 64 MiB of copies; what does not fit is counted.
TEST_F(DrawCallTest, RecordsBeyondTheStoreAreCountedNotKept) {
  // The widest vertex here: 32 bytes for position and five weights, 12 for the normal, 8 for two
  // colours and 8 * 16 for the texture coordinates, 180 in all. Large vertices fill the store in a
  // few draws.
  constexpr DWORD kWide = D3DFVF_XYZB5 | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX8 |
                          D3DFVF_TEXCOORDSIZE4(0) | D3DFVF_TEXCOORDSIZE4(1) | D3DFVF_TEXCOORDSIZE4(2) |
                          D3DFVF_TEXCOORDSIZE4(3) | D3DFVF_TEXCOORDSIZE4(4) | D3DFVF_TEXCOORDSIZE4(5) |
                          D3DFVF_TEXCOORDSIZE4(6) | D3DFVF_TEXCOORDSIZE4(7);
  const std::size_t bytes = std::size_t{D3DMAXNUMVERTICES} * soft::VertexStride(kWide);  // about 12 MiB
  IDirect3DVertexBuffer7* wide = MakeBuffer(kWide, D3DMAXNUMVERTICES);
  ASSERT_NE(wide, nullptr);
  // 65,535 vertices of 180 bytes are 11,796,300 bytes, and 67,108,864 divided by that gives 5
  // whole copies.
  const std::size_t fitting = (std::size_t{64} << 20) / bytes;
  // The <= makes one draw more than fits: six draws, five kept and one dropped. The dropped one
  // still answers D3D_OK. The buffer is never filled, because only sizes matter.
  for (std::size_t i = 0; i <= fitting; ++i)
    ASSERT_EQ(device_->DrawPrimitiveVB(D3DPT_POINTLIST, wide, 0, D3DMAXNUMVERTICES, 0), D3D_OK);
  EXPECT_EQ(soft::DrawRecords().size(), fitting);
  EXPECT_EQ(soft::DroppedDrawRecords(), 1u);
  // Clearing resets the count of dropped records along with the records.
  soft::ClearDrawRecords();
  EXPECT_EQ(soft::DroppedDrawRecords(), 0u);
}

}  // namespace
