// The pipeline's state in the device, one struct per concern: transforms and
// camera, the render-state cache, fog, lights, materials and the buffers of
// the point projection. Initial values are those after construction; Reset
// puts back what each start-up and mode switch resets.
#pragma once

#include <cstdint>

#include "pipeline/light_types.h"
#include "pipeline/material_types.h"
#include "pipeline/state_types.h"
#include "pipeline/transform_types.h"
#include "platform/platform.h"

inline constexpr D3DMATRIX kIdentity44{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Values the engine has not given yet are identities, zoom 1 and stale
// derived data, so that nothing is read undefined.
struct TransformState {
  Matrix43 m_cameraMatrix = kIdentity43;
  Matrix43 m_cameraScaledMatrix = kIdentity43;
  Matrix43 m_sentWorldMatrix = kIdentity43;
  Matrix43 m_objectToCameraMatrix = kIdentity43;
  bool m_objectToCameraStale = true;
  ViewportDesc m_viewport{};
  float m_nearPlane = 1.0f;
  float m_defaultFarPlane = 400.0f;
  Matrix43 m_localMatrix = kIdentity43;
  Matrix43 m_worldMatrix = kIdentity43;
  bool m_worldSent = false;
  bool m_localMatrixEnabled = false;
  float m_zoom = 1.0f;
  float m_frustumPlanes[4][4]{};
  float m_frustumNormals[4][4]{};
  bool m_frustumPlanesEnabled = false;
  bool m_frustumAnglesStale = true;
  int32_t m_blendMatrixCount = 0;
  Matrix43 m_blendMatrices[2]{kIdentity43, kIdentity43};
  D3DMATRIX m_viewTransform = kIdentity44;
  D3DMATRIX m_projectionTransform = kIdentity44;
  D3DMATRIX m_screenTransform = kIdentity44;
  bool m_screenTransformStale = true;

  void Reset();
  // A mode switch keeps the blend-matrix count.
  void ResetForModeSwitch();
};

// The engine's value of every cached option; byte flags keep the byte the
// engine gave.
struct RenderStateCache {
  int32_t m_zBias = 0;
  TextureAddressMode m_textureAddressMode = TextureAddressMode::Wrap;
  ShadeMode m_shadeMode = ShadeMode::Gouraud;
  FillMode m_fillMode = FillMode::Solid;
  CullMode m_cullMode = CullMode::CounterClockwise;
  uint8_t m_specularEnabled = 0;
  uint8_t m_ditherEnabled = 1;
  uint8_t m_perspectiveCorrection = 1;
  uint8_t m_colorKeyEnabled = 0;
  uint8_t m_alphaBlendEnabled = 0;
  uint8_t m_zBufferEnabled = 1;
  uint8_t m_zWriteEnabled = 1;
  BlendMode m_blendMode = BlendMode::Alpha;
  uint8_t m_stencilEnabled = 0;
  uint32_t m_stencilBitDepth = 0;
  StencilParameters m_stencilParameters{CompareFunction::Always, 0xFFFFFFFFu, 0, StencilOperation::Keep,
                                        StencilOperation::Keep, StencilOperation::Keep};
  uint8_t m_alphaTestEnabled = 0;
  float m_alphaReference = 1.0f;
  CompareFunction m_alphaFunction = CompareFunction::Always;
  uint8_t m_antialiasEnabled = 0;
  uint8_t m_vsyncEnabled = 1;
  // D3DRENDERSTATE_LIGHTING as the geometry paths last set it.
  bool m_lightingEnabled = true;

  void Reset();
  // A mode switch keeps the alpha test and the stencil switch as well.
  void ResetForModeSwitch();
};

struct FogState {
  FogParameters m_fogParameters{1.0f, 100.0f, 0.0f, 0.0f, 0.0f};
  uint8_t m_fogEnabled = 0;
  // D3DRENDERSTATE_FOGTABLEMODE is linear on the 3D device: a parameter
  // update selected it. A new device starts with none.
  bool m_linearTableMode = false;

  void Reset();
};

struct LightState {
  LightRecord* m_lightList = nullptr;   // newest first
  uint32_t m_nextLightIndex = 0;
  uint8_t m_ambientEnabled = 1;
  D3DCOLOR m_ambientColor = 0;

  void Reset();
  // A mode switch keeps the list: the lights go to the new 3D device.
  void ResetForModeSwitch();
};

struct MaterialState {
  MaterialRecord* m_selectedMaterial = nullptr;
  // The 3D device holds the default material, not the selected one:
  // SelectDefaultMaterial keeps the selection while the default is in force.
  bool m_defaultMaterialInForce = true;

  void Reset();
};

// The two vertex buffers of the point projection; they only grow.
struct ProjectionBuffers {
  uint32_t m_projectCapacity = 0;
  IDirect3DVertexBuffer7* m_projectSourceBuffer = nullptr;
  IDirect3DVertexBuffer7* m_projectResultBuffer = nullptr;
};
