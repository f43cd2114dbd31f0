// The resources' state in the device: textures and vertex buffers.
// Initial values are those after construction; Reset puts back what each
// start-up and mode switch resets.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "resources/texture_types.h"
#include "resources/vertex_buffer_types.h"

struct TextureState {
  TextureFormatList m_textureFormats{nullptr, 0};   // filled once, kept until destruction
  int32_t m_defaultMipLevels = 1;
  TextureFilter m_textureFilter = TextureFilter::Default;
  TextureRecord* m_backBufferTexture = nullptr;
  TextureRecord* m_boundTexture = nullptr;
  bool m_textureFilterStale = true;   // the filter states go again at the next binding
  // The stage-0 filter states last sent; -1 before any.
  int32_t m_magFilterState = -1;
  int32_t m_minFilterState = -1;
  int32_t m_mipFilterState = -1;

  void Reset();
};

struct VertexBufferState {
  bool m_hardwareTransform = false;   // the 3D device is the T&L HAL device
  VertexBufferRecord* m_vertexBufferList = nullptr;   // newest first

  void Reset();
};
