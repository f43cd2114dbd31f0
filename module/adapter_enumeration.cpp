#include "module/adapter_enumeration.h"

#include "diagnostics/platform_calls.h"
#include "support/exception.h"

namespace {

// What the probe knows about the adapter being probed; all zero outside it.
struct ProbeState {
  IDirectDraw7* directDraw;
  IDirect3D7* direct3D;
  uint32_t textureMemoryTotal;
  uint32_t localVideoMemoryTotal;
  DWORD renderDepthMask;
  bool separateTextureMemory;
};

ProbeState probe{};

// Set when the heap ran out inside a callback. The callbacks run inside the
// platform's enumeration, which an exception must not cross, so they cancel
// the enumeration instead and the loader reports the failure.
bool outOfMemory = false;

// Runs a callback body, turning an exhausted heap into a cancelled
// enumeration (DDENUMRET_CANCEL and D3DENUMRET_CANCEL are both 0).
template <typename Body>
HRESULT Guarded(Body body) {
  if (outOfMemory) return DDENUMRET_CANCEL;
  try {
    return body();
  } catch (const CGFXException&) {
    outOfMemory = true;
    return DDENUMRET_CANCEL;
  }
}

constexpr uint32_t kMaxDeviceModeWidth = 1280;

struct DepthRequirement {
  DWORD bitsPerPixel;
  DWORD renderDepthBit;
};

// Colour depths that a device must name among its render depths.
constexpr DepthRequirement kRenderDepthRequirements[] = {
    {32, DDBD_32},
    {24, DDBD_24},
    {16, DDBD_16},
};

bool DeviceRendersAtDepth(DWORD bitsPerPixel, DWORD renderDepthMask) {
  for (const DepthRequirement& requirement : kRenderDepthRequirements)
    if (requirement.bitsPerPixel == bitsPerPixel) return (renderDepthMask & requirement.renderDepthBit) != 0;
  return true;
}

bool IsAcceptedDevice(const D3DDEVICEDESC7& desc) {
  if (desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) return true;
  return (desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && desc.deviceGUID != IID_IDirect3DRefDevice;
}

// Three buffers of the mode must fit strictly within the local video memory
// (half of it when the device keeps textures in a separate memory).
bool ModeFitsVideoMemory(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t localVideoMemory,
                         bool separateTextureMemory) {
  const uint32_t bytes = (width * height * bitsPerPixel) >> 3;
  const uint32_t need = 3 * bytes;
  const uint32_t budget = separateTextureMemory ? localVideoMemory >> 1 : localVideoMemory;
  return width <= kMaxDeviceModeWidth && need < budget;
}

HRESULT WINAPI DeviceModeCallback(LPDDSURFACEDESC2 mode, LPVOID context) {
  return Guarded([&] {
    DeviceRecord& device = *static_cast<DeviceRecord*>(context);
    const DWORD bitsPerPixel = mode->ddpfPixelFormat.dwRGBBitCount;
    if (bitsPerPixel <= 8) return HRESULT{DDENUMRET_OK};
    if (!DeviceRendersAtDepth(bitsPerPixel, probe.renderDepthMask)) return HRESULT{DDENUMRET_OK};
    device.textureMemory = probe.textureMemoryTotal;
    if (ModeFitsVideoMemory(mode->dwWidth, mode->dwHeight, bitsPerPixel, probe.localVideoMemoryTotal,
                            probe.separateTextureMemory))
      device.modes.Append(ToDisplayMode(*mode));
    return HRESULT{DDENUMRET_OK};
  });
}

HRESULT CALLBACK DeviceCallback(LPSTR deviceDescription, LPSTR /*deviceName*/, LPD3DDEVICEDESC7 desc,
                                LPVOID context) {
  return Guarded([&] {
    if (!IsAcceptedDevice(*desc)) return HRESULT{D3DENUMRET_OK};
    auto& devices = *static_cast<DynArray<DeviceRecord>*>(context);
    devices.SetSize(devices.count + 1);
    DeviceRecord& device = devices[devices.count - 1];
    device.deviceGuid = desc->deviceGUID;
    device.caps = *desc;

    probe.renderDepthMask = desc->dwDeviceRenderBitDepth;
    probe.separateTextureMemory = (desc->dwDevCaps & D3DDEVCAPS_SEPARATETEXTUREMEMORIES) != 0;
    CallSucceeded(probe.directDraw->EnumDisplayModes(0, nullptr, &device, DeviceModeCallback),
                  "IDirectDraw7::EnumDisplayModes");
    probe.renderDepthMask = 0;

    if (deviceDescription != nullptr && deviceDescription[0] != '\0')
      device.description = CopyString(deviceDescription);
    return outOfMemory ? HRESULT{D3DENUMRET_CANCEL} : HRESULT{D3DENUMRET_OK};
  });
}

}  // namespace

BOOL WINAPI AdapterCallback(GUID* guid, LPSTR driverDescription, LPSTR /*driverName*/, LPVOID /*context*/,
                            HMONITOR /*monitor*/) {
  return Guarded([&] {
    AdapterRecord adapter;
    adapter.description = CopyString(driverDescription);
    if (guid != nullptr) {
      adapter.driverGuid = *guid;
      adapter.isPrimary = false;
    } else {
      adapter.isPrimary = true;
    }
    AdapterTable.SetSize(AdapterTable.count + 1);
    AdapterTable[AdapterTable.count - 1] = adapter;
    return HRESULT{DDENUMRET_OK};
  });
}

void ProbeAdapter(AdapterRecord& record) {
  bool ok = CallSucceeded(DirectDrawCreateEx(DriverGuidOf(record), reinterpret_cast<void**>(&probe.directDraw),
                                             IID_IDirectDraw7, nullptr),
                          "DirectDrawCreateEx");
  if (ok)
    ok = CallSucceeded(probe.directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&probe.direct3D)),
                       "IDirectDraw7::QueryInterface(IID_IDirect3D7)");
  if (ok) {
    DDSCAPS2 textureCaps{};
    textureCaps.dwCaps = DDSCAPS_TEXTURE;
    DWORD total = 0;
    DWORD free = 0;
    ok = CallSucceeded(probe.directDraw->GetAvailableVidMem(&textureCaps, &total, &free),
                       "IDirectDraw7::GetAvailableVidMem(DDSCAPS_TEXTURE)");
    probe.textureMemoryTotal = ok ? total : 0;
    if (ok) {
      DDSCAPS2 localCaps{};
      localCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM;
      total = 0;
      ok = CallSucceeded(probe.directDraw->GetAvailableVidMem(&localCaps, &total, &free),
                         "IDirectDraw7::GetAvailableVidMem(DDSCAPS_3DDEVICE|DDSCAPS_LOCALVIDMEM)");
      if (ok) probe.localVideoMemoryTotal = total;
    }
  }
  if (ok) CallSucceeded(probe.direct3D->EnumDevices(DeviceCallback, &record.devices), "IDirect3D7::EnumDevices");

  if (probe.direct3D != nullptr) probe.direct3D->Release();
  if (probe.directDraw != nullptr) probe.directDraw->Release();
  probe = ProbeState{};
}

void ResetEnumerationOutOfMemory() { outOfMemory = false; }
bool EnumerationRanOutOfMemory() { return outOfMemory; }
