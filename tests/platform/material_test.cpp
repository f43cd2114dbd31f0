// The material of the 3D device: kept exactly as given, a null pointer
// refused either way, and only a change tells the vertex stage.
#include <cstring>
#include <limits>

#include "platform/soft/d3d/device3d.h"
#include "tests/platform/device3d_fixture.h"

namespace {

using MaterialTest = Device3DFixture;

// Compares bytes, so out-of-range and infinite values must come back exactly as they went in.
bool SameBits(const D3DMATERIAL7& a, const D3DMATERIAL7& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(MaterialTest, TheMaterialIsKeptAsGivenAndANullOneIsRefused) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetMaterial(nullptr), DDERR_INVALIDPARAMS);

  // Direct3D does not clamp material colours or the power.
  D3DMATERIAL7 material{};
  // Values above 1, below 0 and infinite, together with a negative power, would each change if the
  // device clamped or validated them.
  material.diffuse = {{1.5f}, {-0.25f}, {0.5f}, {0.5f}};
  material.ambient = {{0.0f}, {2.0f}, {0.0f}, {0.0f}};
  material.specular = {{std::numeric_limits<float>::infinity()}, {0.0f}, {0.0f}, {1.0f}};
  material.emissive = {{0.1f}, {0.2f}, {0.3f}, {1.0f}};
  material.power = -3.0f;
  ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
  D3DMATERIAL7 back{};
  ASSERT_EQ(device->GetMaterial(&back), D3D_OK);
  EXPECT_TRUE(SameBits(back, material));

  soft::ClearTrace();
  EXPECT_EQ(device->SetMaterial(nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(soft::TraceLines().back(), "IDirect3DDevice7#1.SetMaterial(material=null) -> DDERR_INVALIDPARAMS");
  // back already equals material from the first read, so this second read is what shows whether
  // the refused call altered the device's copy.
  ASSERT_EQ(device->GetMaterial(&back), D3D_OK);
  EXPECT_TRUE(SameBits(back, material)) << "the refused call kept the material";
}

TEST_F(MaterialTest, OnlyAChangedMaterialMarksTheVertexStage) {
  IDirect3DDevice7* device = MakeDevice(MakeTarget());
  ASSERT_NE(device, nullptr);
  soft::DeviceState& state = soft::Device3D::From(device)->state();
  D3DMATERIAL7 material{};
  material.diffuse = {{1.0f}, {1.0f}, {1.0f}, {1.0f}};
  struct Step {
    const char* what;
    D3DMATERIAL7* material;
    soft::StageSet marked;
  };
  // The order carries the test: the first step differs from what the device holds and marks the
  // vertex stage, the second finds the same values stored, and the third is refused before
  // anything changes.
  const Step steps[] = {
      {"a new material", &material, soft::stages::kVertex},
      {"the same material again", &material, 0},
      {"a null material", nullptr, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Marks accumulate until cleared, so without this the first step's vertex mark would still be
    // there in the later steps.
    state.ClearDirty();
    device->SetMaterial(s.material);
    EXPECT_EQ(state.dirtyStages(), s.marked);
  }
}

}  // namespace
