/*
 * Checks what DirectDraw and Direct3D list for adapters, devices and depth formats. Each
 * enumeration gets a callback and a list as its context pointer; the callback appends a copy of
 * what it is shown and cancels once the list has reached stopAfter. Tests then compare the list's
 * order, contents and length.
 */
#include <string>
#include <vector>

#include "tests/platform/platform_fixture.h"

namespace {

using EnumerationTest = PlatformTest;

struct ReportedAdapter {
  // Kept apart from guid because the primary adapter comes with a null pointer, which is stored as
  // an all-zero GUID.
  bool hasGuid;
  GUID guid;
  std::string description;
};

struct AdapterList {
  std::vector<ReportedAdapter> adapters;
  // Far above what these tests enumerate, so a list cancels only when a test sets a lower number.
  std::size_t stopAfter = 100;
};

BOOL WINAPI CollectAdapter(GUID* guid, LPSTR description, LPSTR, LPVOID context, HMONITOR) {
  auto* list = static_cast<AdapterList*>(context);
  // The description becomes a std::string here, so the list does not depend on the callback's
  // pointer later. The GUID is read only when there is one.
  list->adapters.push_back({guid != nullptr, guid ? *guid : GUID{}, description});
  // The entry is added before the comparison, so stopAfter = 1 collects exactly one and then
  // cancels.
  return list->adapters.size() < list->stopAfter ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

TEST_F(EnumerationTest, AdaptersInOrderWithThePrimaryWithoutGuid) {
  soft::SetMachine(TwoAdapterMachine());
  AdapterList list;
  // The same machine lists both adapters with flags 7 and only the primary with flags 0, as the
  // next test shows.
  ASSERT_EQ(DirectDrawEnumerateExA(CollectAdapter, &list, 7), DD_OK);
  ASSERT_EQ(list.adapters.size(), 2u);
  EXPECT_FALSE(list.adapters[0].hasGuid);
  EXPECT_EQ(list.adapters[0].description, "Primary Display Driver");
  EXPECT_TRUE(list.adapters[1].hasGuid);
  EXPECT_TRUE(list.adapters[1].guid == kSecondAdapterGuid);
  EXPECT_EQ(list.adapters[1].description, "Second Card");
}

TEST_F(EnumerationTest, CancelStopsAndWithoutSecondaryFlagsOnlyThePrimaryIsListed) {
  soft::SetMachine(TwoAdapterMachine());
  AdapterList cancelled{{}, 1};
  // Cancelling is not an error: the enumeration still answers DD_OK.
  EXPECT_EQ(DirectDrawEnumerateExA(CollectAdapter, &cancelled, 7), DD_OK);
  EXPECT_EQ(cancelled.adapters.size(), 1u);

  AdapterList primaryOnly;
  EXPECT_EQ(DirectDrawEnumerateExA(CollectAdapter, &primaryOnly, 0), DD_OK);
  ASSERT_EQ(primaryOnly.adapters.size(), 1u);
  EXPECT_FALSE(primaryOnly.adapters[0].hasGuid);
}

struct DeviceList {
  std::vector<std::string> names;
  std::vector<D3DDEVICEDESC7> descs;
  std::size_t stopAfter = 100;
};

HRESULT WINAPI CollectDevice(LPSTR, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context) {
  auto* list = static_cast<DeviceList*>(context);
  list->names.push_back(name);
  // Copied before the line below clears the field, so the list keeps the capabilities as reported.
  list->descs.push_back(*desc);
  desc->dwDevCaps = 0;  // must not reach the driver's own description
  return list->names.size() < list->stopAfter ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

TEST_F(EnumerationTest, DevicesInDriverOrderEachACopy) {
  IDirectDraw7* directDraw = CreateDirectDraw7();
  IDirect3D7* direct3d = nullptr;
  ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3d)), S_OK);

  // The first pass overwrites the description it is shown; the second shows whether that change
  // reached the driver's data, so the descriptions are checked there.
  DeviceList first, second, cancelled{{}, {}, 1};
  EXPECT_EQ(direct3d->EnumDevices(CollectDevice, &first), D3D_OK);
  EXPECT_EQ(direct3d->EnumDevices(CollectDevice, &second), D3D_OK);
  EXPECT_EQ(direct3d->EnumDevices(CollectDevice, &cancelled), D3D_OK);

  EXPECT_EQ(first.names, (std::vector<std::string>{"Direct3D HAL", "Direct3D T&L HAL"}));
  // Fatal, since the checks below index both entries.
  ASSERT_EQ(second.descs.size(), 2u);
  EXPECT_TRUE(second.descs[0].deviceGUID == IID_IDirect3DHALDevice);
  EXPECT_TRUE(second.descs[1].deviceGUID == IID_IDirect3DTnLHalDevice);
  EXPECT_TRUE(second.descs[0].dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) << "earlier callback wrote a copy";
  EXPECT_FALSE(second.descs[0].dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(second.descs[1].dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_EQ(cancelled.names.size(), 1u);

  // This fixture has no list of objects to release, so each test gives back its own references
  // before the check that nothing is left alive.
  direct3d->Release();
  directDraw->Release();
}

TEST_F(EnumerationTest, DepthFormatsOfADeviceInDriverOrder) {
  IDirectDraw7* directDraw = CreateDirectDraw7();
  IDirect3D7* direct3d = nullptr;
  directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3d));

  FormatList all;
  ASSERT_EQ(direct3d->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, CollectFormat, &all), D3D_OK);
  ASSERT_EQ(all.formats.size(), 3u);
  struct Expected {
    DWORD flags, totalBits, stencilBits;
  };
  // The bit depth includes the stencil: 32 bits with 8 of stencil leave 24 for depth. The order is
  // part of the expectation.
  const Expected expected[] = {{DDPF_ZBUFFER, 16, 0},
                               {DDPF_ZBUFFER | DDPF_STENCILBUFFER, 32, 8},
                               {DDPF_ZBUFFER, 32, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all.formats[i].dwSize, sizeof(DDPIXELFORMAT));
    EXPECT_EQ(all.formats[i].dwFlags, expected[i].flags);
    EXPECT_EQ(all.formats[i].dwZBufferBitDepth, expected[i].totalBits);
    EXPECT_EQ(all.formats[i].dwStencilBitDepth, expected[i].stencilBits);
  }

  // Stops after the first format, again with a successful answer.
  FormatList first{{}, 1};
  EXPECT_EQ(direct3d->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &first), D3D_OK);
  EXPECT_EQ(first.formats.size(), 1u);

  FormatList none;
  // The reference device is not among the devices listed above, so the call is refused and the
  // callback never runs.
  EXPECT_EQ(direct3d->EnumZBufferFormats(IID_IDirect3DRefDevice, CollectFormat, &none),
            DDERR_INVALIDPARAMS);
  EXPECT_TRUE(none.formats.empty());

  direct3d->Release();
  directDraw->Release();
}

}  // namespace
