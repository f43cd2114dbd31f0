#include "hosts/demo/demo_info.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "diagnostics/names/caps_names.h"
#include "diagnostics/names/ddraw_names.h"
#include "diagnostics/names/guid_names.h"
#include "diagnostics/names/readable.h"

namespace {

struct Adapter {
  bool primary = false;
  GUID guid{};
  std::string description;
};

struct Device3D {
  std::string description;
  D3DDEVICEDESC7 desc{};
};

void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& text, const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  text += line;
}

// Flag names without their common prefix ("D3DPTFILTERCAPS_LINEAR" reads
// "LINEAR"), or "none".
std::string Words(DWORD value, soft::FlagTable names) {
  std::string words;
  for (const soft::FlagName& flag : names) {
    if ((value & flag.value) != flag.value || flag.value == 0) continue;
    std::string_view name(flag.name);
    name.remove_prefix(name.find('_') + 1);
    if (!words.empty()) words += ' ';
    words += name;
  }
  return words.empty() ? "none" : words;
}

BOOL WINAPI CollectAdapter(GUID* guid, LPSTR description, LPSTR /*name*/, LPVOID context, HMONITOR /*monitor*/) {
  Adapter adapter;
  adapter.primary = guid == nullptr;
  if (guid != nullptr) adapter.guid = *guid;
  adapter.description = description != nullptr ? description : "";
  static_cast<std::vector<Adapter>*>(context)->push_back(adapter);
  return TRUE;
}

HRESULT CALLBACK CollectDevice(LPSTR description, LPSTR /*name*/, LPD3DDEVICEDESC7 desc, LPVOID context) {
  static_cast<std::vector<Device3D>*>(context)->push_back(Device3D{description != nullptr ? description : "", *desc});
  return D3DENUMRET_OK;
}

HRESULT CALLBACK CollectFormat(LPDDPIXELFORMAT format, LPVOID context) {
  static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
  return D3DENUMRET_OK;
}

void AppendModes(std::string& text, const char* title, const DisplayModeList* modes) {
  const int32_t count = modes != nullptr ? modes->count : 0;
  Append(text, "  %s: %d\n   ", title, static_cast<int>(count));
  for (int32_t index = 0; index < count; ++index)
    Append(text, " %ux%ux%u", static_cast<unsigned>(modes->entries[index].width),
           static_cast<unsigned>(modes->entries[index].height), static_cast<unsigned>(modes->entries[index].bitsPerPixel));
  text += '\n';
}

void AppendDeviceCaps(std::string& text, const D3DDEVICEDESC7& desc) {
  const D3DPRIMCAPS& caps = desc.dpcTriCaps;
  Append(text, "      transform and lighting in hardware: %s\n",
         (desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? "yes" : "no");
  Append(text, "      device: %s\n", Words(desc.dwDevCaps, soft::DeviceCapsFlags()).c_str());
  Append(text, "      texture filters: %s\n", Words(caps.dwTextureFilterCaps, soft::TextureFilterCapsFlags()).c_str());
  Append(text, "      source blend factors: %s\n", Words(caps.dwSrcBlendCaps, soft::BlendCapsFlags()).c_str());
  Append(text, "      destination blend factors: %s\n", Words(caps.dwDestBlendCaps, soft::BlendCapsFlags()).c_str());
  Append(text, "      raster (fog, anti-aliasing, depth): %s\n", Words(caps.dwRasterCaps, soft::RasterCapsFlags()).c_str());
  Append(text, "      stencil operations: %s\n", Words(desc.dwStencilCaps, soft::StencilCapsFlags()).c_str());
  Append(text, "      active lights %lu, blend matrices %u, texture size %lux%lu\n",
         static_cast<unsigned long>(desc.dwMaxActiveLights), static_cast<unsigned>(desc.wMaxVertexBlendMatrices),
         static_cast<unsigned long>(desc.dwMaxTextureWidth), static_cast<unsigned long>(desc.dwMaxTextureHeight));
}

// The formats a 3D device of this GUID can sample, asked of one made on a
// small off-screen surface at the desktop's format.
std::vector<DDPIXELFORMAT> TextureFormatsOf(IDirectDraw7* directDraw, IDirect3D7* direct3D, const GUID& device,
                                            HWND window, HRESULT& failure) {
  std::vector<DDPIXELFORMAT> formats;
  failure = directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
  if (FAILED(failure)) return formats;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
  desc.dwWidth = 64;
  desc.dwHeight = 64;
  IDirectDrawSurface7* surface = nullptr;
  failure = directDraw->CreateSurface(&desc, &surface, nullptr);
  if (FAILED(failure)) return formats;
  IDirect3DDevice7* device3D = nullptr;
  failure = direct3D->CreateDevice(device, surface, &device3D);
  if (SUCCEEDED(failure)) {
    failure = device3D->EnumTextureFormats(CollectFormat, &formats);
    device3D->Release();
  }
  surface->Release();
  return formats;
}

void AppendFormats(std::string& text, const std::vector<DDPIXELFORMAT>& formats) {
  Append(text, "  texture formats of the chosen 3D device: %d\n", static_cast<int>(formats.size()));
  for (const DDPIXELFORMAT& format : formats) {
    if (format.dwFlags & DDPF_FOURCC) {
      const DWORD code = format.dwFourCC;
      Append(text, "    FourCC %c%c%c%c\n", static_cast<char>(code), static_cast<char>(code >> 8),
             static_cast<char>(code >> 16), static_cast<char>(code >> 24));
      continue;
    }
    Append(text, "    %2lu bits  A %08lX  R %08lX  G %08lX  B %08lX  %s\n",
           static_cast<unsigned long>(format.dwRGBBitCount), static_cast<unsigned long>(format.dwRGBAlphaBitMask),
           static_cast<unsigned long>(format.dwRBitMask), static_cast<unsigned long>(format.dwGBitMask),
           static_cast<unsigned long>(format.dwBBitMask),
           soft::FlagsText(format.dwFlags, soft::PixelFormatFlags()).c_str());
  }
}

// What a configured, never started device of the adapter answers.
void AppendDeviceView(std::string& text, const DemoModule& module, int32_t adapterIndex, HWND window) {
  CGFXDevice* device = module.crearDevice(adapterIndex);
  if (device == nullptr) {
    text += "  the device: none for this adapter\n";
    return;
  }
  device->Configure(true, 2, false, window);
  AppendModes(text, "display modes of the adapter (GetDisplayModes)", device->GetDisplayModes());
  AppendModes(text, "display modes of the 3D device (GetDeviceDisplayModes)", device->GetDeviceDisplayModes());
  Append(text, "  texture memory: %u bytes\n", static_cast<unsigned>(device->GetTextureMemory(true)));
  static const char* const kFilters[] = {"default", "linear", "mip nearest", "linear mip linear"};
  static const char* const kBlendModes[] = {"alpha", "multiply", "add"};
  text += "  the device answers: texture filters";
  for (int32_t filter = 0; filter < 4; ++filter)
    if (device->IsTextureFilterSupported(filter)) Append(text, " [%s]", kFilters[filter]);
  text += ", blend modes";
  for (int32_t mode = 0; mode < 3; ++mode)
    if (device->IsBlendModeSupported(mode)) Append(text, " [%s]", kBlendModes[mode]);
  Append(text, ", fog %s, stencil %s, specular %s, vertex blending %s (%d matrices), gamma %s\n",
         device->IsFogSupported() ? "yes" : "no", device->IsStencilSupported() ? "yes" : "no",
         device->IsSpecularSupported() ? "yes" : "no", device->IsVertexBlendSupported() ? "yes" : "no",
         static_cast<int>(device->GetMaxBlendMatrices()), device->IsGammaSupported() ? "yes" : "no");
  module.destruirDevice(&device);
}

}  // namespace

int ChosenDeviceIndex(const D3DDEVICEDESC7* devices, int count) {
  std::vector<int> accepted;
  for (int index = 0; index < count; ++index) {
    const D3DDEVICEDESC7& desc = devices[index];
    if ((desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) ||
        ((desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && desc.deviceGUID != IID_IDirect3DRefDevice))
      accepted.push_back(index);
  }
  if (accepted.size() == 2)
    for (int index : accepted)
      if (devices[index].deviceGUID == IID_IDirect3DTnLHalDevice) return index;
  return accepted.empty() ? -1 : accepted[0];
}

std::string DeviceInfoReport(const DemoModule& module, HWND window) {
  std::string text;
  std::vector<Adapter> adapters;
  const HRESULT listed = DirectDrawEnumerateExA(CollectAdapter, &adapters,
                                                DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES |
                                                    DDENUM_NONDISPLAYDEVICES);
  Append(text, "adapters: %d (the device lists %d)\n", static_cast<int>(adapters.size()),
         static_cast<int>(module.numeroDispositivos()));
  if (FAILED(listed)) Append(text, "  DirectDrawEnumerateExA failed: %s\n", soft::ResultText(listed, soft::ResultFamily::DirectDraw).c_str());

  for (std::size_t adapterIndex = 0; adapterIndex < adapters.size(); ++adapterIndex) {
    const Adapter& adapter = adapters[adapterIndex];
    Append(text, "adapter %d: %s (%s)\n", static_cast<int>(adapterIndex), adapter.description.c_str(),
           adapter.primary ? "primary display driver" : soft::GuidText(&adapter.guid).c_str());
    IDirectDraw7* directDraw = nullptr;
    const HRESULT created = DirectDrawCreateEx(adapter.primary ? nullptr : const_cast<GUID*>(&adapter.guid),
                                               reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr);
    if (FAILED(created)) {
      Append(text, "  DirectDrawCreateEx failed: %s\n", soft::ResultText(created, soft::ResultFamily::DirectDraw).c_str());
      continue;
    }
    DDSURFACEDESC2 desktop{};
    desktop.dwSize = sizeof desktop;
    if (SUCCEEDED(directDraw->GetDisplayMode(&desktop)))
      Append(text, "  desktop: %lux%lu, %lu bits\n", static_cast<unsigned long>(desktop.dwWidth),
             static_cast<unsigned long>(desktop.dwHeight), static_cast<unsigned long>(desktop.ddpfPixelFormat.dwRGBBitCount));
    DDSCAPS2 textureCaps{};
    textureCaps.dwCaps = DDSCAPS_TEXTURE;
    DWORD total = 0;
    DWORD free = 0;
    if (SUCCEEDED(directDraw->GetAvailableVidMem(&textureCaps, &total, &free)))
      Append(text, "  texture memory of the platform: %lu bytes, %lu free\n", static_cast<unsigned long>(total),
             static_cast<unsigned long>(free));

    IDirect3D7* direct3D = nullptr;
    std::vector<Device3D> devices;
    if (SUCCEEDED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D))))
      direct3D->EnumDevices(CollectDevice, &devices);
    std::vector<D3DDEVICEDESC7> descs;
    for (const Device3D& device : devices) descs.push_back(device.desc);
    const int chosen = ChosenDeviceIndex(descs.data(), static_cast<int>(descs.size()));
    Append(text, "  3D devices: %d\n", static_cast<int>(devices.size()));
    for (std::size_t index = 0; index < devices.size(); ++index) {
      const char* guid = soft::GuidName(devices[index].desc.deviceGUID);
      Append(text, "    3D device %d: %s (%s)%s\n", static_cast<int>(index), devices[index].description.c_str(),
             guid != nullptr ? guid : soft::GuidText(&devices[index].desc.deviceGUID).c_str(),
             static_cast<int>(index) == chosen ? ", chosen by the device" : "");
      AppendDeviceCaps(text, devices[index].desc);
    }
    if (chosen < 0) {
      text += "  chosen 3D device: none\n";
    } else {
      HRESULT failure = S_OK;
      const std::vector<DDPIXELFORMAT> formats =
          TextureFormatsOf(directDraw, direct3D, devices[chosen].desc.deviceGUID, window, failure);
      if (FAILED(failure))
        Append(text, "  texture formats: cannot ask (%s)\n", soft::ResultText(failure, soft::ResultFamily::Direct3D).c_str());
      else
        AppendFormats(text, formats);
    }
    if (direct3D != nullptr) direct3D->Release();
    directDraw->Release();
    if (static_cast<int32_t>(adapterIndex) < module.numeroDispositivos())
      AppendDeviceView(text, module, static_cast<int32_t>(adapterIndex), window);
  }
  return text;
}
