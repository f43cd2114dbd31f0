// Every render state and texture stage state a Direct3D 7 device knows, one
// row each: the state, its name for the trace, the value a new device has,
// and the stages of the renderer that read it. The device's defaults, its
// dirty marking and the trace's names all come from these rows.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"
#include "platform/soft/d3d/device_state.h"

namespace soft {

struct RenderStateRow {
  DWORD value;  // D3DRENDERSTATE_*
  const char* name;
  // A new device's value; D3DRENDERSTATE_ZENABLE follows the depth buffer
  // instead (DeviceState::DefaultRenderState).
  DWORD initial;
  StageSet readers;
};

struct TextureStageStateRow {
  DWORD value;  // D3DTSS_*
  const char* name;
  // A new device's value on stage 0 and on the later stages;
  // D3DTSS_TEXCOORDINDEX is the stage's own number instead.
  DWORD firstStageInitial;
  DWORD laterStageInitial;
  StageSet readers;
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
