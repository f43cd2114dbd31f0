// The fixed-function state of a 3D device: the state a draw reads
// (render/draw_state.h) with Direct3D 7's defaults, each change marking the
// stages that read it, and the textures of the stages. The device
// (d3d/device3d.h) owns it and its state methods (device3d_state.cpp) read
// and change it; it needs nothing of the call seam or of the COM objects.
#pragma once

#include "platform/platform.h"
#include "platform/soft/render/draw_state.h"

namespace soft {

class Surface;

using render::kTextureStageCount;
using render::LightSlot;
using render::StageSet;
namespace stages = render::stages;

// Plain state with Direct3D 7's defaults. Validation of what the program
// passes is the device's duty; the state takes whatever it is given.
class DeviceState : public render::DrawState {
 public:
  // The render target's size bounds the first viewport; depth is enabled
  // when a depth buffer is attached.
  DeviceState(DWORD targetWidth, DWORD targetHeight, bool hasDepthBuffer);

  static bool IsRenderState(DWORD state);        // a D3DRENDERSTATE_ value
  static bool IsTextureStageState(DWORD state);  // a D3DTSS_ value
  static bool IsTransformState(DWORD state);     // a D3DTRANSFORMSTATE_ value
  // The value a fresh device has, for any render state IsRenderState knows.
  static DWORD DefaultRenderState(DWORD state, bool hasDepthBuffer);
  static DWORD DefaultTextureStageState(DWORD stage, DWORD state);

  // The textures of the stages; the device holds a reference on each.
  Surface* texture(DWORD stage) const { return textures_[stage]; }

  // ---- Changing ---------------------------------------------------------
  // Each change that alters a value marks the stages that read it.
  void SetRenderState(DWORD state, DWORD value);
  // D3DTSS_ADDRESS sets D3DTSS_ADDRESSU and D3DTSS_ADDRESSV with it.
  void SetTextureStageState(DWORD stage, DWORD state, DWORD value);
  void SetTransform(DWORD state, const D3DMATRIX& matrix);
  void SetViewport(const D3DVIEWPORT7& viewport);
  void SetMaterial(const D3DMATERIAL7& material);
  // Keeps the light's enabled state; a new light starts disabled.
  void SetLight(DWORD index, const D3DLIGHT7& light);
  // A light never set becomes the default light first.
  void EnableLight(DWORD index, bool enable);
  // Only swaps the pointer; references are the device's business.
  void SetTexture(DWORD stage, Surface* texture);

  // The light a LightEnable of an index never set creates: white,
  // directional, shining along +z.
  static D3DLIGHT7 DefaultLight();

 private:
  std::array<Surface*, kTextureStageCount> textures_{};
};

}  // namespace soft
