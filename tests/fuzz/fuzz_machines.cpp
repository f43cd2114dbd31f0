#include "tests/fuzz/fuzz_machines.h"

#include <iterator>

namespace fuzz {
namespace {

constexpr DWORD kMiB = 1024 * 1024;

// Small modes first, in the driver's ascending order, before the default
// card's own; 8-bit modes are among them so that the lists skip them.
soft::Machine SmallModes() {
  soft::Machine machine = soft::DefaultMachine();
  soft::AdapterSpec& adapter = machine.adapters[0];
  std::vector<DDSURFACEDESC2> modes;
  for (const DWORD size : {64u, 128u, 160u})
    for (DWORD bits : {8u, 16u, 32u}) modes.push_back(soft::MakeDisplayMode(size, size * 3 / 4, bits));
  modes.insert(modes.end(), adapter.displayModes.begin(), adapter.displayModes.end());
  adapter.displayModes = modes;
  return machine;
}

// The rasterizing HAL alone: vertex buffers live in system memory, unlisted.
soft::Machine HalOnly() {
  soft::Machine machine = SmallModes();
  machine.adapters[0].devices = {soft::MakeHalDevice()};
  return machine;
}

// The transform-and-lighting device alone: every buffer has a system copy.
soft::Machine TnLHalOnly() {
  soft::Machine machine = SmallModes();
  machine.adapters[0].devices = {soft::MakeTnLHalDevice()};
  return machine;
}

// No stencil anywhere: neither the 3D devices nor their depth formats.
soft::Machine NoStencil() {
  soft::Machine machine = SmallModes();
  for (soft::DeviceSpec3D& device : machine.adapters[0].devices) {
    device.desc.dwStencilCaps = 0;
    device.zBufferFormats = {soft::MakeDepthFormat(16, 0), soft::MakeDepthFormat(32, 0)};
  }
  return machine;
}

// Little texture memory: no mipmap chains, and large textures refused.
soft::Machine ShortOfTextureMemory() {
  soft::Machine machine = SmallModes();
  machine.adapters[0].memory.textureTotal = 4 * kMiB;
  machine.adapters[0].memory.textureFree = 2 * kMiB;
  return machine;
}

// A driver that renders only full screen, without gamma: every start-up
// takes the display.
soft::Machine FullScreenOnly() {
  soft::Machine machine = SmallModes();
  machine.adapters[0].caps2 &= ~(DDCAPS2_CANRENDERWINDOWED | DDCAPS2_PRIMARYGAMMA | DDCAPS2_CANCALIBRATEGAMMA);
  return machine;
}

// A 16-bit desktop: 32-bit modes asked for in a window go full screen.
soft::Machine SixteenBitDesktop() {
  soft::Machine machine = SmallModes();
  machine.adapters[0].desktopMode = soft::MakeDisplayMode(1024, 768, 16);
  return machine;
}

// Point sampling only: no filter level above 0 and no mipmaps.
soft::Machine NoFiltering() {
  soft::Machine machine = SmallModes();
  for (soft::DeviceSpec3D& device : machine.adapters[0].devices)
    device.desc.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST;
  return machine;
}

}  // namespace

const FuzzMachine kFuzzMachines[] = {
    {"small modes", SmallModes},
    {"HAL only", HalOnly},
    {"T&L HAL only", TnLHalOnly},
    {"no stencil", NoStencil},
    {"short of texture memory", ShortOfTextureMemory},
    {"full screen only", FullScreenOnly},
    {"16-bit desktop", SixteenBitDesktop},
    {"no filtering", NoFiltering},
};
const std::size_t kFuzzMachineCount = std::size(kFuzzMachines);

}  // namespace fuzz
