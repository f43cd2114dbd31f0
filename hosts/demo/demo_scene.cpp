#include "hosts/demo/demo_scene.h"

#include <cmath>
#include <cstring>

#include "hosts/demo/test_quad_slot.h"

namespace {

constexpr float kPi = 3.14159265f;

// Engine vertex formats.
constexpr uint32_t kLitTextured = VertexFormat::kPosition | VertexFormat::kNormal | VertexFormat::kTextures;
constexpr uint32_t kLitColoured = VertexFormat::kPosition | VertexFormat::kNormal | VertexFormat::kDiffuse;
constexpr uint32_t kScreenTextured = VertexFormat::kTransformedPosition | VertexFormat::kDiffuse | VertexFormat::kTextures;

// The vertex structs are handed to the device as raw memory, so their fields must keep the order
// and size the matching format constant announces: here position, normal and one pair of texture
// coordinates.
struct GroundVertex {
  float x, y, z, nx, ny, nz, u, v;
};
struct MeshVertex {
  float x, y, z, nx, ny, nz;
  uint32_t diffuse;
};
// Already in screen space: x and y are pixels, and no world matrix or camera applies.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
// Guards against padding: eight floats make 32 bytes, six floats and a colour 28, and four floats,
// a colour and two floats 28 again.
static_assert(sizeof(GroundVertex) == 32 && sizeof(MeshVertex) == 28 && sizeof(ScreenVertex) == 28);

constexpr int kGroundCells = 16;
// The ground spans 48 units both ways, so each of the 16 cells is a square of 3 units.
constexpr float kGroundNear = 1.0f, kGroundFar = 49.0f, kGroundHalfWidth = 24.0f;

constexpr uint32_t kKey565 = 0xF81F;   // magenta, left out of keyed sprites

bool SameFormat(const TextureFormat& format, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue,
                uint32_t alpha) {
  return format.bitsPerPixel == bits && format.redMask == red && format.greenMask == green &&
         format.blueMask == blue && format.alphaMask == alpha;
}

// Searches for an exact match of depth and all four masks. The result points into the device's
// list rather than to a copy; a null list or no match gives null.
const TextureFormat* FindFormat(const TextureFormatList* list, uint32_t bits, uint32_t red, uint32_t green,
                                uint32_t blue, uint32_t alpha) {
  for (uint32_t i = 0; list != nullptr && i < list->count; ++i)
    if (SameFormat(list->entries[i], bits, red, green, blue, alpha)) return &list->entries[i];
  return nullptr;
}

TextureDesc DescOf(const TextureFormat& format, uint32_t width, uint32_t height, uint32_t colorKey) {
  return TextureDesc{width, height, format.bitsPerPixel, format.redMask, format.greenMask, format.blueMask,
                     format.alphaMask, colorKey, -1, nullptr, nullptr};
}

// Writes every pixel of a locked level with pixel(x, y).
template <typename Pixel, typename Fill>
void FillLevel(const TextureDesc& locked, Fill fill) {
  for (uint32_t y = 0; y < locked.height; ++y) {
    // Rows are stepped by the locked pitch, in bytes, since it may be larger than the width times
    // the pixel size. Pixel must have the size of the texture's bitsPerPixel, or the writes land
    // in the wrong place.
    auto* row = reinterpret_cast<Pixel*>(static_cast<uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(y) * locked.pitch);
    for (uint32_t x = 0; x < locked.width; ++x) row[x] = static_cast<Pixel>(fill(x, y));
  }
}

// Drops the low bits of each 8-bit channel: (200, 200, 190) becomes 25, 50 and 23, packed as
// 0xCE57. Channels must lie in 0 to 255, as a larger one would spill into its neighbour.
uint16_t Rgb565(int r, int g, int b) { return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

// Three rows of rotation followed by a row with the translation, so the object turns about its own
// origin and is then moved to x, y, z.
Matrix43 TurnAboutZ(float angle, float x, float y, float z) {
  const float c = std::cos(angle), s = std::sin(angle);
  return Matrix43{{c, s, 0, -s, c, 0, 0, 0, 1, x, y, z}};
}

// The same depth and an rhw of 1 at every corner make the texture run evenly over the quad,
// without perspective.
ScreenVertex Corner(float x, float y, float u, float v, uint32_t diffuse) {
  return ScreenVertex{x, y, 0.05f, 1.0f, diffuse, u, v};
}

void DrawScreenQuad(CGFXDevice& device, float left, float top, float size, uint32_t diffuse) {
  const ScreenVertex quad[4] = {Corner(left, top, 0, 0, diffuse), Corner(left + size, top, 1, 0, diffuse),
                                Corner(left, top + size, 0, 1, diffuse), Corner(left + size, top + size, 1, 1, diffuse)};
  // Two triangles that share the diagonal from the top right corner (1) to the bottom left one
  // (2).
  static const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
  device.DrawIndexedVertices(static_cast<int32_t>(PrimitiveType::TriangleList), kScreenTextured, quad, 4, kIndices, 6, 0);
}

}  // namespace

DemoScene::~DemoScene() {
  // The null checks let this run after a Create that stopped halfway, when just some of the
  // records exist.
  for (TextureRecord* texture : {ground_, keyedSprite_, blendedSprite_, paletteTexture_, image_})
    if (texture != nullptr) device_.DestroyTexture(texture);
  if (mesh_ != nullptr) device_.DestroyVertexBuffer(mesh_);
  if (sun_ != nullptr) device_.DestroyLight(sun_);
  if (lamp_ != nullptr) device_.DestroyLight(lamp_);
  if (groundMaterial_ != nullptr) device_.DestroyMaterial(groundMaterial_);
  if (meshMaterial_ != nullptr) device_.DestroyMaterial(meshMaterial_);
}

bool DemoScene::Create(int width, int height, std::string& reason) {
  width_ = width;
  height_ = height;
  // On failure the textures made so far stay in their members, and the destructor releases them.
  if (!CreateTextures(reason)) return false;

  // A cube of six faces, four vertices each, with the faces' normals; u and
  // v span each face.
  struct Face {
    float n[3], u[3], v[3];
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
  };
  // 24 vertices instead of 8, because each corner of the cube belongs to three faces and needs a
  // different normal in each.
  std::vector<MeshVertex> vertices;
  for (const Face& f : faces)
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner picks the side along u, bit 1 the side along v. Corner 1 of the first
      // face has su = 1 and sv = -1, which gives the point (1, 1, -1). The cube therefore has
      // sides of 2 units about its origin.
      const float su = corner & 1 ? 1.0f : -1.0f, sv = corner & 2 ? 1.0f : -1.0f;
      float p[3];
      for (int k = 0; k < 3; ++k) p[k] = f.n[k] + f.u[k] * su + f.v[k] * sv;
      vertices.push_back(MeshVertex{p[0], p[1], p[2], f.n[0], f.n[1], f.n[2], 0x00FFFFFF});
    }
  const VertexBufferDesc desc{0, 0, static_cast<uint32_t>(vertices.size()), nullptr, kLitColoured};
  mesh_ = device_.CreateVertexBufferWithData(&desc, vertices.data());
  if (mesh_ == nullptr) {
    reason = "no vertex buffer for the mesh";
    return false;
  }
  CreateLighting();
  return true;
}

bool DemoScene::CreateTextures(std::string& reason) {
  const TextureFormatList* formats = device_.GetTextureFormats();
  const TextureFormat* rgb565 = FindFormat(formats, 16, 0xF800, 0x07E0, 0x001F, 0);
  const TextureFormat* argb4444 = FindFormat(formats, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
  const TextureFormat* palette = FindFormat(formats, 8, 0, 0, 0, 0);
  // Only these two formats are required; a missing palette format merely leaves paletteTexture_
  // null.
  if (rgb565 == nullptr || argb4444 == nullptr) {
    reason = "the 3D device offers no 5-6-5 or 4-4-4-4 texture format";
    return false;
  }

  // The ground: bricks written into the top level, the smaller levels made
  // by the device.
  device_.SetDefaultMipLevels(8);
  // A side of 128 halves down to 1 in eight levels, the number set just before the creation.
  TextureDesc groundDesc = DescOf(*rgb565, 128, 128, 0xFFFFFFFF);
  ground_ = device_.CreateTexture(&groundDesc, 0, 0);
  TextureDesc locked{};
  if (ground_ == nullptr || !device_.LockAndDescribeTexture(ground_, &locked)) {
    reason = "no ground texture";
    return false;
  }
  FillLevel<uint16_t>(locked, [](uint32_t x, uint32_t y) {
    // Mortar lines are 2 texels thick, every 16 rows and every 32 columns, and every other course
    // is shifted by half a brick. At y = 20 the course is 1 and the shift 16, so x = 16 gives 32 %
    // 32 = 0, a joint.
    const bool mortar = y % 16 < 2 || (x + (y / 16 % 2) * 16) % 32 < 2;
    // Stays within 0 to 39, so red reaches at most 189 and green 79, well inside a byte.
    const int shade = static_cast<int>((x * 7 + y * 13) % 40);
    return mortar ? Rgb565(200, 200, 190) : Rgb565(150 + shade, 60 + shade / 2, 40);
  });
  device_.UnlockTexture(ground_);
  // Has to follow the fill and the unlock, as the smaller levels are derived from the top level's
  // texels.
  device_.GenerateMipLevels(ground_);

  // A yellow disc on the key colour, and a blue disc fading out at its rim.
  TextureDesc keyedDesc = DescOf(*rgb565, 32, 32, kKey565);
  keyedSprite_ = device_.CreateTexture(&keyedDesc, 0, 1);
  TextureDesc blendedDesc = DescOf(*argb4444, 32, 32, 0xFFFFFFFF);
  blendedSprite_ = device_.CreateTexture(&blendedDesc, 0, 1);
  if (keyedSprite_ == nullptr || blendedSprite_ == nullptr) {
    reason = "no sprite textures";
    return false;
  }
  const auto distance = [](uint32_t x, uint32_t y) {
    // 15.5 is the middle of texels 0 to 31, which keeps the discs symmetrical.
    const float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
    return std::sqrt(dx * dx + dy * dy);
  };
  if (device_.LockAndDescribeTexture(keyedSprite_, &locked)) {
    // The background must be exactly the key given in the description, or the sprite's square
    // would show around the disc.
    FillLevel<uint16_t>(locked, [&](uint32_t x, uint32_t y) { return distance(x, y) < 14 ? Rgb565(255, 220, 0) : kKey565; });
    device_.UnlockTexture(keyedSprite_);
  }
  if (device_.LockAndDescribeTexture(blendedSprite_, &locked)) {
    FillLevel<uint16_t>(locked, [&](uint32_t x, uint32_t y) {
      const float d = distance(x, y);
      // Falls from the centre to the rim in the 4 bits available: d = 8 gives 7. The corners lie
      // almost 22 away, where the formula turns negative and would corrupt the packed value, hence
      // the cut at 16.
      const int alpha = d >= 16 ? 0 : static_cast<int>(15.0f * (1.0f - d / 16.0f));
      return static_cast<uint16_t>(alpha << 12 | 0x2 << 8 | 0x6 << 4 | 0xF);
    });
    device_.UnlockTexture(blendedSprite_);
  }

  // A palette texture: 16 x 16 indices into a rainbow, where offered.
  if (palette != nullptr && withPaletteTexture_) {
    TextureDesc paletteDesc = DescOf(*palette, 16, 16, 0xFFFFFFFF);
    paletteTexture_ = device_.CreateTexture(&paletteDesc, 0, 1);
    if (paletteTexture_ != nullptr && device_.LockAndDescribeTexture(paletteTexture_, &locked)) {
      // Diagonal bands: x + y runs from 0 to 30, so the indices go from 0 to 240 in steps of 8.
      FillLevel<uint8_t>(locked, [](uint32_t x, uint32_t y) { return (x + y) * 8 % 256; });
      device_.UnlockTexture(paletteTexture_);
      uint32_t colours[256];
      for (int i = 0; i < 256; ++i) {
        const float t = static_cast<float>(i) / 256.0f * 2 * kPi;
        // The three channels follow one sine a third of a turn apart, each between 0 and 255.
        // Entry 0 gives red 127, green 237 and blue 16, that is 0x7FED10.
        const auto channel = [&](float phase) { return static_cast<uint32_t>(127.5f + 127.5f * std::sin(t + phase)); };
        colours[i] = channel(0) << 16 | channel(2.1f) << 8 | channel(4.2f);
      }
      device_.SetTexturePalette(paletteTexture_, colours);
    }
  }

  // An image in system memory, blitted onto the back buffer each frame.
  TextureRecord* backBuffer = device_.GetBackBufferTexture();
  if (backBuffer == nullptr) {
    reason = "no back-buffer record";
    return false;
  }
  TextureDesc backDesc{};
  device_.GetTextureDesc(&backDesc, backBuffer);
  // Starts from the back buffer's description so that the image has the same pixel format. The
  // size, key, pitch and memory pointers belong to the back buffer itself and are replaced.
  TextureDesc imageDesc = backDesc;
  imageDesc.width = imageDesc.height = 24;
  imageDesc.colorKey = 0;
  imageDesc.pitch = -1;
  imageDesc.bits = nullptr;
  imageDesc.colorTable = nullptr;
  image_ = device_.CreateImageSurface(&imageDesc);
  if (image_ != nullptr && device_.LockAndDescribeTexture(image_, &locked)) {
    // All colour bits set is white in whatever layout the back buffer has, so no format needs to
    // be named here.
    const uint32_t white = backDesc.redMask | backDesc.greenMask | backDesc.blueMask;
    // Squares of 4 pixels, thus a 6 by 6 board that starts with white at the top left.
    const auto pixel = [&](uint32_t x, uint32_t y) { return (x / 4 + y / 4) % 2 == 0 ? white : 0u; };
    if (locked.bitsPerPixel == 16)
      FillLevel<uint16_t>(locked, pixel);
    else
      FillLevel<uint32_t>(locked, pixel);
    device_.UnlockTexture(image_);
  }
  device_.SetTextureFilter(static_cast<int32_t>(TextureFilter::LinearMipLinear));
  return true;
}

void DemoScene::CreateLighting() {
  LightDesc sun{};
  sun.type = LightType::Directional;
  sun.direction[0] = 0.4f;
  sun.direction[1] = -0.3f;
  sun.direction[2] = -0.85f;
  sun.diffuse[0] = 0.9f, sun.diffuse[1] = 0.85f, sun.diffuse[2] = 0.7f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 1.0f;
  sun_ = device_.CreateLight(&sun, 1);

  LightDesc lamp{};
  lamp.type = LightType::Point;
  lamp.position[0] = 9.0f, lamp.position[1] = 4.0f, lamp.position[2] = 2.5f;
  lamp.diffuse[0] = 0.3f, lamp.diffuse[1] = 0.5f, lamp.diffuse[2] = 1.0f;
  // With the usual falloff of 1 / (constant + linear * distance), the cube's centre, about 3.7
  // units away, gets some 65 percent of the lamp. The constant of 1 keeps the divisor from nearing
  // zero close to the lamp.
  lamp.constantAttenuation = 1.0f;
  lamp.linearAttenuation = 0.15f;
  lamp_ = device_.CreateLight(&lamp, 1);

  device_.SetAmbientColor(0.25f, 0.25f, 0.3f);
  const MaterialDesc ground{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0};
  groundMaterial_ = device_.CreateMaterial(&ground);
  const MaterialDesc mesh{{0.05f, 0.0f, 0.0f}, {0.85f, 0.25f, 0.2f}, {1, 1, 1}, {0.6f, 0.2f, 0.2f}, 24};
  meshMaterial_ = device_.CreateMaterial(&mesh);

  // Fog is optional: a device without it still gets a complete scene.
  if (device_.IsFogSupported()) {
    device_.SetFogEnabled(1);
    const FogParameters fog{12.0f, 48.0f, 0.55f, 0.62f, 0.72f};
    device_.SetFogParameters(&fog);
  }
}

bool DemoScene::Draw(int frame) {
  bool ok = device_.BeginFrame();
  // The call stands before "&& ok" so that it runs even when an earlier step failed. Written the
  // other way round, a failed BeginFrame would also skip EndFrame.
  ok = device_.ClearFrame() && ok;
  const float position[3] = {-2.0f, 0.0f, 3.2f};
  device_.SetCamera(position, 0.0f, -0.28f, 0.0f, 0.7f);
  DrawGround();
  DrawMesh(frame);
  DrawSprites();
  ok = device_.EndFrame() && ok;
  // The image and the test quad come after EndFrame, and the result of Draw does not depend on
  // them.
  BlitImage();
  DrawTestQuad(device_);
  return ok;
}

// Rebuilds the grid on each call: 17 by 17 points make 289 vertices, and 256 cells of two
// triangles 1536 indices, so 16-bit indices are ample.
void DemoScene::DrawGround() {
  std::vector<GroundVertex> vertices;
  std::vector<uint16_t> indices;
  const int n = kGroundCells;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = kGroundNear + (kGroundFar - kGroundNear) * static_cast<float>(i) / n;
      const float y = -kGroundHalfWidth + 2 * kGroundHalfWidth * static_cast<float>(j) / n;
      // Dividing by 4 repeats the bricks every 4 units, 12 times across the ground, which relies
      // on the texture wrapping.
      vertices.push_back(GroundVertex{x, y, 0.0f, 0, 0, 1, x / 4.0f, y / 4.0f});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // A row holds n + 1 points, not n. For cell i = 0, j = 1 the corners are 17, 18, 34 and 35.
      const auto at = [&](int di, int dj) { return static_cast<uint16_t>((j + dj) * (n + 1) + i + di); };
      for (uint16_t index : {at(0, 0), at(1, 0), at(0, 1), at(0, 1), at(1, 0), at(1, 1)}) indices.push_back(index);
    }
  device_.SetMatrix(nullptr, MatrixTarget::World);
  device_.SelectMaterial(groundMaterial_);
  device_.SetSpecularEnabled(0);
  // The cube drawn next depends on this as well. Its opposite faces share the same u and v, so
  // they wind in opposite directions, and culling would drop half of them.
  device_.SetCullMode(static_cast<int32_t>(CullMode::None));
  device_.BindTexture(ground_);
  device_.DrawIndexedVertices(static_cast<int32_t>(PrimitiveType::TriangleList), kLitTextured, vertices.data(),
                              static_cast<uint32_t>(vertices.size()), indices.data(),
                              static_cast<uint32_t>(indices.size()), 0);
}

void DemoScene::DrawMesh(int frame) {
  // Four vertices per face in the order Create pushed them: face k starts at 4 * k. Changing one
  // side means changing the other.
  static const uint16_t kIndices[36] = {0,  1,  2,  2,  1,  3,  4,  5,  6,  6,  5,  7,  8,  9,  10, 10, 9,  11,
                                        12, 13, 14, 14, 13, 15, 16, 17, 18, 18, 17, 19, 20, 21, 22, 22, 21, 23};
  // The angle depends on the frame number alone, not on the clock, so a given frame comes out the
  // same at any speed. A full turn takes about 126 frames. At height 1.4 the cube floats 0.4 above
  // the ground.
  const Matrix43 world = TurnAboutZ(0.05f * static_cast<float>(frame) + 0.6f, 9.0f, 0.5f, 1.4f);
  device_.SetMatrix(&world, MatrixTarget::World);
  device_.SelectMaterial(meshMaterial_);
  device_.SetSpecularEnabled(1);
  device_.BindTexture(nullptr);
  device_.DrawIndexedVertexBuffer(static_cast<int32_t>(PrimitiveType::TriangleList), mesh_, kIndices, 36, -1, -1, 0);
  // Switched off again so that highlights do not carry over to the sprites.
  device_.SetSpecularEnabled(0);
}

// Screen-space quads: a colour-keyed one, an alpha-blended one over it and
// the palette texture.
void DemoScene::DrawSprites() {
  // At 640x480 the size is 80 and right is 544, so the keyed sprite sits at (544, 16), the blended
  // one overlaps it at (496, 48), and the palette quad sits at (16, 384).
  const float size = static_cast<float>(height_) / 6.0f;
  const float right = static_cast<float>(width_) - size - 16.0f;
  device_.SetColorKeyEnabled(1);
  device_.BindTexture(keyedSprite_);
  DrawScreenQuad(device_, right, 16.0f, size, 0xFFFFFFFF);
  device_.SetColorKeyEnabled(0);

  device_.SetAlphaBlendEnabled(1);
  device_.SetBlendMode(static_cast<int32_t>(BlendMode::Alpha));
  device_.BindTexture(blendedSprite_);
  DrawScreenQuad(device_, right - size * 0.6f, 16.0f + size * 0.4f, size, 0xFFFFFFFF);
  // Blending is ended here so that the palette quad is drawn opaque.
  device_.SetAlphaBlendEnabled(0);

  if (paletteTexture_ != nullptr) {
    device_.BindTexture(paletteTexture_);
    DrawScreenQuad(device_, 16.0f, static_cast<float>(height_) - size - 16.0f, size, 0xFFFFFFFF);
  }
  device_.BindTexture(nullptr);
}

// The image's black squares are its colour key: only the white ones land.
void DemoScene::BlitImage() {
  TextureRecord* backBuffer = device_.GetBackBufferTexture();
  // Create succeeds even without the image, so its absence simply skips the blit.
  if (image_ == nullptr || backBuffer == nullptr) return;
  // Centred, with 16 pixels left below it: at 640x480 it covers x 308 to 332 and y 440 to 464.
  const int32_t left = width_ / 2 - 12, top = height_ - 40;
  const RECT destination{left, top, left + 24, top + 24};
  const RECT source{0, 0, 24, 24};
  device_.BlitTexture(backBuffer, &destination, image_, &source, 0);
}

std::string DemoScene::Description() const {
  if (DrawsPaletteTexture()) return "";
  return withPaletteTexture_ ? "the palette-texture quad is left out: the 3D device offers no palette format"
                             : "the palette-texture quad is left out: as asked";
}

