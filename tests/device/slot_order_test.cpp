// The engine calls the device by slot number, so the position of every
// operation in the virtual table is the binary contract. The positions are
// read from the compiler's own pointers to members (the Itanium C++ ABI
// stores 1 + the table offset in bytes for a virtual function), so a
// reordered or inserted declaration cannot slip through.
#include <gtest/gtest.h>

#include <cstring>

#include "device/d3d_device.h"

namespace {

// One row of the slot table. The pointer to member is wrapped in a function because each operation
// has its own signature and therefore its own member pointer type. A function returning a plain
// number lets all rows share one array.
struct SlotCase {
  const char* name;
  std::ptrdiff_t (*slotOf)();
  int expectedSlot;
};

// Turns a pointer to a member function into its index in the virtual table, or -1 if the function
// is not virtual. It reads the pointer's stored form and calls nothing, so no device object is
// needed.
template <typename Member>
std::ptrdiff_t SlotOf(Member member) {
  // The ABI stores two words, the function entry and an adjustment for the this pointer. A
  // compiler with another layout stops here at build time instead of yielding meaningless slot
  // numbers.
  static_assert(sizeof member == 2 * sizeof(std::ptrdiff_t), "Itanium pointer to member function");
  std::ptrdiff_t words[2];
  // A member pointer cannot be cast to an integer, so its bytes are copied out. Only the first
  // word is used afterwards.
  std::memcpy(words, &member, sizeof words);
  // A virtual function is stored as 1 plus a multiple of the pointer size, which is odd, while a
  // non-virtual one is stored as its even address. The -1 matches no row, so an operation that
  // lost its virtual keyword fails the test.
  if ((words[0] & 1) == 0) return -1;  // not virtual
  // With 8-byte pointers, a stored 1 gives slot 0, 9 gives slot 1 and 17 gives (17 - 1) / 8 = 2,
  // the slot expected of Shutdown.
  return (words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Builds a row whose printed name and tested member come from the same token, so the two cannot
// drift apart. The lambda captures nothing and so converts to the plain function pointer in
// SlotCase. The name must not be overloaded, or the template could not deduce which member is
// meant.
#define SLOT(name, slot) SlotCase{#name, [] { return SlotOf(&CGFXDevice::name); }, slot}

// The rows run from slot 0 to slot 172 without gaps. The last one names the concrete class, whose
// own operation follows directly after the interface's last slot, 171. Since callers use the
// numbers, a change here is a change of the contract and not just of a test.
const SlotCase kEngineSlots[] = {
    SlotCase{"DeletingDestructor", [] { return SlotOf(&CGFXDevice::DeletingDestructor); }, 0},
    SLOT(Configure, 1),
    SLOT(Shutdown, 2),
    SLOT(RecreateWindowSurfaces, 3),
    SLOT(ReleaseDisplayResources, 4),
    SLOT(IsStarted, 5),
    SLOT(GetTextureMemory, 6),
    SLOT(SetWindow, 7),
    SLOT(GetDisplayModes, 8),
    SLOT(GetDeviceDisplayModes, 9),
    SLOT(StartDevice, 10),
    SLOT(StartDeviceWithMode, 11),
    SLOT(SetFullScreen, 12),
    SLOT(SwitchMode, 13),
    SLOT(GetCurrentDisplayMode, 14),
    SLOT(PresentRect, 15),
    SLOT(Present, 16),
    SLOT(SetWindowClipper, 17),
    SLOT(GetSurfaceDC, 18),
    SLOT(ReleaseSurfaceDC, 19),
    SLOT(CheckSurfacesLost, 20),
    SLOT(GetBackBufferTexture, 21),
    SLOT(CreateImageSurface, 22),
    SLOT(IsSurfaceOptionSupported, 23),
    SLOT(DestroyTexture, 24),
    SLOT(GetTextureDesc, 25),
    SLOT(LockAndDescribeTexture, 26),
    SLOT(LockTexture, 27),
    SLOT(UnlockTexture, 28),
    SLOT(SetTexturePalette, 29),
    SLOT(UpdateTexturePalette, 30),
    SLOT(IgnoreSurfaceRequest, 31),
    SLOT(GetSurfaceInfoA, 32),
    SLOT(GetSurfaceInfoB, 33),
    SLOT(GetSurfaceInfoC, 34),
    SLOT(BlitTexture, 35),
    SLOT(StretchBlitTexture, 36),
    SLOT(SetLocalMatrixEnabled, 37),
    SLOT(IsLocalMatrixEnabled, 38),
    SLOT(ApplyWorldTransforms, 39),
    SLOT(SetMatrix, 40),
    SLOT(GetMatrix, 41),
    SLOT(GetFrustumPlanes, 42),
    SLOT(SetFrustumPlanesEnabled, 43),
    SLOT(GetObjectToCameraMatrix, 44),
    SLOT(SetCamera, 45),
    SLOT(ProjectPoints, 46),
    SLOT(DrawIndexedVertexBuffer, 47),
    SLOT(DrawIndexedVertices, 48),
    SLOT(BeginFrame, 49),
    SLOT(IsFrameReady, 50),
    SLOT(EndFrame, 51),
    SLOT(ClearFrame, 52),
    SLOT(SetZFunction, 53),
    SLOT(EnableZBuffer, 54),
    SLOT(DisableZBuffer, 55),
    SLOT(IsZBufferEnabled, 56),
    SLOT(GetZBias, 57),
    SLOT(SetZBias, 58),
    SLOT(GetTextureFormats, 59),
    SLOT(CreateTexture, 60),
    SLOT(LockTextureLevel, 61),
    SLOT(GenerateMipLevels, 62),
    SLOT(BindTexture, 63),
    SLOT(PreloadTexture, 64),
    SLOT(SetTextureColorKey, 65),
    SLOT(GetBoundTexture, 66),
    SLOT(GetDefaultMipLevels, 67),
    SLOT(SetDefaultMipLevels, 68),
    SLOT(IsTextureFilterSupported, 69),
    SLOT(SetTextureFilter, 70),
    SLOT(GetTextureFilter, 71),
    SLOT(CreateVertexBufferWithData, 72),
    SLOT(CreateEmptyVertexBuffer, 73),
    SLOT(DestroyVertexBuffer, 74),
    SLOT(GetVertexBufferDesc, 75),
    SLOT(LockVertexBuffer, 76),
    SLOT(LockVertexBufferWriteOnly, 77),
    SLOT(UnlockVertexBuffer, 78),
    SLOT(OptimizeVertexBuffer, 79),
    SLOT(ProcessVertexBuffer, 80),
    SLOT(CreateMaterial, 81),
    SLOT(DestroyMaterial, 82),
    SLOT(UpdateMaterial, 83),
    SLOT(GetMaterialDesc, 84),
    SLOT(SelectMaterial, 85),
    SLOT(GetSelectedMaterial, 86),
    SLOT(SelectDefaultMaterial, 87),
    SLOT(SetAmbientEnabled, 88),
    SLOT(IsAmbientEnabled, 89),
    SLOT(SetAmbientColor, 90),
    SLOT(GetAmbientColor, 91),
    SLOT(CreateLight, 92),
    SLOT(DestroyLight, 93),
    SLOT(UpdateLight, 94),
    SLOT(GetLightDesc, 95),
    SLOT(SetLightEnabled, 96),
    SLOT(IsLightEnabled, 97),
    SLOT(IsLightTypeSupported, 98),
    SLOT(SetViewport, 99),
    SLOT(GetViewport, 100),
    SLOT(IsPerspectiveCorrectionEnabled, 101),
    SLOT(SetPerspectiveCorrectionEnabled, 102),
    SLOT(IsPerspectiveCorrectionSupported, 103),
    SLOT(IsColorKeyEnabled, 104),
    SLOT(SetColorKeyEnabled, 105),
    SLOT(IsColorKeySupported, 106),
    SLOT(IsAlphaBlendEnabled, 107),
    SLOT(SetAlphaBlendEnabled, 108),
    SLOT(IsAlphaBlendSupported, 109),
    SLOT(GetShadeMode, 110),
    SLOT(SetShadeMode, 111),
    SLOT(IsShadeModeSupported, 112),
    SLOT(IsDitherEnabled, 113),
    SLOT(SetDitherEnabled, 114),
    SLOT(IsDitherSupported, 115),
    SLOT(GetFillMode, 116),
    SLOT(SetFillMode, 117),
    SLOT(IsFillModeSupported, 118),
    SLOT(GetCullMode, 119),
    SLOT(SetCullMode, 120),
    SLOT(IsCullModeSupported, 121),
    SLOT(IsZWriteEnabled, 122),
    SLOT(SetZWriteEnabled, 123),
    SLOT(GetTextureAddressMode, 124),
    SLOT(SetTextureAddressMode, 125),
    SLOT(IsTextureAddressModeSupported, 126),
    SLOT(IsFogEnabled, 127),
    SLOT(SetFogEnabled, 128),
    SLOT(IsFogSupported, 129),
    SLOT(SetFogParameters, 130),
    SLOT(GetFogParameters, 131),
    SLOT(IsSpecularEnabled, 132),
    SLOT(SetSpecularEnabled, 133),
    SLOT(IsSpecularSupported, 134),
    SLOT(GetBlendMode, 135),
    SLOT(SetBlendMode, 136),
    SLOT(IsBlendModeSupported, 137),
    SLOT(FillTextureRect, 138),
    SLOT(IgnoreOptionA, 139),
    SLOT(IsOptionASupported, 140),
    SLOT(IsStencilEnabled, 141),
    SLOT(SetStencilEnabled, 142),
    SLOT(IsStencilSupported, 143),
    SLOT(GetStencilBitDepth, 144),
    SLOT(SetStencilParameters, 145),
    SLOT(GetStencilParameters, 146),
    SLOT(IsAlphaTestEnabled, 147),
    SLOT(SetAlphaTestEnabled, 148),
    SLOT(SetAlphaFunction, 149),
    SLOT(GetAlphaFunction, 150),
    SLOT(IsVertexBlendSupported, 151),
    SLOT(GetMaxBlendMatrices, 152),
    SLOT(SetBlendMatrix, 153),
    SLOT(GetBlendMatrix, 154),
    SLOT(SetBlendMatrixCount, 155),
    SLOT(GetBlendMatrixCount, 156),
    SLOT(IsAntialiasSupported, 157),
    SLOT(IsAntialiasEnabled, 158),
    SLOT(SetAntialiasEnabled, 159),
    SLOT(IgnoreOptionB, 160),
    SLOT(IsGammaSupported, 161),
    SLOT(IsGammaCalibrationSupported, 162),
    SLOT(SetGammaRamp, 163),
    SLOT(GetGammaRamp, 164),
    SLOT(GetViewTransform, 165),
    SLOT(GetProjectionTransform, 166),
    SLOT(GetScreenTransform, 167),
    SLOT(IsVSyncEnabled, 168),
    SLOT(SetVSyncEnabled, 169),
    SLOT(IsClippingEnabled, 170),
    SLOT(SetClippingEnabled, 171),
    SlotCase{"DrawTestQuad", [] { return SlotOf(&CGFXD3DDevice::DrawTestQuad); }, 172},
};

#undef SLOT

TEST(SlotOrderTest, EveryOperationSitsAtItsSlot) {
  // Slots 0 to 172 make 173 rows, so dropping or adding a row stops the build until this number is
  // changed too. An operation appended after the last slot moves none of the others and therefore
  // needs its own row to have its position held.
  static_assert(std::size(kEngineSlots) == 173);
  // The expectation does not stop the loop. A declaration inserted in the middle makes all later
  // rows fail, and the first name reported shows where the shift begins.
  for (const SlotCase& slot : kEngineSlots) EXPECT_EQ(slot.slotOf(), slot.expectedSlot) << slot.name;
}

TEST(SlotOrderTest, InterfaceHasNoDataAndNoHiddenDestructorSlots) {
  // A data member would enlarge the object beyond its table pointer and move whatever a derived
  // class places after it.
  static_assert(sizeof(CGFXDevice) == sizeof(void*), "the interface holds only its table pointer");
  // Under this ABI a virtual destructor fills two neighbouring slots, one that only destroys and
  // one that also frees. Placed ahead of the operations it would push Configure from slot 1 to
  // slot 3, so slot 0 is held by the ordinary virtual function DeletingDestructor instead.
  static_assert(!std::has_virtual_destructor_v<CGFXDevice>,
                "a compiler-made virtual destructor would take two slots");
}

}  // namespace
