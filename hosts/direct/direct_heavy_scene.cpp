// The engine-sized scene (hosts/heavy_scene/) with DirectDraw and Direct3D
// called directly: the calls gfxd3d7 makes for hosts/demo/heavy_scene.cpp,
// in its order. The device sends the alpha-test switch with every call,
// the other switches only when they change, the texture filter with the
// next texture bound, the world matrix with the next draw after it changed,
// and NORMALIZENORMALS with every draw of untransformed vertices.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "hosts/direct/direct_scene.h"
#include "hosts/direct/direct_support.h"

namespace {

constexpr DWORD kLitTextured = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kScreenTextured = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kPointBytes = 12, kProjectedBytes = 16;

DDPIXELFORMAT FormatOf(heavy::TexelLayout layout) {
  switch (layout) {
    case heavy::TexelLayout::R5G6B5: return RgbFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    case heavy::TexelLayout::A4R4G4B4: return RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    default: return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
  }
}

uint32_t Pack(uint32_t argb, heavy::TexelLayout layout) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (layout) {
    case heavy::TexelLayout::R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case heavy::TexelLayout::A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default: return argb & 0xFFFFFF;
  }
}

// The engine's cull modes as the device maps them: none, clockwise, counter-clockwise.
constexpr DWORD CullOf(int cull) { return cull == 1 ? D3DCULL_CW : (cull == 2 ? D3DCULL_CCW : D3DCULL_NONE); }

D3DLIGHT7 LightOf(const heavy::Light& l) {
  D3DLIGHT7 light{};
  light.dltType = l.directional ? D3DLIGHT_DIRECTIONAL : D3DLIGHT_POINT;
  light.dcvDiffuse = Colour(l.diffuse[0], l.diffuse[1], l.diffuse[2]);
  light.dcvSpecular = Colour(0, 0, 0);
  light.dcvAmbient = Colour(0, 0, 0);
  light.dvPosition = D3DVECTOR{l.position[0], l.position[1], l.position[2]};
  light.dvDirection = D3DVECTOR{l.direction[0], l.direction[1], l.direction[2]};
  light.dvRange = std::sqrt(FLT_MAX);
  light.dvAttenuation0 = 1.0f;
  light.dvAttenuation1 = l.attenuation;
  return light;
}

D3DMATRIX WorldOf(const float (&w)[12]) {
  D3DMATRIX m = Identity();
  m._11 = w[0], m._12 = w[1], m._13 = w[2];
  m._21 = w[3], m._22 = w[4], m._23 = w[5];
  m._31 = w[6], m._32 = w[7], m._33 = w[8];
  m._41 = w[9], m._42 = w[10], m._43 = w[11];
  return m;
}

HRESULT CALLBACK CountFormat(LPDDPIXELFORMAT, LPVOID) { return D3DENUMRET_OK; }

}  // namespace

bool DirectScene::CreateHeavyScene(int draws, std::string& reason) {
  batches_ = heavy::Batches(draws);
  projection_ = Projection(heavy::kCameraZoom, static_cast<float>(renderRect_.right),
                           static_cast<float>(renderRect_.bottom));
  view_ = CameraView(heavy::kCameraPosition, heavy::kCameraPitch);
  device_->EnumTextureFormats(CountFormat, nullptr);
  for (int t = 0; t < heavy::kTextureCount; ++t) {
    const heavy::TexelLayout layout = heavy::LayoutOf(t);
    DDSCAPS2 textureCaps{};
    textureCaps.dwCaps = DDSCAPS_TEXTURE;
    DWORD total = 0, free = 0;
    if (FAILED(directDraw_->GetAvailableVidMem(&textureCaps, &total, &free))) free = 0;
    const bool mipmaps = (deviceDesc_.dpcTriCaps.dwTextureFilterCaps & kMipmapFilterCaps) && free >= kMipmapMemoryFloor;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = heavy::kTextureSide;
    desc.ddpfPixelFormat = FormatOf(layout);
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_D3DTEXTUREMANAGE | DDSCAPS2_HINTSTATIC;
    if (mipmaps) {
      desc.dwFlags |= DDSD_MIPMAPCOUNT;
      desc.dwMipMapCount = 1;
      desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    IDirectDrawSurface7* surface = nullptr;
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    if (FAILED(directDraw_->CreateSurface(&desc, &surface, nullptr)) ||
        FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
      if (surface != nullptr) surface->Release();
      reason = "no texture";
      return false;
    }
    heavyTextures_.push_back(surface);
    const bool wide = locked.ddpfPixelFormat.dwRGBBitCount == 32;
    for (DWORD y = 0; y < locked.dwHeight; ++y) {
      auto* row = static_cast<uint8_t*>(locked.lpSurface) + static_cast<std::ptrdiff_t>(y) * locked.lPitch;
      for (DWORD x = 0; x < locked.dwWidth; ++x) {
        const uint32_t texel = Pack(heavy::TexelOf(t, static_cast<int>(x), static_cast<int>(y)), layout);
        if (wide) {
          std::memcpy(row + 4 * x, &texel, 4);
        } else {
          const auto value = static_cast<uint16_t>(texel);
          std::memcpy(row + 2 * x, &value, 2);
        }
      }
    }
    surface->Unlock(nullptr);
  }

  const heavy::Patch& patch = heavy::ThePatch();
  const auto createBuffer = [&](DWORD caps, DWORD fvf, DWORD vertices, IDirect3DVertexBuffer7*& buffer) {
    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwCaps = caps;
    desc.dwFVF = fvf;
    desc.dwNumVertices = vertices;
    return SUCCEEDED(direct3D_->CreateVertexBuffer(&desc, &buffer, 0));
  };
  const DWORD bufferCaps = deviceDesc_.deviceGUID == IID_IDirect3DTnLHalDevice ? D3DVBCAPS_WRITEONLY : D3DVBCAPS_SYSTEMMEMORY;
  void* data = nullptr;
  if (!createBuffer(bufferCaps, kLitTextured, static_cast<DWORD>(patch.vertices.size()), patch_) ||
      FAILED(patch_->Lock(DDLOCK_DISCARDCONTENTS | DDLOCK_NOOVERWRITE, &data, nullptr))) {
    reason = "no vertex buffer for the patch";
    return false;
  }
  std::memcpy(data, patch.vertices.data(), patch.vertices.size() * sizeof(heavy::LitVertex));
  patch_->Unlock();
  if (!createBuffer(bufferCaps, kLitTextured, heavy::kDynamicVertices, dynamic_)) {
    reason = "no dynamic vertex buffer";
    return false;
  }
  for (int i = 0; i < heavy::kLightCount; ++i) {
    D3DLIGHT7 light = LightOf(heavy::LightAt(i, 0));
    device_->SetLight(static_cast<DWORD>(i), &light);
    device_->LightEnable(static_cast<DWORD>(i), TRUE);
  }
  device_->SetRenderState(D3DRENDERSTATE_AMBIENT, PackColour(0.2f, 0.2f, 0.25f));
  device_->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
  device_->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
  // The device's state after start-up: its default filter not yet sent,
  // counter-clockwise culling, fog and blending off, z written.
  mipFilter_ = D3DTFP_NONE;
  cull_ = D3DCULL_CCW;
  sprites_.resize(4 * heavy::kSpriteCount);
  points_.resize(3 * heavy::kProjectedPoints);
  projected_.resize(4 * heavy::kProjectedPoints);
  return true;
}

void DirectScene::SetCachedState(D3DRENDERSTATETYPE state, DWORD value, DWORD& cached) {
  if (value == cached) return;
  Count(device_->SetRenderState(state, value));
  cached = value;
}

// Fog switched off also sends the table mode the device keeps.
void DirectScene::SetFog(bool enabled) {
  if ((fog_ != 0) == enabled) return;
  fog_ = enabled ? 1 : 0;
  Count(device_->SetRenderState(D3DRENDERSTATE_FOGENABLE, fog_));
  if (!enabled) Count(device_->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR));
}

void DirectScene::BindHeavyTexture(IDirectDrawSurface7* texture) {
  if (texture == boundTexture_) return;
  if (texture != nullptr) {
    if (!filterSent_ || mipFilter_ != mipFilterSent_)
      Count(device_->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter_));
    if (!filterSent_) {
      Count(device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR));
      Count(device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR));
    }
    filterSent_ = true;
    mipFilterSent_ = mipFilter_;
  }
  Count(device_->SetTexture(0, texture));
  boundTexture_ = texture;
}

// Before a draw of untransformed vertices: lighting on, normals
// normalised, the world matrix where it changed.
void DirectScene::SendWorldAndDraw() {
  if (!lightingOn_) Count(device_->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE));
  lightingOn_ = true;
  Count(device_->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE));
  if (worldPending_) Count(device_->SetTransform(D3DTRANSFORMSTATE_WORLD, &world_));
  worldPending_ = false;
}

bool DirectScene::DrawHeavy(int frame) {
  calls_ = 0;
  UseSinglePrecision();
  bool ok = SUCCEEDED(Count(device_->BeginScene()));
  const DWORD clear = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (stencil_ ? D3DCLEAR_STENCIL : 0);
  ok = SUCCEEDED(Count(device_->Clear(0, nullptr, clear, 0x00000000, 1.0f, 0))) && ok;
  Count(device_->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection_));
  Count(device_->SetTransform(D3DTRANSFORMSTATE_VIEW, &view_));
  D3DLIGHT7 moving = LightOf(heavy::LightAt(0, frame));
  Count(device_->SetLight(0, &moving));
  D3DMATERIAL7 material{};
  material.diffuse = Colour(1, 1, 1);
  material.ambient = Colour(1, 1, 1);
  material.specular = Colour(0, 0, 0);
  material.emissive = Colour(0, 0, 0);
  Count(device_->SetMaterial(&material));
  DrawHeavyBatches();
  DrawHeavyDynamicGeometry(frame);
  DrawHeavySprites(frame);
  ok = SUCCEEDED(Count(device_->EndScene())) && ok;
  return ok;
}

void DirectScene::DrawHeavyBatches() {
  const heavy::Patch& patch = heavy::ThePatch();
  for (const heavy::Batch& b : batches_) {
    world_ = WorldOf(b.world);
    worldPending_ = true;
    BindHeavyTexture(heavyTextures_[static_cast<std::size_t>(b.texture)]);
    SetCachedState(D3DRENDERSTATE_ALPHABLENDENABLE, b.alphaBlend ? 1 : 0, alphaBlend_);
    Count(device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, b.alphaTest ? 1 : 0));
    SetCachedState(D3DRENDERSTATE_ZWRITEENABLE, b.zWrite ? 1 : 0, zWrite_);
    SetCachedState(D3DRENDERSTATE_CULLMODE, CullOf(b.cull), cull_);
    SetFog(b.fog);
    mipFilter_ = b.linearFilter ? D3DTFP_NONE : D3DTFP_POINT;
    SendWorldAndDraw();
    const auto indexCount = static_cast<DWORD>(3 * b.triangles);
    auto* indices = const_cast<WORD*>(patch.indices.data());
    if (b.fromBuffer)
      Count(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, patch_, 0, static_cast<DWORD>(patch.vertices.size()),
                                            indices, indexCount, 0));
    else
      Count(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kLitTextured,
                                          const_cast<heavy::LitVertex*>(patch.vertices.data()),
                                          static_cast<DWORD>(patch.vertices.size()), indices, indexCount, 0));
  }
}

void DirectScene::DrawHeavyDynamicGeometry(int frame) {
  world_ = Identity();
  worldPending_ = true;
  SetCachedState(D3DRENDERSTATE_ALPHABLENDENABLE, 0, alphaBlend_);
  Count(device_->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0));
  SetCachedState(D3DRENDERSTATE_ZWRITEENABLE, 1, zWrite_);
  SetCachedState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, cull_);
  SetFog(true);
  BindHeavyTexture(heavyTextures_[0]);
  const std::vector<uint16_t>& indices = heavy::DynamicIndices();
  for (int chunk = 0; chunk < heavy::kDynamicChunks; ++chunk) {
    bool discard = false;
    const int start = heavy::DynamicStart(frame, chunk, discard);
    void* data = nullptr;
    const DWORD flags = DDLOCK_WRITEONLY | (discard ? DDLOCK_DISCARDCONTENTS : DDLOCK_NOOVERWRITE);
    if (FAILED(Count(dynamic_->Lock(flags, &data, nullptr)))) continue;
    heavy::DynamicChunk(frame, chunk, static_cast<heavy::LitVertex*>(data) + start);
    Count(dynamic_->Unlock());
    SendWorldAndDraw();
    Count(device_->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dynamic_, static_cast<DWORD>(start),
                                          heavy::kDynamicChunkVertices, const_cast<WORD*>(indices.data()),
                                          static_cast<DWORD>(indices.size()), 0));
  }
}

// ProjectPoints as the device makes it: lighting off, the points through a
// source buffer, ProcessVertices into a result buffer, read back.
void DirectScene::DrawHeavySprites(int frame) {
  if (lightingOn_) Count(device_->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE));
  lightingOn_ = false;
  const auto points = static_cast<DWORD>(heavy::kProjectedPoints);
  if (projectSource_ == nullptr) {
    D3DVERTEXBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwCaps = D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_DONOTCLIP;
    desc.dwNumVertices = points;
    desc.dwFVF = D3DFVF_XYZ;
    Count(direct3D_->CreateVertexBuffer(&desc, &projectSource_, 0));
    desc.dwFVF = D3DFVF_XYZRHW;
    Count(direct3D_->CreateVertexBuffer(&desc, &projectResult_, 0));
  }
  heavy::ProjectedPoints(frame, points_.data());
  void* input = nullptr;
  if (projectSource_ != nullptr && projectResult_ != nullptr &&
      SUCCEEDED(Count(projectSource_->Lock(DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &input, nullptr)))) {
    std::memcpy(input, points_.data(), points * kPointBytes);
    Count(projectSource_->Unlock());
    Count(projectResult_->ProcessVertices(D3DVOP_TRANSFORM, 0, points, projectSource_, 0, device_,
                                          D3DPV_DONOTCOPYDATA));
    void* output = nullptr;
    if (SUCCEEDED(Count(projectResult_->Lock(DDLOCK_READONLY | DDLOCK_NOOVERWRITE, &output, nullptr)))) {
      std::memcpy(projected_.data(), output, points * kProjectedBytes);
      Count(projectResult_->Unlock());
    }
  }
  const float size = static_cast<float>(height_) / 80.0f;
  for (int s = 0; s < heavy::kSpriteCount; ++s) {
    const float* p = &projected_[4 * static_cast<std::size_t>(s)];
    heavy::SpriteQuad(p[0], p[1], 0.05f, size, s, &sprites_[4 * static_cast<std::size_t>(s)]);
  }
  SetFog(false);
  SetCachedState(D3DRENDERSTATE_ZWRITEENABLE, 0, zWrite_);
  SetCachedState(D3DRENDERSTATE_ALPHABLENDENABLE, 1, alphaBlend_);
  BindHeavyTexture(heavyTextures_[1]);
  const std::vector<uint16_t>& indices = heavy::SpriteIndices();
  Count(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kScreenTextured, sprites_.data(),
                                      static_cast<DWORD>(sprites_.size()), const_cast<WORD*>(indices.data()),
                                      static_cast<DWORD>(indices.size()), 0));
  SetCachedState(D3DRENDERSTATE_ALPHABLENDENABLE, 0, alphaBlend_);
  SetCachedState(D3DRENDERSTATE_ZWRITEENABLE, 1, zWrite_);
  BindHeavyTexture(nullptr);
}

void DirectScene::ReleaseHeavyScene() {
  for (IDirectDrawSurface7* texture : heavyTextures_) texture->Release();
  heavyTextures_.clear();
  for (IDirect3DVertexBuffer7** buffer : {&patch_, &dynamic_, &projectSource_, &projectResult_})
    if (*buffer != nullptr) (*buffer)->Release(), *buffer = nullptr;
  if (heavy_ && device_ != nullptr)
    for (DWORD i = 2; i < static_cast<DWORD>(heavy::kLightCount); ++i) device_->LightEnable(i, FALSE);
}
