// The device object after construction, its two display-mode lists, its
// destruction, and the queries that work before start-up.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/module_fixture.h"

namespace {

using test::ModuleTest;

// Pins down the device object between construction and start-up: its field defaults, the display
// modes it offers, and what is left after failures and destruction. The tests describe a simulated
// machine, load the module on it and create a device through the fixture. Construction is expected
// to make a DirectDraw object just long enough to list the modes, so the live-object count must be
// zero while the device still exists. Heap tests compare with the block count the fixture took at
// its start. Machine changes go in before Load, and injected faults are cleared before the next
// case.
bool IsIdentity(const Matrix43& matrix) {
  // Three unit rows, then a zero offset.
  static constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  // The comparison is by bits, so a -0.0 in place of 0 would not pass as identity.
  return std::memcmp(matrix.m, kIdentity, sizeof kIdentity) == 0;
}

TEST_F(ModuleTest, ConstructionGivesEveryFieldItsDefault) {
  // The argument picks the adapter, which m_adapterIndex and the entry AdapterTable[0] reflect in
  // the tests below.
  CGFXD3DDevice* d = CreateDevice(0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->display.m_enable3D);
  EXPECT_EQ(d->display.m_bufferCount, -1);
  EXPECT_EQ(d->display.m_adapterTable, &AdapterTable);
  EXPECT_EQ(d->display.m_adapterIndex, 0);
  EXPECT_FALSE(d->display.m_fullScreen);
  EXPECT_EQ(d->display.m_window, nullptr);
  EXPECT_EQ(d->textures.m_textureFormats.entries, nullptr);
  EXPECT_EQ(d->textures.m_textureFormats.count, 0u);
  // Both blend matrices must be identity even though m_blendMatrixCount starts at 0.
  for (const Matrix43* matrix : {&d->transforms.m_cameraMatrix, &d->transforms.m_cameraScaledMatrix, &d->transforms.m_sentWorldMatrix,
                                 &d->transforms.m_objectToCameraMatrix, &d->transforms.m_localMatrix, &d->transforms.m_worldMatrix,
                                 &d->transforms.m_blendMatrices[0], &d->transforms.m_blendMatrices[1]})
    EXPECT_TRUE(IsIdentity(*matrix));
  // The casts give the list one element type, since the fields point to unrelated types.
  for (const void* pointer : {static_cast<const void*>(d->display.m_directDraw), static_cast<const void*>(d->display.m_primarySurface),
                              static_cast<const void*>(d->display.m_backBuffer), static_cast<const void*>(d->gamma.m_gammaControl),
                              static_cast<const void*>(d->display.m_direct3D), static_cast<const void*>(d->display.m_d3dDevice),
                              static_cast<const void*>(d->display.m_zBuffer), static_cast<const void*>(d->materials.m_selectedMaterial),
                              static_cast<const void*>(d->lights.m_lightList), static_cast<const void*>(d->textures.m_backBufferTexture),
                              static_cast<const void*>(d->projection.m_projectSourceBuffer),
                              static_cast<const void*>(d->projection.m_projectResultBuffer),
                              static_cast<const void*>(d->textures.m_boundTexture),
                              static_cast<const void*>(d->vertexBuffers.m_vertexBufferList)})
    EXPECT_EQ(pointer, nullptr);
  // The whole description must be zero, its dwSize included; construction does not prepare it for
  // a DirectDraw call.
  const DDSURFACEDESC2 zero{};
  EXPECT_EQ(std::memcmp(&d->display.m_primaryDesc, &zero, sizeof zero), 0);
  EXPECT_EQ(d->lights.m_nextLightIndex, 0u);
  EXPECT_EQ(d->textures.m_defaultMipLevels, 1);
  EXPECT_EQ(d->textures.m_textureFilter, TextureFilter::Default);
  EXPECT_EQ(d->renderStates.m_zBias, 0);
  EXPECT_EQ(d->projection.m_projectCapacity, 0u);
  EXPECT_EQ(d->renderStates.m_textureAddressMode, TextureAddressMode::Wrap);
  EXPECT_EQ(d->renderStates.m_shadeMode, ShadeMode::Gouraud);
  EXPECT_EQ(d->renderStates.m_fillMode, FillMode::Solid);
  EXPECT_EQ(d->renderStates.m_cullMode, CullMode::CounterClockwise);
  EXPECT_EQ(d->fog.m_fogParameters.start, 1.0f);
  EXPECT_EQ(d->fog.m_fogParameters.end, 100.0f);
  EXPECT_EQ(d->fog.m_fogParameters.red + d->fog.m_fogParameters.green + d->fog.m_fogParameters.blue, 0.0f);
  EXPECT_EQ(d->renderStates.m_specularEnabled, 0);
  EXPECT_EQ(d->fog.m_fogEnabled, 0);
  EXPECT_EQ(d->renderStates.m_ditherEnabled, 1);
  EXPECT_EQ(d->renderStates.m_perspectiveCorrection, 1);
  EXPECT_EQ(d->renderStates.m_colorKeyEnabled, 0);
  EXPECT_EQ(d->renderStates.m_alphaBlendEnabled, 0);
  EXPECT_EQ(d->lights.m_ambientEnabled, 1);
  EXPECT_EQ(d->lights.m_ambientColor, 0u);
  EXPECT_TRUE(d->textures.m_textureFilterStale);
  // Both rectangles start inside out: left and top are 0x70000000 and right and bottom its
  // negative, so left is greater than right and no point lies within.
  for (const RECT* rect : {&d->display.m_renderRect, &d->presentation.m_windowRect}) {
    EXPECT_EQ(rect->left, 1879048192);
    EXPECT_EQ(rect->top, 1879048192);
    EXPECT_EQ(rect->right, -1879048192);
    EXPECT_EQ(rect->bottom, -1879048192);
  }
  const ViewportDesc zeroViewport{};
  EXPECT_EQ(std::memcmp(&d->transforms.m_viewport, &zeroViewport, sizeof zeroViewport), 0);
  EXPECT_EQ(d->transforms.m_nearPlane, 1.0f);
  EXPECT_EQ(d->transforms.m_defaultFarPlane, 400.0f);
  EXPECT_FALSE(d->transforms.m_worldSent);
  EXPECT_FALSE(d->transforms.m_localMatrixEnabled);
  EXPECT_EQ(d->renderStates.m_zBufferEnabled, 1);
  EXPECT_EQ(d->renderStates.m_zWriteEnabled, 1);
  EXPECT_EQ(d->renderStates.m_blendMode, BlendMode::Alpha);
  EXPECT_FALSE(d->transforms.m_frustumPlanesEnabled);
  EXPECT_EQ(d->renderStates.m_stencilEnabled, 0);
  EXPECT_EQ(d->renderStates.m_stencilBitDepth, 0u);
  // These are the values before start-up. Applying the initial state later replaces the mask of
  // all ones by 0, which initial_state_test.cpp checks.
  const StencilParameters stencil = d->renderStates.m_stencilParameters;
  EXPECT_EQ(stencil.function, CompareFunction::Always);
  EXPECT_EQ(stencil.mask, 0xFFFFFFFFu);
  EXPECT_EQ(stencil.reference, 0u);
  for (StencilOperation operation : {stencil.failOperation, stencil.zFailOperation, stencil.passOperation})
    EXPECT_EQ(operation, StencilOperation::Keep);
  EXPECT_EQ(d->renderStates.m_alphaTestEnabled, 0);
  EXPECT_EQ(d->renderStates.m_alphaReference, 1.0f);
  EXPECT_EQ(d->renderStates.m_alphaFunction, CompareFunction::Always);
  EXPECT_EQ(d->transforms.m_blendMatrixCount, 0);
  EXPECT_EQ(d->renderStates.m_antialiasEnabled, 0);
  EXPECT_FALSE(d->display.m_started);
  // Direct3D 7's filter values begin at 1, so -1 equals none of them.
  EXPECT_EQ(d->textures.m_magFilterState, -1);
  EXPECT_EQ(d->textures.m_minFilterState, -1);
  EXPECT_EQ(d->textures.m_mipFilterState, -1);
  EXPECT_TRUE(d->renderStates.m_lightingEnabled);
  // Surfaces count as lost from the beginning, as none has been created yet.
  EXPECT_TRUE(d->presentation.m_surfacesLost);
  EXPECT_FALSE(d->vertexBuffers.m_hardwareTransform);
  EXPECT_EQ(d->presentation.m_clipperCount, 0);
  EXPECT_EQ(d->renderStates.m_vsyncEnabled, 1);
  // Both results count as out of date before anything has been computed.
  EXPECT_TRUE(d->transforms.m_objectToCameraStale);
  EXPECT_TRUE(d->transforms.m_screenTransformStale);
}

TEST_F(ModuleTest, ConstructionListsModesThroughATemporaryDirectDraw) {
  CreateDevice(0);
  // QueryInterface adds a second reference to the same object, so the first Release answers 1 and
  // the second 0, which destroys it.
  EXPECT_TRUE(test::TraceHasInOrder({"DirectDrawCreate(guid=null", ".QueryInterface(iid=IID_IDirectDraw7",
                                     ".EnumDisplayModes(flags=0", ".Release() -> 1", ".Release() -> 0"}));
  // The device is still alive here; it keeps the mode lists but not the DirectDraw object they
  // came from.
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
}

TEST_F(ModuleTest, AdapterListHoldsEveryModeDeeperThan8BitsInDriverOrder) {
  soft::Machine machine = soft::DefaultMachine();
  soft::AdapterSpec& adapter = machine.adapters[0];
  // The order is mixed on purpose, with 1600 before 640 and one mode given twice: sorting or
  // merging would change the entries checked below. Only the 8-bit mode may drop out, leaving four
  // of five.
  adapter.displayModes = {soft::MakeDisplayMode(640, 480, 8),    soft::MakeDisplayMode(1600, 1200, 32),
                          soft::MakeDisplayMode(640, 480, 16),   soft::MakeDisplayMode(640, 480, 16),
                          soft::MakeDisplayMode(2048, 1536, 32)};
  // The new machine must be loaded before the device is created, because construction is what
  // lists the modes.
  Load(machine);
  CGFXD3DDevice* device = CreateDevice(0);
  const DisplayModeList* modes = device->GetDisplayModes();
  ASSERT_EQ(modes->count, 4) << "no depth, width or memory test; duplicates kept";
  EXPECT_EQ(modes->entries[0].width, 1600u);
  EXPECT_EQ(modes->entries[1].bitsPerPixel, 16u);
  EXPECT_EQ(modes->entries[2].bitsPerPixel, 16u);
  EXPECT_EQ(modes->entries[3].width, 2048u);
  // Green in a 5-6-5 pixel: six bits, 5 to 10.
  EXPECT_EQ(modes->entries[1].greenMask, 0x07E0u);
  EXPECT_EQ(device->GetDisplayModes(), modes) << "the same list object on every call";
}

TEST_F(ModuleTest, DeviceListIsTheChosenDevicesList) {
  CGFXD3DDevice* device = CreateDevice(0);
  DisplayModeList* modes = device->GetDeviceDisplayModes();
  // The addresses are compared, so the device must hand out the table's own list and not a copy.
  EXPECT_EQ(modes, &AdapterTable[0].devices[1].modes) << "the T&L HAL device's list";
  // An empty list would let the loop below pass without checking anything.
  ASSERT_GT(modes->count, 0);
  for (int32_t i = 0; i < modes->count; ++i) {
    EXPECT_GT(modes->entries[i].bitsPerPixel, 8u);
    // The adapter's list has no such bound: the test above keeps a mode 2048 wide.
    EXPECT_LE(modes->entries[i].width, 1280u);
  }
}

TEST_F(ModuleTest, AdapterWithoutAcceptedDeviceGivesAnEmptyDeviceList) {
  soft::Machine machine = soft::DefaultMachine();
  machine.adapters[0].devices.clear();
  Load(machine);
  CGFXD3DDevice* device = CreateDevice(0);
  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  // The list object exists even without a device; its count of 0 is what tells a caller that there
  // is nothing to read, since entries is null.
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes->count, 0);
  EXPECT_EQ(modes->entries, nullptr);
  EXPECT_EQ(device->GetTextureMemory(true), 0u);
}

TEST_F(ModuleTest, AdapterOfOnly8BitModesGivesAnEmptyList) {
  soft::Machine machine = soft::DefaultMachine();
  // Eight bits is the boundary itself, and a mode must be deeper than that to be listed.
  machine.adapters[0].displayModes = {soft::MakeDisplayMode(640, 480, 8), soft::MakeDisplayMode(800, 600, 8)};
  Load(machine);
  EXPECT_EQ(CreateDevice(0)->GetDisplayModes()->count, 0);
}

TEST_F(ModuleTest, DeviceIsBuiltEvenWhenDirectDrawCannotBeMade) {
  // Each step of the mode listing fails in turn. Construction must go on with an empty list, and
  // an interface obtained before the failing step must still be released.
  for (const char* method : {"DirectDrawCreate", "IDirectDraw::QueryInterface", "IDirectDraw7::EnumDisplayModes"}) {
    SCOPED_TRACE(method);
    soft::FailCall(method, 1, DDERR_GENERIC);
    CGFXD3DDevice* device = CreateDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetDisplayModes()->count, 0);
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    // The device goes before the next round creates another, and the fault is cleared so that it
    // cannot reach into that round.
    DestroyDevice();
    soft::ClearFaults();
  }
}

TEST_F(ModuleTest, ExhaustedHeapDuringConstruction) {
  struct Case {
    int failingAllocation;
    const char* message;  // null: CrearDevice answers null
  };
  // The failing allocation decides the outcome: the first gives a null device, while the later
  // ones listed throw, with a message naming the allocation routine that failed.
  const Case cases[] = {{1, nullptr}, {2, "MemAllocFun"}, {3, "ResizeMemFun"}, {5, "ResizeMemFun"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingAllocation);
    soft::FailAllocation(c.failingAllocation);
    if (c.message == nullptr) {
      EXPECT_EQ(CrearDevice(0), nullptr);
    } else {
      try {
        CGFXDevice* device = CrearDevice(0);
        ADD_FAILURE() << "no exception";
        // Should nothing be thrown, the device is destroyed here so that it does not upset the
        // heap count below as well.
        DestruirDevice(&device);
      } catch (const CGFXException& failure) {
        EXPECT_EQ(failure.code, -65534);
        EXPECT_STREQ(failure.message, c.message);
      }
    }
    soft::ClearFaults();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    // This holds after a null answer and after an exception alike, although the caller never got a
    // pointer it could destroy.
    EXPECT_EQ(soft::LiveHeapBlocks(), heapBlocksAtStart_) << "the partly built device must free everything";
  }
}

TEST_F(ModuleTest, DestructionFreesTheListsAndClearsTheEnginesPointer) {
  CreateDevice(0);
  ASSERT_NE(device_, nullptr);
  // Shows that the device does hold heap blocks, without which the equal count after destruction
  // would prove nothing.
  EXPECT_GT(soft::LiveHeapBlocks(), heapBlocksAtStart_);
  DestroyDevice();
  EXPECT_EQ(device_, nullptr);
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBlocksAtStart_);
  // Leaves in the trace just what the second destruction does, with device_ already null.
  soft::ClearTrace();
  DestruirDevice(&device_);
  EXPECT_EQ(device_, nullptr);
  EXPECT_TRUE(soft::TraceLines().empty()) << "destroying nothing touches no platform object";
  // A null address must be accepted too; the check is that the call returns.
  DestruirDevice(nullptr);
}

TEST_F(ModuleTest, QueriesBeforeStartUp) {
  CGFXD3DDevice* device = CreateDevice(0);
  EXPECT_FALSE(device->IsStarted());
  const uint32_t measured = AdapterTable[0].devices[1].textureMemory;
  EXPECT_EQ(measured, soft::DefaultMachine().adapters[0].memory.textureTotal);
  EXPECT_EQ(device->GetTextureMemory(true), measured);
  // Before start-up the argument makes no difference: both answers are the amount measured for the
  // adapter's device.
  EXPECT_EQ(device->GetTextureMemory(false), measured);
  for (auto query : {&CGFXDevice::GetSurfaceInfoA, &CGFXDevice::GetSurfaceInfoB, &CGFXDevice::GetSurfaceInfoC}) {
    SurfaceInfo info;
    // Filled with 0xEE first, so the zeros found below must have been written by the query.
    std::memset(&info, 0xEE, sizeof info);
    // Each query returns the pointer it was given, and before start-up it clears the whole
    // structure.
    EXPECT_EQ((device->*query)(&info), &info);
    for (uint32_t word : info.words) EXPECT_EQ(word, 0u);
  }
}

}  // namespace
