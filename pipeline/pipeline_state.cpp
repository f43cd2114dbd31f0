#include "pipeline/pipeline_state.h"

#include "pipeline/cached_states.h"
#include "support/state_reset.h"

void TransformState::Reset() {
  using S = TransformState;
  ResetToInitial(*this, &S::m_blendMatrixCount, &S::m_localMatrix, &S::m_worldMatrix);
}

void TransformState::ResetForModeSwitch() {
  using S = TransformState;
  ResetToInitial(*this, &S::m_localMatrix, &S::m_worldMatrix);
}

// The cached setters' fields reset as their rows say. Of the others,
// perspective correction and vertical sync are never reset; z buffering,
// the stencil parameters and the lighting flag are set by the initial state
// of every new 3D device instead.
void RenderStateCache::Reset() {
  using S = RenderStateCache;
  ResetCachedSetterFields(*this, ResetOccasion::StartUp);
  ResetToInitial(*this, &S::m_alphaReference, &S::m_alphaFunction, &S::m_stencilEnabled, &S::m_stencilBitDepth,
                 &S::m_blendMode);
}

void RenderStateCache::ResetForModeSwitch() {
  ResetCachedSetterFields(*this, ResetOccasion::ModeSwitch);
  ResetToInitial(*this, &RenderStateCache::m_blendMode);
}

// The parameters stay: the engine set them.
void FogState::Reset() { ResetToInitial(*this, &FogState::m_fogEnabled, &FogState::m_linearTableMode); }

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

void MaterialState::Reset() {
  ResetToInitial(*this, &MaterialState::m_selectedMaterial, &MaterialState::m_defaultMaterialInForce);
}
