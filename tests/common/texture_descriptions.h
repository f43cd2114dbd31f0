// Texture descriptions as tests hand them to the device, and what the
// platform says of the surfaces behind them.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/platform.h"
#include "platform/soft/control.h"
#include "resources/texture_types.h"

namespace test {

inline constexpr uint32_t kNoColorKey = 0xFFFFFFFF;

// Bit count and channel masks of a texture description.
struct Format {
  uint32_t bits, red, green, blue, alpha;
};

// A description to create a texture from: no pitch, no pixels, every mip level.
inline TextureDesc DescOf(uint32_t width, uint32_t height, const Format& format, uint32_t colorKey = kNoColorKey) {
  return TextureDesc{width,        height,   format.bits, format.red, format.green, format.blue,
                     format.alpha, colorKey, -1,          nullptr,    nullptr};
}

// All zero when the surface cannot describe itself, which the caller's
// checks then show.
inline DDSURFACEDESC2 DescriptionOf(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  if (FAILED(surface->GetSurfaceDesc(&desc))) desc = DDSURFACEDESC2{};
  return desc;
}

// "IDirectDrawSurface7#n" or "IDirectDrawPalette#n", as the trace names the
// object; clears the trace.
template <class Object>
std::string TraceNameOf(Object* object) {
  soft::ClearTrace();
  if constexpr (std::is_same_v<Object, IDirectDrawPalette>) {
    DWORD caps = 0;
    object->GetCaps(&caps);
  } else {
    DDSCAPS2 caps{};
    object->GetCaps(&caps);
  }
  const std::string line = soft::TraceLines().at(0);
  soft::ClearTrace();
  return line.substr(0, line.find('.'));
}

}  // namespace test
