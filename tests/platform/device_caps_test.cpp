// The capabilities the library asks of a 3D device come from the machine's
// device descriptions, so a test machine can take each one away: EnumDevices
// and GetCaps then answer the description without it.
#include <cstring>
#include <vector>

#include "tests/platform/device3d_fixture.h"

namespace {

using DeviceCapsTest = Device3DFixture;

// Copies each description into the vector passed as context and lets the enumeration run to its
// end; the two name strings are not used.
HRESULT WINAPI CollectDesc(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
  static_cast<std::vector<D3DDEVICEDESC7>*>(context)->push_back(*desc);
  return D3DENUMRET_OK;
}

// Compares whole descriptions, so a difference in a field other than the one being tested is
// caught too.
bool SameBits(const D3DDEVICEDESC7& a, const D3DDEVICEDESC7& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(DeviceCapsTest, EachCapabilityTheLibraryReadsCanBeTakenAway) {
  struct Case {
    const char* what;
    void (*takeAway)(D3DDEVICEDESC7&);
    bool (*has)(const D3DDEVICEDESC7&);
  };
  // Each row pairs a function that removes a capability with one that looks for it. Lambdas
  // without captures convert to the plain function pointers of Case. Wrapping the flag in DWORD
  // makes the complement an unsigned 32-bit mask that clears just that bit.
  const Case cases[] = {
      {"pre-transformed vertices (colour key, alpha blending)",
       [](D3DDEVICEDESC7& d) { d.dwDevCaps &= ~DWORD{D3DDEVCAPS_DRAWPRIMTLVERTEX}; },
       [](const D3DDEVICEDESC7& d) { return (d.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX) != 0; }},
      {"table fog", [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwRasterCaps &= ~DWORD{D3DPRASTERCAPS_FOGTABLE}; },
       [](const D3DDEVICEDESC7& d) { return (d.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0; }},
      {"order-independent anti-aliasing",
       [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwRasterCaps &= ~DWORD{D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT}; },
       [](const D3DDEVICEDESC7& d) {
         return (d.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT) != 0;
       }},
      {"stencil", [](D3DDEVICEDESC7& d) { d.dwStencilCaps = 0; },
       [](const D3DDEVICEDESC7& d) { return d.dwStencilCaps != 0; }},
      {"bilinear filtering",
       [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureFilterCaps &= ~DWORD{D3DPTFILTERCAPS_LINEAR}; },
       [](const D3DDEVICEDESC7& d) { return (d.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR) != 0; }},
      {"nearest mip level",
       [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureFilterCaps &= ~DWORD{D3DPTFILTERCAPS_MIPNEAREST}; },
       [](const D3DDEVICEDESC7& d) {
         return (d.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_MIPNEAREST) != 0;
       }},
      {"trilinear filtering",
       [](D3DDEVICEDESC7& d) { d.dpcTriCaps.dwTextureFilterCaps &= ~DWORD{D3DPTFILTERCAPS_LINEARMIPLINEAR}; },
       [](const D3DDEVICEDESC7& d) {
         return (d.dpcTriCaps.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEARMIPLINEAR) != 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a fresh default machine for each row, so one capability is missing at a time.
    soft::Machine machine = soft::DefaultMachine();
    for (soft::DeviceSpec3D& device : machine.adapters[0].devices) {
      // Removing something the default device never had would prove nothing, so its presence is
      // checked first.
      EXPECT_TRUE(c.has(device.desc)) << "the default " << device.name << " has it";
      c.takeAway(device.desc);
    }
    // The changed machine must be in use before the enumeration, which should then report its
    // descriptions.
    UseMachine(machine);
    std::vector<D3DDEVICEDESC7> enumerated;
    ASSERT_EQ(direct3d_->EnumDevices(CollectDesc, &enumerated), D3D_OK);
    const std::vector<soft::DeviceSpec3D>& devices = machine.adapters[0].devices;
    // The loop indexes both lists with i, so their sizes must agree; matching by position also
    // checks the order of the devices.
    ASSERT_EQ(enumerated.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
      SCOPED_TRACE(devices[i].name);
      EXPECT_FALSE(c.has(enumerated[i]));
      EXPECT_TRUE(SameBits(enumerated[i], devices[i].desc));
      // A device is created from each description, because GetCaps must give the same answer as
      // EnumDevices, bit for bit.
      IDirect3DDevice7* device = MakeDevice(MakeTarget(), devices[i].desc.deviceGUID);
      ASSERT_NE(device, nullptr);
      D3DDEVICEDESC7 caps{};
      ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
      EXPECT_TRUE(SameBits(caps, devices[i].desc));
    }
  }
}

}  // namespace
