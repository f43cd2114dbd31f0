#include "hosts/demo/heavy_scene.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kLitTextured = VertexFormat::kPosition | VertexFormat::kNormal | VertexFormat::kTextures;
constexpr uint32_t kScreenTextured =
    VertexFormat::kTransformedPosition | VertexFormat::kDiffuse | VertexFormat::kTextures;
constexpr auto kTriangleList = static_cast<int32_t>(PrimitiveType::TriangleList);
static_assert(sizeof(heavy::LitVertex) == 32 && sizeof(heavy::ScreenVertex) == 28);

struct LayoutMasks {
  uint32_t bits, red, green, blue, alpha;
};

LayoutMasks MasksOf(heavy::TexelLayout layout) {
  switch (layout) {
    case heavy::TexelLayout::R5G6B5: return {16, 0xF800, 0x07E0, 0x001F, 0};
    case heavy::TexelLayout::A4R4G4B4: return {16, 0x0F00, 0x00F0, 0x000F, 0xF000};
    default: return {32, 0xFF0000, 0xFF00, 0xFF, 0};
  }
}

const TextureFormat* FindFormat(const TextureFormatList* list, const LayoutMasks& m) {
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
    const TextureFormat& f = list->entries[i];
    if (f.bitsPerPixel == m.bits && f.redMask == m.red && f.greenMask == m.green && f.blueMask == m.blue &&
        f.alphaMask == m.alpha)
      return &f;
  }
  return nullptr;
}

uint32_t Pack(uint32_t argb, heavy::TexelLayout layout) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (layout) {
    case heavy::TexelLayout::R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case heavy::TexelLayout::A4R4G4B4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default: return argb & 0xFFFFFF;
  }
}

constexpr int32_t CullOf(int cull) {
  switch (cull) {
    case 1: return static_cast<int32_t>(CullMode::Clockwise);
    case 2: return static_cast<int32_t>(CullMode::CounterClockwise);
    default: return static_cast<int32_t>(CullMode::None);
  }
}

LightDesc DescOf(const heavy::Light& light) {
  LightDesc d{};
  d.type = light.directional ? LightType::Directional : LightType::Point;
  for (int k = 0; k < 3; ++k) {
    d.position[k] = light.position[k];
    d.direction[k] = light.direction[k];
    d.diffuse[k] = light.diffuse[k];
  }
  d.constantAttenuation = 1.0f;
  d.linearAttenuation = light.attenuation;
  return d;
}

Matrix43 MatrixOf(const float (&world)[12]) {
  Matrix43 m{};
  std::memcpy(&m, world, sizeof world);
  return m;
}

}  // namespace

HeavyScene::~HeavyScene() {
  for (TextureRecord* texture : textures_)
    if (texture != nullptr) device_.DestroyTexture(texture);
  if (patch_ != nullptr) device_.DestroyVertexBuffer(patch_);
  if (dynamic_ != nullptr) device_.DestroyVertexBuffer(dynamic_);
  for (LightRecord* light : lights_)
    if (light != nullptr) device_.DestroyLight(light);
  if (material_ != nullptr) device_.DestroyMaterial(material_);
}

std::string HeavyScene::Description() const {
  char line[160];
  std::snprintf(line, sizeof line,
                "heavy scene: %zu batches, %d texture switches, %d dynamic chunks, %d sprites, %d projected points "
                "a frame",
                batches_.size(), heavy::TextureSwitches(batches_), heavy::kDynamicChunks, heavy::kSpriteCount,
                heavy::kProjectedPoints);
  return line;
}

bool HeavyScene::Create(int width, int height, std::string& reason) {
  width_ = width;
  height_ = height;
  if (!CreateTextures(reason)) return false;
  const heavy::Patch& patch = heavy::ThePatch();
  const VertexBufferDesc patchDesc{0, 0, static_cast<uint32_t>(patch.vertices.size()), nullptr, kLitTextured};
  patch_ = device_.CreateVertexBufferWithData(&patchDesc, patch.vertices.data());
  const VertexBufferDesc dynamicDesc{0, static_cast<uint32_t>(VertexBufferUsage::WriteOnly), heavy::kDynamicVertices,
                                     nullptr, kLitTextured};
  dynamic_ = device_.CreateEmptyVertexBuffer(&dynamicDesc, 0);
  if (patch_ == nullptr || dynamic_ == nullptr) {
    reason = "no vertex buffers";
    return false;
  }
  for (int i = 0; i < heavy::kLightCount; ++i) {
    const LightDesc desc = DescOf(heavy::LightAt(i, 0));
    lights_[i] = device_.CreateLight(&desc, 1);
  }
  device_.SetAmbientColor(0.2f, 0.2f, 0.25f);
  const MaterialDesc material{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0};
  material_ = device_.CreateMaterial(&material);
  if (device_.IsFogSupported()) {
    const FogParameters fog{20.0f, 70.0f, 0.5f, 0.55f, 0.65f};
    device_.SetFogParameters(&fog);
  }
  device_.SetAlphaFunction(static_cast<int32_t>(CompareFunction::Greater), 0.5f);
  sprites_.resize(4 * heavy::kSpriteCount);
  points_.resize(3 * heavy::kProjectedPoints);
  projected_.resize(4 * heavy::kProjectedPoints);
  return true;
}

bool HeavyScene::CreateTextures(std::string& reason) {
  const TextureFormatList* formats = device_.GetTextureFormats();
  for (int t = 0; t < heavy::kTextureCount; ++t) {
    const heavy::TexelLayout layout = heavy::LayoutOf(t);
    const LayoutMasks masks = MasksOf(layout);
    const TextureFormat* format = FindFormat(formats, masks);
    if (format == nullptr) {
      reason = "the 3D device offers no 5-6-5, 4-4-4-4 or X8R8G8B8 texture format";
      return false;
    }
    TextureDesc desc{heavy::kTextureSide, heavy::kTextureSide, format->bitsPerPixel, format->redMask,
                     format->greenMask, format->blueMask, format->alphaMask, 0xFFFFFFFF, -1, nullptr, nullptr};
    textures_[t] = device_.CreateTexture(&desc, 0, 1);
    TextureDesc locked{};
    if (textures_[t] == nullptr || !device_.LockAndDescribeTexture(textures_[t], &locked)) {
      char text[32];
      std::snprintf(text, sizeof text, "no texture %d", t);
      reason = text;
      return false;
    }
    for (uint32_t y = 0; y < locked.height; ++y) {
      uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch;
      for (uint32_t x = 0; x < locked.width; ++x) {
        const uint32_t texel = Pack(heavy::TexelOf(t, static_cast<int>(x), static_cast<int>(y)), layout);
        if (masks.bits == 16) {
          const auto value = static_cast<uint16_t>(texel);
          std::memcpy(row + 2 * x, &value, 2);
        } else {
          std::memcpy(row + 4 * x, &texel, 4);
        }
      }
    }
    device_.UnlockTexture(textures_[t]);
  }
  return true;
}

bool HeavyScene::Draw(int frame) {
  bool ok = device_.BeginFrame();
  ok = device_.ClearFrame() && ok;
  device_.SetCamera(heavy::kCameraPosition, 0.0f, heavy::kCameraPitch, 0.0f, heavy::kCameraZoom);
  const LightDesc moving = DescOf(heavy::LightAt(0, frame));
  device_.UpdateLight(lights_[0], &moving);
  device_.SelectMaterial(material_);
  DrawBatches();
  DrawDynamicGeometry(frame);
  DrawSprites(frame);
  ok = device_.EndFrame() && ok;
  return ok;
}

void HeavyScene::DrawBatches() {
  const heavy::Patch& patch = heavy::ThePatch();
  for (const heavy::Batch& b : batches_) {
    const Matrix43 world = MatrixOf(b.world);
    device_.SetMatrix(&world, MatrixTarget::World);
    device_.BindTexture(textures_[b.texture]);
    device_.SetAlphaBlendEnabled(b.alphaBlend);
    if (b.alphaBlend) device_.SetBlendMode(static_cast<int32_t>(BlendMode::Alpha));
    device_.SetAlphaTestEnabled(b.alphaTest);
    device_.SetZWriteEnabled(b.zWrite);
    device_.SetCullMode(CullOf(b.cull));
    device_.SetFogEnabled(b.fog);
    device_.SetTextureFilter(static_cast<int32_t>(b.linearFilter ? TextureFilter::Linear : TextureFilter::MipNearest));
    const auto indexCount = static_cast<uint32_t>(3 * b.triangles);
    if (b.fromBuffer)
      device_.DrawIndexedVertexBuffer(kTriangleList, patch_, patch.indices.data(), indexCount, -1, -1, 0);
    else
      device_.DrawIndexedVertices(kTriangleList, kLitTextured, patch.vertices.data(),
                                  static_cast<uint32_t>(patch.vertices.size()), patch.indices.data(), indexCount, 0);
  }
}

void HeavyScene::DrawDynamicGeometry(int frame) {
  device_.SetMatrix(nullptr, MatrixTarget::World);
  device_.SetAlphaBlendEnabled(0);
  device_.SetAlphaTestEnabled(0);
  device_.SetZWriteEnabled(1);
  device_.SetCullMode(static_cast<int32_t>(CullMode::None));
  device_.SetFogEnabled(1);
  device_.BindTexture(textures_[0]);
  const std::vector<uint16_t>& indices = heavy::DynamicIndices();
  for (int chunk = 0; chunk < heavy::kDynamicChunks; ++chunk) {
    bool discard = false;
    const int start = heavy::DynamicStart(frame, chunk, discard);
    VertexBufferDesc locked{};
    if (!device_.LockVertexBufferWriteOnly(dynamic_, &locked, discard ? 0 : 1, discard ? 1 : 0)) continue;
    heavy::DynamicChunk(frame, chunk, static_cast<heavy::LitVertex*>(locked.vertices) + start);
    device_.UnlockVertexBuffer(dynamic_);
    device_.DrawIndexedVertexBuffer(kTriangleList, dynamic_, indices.data(), static_cast<uint32_t>(indices.size()),
                                    start, heavy::kDynamicChunkVertices, 0);
  }
}

// Sprites stand where the first projected points land on the screen.
void HeavyScene::DrawSprites(int frame) {
  heavy::ProjectedPoints(frame, points_.data());
  // ProjectPoints answers false by its definition, projected or not.
  device_.ProjectPoints(points_.data(), 12, projected_.data(), 16, heavy::kProjectedPoints);
  const float size = static_cast<float>(height_) / 80.0f;
  for (int s = 0; s < heavy::kSpriteCount; ++s) {
    const float* p = &projected_[4 * s];
    heavy::SpriteQuad(p[0], p[1], 0.05f, size, s, &sprites_[4 * s]);
  }
  device_.SetFogEnabled(0);
  device_.SetZWriteEnabled(0);
  device_.SetAlphaBlendEnabled(1);
  device_.SetBlendMode(static_cast<int32_t>(BlendMode::Alpha));
  device_.BindTexture(textures_[1]);
  const std::vector<uint16_t>& indices = heavy::SpriteIndices();
  device_.DrawIndexedVertices(kTriangleList, kScreenTextured, sprites_.data(), static_cast<uint32_t>(sprites_.size()),
                              indices.data(), static_cast<uint32_t>(indices.size()), 0);
  device_.SetAlphaBlendEnabled(0);
  device_.SetZWriteEnabled(1);
  device_.BindTexture(nullptr);
}
