#include "hosts/heavy_scene/heavy_scene_data.h"

#include <cmath>

namespace heavy {
namespace {

constexpr float kCell = 0.1f;  // the patch's cells, in world units

// Batches stand in rows across the view, kAcross to a row.
constexpr int kAcross = 40;
constexpr float kRowStep = 1.3f, kColumnStep = 1.25f;

uint32_t Channel(float value) {
  const float clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
  return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
}

}  // namespace

const Patch& ThePatch() {
  static const Patch patch = [] {
    Patch p;
    for (int row = 0; row <= kPatchRows; ++row)
      for (int column = 0; column <= kPatchColumns; ++column) {
        const float x = static_cast<float>(column) * kCell, y = static_cast<float>(row) * kCell;
        // A gentle bump, so that lighting varies over the patch.
        const float z = 0.05f * std::sin(x * 6.0f) * std::cos(y * 2.5f);
        p.vertices.push_back(LitVertex{x, y, z, 0.0f, 0.0f, 1.0f, x, y});
      }
    for (int row = 0; row < kPatchRows; ++row)
      for (int column = 0; column < kPatchColumns; ++column) {
        const auto at = [&](int dc, int dr) {
          return static_cast<uint16_t>((row + dr) * (kPatchColumns + 1) + column + dc);
        };
        for (uint16_t index : {at(0, 0), at(1, 0), at(0, 1), at(0, 1), at(1, 0), at(1, 1)}) p.indices.push_back(index);
      }
    return p;
  }();
  return patch;
}

std::vector<Batch> Batches(int draws) {
  std::vector<Batch> batches;
  batches.reserve(static_cast<std::size_t>(draws));
  for (int i = 0; i < draws; ++i) {
    Batch b{};
    b.fromBuffer = i % 2 == 0;
    b.triangles = 50 + (i * 37) % 451;
    b.texture = (i / 4) % kTextureCount;
    b.alphaBlend = i % 7 == 3;
    b.alphaTest = i % 5 == 1;
    b.zWrite = !b.alphaBlend;
    b.cull = i % 3;
    b.fog = i % 4 != 0;
    b.linearFilter = i % 3 != 0;
    const float angle = 0.7f * static_cast<float>(i);
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = 3.0f + kRowStep * static_cast<float>(i / kAcross);
    const float y = kColumnStep * (static_cast<float>(i % kAcross) - kAcross / 2.0f);
    const float z = 0.15f * static_cast<float>(i % 5);
    const float world[12] = {c, s, 0, -s, c, 0, 0, 0, 1, x, y, z};
    for (int k = 0; k < 12; ++k) b.world[k] = world[k];
    batches.push_back(b);
  }
  return batches;
}

int TextureSwitches(const std::vector<Batch>& batches) {
  int switches = 0;
  for (std::size_t i = 1; i < batches.size(); ++i) switches += batches[i].texture != batches[i - 1].texture;
  return switches;
}

TexelLayout LayoutOf(int texture) {
  switch (texture % 3) {
    case 0: return TexelLayout::R5G6B5;
    case 1: return TexelLayout::A4R4G4B4;
    default: return TexelLayout::X8R8G8B8;
  }
}

uint32_t TexelOf(int texture, int x, int y) {
  // A checker of two colours of the texture's own, and an alpha falling off
  // from the centre (for the layouts that keep it).
  const float hue = static_cast<float>(texture) * 0.37f;
  const bool light = ((x / 8) + (y / 8)) % 2 == 0;
  const float shade = light ? 1.0f : 0.55f;
  const uint32_t r = Channel(shade * (0.5f + 0.5f * std::sin(hue)));
  const uint32_t g = Channel(shade * (0.5f + 0.5f * std::sin(hue + 2.1f)));
  const uint32_t b = Channel(shade * (0.5f + 0.5f * std::sin(hue + 4.2f)));
  const float dx = static_cast<float>(x) - kTextureSide / 2.0f, dy = static_cast<float>(y) - kTextureSide / 2.0f;
  const uint32_t a = Channel(1.2f - std::sqrt(dx * dx + dy * dy) / (kTextureSide / 2.0f));
  return a << 24 | r << 16 | g << 8 | b;
}

Light LightAt(int light, int frame) {
  Light l{};
  if (light == 0) {
    // The moving one: a warm lamp circling over the middle of the field.
    const float t = 0.08f * static_cast<float>(frame);
    l.position[0] = 20.0f + 10.0f * std::cos(t);
    l.position[1] = 12.0f * std::sin(t);
    l.position[2] = 3.0f;
    l.diffuse[0] = 1.0f, l.diffuse[1] = 0.7f, l.diffuse[2] = 0.3f;
    l.attenuation = 0.12f;
    return l;
  }
  if (light == 1) {
    l.directional = true;
    l.direction[0] = 0.3f, l.direction[1] = -0.2f, l.direction[2] = -0.9f;
    l.diffuse[0] = 0.6f, l.diffuse[1] = 0.6f, l.diffuse[2] = 0.55f;
    return l;
  }
  // Fixed lamps along the field, each its own colour.
  const float k = static_cast<float>(light);
  l.position[0] = 6.0f + 8.0f * k;
  l.position[1] = (light % 2 == 0 ? -1.0f : 1.0f) * (4.0f + k);
  l.position[2] = 2.0f;
  l.diffuse[0] = 0.4f + 0.08f * k, l.diffuse[1] = 0.3f, l.diffuse[2] = 0.9f - 0.08f * k;
  l.attenuation = 0.2f;
  return l;
}

void DynamicChunk(int frame, int chunk, LitVertex* out) {
  const float t = 0.1f * static_cast<float>(frame);
  const float originX = 4.0f + 3.0f * static_cast<float>(chunk), originY = -1.5f;
  for (int j = 0; j < kDynamicSide; ++j)
    for (int i = 0; i < kDynamicSide; ++i) {
      const float x = originX + 0.25f * static_cast<float>(i), y = originY + 0.25f * static_cast<float>(j);
      const float z = 0.3f + 0.2f * std::sin(x * 1.7f + t) * std::cos(y * 1.3f - t);
      out[j * kDynamicSide + i] = LitVertex{x, y, z, 0.0f, 0.0f, 1.0f, static_cast<float>(i) / 4.0f,
                                            static_cast<float>(j) / 4.0f};
    }
}

const std::vector<uint16_t>& DynamicIndices() {
  static const std::vector<uint16_t> indices = [] {
    std::vector<uint16_t> list;
    for (int j = 0; j + 1 < kDynamicSide; ++j)
      for (int i = 0; i + 1 < kDynamicSide; ++i) {
        const auto at = [&](int di, int dj) { return static_cast<uint16_t>((j + dj) * kDynamicSide + i + di); };
        for (uint16_t index : {at(0, 0), at(1, 0), at(0, 1), at(0, 1), at(1, 0), at(1, 1)}) list.push_back(index);
      }
    return list;
  }();
  return indices;
}

int DynamicStart(int frame, int chunk, bool& discard) {
  constexpr int kSlots = kDynamicVertices / kDynamicChunkVertices;
  const int slot = (frame * kDynamicChunks + chunk) % kSlots;
  discard = slot == 0;
  return slot * kDynamicChunkVertices;
}

void ProjectedPoints(int frame, float* xyz) {
  const float t = 0.05f * static_cast<float>(frame);
  for (int i = 0; i < kProjectedPoints; ++i) {
    const float k = static_cast<float>(i);
    xyz[3 * i] = 5.0f + std::fmod(k * 0.73f, 40.0f);
    xyz[3 * i + 1] = std::fmod(k * 1.37f, 36.0f) - 18.0f;
    xyz[3 * i + 2] = 1.5f + std::sin(k * 0.11f + t);
  }
}

void SpriteQuad(float x, float y, float z, float size, int index, ScreenVertex* out) {
  const uint32_t diffuse = 0x80000000u | (static_cast<uint32_t>(index * 97) & 0xFFFFFFu) | 0x404040u;
  out[0] = ScreenVertex{x - size, y - size, z, 1.0f, diffuse, 0.0f, 0.0f};
  out[1] = ScreenVertex{x + size, y - size, z, 1.0f, diffuse, 1.0f, 0.0f};
  out[2] = ScreenVertex{x - size, y + size, z, 1.0f, diffuse, 0.0f, 1.0f};
  out[3] = ScreenVertex{x + size, y + size, z, 1.0f, diffuse, 1.0f, 1.0f};
}

const std::vector<uint16_t>& SpriteIndices() {
  static const std::vector<uint16_t> indices = [] {
    std::vector<uint16_t> list;
    for (int s = 0; s < kSpriteCount; ++s) {
      const auto base = static_cast<uint16_t>(4 * s);
      for (int k : {0, 1, 2, 2, 1, 3}) list.push_back(static_cast<uint16_t>(base + k));
    }
    return list;
  }();
  return indices;
}

}  // namespace heavy
