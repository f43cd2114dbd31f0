// Strides of flexible vertex formats, the formats Direct3D refuses, and the
// formats' names in the trace.
#include <string>

#include "tests/platform/geometry_fixture.h"

namespace {

using VertexFormatTest = GeometryFixture;

// One vertex format and the bytes that one vertex of it takes up.
struct StrideCase {
  const char* name;
  DWORD fvf;
  DWORD stride;
};

// Asks for three floats in each of the eight texture sets. A set with no size bits has two floats,
// so these bits raise a set from 8 bytes to 12.
constexpr DWORD kTextureSizes3 = D3DFVF_TEXCOORDSIZE3(0) | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) |
                                 D3DFVF_TEXCOORDSIZE3(3) | D3DFVF_TEXCOORDSIZE3(4) | D3DFVF_TEXCOORDSIZE3(5) |
                                 D3DFVF_TEXCOORDSIZE3(6) | D3DFVF_TEXCOORDSIZE3(7);

// The strides add up from parts: position 12, screen position 16, each blend weight 4, normal 12,
// the reserved value and each colour 4, a plain texture set 8. So a normal with four texture sets
// is 12 + 12 + 4 * 8 = 56. Size bits count only for sets the format has: with one set, the bits
// for set 1 add nothing and the stride stays 12 + 8 = 20.
const StrideCase kStrides[] = {
    {"position", D3DFVF_XYZ, 12},
    {"screen position", D3DFVF_XYZRHW, 16},
    {"one blend weight", D3DFVF_XYZB1, 16},
    {"two blend weights", D3DFVF_XYZB2, 20},
    {"three blend weights", D3DFVF_XYZB3, 24},
    {"four blend weights", D3DFVF_XYZB4, 28},
    {"five blend weights", D3DFVF_XYZB5, 32},
    {"normal and diffuse", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, 28},
    {"normal, diffuse, one texture set", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
    {"screen position, diffuse, specular", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24},
    {"test quad", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32},
    {"normal, four texture sets", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX4, 56},
    {"reserved value", D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32},
    {"blend weight, normal, texture set", D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1, 36},
    {"two weights, texture sets of 1 and 4 floats",
     D3DFVF_XYZB2 | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(1), 20 + 4 + 16},
    {"size bits of a set the format lacks", D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(1), 20},
    {"eight sets of three floats", D3DFVF_XYZ | D3DFVF_TEX8 | kTextureSizes3, 12 + 8 * 12},
    {"every component", D3DFVF_XYZB5 | D3DFVF_NORMAL | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
     32 + 12 + 4 + 4 + 4 + 16},
};

// The stride is also what a buffer of the format hands out per vertex.
TEST_F(VertexFormatTest, StrideOfEachFormatIsWhatItsBuffersHold) {
  for (const StrideCase& c : kStrides) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(soft::VertexStride(c.fvf), c.stride);
    // Three vertices rather than one, so a buffer sized for a single vertex would show.
    IDirect3DVertexBuffer7* buffer = MakeBuffer(c.fvf, 3);
    ASSERT_NE(buffer, nullptr);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    // Ties the buffer's size to the table and not to the stride function: three plain positions
    // give 3 * 12 = 36 bytes.
    EXPECT_EQ(size, 3 * c.stride);
    std::memset(data, 0xAB, size);  // the whole range is the program's to write
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
  }
}

// A refused format is reported in two ways that must agree: a stride of 0, and a creation that
// fails with the error for vertex formats, sets no pointer and leaves no buffer alive.
TEST_F(VertexFormatTest, FormatsDirect3DRefusesHaveNoStrideAndNoBuffer) {
  struct Case {
    const char* name;
    DWORD fvf;
  };
  // Each row breaks one rule: a position is required, the reserved bits must be clear, and there
  // may be at most eight texture sets. The last two rows put 9 and 15 in the texture count, the
  // latter by filling its whole mask.
  const Case cases[] = {
      {"nothing", 0},
      {"no position", D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1},
      {"first reserved bit", D3DFVF_XYZ | D3DFVF_RESERVED0},
      {"upper reserved bits", D3DFVF_XYZ | 0x1000},
      {"nine texture sets", D3DFVF_XYZ | 0x900},
      {"fifteen texture sets", D3DFVF_XYZRHW | D3DFVF_TEXCOUNT_MASK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(soft::VertexStride(c.fvf), 0u);
    // The rest of the description is valid, so only the format can be the cause of the refusal.
    D3DVERTEXBUFFERDESC desc = Describe(c.fvf, 4);
    IDirect3DVertexBuffer7* buffer = nullptr;
    EXPECT_EQ(direct3d_->CreateVertexBuffer(&desc, &buffer, 0), D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_EQ(soft::LiveObjectCount(soft::VertexBuffer::kKind), 0);
}

TEST_F(VertexFormatTest, TraceNamesEveryPartOfAFormat) {
  struct Case {
    DWORD fvf;
    const char* text;
  };
  // Size bits are named only where they are set: in the row with three texture sets, set 1 keeps
  // its two floats and gets no text. The last row names the size of set 7 although the format has
  // a single set, so the trace shows the bits as given, even those the stride ignores.
  const Case cases[] = {
      {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX1"},
      {D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
       "D3DFVF_XYZ|D3DFVF_RESERVED1|D3DFVF_DIFFUSE|D3DFVF_SPECULAR|D3DFVF_TEX1"},
      {D3DFVF_XYZB2 | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE1(0) | D3DFVF_TEXCOORDSIZE4(2),
       "D3DFVF_XYZB2|D3DFVF_TEX3|D3DFVF_TEXCOORDSIZE1(0)|D3DFVF_TEXCOORDSIZE4(2)"},
      {D3DFVF_XYZB5 | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(7), "D3DFVF_XYZB5|D3DFVF_TEX1|D3DFVF_TEXCOORDSIZE3(7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    soft::ClearTrace();
    IDirect3DVertexBuffer7* buffer = MakeBuffer(c.fvf, 1);
    ASSERT_NE(buffer, nullptr);
    // The number is read from the buffer, because each case makes another one and a fixed number
    // would not fit them all.
    const std::string made = "IDirect3DVertexBuffer7#" + std::to_string(soft::VertexBuffer::From(buffer)->id());
    EXPECT_EQ(soft::TraceLines().back(), "IDirect3D7#1.CreateVertexBuffer(caps=D3DVBCAPS_SYSTEMMEMORY, fvf=" +
                                             std::string(c.text) + ", vertices=1, flags=0x0, buffer=" + made +
                                             ") -> D3D_OK");
  }
}

}  // namespace
