// The machine the platform pretends to be: its adapters as data, the default
// card, and what changes on them while the machine runs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/soft/core/com_object.h"
#include "platform/soft/core/machine_state.h"

namespace soft {
namespace {

constexpr DWORD kMiB = 1024 * 1024;

// The two vectors run in parallel: runtime[i] belongs to machine.adapters[i], so one adapter index
// serves both.
struct MachineState {
  Machine machine;
  std::vector<AdapterRuntime> runtime;
};

// Rebuilds the runtime list to match the adapters, each starting in its desktop mode with no
// exclusive holder. The members not listed take their defaults: no screen memory and no video
// memory in use.
void ResetRuntime(MachineState& state) {
  state.runtime.clear();
  for (const AdapterSpec& adapter : state.machine.adapters)
    state.runtime.push_back(AdapterRuntime{adapter.desktopMode, false, nullptr});
}

// Built on first use, so that a library asking for adapters from its own
// static constructors finds the machine ready; never destroyed.
MachineState& State() {
  // ResetRuntime takes the state as an argument so that it can run here; calling State() inside
  // its own initialiser would re-enter it.
  static MachineState& state = []() -> MachineState& {
    auto* fresh = new MachineState{DefaultMachine(), {}};
    ResetRuntime(*fresh);
    return *fresh;
  }();
  return state;
}

// Starts every pixel format with its size and flags set and all else zero, so the makers below
// fill in only the fields their kind of format uses.
DDPIXELFORMAT EmptyFormat(DWORD flags) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof(DDPIXELFORMAT);
  format.dwFlags = flags;
  return format;
}

// Ends the process. The report, when there is one, follows the reason on its own lines.
[[noreturn]] void RefuseMachine(const char* reason, const std::string& report = "") {
  std::fprintf(stderr, "soft platform: SetMachine %s\n%s", reason, report.c_str());
  std::abort();
}

// DirectDraw names the primary adapter by a null GUID and every other one by
// its own: two primaries, or two adapters with one GUID, cannot be told apart.
void CheckAdaptersCanBeNamed(const Machine& machine) {
  const auto& adapters = machine.adapters;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    // Starting at i + 1 compares each pair once and never an adapter with itself.
    for (std::size_t j = i + 1; j < adapters.size(); ++j) {
      if (adapters[i].primary && adapters[j].primary)
        RefuseMachine("given more than one primary adapter");
      // A primary adapter's own GUID is left out of the comparison, since lookup never uses it.
      if (!adapters[i].primary && !adapters[j].primary && adapters[i].guid == adapters[j].guid)
        RefuseMachine("given two adapters with the same GUID");
    }
  }
}

}  // namespace

DDSURFACEDESC2 MakeDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) {
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof(DDSURFACEDESC2);
  mode.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
  mode.dwWidth = width;
  mode.dwHeight = height;
  // Bits are rounded up to whole bytes, with no padding at the end of a row: at width 1024, 8 bits
  // give a pitch of 1024, 16 bits 2048 and 32 bits 4096.
  mode.lPitch = static_cast<LONG>(width * ((bitsPerPixel + 7) / 8));
  mode.dwRefreshRate = 0;  // the adapter's default rate
  switch (bitsPerPixel) {
    case 8:
      mode.ddpfPixelFormat = MakePaletteFormat();
      break;
    case 16:
      mode.ddpfPixelFormat = MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F, 0);
      break;
    // Depths other than 8 and 16 share the same colour masks. At 32 bits the top byte belongs to
    // no mask, and the zero alpha mask leaves the format without an alpha flag.
    default:
      mode.ddpfPixelFormat = MakeRgbFormat(bitsPerPixel, 0xFF0000, 0x00FF00, 0x0000FF, 0);
      break;
  }
  return mode;
}

// Drivers count the stencil bits in dwZBufferBitDepth: 24-bit depth with
// 8-bit stencil reads 32 bits, with the depth in the low 24.
DDPIXELFORMAT MakeDepthFormat(DWORD depthBits, DWORD stencilBits) {
  DDPIXELFORMAT format = EmptyFormat(DDPF_ZBUFFER | (stencilBits != 0 ? DDPF_STENCILBUFFER : 0));
  format.dwZBufferBitDepth = depthBits + stencilBits;
  format.dwStencilBitDepth = stencilBits;
  // Shifting a 32-bit value by 32 is undefined, so full depth gets its mask directly. Depth 24
  // gives 0x00FFFFFF and depth 16 gives 0xFFFF.
  format.dwZBitMask = depthBits >= 32 ? 0xFFFFFFFF : (DWORD{1} << depthBits) - 1;
  // The stencil sits just above the depth: 24 and 8 bits give 0xFF000000. A non-zero stencil
  // therefore needs depthBits below 32, or the shift is undefined.
  format.dwStencilBitMask = stencilBits == 0 ? 0 : ((DWORD{1} << stencilBits) - 1) << depthBits;
  return format;
}

DDPIXELFORMAT MakeRgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha) {
  // A zero alpha mask means the format has no alpha, and the flag follows from it, so the two
  // cannot disagree.
  DDPIXELFORMAT format = EmptyFormat(DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0));
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

DDPIXELFORMAT MakePaletteFormat() {
  // The colour masks stay zero because a pixel holds a palette index, not colour bits.
  DDPIXELFORMAT format = EmptyFormat(DDPF_RGB | DDPF_PALETTEINDEXED8);
  format.dwRGBBitCount = 8;
  return format;
}

DDPIXELFORMAT MakeFourCCFormat(DWORD fourCC) {
  DDPIXELFORMAT format = EmptyFormat(DDPF_FOURCC);
  format.dwFourCC = fourCC;
  return format;
}

Machine DefaultMachine() {
  AdapterSpec adapter;
  adapter.primary = true;
  adapter.description = "Primary Display Driver";
  adapter.name = "display";
  adapter.caps = DDCAPS_3D | DDCAPS_BLT | DDCAPS_BLTSTRETCH | DDCAPS_BLTCOLORFILL |
                 DDCAPS_BLTDEPTHFILL | DDCAPS_COLORKEY | DDCAPS_COLORKEYHWASSIST | DDCAPS_GDI |
                 DDCAPS_PALETTE | DDCAPS_CANCLIP | DDCAPS_CANCLIPSTRETCHED | DDCAPS_CANBLTSYSMEM;
  adapter.caps2 = DDCAPS2_CANRENDERWINDOWED | DDCAPS2_PRIMARYGAMMA | DDCAPS2_CANCALIBRATEGAMMA |
                  DDCAPS2_WIDESURFACES | DDCAPS2_NOPAGELOCKREQUIRED | DDCAPS2_FLIPNOVSYNC |
                  DDCAPS2_FLIPINTERVAL | DDCAPS2_CANMANAGETEXTURE;
  adapter.desktopMode = MakeDisplayMode(1024, 768, 32);
  // The desktop's primary surface occupies part of video memory.
  const DWORD desktopBytes = 1024 * 768 * 4;
  // The desktop takes 1024 * 768 * 4 = 3145728 bytes, exactly 3 MiB, which leaves 53 of 56 MiB and
  // 61 of 64 MiB free.
  adapter.memory = VideoMemory{56 * kMiB, 56 * kMiB - desktopBytes, 64 * kMiB,
                               64 * kMiB - desktopBytes};
  // Six sizes at three depths make 18 modes, grouped by size with the depths rising. The desktop
  // mode is among them.
  const DWORD sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}};
  for (const auto& size : sizes)
    for (DWORD bits : {8u, 16u, 32u}) adapter.displayModes.push_back(MakeDisplayMode(size[0], size[1], bits));
  adapter.devices = {MakeHalDevice(), MakeTnLHalDevice()};
  return Machine{{adapter}};
}

void SetMachine(const Machine& machine) {
  // Numbering restarts below, so an object still alive could end up sharing its name with a new
  // one. The report lists what has to be released.
  if (LiveObjectCount() != 0)
    RefuseMachine("while platform objects are alive; release them first:", LiveObjectReport());
  CheckAdaptersCanBeNamed(machine);
  MachineState& state = State();
  // The machine must be stored before ResetRuntime, which reads its adapters. References obtained
  // earlier from Adapter or RuntimeOf must not be used after this.
  state.machine = machine;
  ResetRuntime(state);
  ResetObjectNumbering();
}

const Machine& CurrentMachine() { return State().machine; }

int FindAdapter(const GUID* guid) {
  const auto& adapters = State().machine.adapters;
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    // Null matches only the primary adapter, and a GUID matches only the others: passing the
    // primary's own GUID does not find it.
    if (guid == nullptr ? adapters[i].primary : !adapters[i].primary && adapters[i].guid == *guid)
      return static_cast<int>(i);
  }
  return -1;
}

// The index is range-checked, so passing on the -1 of a failed FindAdapter throws
// std::out_of_range instead of reading outside the vector. RuntimeOf behaves the same way.
const AdapterSpec& Adapter(int index) { return State().machine.adapters.at(index); }

AdapterRuntime& RuntimeOf(int index) { return State().runtime.at(index); }

// Returns a snapshot by value; later mode changes do not show in it.
DisplayState CurrentDisplay(int adapterIndex) {
  const AdapterRuntime& runtime = RuntimeOf(adapterIndex);
  return DisplayState{runtime.displayMode.dwWidth, runtime.displayMode.dwHeight,
                      runtime.displayMode.ddpfPixelFormat.dwRGBBitCount, runtime.exclusive,
                      runtime.cooperativeWindow};
}

}  // namespace soft
