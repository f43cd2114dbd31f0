/*
 * Puts cached pipeline members back to their initial values. Each reset hands ResetToInitial the
 * members to restore as member pointers, so a member left off a list keeps its current value, and
 * a new member is reset only once it is added by hand.
 */
#include "pipeline/pipeline_state.h"

#include "support/state_reset.h"

void TransformState::Reset() {
  using S = TransformState;
  ResetToInitial(*this, &S::m_blendMatrixCount, &S::m_localMatrix, &S::m_worldMatrix);
}

void TransformState::ResetForModeSwitch() {
  using S = TransformState;
  ResetToInitial(*this, &S::m_localMatrix, &S::m_worldMatrix);
}

// Perspective correction, vertical sync, z buffering, the stencil
// parameters and the lighting flag are not start-up's to reset.
void RenderStateCache::Reset() {
  using S = RenderStateCache;
  ResetToInitial(*this, &S::m_antialiasEnabled, &S::m_alphaTestEnabled, &S::m_alphaReference, &S::m_alphaFunction,
                 &S::m_stencilEnabled, &S::m_stencilBitDepth, &S::m_zBias, &S::m_blendMode, &S::m_specularEnabled,
                 &S::m_textureAddressMode, &S::m_fillMode, &S::m_alphaBlendEnabled, &S::m_colorKeyEnabled,
                 &S::m_zWriteEnabled, &S::m_cullMode, &S::m_ditherEnabled, &S::m_shadeMode);
}

void RenderStateCache::ResetForModeSwitch() {
  using S = RenderStateCache;
  // The stencil bit depth is left out as well, so IsStencilSupported still has it to go by after
  // the switch.
  ResetToInitial(*this, &S::m_cullMode, &S::m_ditherEnabled, &S::m_shadeMode, &S::m_antialiasEnabled, &S::m_zBias,
                 &S::m_blendMode, &S::m_specularEnabled, &S::m_textureAddressMode, &S::m_zWriteEnabled, &S::m_fillMode,
                 &S::m_alphaBlendEnabled, &S::m_colorKeyEnabled);
}

// The fog range and colour keep their values; only the switch goes back to 0.
void FogState::Reset() { ResetToInitial(*this, &FogState::m_fogEnabled); }

// The light records stay alive: the engine holds them.
void LightState::Reset() {
  using S = LightState;
  // m_nextLightIndex is not listed, so it keeps counting from where it was although the list
  // starts empty again.
  ResetToInitial(*this, &S::m_lightList, &S::m_ambientColor, &S::m_ambientEnabled);
}

void LightState::ResetForModeSwitch() {
  using S = LightState;
  ResetToInitial(*this, &S::m_ambientColor, &S::m_ambientEnabled);
}

void MaterialState::Reset() { ResetToInitial(*this, &MaterialState::m_selectedMaterial); }
