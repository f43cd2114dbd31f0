// The capture file's layout (docs/capture-format.md): little-endian, a
// header, then chunks of a type and a length. Shared by the writer in the
// library and the reader of the replay program.
#pragma once

#include <cstdint>

namespace capture {

inline constexpr char kMagic[8] = {'G', 'F', 'X', 'D', 'C', 'A', 'P', 'T'};
// Version 1: the first layout. A reader reads its own version and every
// older one.
inline constexpr uint32_t kFormatVersion = 1;

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16 |
         uint32_t(uint8_t(name[3])) << 24;
}

// Chunk types.
inline constexpr uint32_t kAdaptersChunk = ChunkType("ADPT");     // the exports' answers at CrearDevice
inline constexpr uint32_t kCallChunk = ChunkType("CALL");         // one slot call, arguments and answer
inline constexpr uint32_t kMemoryChunk = ChunkType("MEMW");       // bytes written in a locked range
inline constexpr uint32_t kSurfaceChunk = ChunkType("SURF");      // a surface read back after GDI drawing
inline constexpr uint32_t kPaletteChunk = ChunkType("PALT");      // a texture's colour table
inline constexpr uint32_t kWindowSizeChunk = ChunkType("WSIZ");   // a window's client size
inline constexpr uint32_t kSurfacesLostChunk = ChunkType("LOST"); // the device's surfaces were found lost
inline constexpr uint32_t kEndChunk = ChunkType("END ");          // the capture ended cleanly

// Tags of the values of a call.
enum class ValueTag : uint8_t {
  Null = 0,     // a null pointer
  Scalar = 1,   // u32: integers, booleans, enumerations, float bits
  Handle = 2,   // u8 handle kind, u32 id (0: null)
  Data = 3,     // u32 length, bytes: what a pointer points at, in its portable form
  Output = 4,   // u32 length, bytes: a pointer the device writes to, with what it held before the
                // call; what the call wrote follows the answer
  None = 5,     // the answer of a slot that answers nothing
};

// What a handle stands for. Records and windows become ids in a capture.
enum class HandleKind : uint8_t {
  Texture = 1,
  VertexBuffer = 2,
  Material = 3,
  Light = 4,
  Window = 5,
  DeviceContext = 6,
};
inline constexpr uint8_t kHandleKindCount = 7;

// Ways a memory chunk carries a locked range.
enum class MemoryForm : uint8_t {
  Whole = 0,   // every byte of the range
  Runs = 1,    // u32 run count, then per run: u32 offset, u32 length, bytes
};

// Largest values a reader accepts, far beyond any real capture: they keep a
// hostile length from asking for memory the file does not hold.
inline constexpr uint32_t kMaxArguments = 8;
inline constexpr uint32_t kMaxTextLength = 4096;

}  // namespace capture
