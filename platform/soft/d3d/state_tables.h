// Every render state and texture stage state a Direct3D 7 device knows, one
// row each: the state, its name for the trace, the value a new device has,
// the stages of the renderer that read it, and the values the device takes.
// The device's defaults, its checks, its dirty marking and the trace's names
// all come from these rows.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"
#include "platform/soft/d3d/device3d_state.h"

namespace soft {

// The values Direct3D 7 takes for a state: every value, or one closed range
// of an enumeration whose other values it refuses with DDERR_INVALIDPARAMS.
struct AcceptedValues {
  DWORD first = 0;
  DWORD last = 0xFFFFFFFF;
  constexpr bool Contains(DWORD value) const { return value >= first && value <= last; }
};

struct RenderStateRow {
  DWORD value;  // D3DRENDERSTATE_*
  const char* name;
  // A new device's value; D3DRENDERSTATE_ZENABLE follows the depth buffer
  // instead (DeviceState::DefaultRenderState).
  DWORD initial;
  StageSet readers;
  AcceptedValues accepted{};
};

struct TextureStageStateRow {
  DWORD value;  // D3DTSS_*
  const char* name;
  // A new device's value on stage 0 and on the later stages;
  // D3DTSS_TEXCOORDINDEX is the stage's own number instead.
  DWORD firstStageInitial;
  DWORD laterStageInitial;
  StageSet readers;
  AcceptedValues accepted{};
};

std::span<const RenderStateRow> RenderStates();
std::span<const TextureStageStateRow> TextureStageStates();

// The row of a state, or null when the device knows no such state.
const RenderStateRow* FindRenderState(DWORD state);
const TextureStageStateRow* FindTextureStageState(DWORD state);

// The state's name, or its number in decimal when it has none.
std::string RenderStateText(DWORD state);
std::string TextureStageStateText(DWORD state);

}  // namespace soft
