// The conversions of the engine's render-state values into Direct3D values,
// and of unit floats into colour bytes. Each table row is one engine value,
// values the engine has no name for included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pipeline/state_mappings.h"

namespace {

struct MappingRow {
  int32_t engineValue;
  DWORD direct3DValue;
};

struct MappingCase {
  const char* name;
  DWORD (*map)(int32_t);
  std::vector<MappingRow> rows;  // -1 and one past the table answer the default
};

void PrintTo(const MappingCase& c, std::ostream* out) { *out << c.name; }

const MappingCase kMappings[] = {
    {"shade_mode", MapShadeMode,
     {{-1, D3DSHADE_FLAT}, {0, D3DSHADE_FLAT}, {1, D3DSHADE_GOURAUD}, {2, D3DSHADE_GOURAUD}, {3, D3DSHADE_GOURAUD},
      {4, D3DSHADE_FLAT}}},
    {"fill_mode", MapFillMode,
     {{-1, D3DFILL_POINT}, {0, D3DFILL_POINT}, {1, D3DFILL_WIREFRAME}, {2, D3DFILL_SOLID}, {3, D3DFILL_POINT}}},
    {"cull_mode", MapCullMode,
     {{-1, D3DCULL_CW}, {0, D3DCULL_CW}, {1, D3DCULL_CCW}, {2, D3DCULL_NONE}, {3, D3DCULL_CW}}},
    {"texture_address", MapTextureAddress,
     {{-1, D3DTADDRESS_WRAP}, {0, D3DTADDRESS_WRAP}, {1, D3DTADDRESS_MIRROR}, {2, D3DTADDRESS_CLAMP},
      {3, D3DTADDRESS_WRAP}}},
    {"compare_function", MapCompareFunction,
     {{-1, D3DCMP_LESSEQUAL}, {0, D3DCMP_NEVER}, {1, D3DCMP_LESS}, {2, D3DCMP_EQUAL}, {3, D3DCMP_LESSEQUAL},
      {4, D3DCMP_GREATER}, {5, D3DCMP_NOTEQUAL}, {6, D3DCMP_GREATEREQUAL}, {7, D3DCMP_ALWAYS},
      {8, D3DCMP_LESSEQUAL}}},
    {"stencil_operation", MapStencilOperation,
     {{-1, D3DSTENCILOP_KEEP}, {0, D3DSTENCILOP_KEEP}, {1, D3DSTENCILOP_ZERO}, {2, D3DSTENCILOP_REPLACE},
      {3, D3DSTENCILOP_INCRSAT}, {4, D3DSTENCILOP_DECRSAT}, {5, D3DSTENCILOP_INVERT}, {6, D3DSTENCILOP_INCR},
      {7, D3DSTENCILOP_DECR}, {8, D3DSTENCILOP_KEEP}}},
    // The depth test orders the comparisons differently from the stencil and
    // alpha tests: 1 is "always" here. Values outside 0..7 are a caller's
    // fault and get "less or equal" instead of a read past the table.
    {"z_compare", MapZCompare,
     {{-1, D3DCMP_LESSEQUAL}, {0, D3DCMP_NEVER}, {1, D3DCMP_ALWAYS}, {2, D3DCMP_LESS}, {3, D3DCMP_LESSEQUAL},
      {4, D3DCMP_EQUAL}, {5, D3DCMP_GREATER}, {6, D3DCMP_GREATEREQUAL}, {7, D3DCMP_NOTEQUAL},
      {8, D3DCMP_LESSEQUAL}}},
};

class StateMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(StateMappingTest, EachEngineValueGetsItsDirect3DValue) {
  for (const MappingRow& row : GetParam().rows)
    EXPECT_EQ(GetParam().map(row.engineValue), row.direct3DValue) << "engine value " << row.engineValue;
}

INSTANTIATE_TEST_SUITE_P(Mappings, StateMappingTest, ::testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlendModeMappingTest, EachModeGetsItsSourceAndDestination) {
  struct Row {
    int32_t mode;
    DWORD source;
    DWORD destination;
  };
  const Row rows[] = {
      {-1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},  // outside the table: as mode 0
      {0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
      {1, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR},
      {2, D3DBLEND_ONE, D3DBLEND_ONE},
      {3, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
  };
  for (const Row& row : rows) {
    const BlendPair pair = MapBlendMode(row.mode);
    EXPECT_EQ(pair.source, row.source) << "mode " << row.mode;
    EXPECT_EQ(pair.destination, row.destination) << "mode " << row.mode;
  }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(UnitConversionTest, ClampUnitKeepsValuesInsideZeroToOne) {
  struct Row {
    float value;
    float clamped;
  };
  const Row rows[] = {{0.5f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {-kInfinity, 0.0f},
                      {kInfinity, 1.0f}};
  for (const Row& row : rows) EXPECT_EQ(ClampUnit(row.value), row.clamped) << "value " << row.value;
  EXPECT_TRUE(std::isnan(ClampUnit(kNaN))) << "a NaN passes through the clamp";
}

TEST(UnitConversionTest, UnitToByteRoundsToNearest) {
  struct Row {
    float value;
    uint32_t byte;
  };
  const Row rows[] = {
      {0.5f, 128},  // 127.5 is a tie: to the even neighbour
      {0.1f, 26},   // 25.5000004: rounded, not truncated
      {1.0f, 255},       {0.0f, 0},         {-3.0f, 0},   {7.0f, 255},
      {kInfinity, 255},  {-kInfinity, 0},
      {kNaN, 0},  // the clamp lets a NaN through; the conversion answers 0 rather than cast it
  };
  for (const Row& row : rows) EXPECT_EQ(UnitToByte(row.value), row.byte) << "value " << row.value;
}

TEST(UnitConversionTest, PackColorPutsOpaqueAlphaOverRedGreenBlue) {
  struct Row {
    float red, green, blue;
    D3DCOLOR colour;
  };
  const Row rows[] = {
      {1.0f, 0.5f, 0.0f, 0xFFFF8000},
      {0.0f, 0.0f, 1.0f, 0xFF0000FF},
      {0.0f, 0.0f, 0.0f, 0xFF000000},
      {-3.0f, 7.0f, kNaN, 0xFF00FF00},
  };
  for (const Row& row : rows)
    EXPECT_EQ(PackColor(row.red, row.green, row.blue), row.colour)
        << "(" << row.red << ", " << row.green << ", " << row.blue << ")";
}

}  // namespace
