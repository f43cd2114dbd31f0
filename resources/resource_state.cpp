/*
 * Resets just the fields named by member pointer; others keep their values.
 */
#include "resources/resource_state.h"

#include "support/state_reset.h"

void TextureState::Reset() {
  using S = TextureState;
  // m_textureFormats and m_backBufferTexture are left out, so they survive.
  ResetToInitial(*this, &S::m_defaultMipLevels, &S::m_textureFilter, &S::m_boundTexture, &S::m_textureFilterStale,
                 &S::m_magFilterState, &S::m_minFilterState, &S::m_mipFilterState);
}

// m_vertexBufferList stays, keeping its records reachable.
void VertexBufferState::Reset() { ResetToInitial(*this, &VertexBufferState::m_hardwareTransform); }
