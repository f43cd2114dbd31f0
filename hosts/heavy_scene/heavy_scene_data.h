// The engine-sized scene's data, the same for every program that draws it
// (the demo through the render device, the direct program through
// DirectDraw 7 and Direct3D 7): the batches of a frame with their textures
// and states, the textures' pixels, the patch every batch draws part of,
// the lights, the dynamic geometry written each frame, the sprites and the
// points projected. Nothing here calls a graphics interface.
#pragma once

#include <cstdint>
#include <vector>

namespace heavy {

// Texel layouts of the scene's textures.
enum class TexelLayout { R5G6B5, A4R4G4B4, X8R8G8B8 };

inline constexpr int kTextureCount = 64;
inline constexpr int kTextureSide = 64;
inline constexpr int kLightCount = 8;
inline constexpr int kDefaultDraws = 2000;
inline constexpr int kSpriteCount = 200;
inline constexpr int kProjectedPoints = 1000;

// Position, normal, texture coordinates: the engine's lit textured format.
struct LitVertex {
  float x, y, z, nx, ny, nz, u, v;
};
// Pre-transformed: screen position, rhw, diffuse, texture coordinates.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

// The patch every batch draws the first triangles of: a grid of
// kPatchColumns cells across, two triangles a cell, as an indexed list.
inline constexpr int kPatchColumns = 10;
inline constexpr int kPatchRows = 25;
inline constexpr int kPatchMaxTriangles = 2 * kPatchColumns * kPatchRows;  // 500
struct Patch {
  std::vector<LitVertex> vertices;
  std::vector<uint16_t> indices;  // kPatchMaxTriangles * 3
};
const Patch& ThePatch();

// One draw of a frame and the states it is drawn with.
struct Batch {
  bool fromBuffer;      // the static vertex buffer; otherwise vertices in memory
  int triangles;        // 50 to 500, the first of the patch
  int texture;          // 0 .. kTextureCount - 1
  bool alphaBlend;
  bool alphaTest;
  bool zWrite;
  int cull;             // 0 none, 1 clockwise, 2 counter-clockwise
  bool fog;
  bool linearFilter;    // otherwise point sampling
  float world[12];      // the batch's world matrix, 4x3 rows: x, y, z axes, then the position
};

// The batches of a frame, the same every frame; textures switch about once
// in four draws.
std::vector<Batch> Batches(int draws);
// Texture switches between consecutive batches.
int TextureSwitches(const std::vector<Batch>& batches);

TexelLayout LayoutOf(int texture);
// Texel (x, y) of a texture as 0xAARRGGBB; the program packs it to its layout.
uint32_t TexelOf(int texture, int x, int y);

// Lights: kLightCount point and directional lights; light 0 moves with the frame.
struct Light {
  bool directional;
  float position[3];
  float direction[3];
  float diffuse[3];
  float attenuation;  // linear
};
Light LightAt(int light, int frame);

// Dynamic geometry: kDynamicChunks chunks of waving ground a frame, each
// written through a write-only lock into a ring of kDynamicVertices
// vertices: with discard where the ring starts again, without overwrite
// otherwise.
inline constexpr int kDynamicChunks = 8;
inline constexpr int kDynamicSide = 12;  // vertices along each side of a chunk
inline constexpr int kDynamicChunkVertices = kDynamicSide * kDynamicSide;
inline constexpr int kDynamicVertices = 4 * kDynamicChunks * kDynamicChunkVertices / 2;  // two frames of chunks
void DynamicChunk(int frame, int chunk, LitVertex* out);
const std::vector<uint16_t>& DynamicIndices();
// Where chunk `chunk` of frame `frame` starts in the ring, and whether its
// lock discards.
int DynamicStart(int frame, int chunk, bool& discard);

// Points projected each frame; the sprites stand at the first kSpriteCount.
void ProjectedPoints(int frame, float* xyz);  // kProjectedPoints * 3 floats
// Sprite quads, four vertices each, at screen positions (x, y) with the
// given rhw-less depth z.
void SpriteQuad(float x, float y, float z, float size, int index, ScreenVertex* out);
const std::vector<uint16_t>& SpriteIndices();  // kSpriteCount quads

// The camera: at `position`, yaw, pitch, roll and zoom as the engine takes them.
inline constexpr float kCameraPosition[3] = {-4.0f, 0.0f, 6.0f};
inline constexpr float kCameraPitch = -0.35f;
inline constexpr float kCameraZoom = 0.8f;

}  // namespace heavy
