// The fuzz input read as a stream of choices. Every reader answers
// something when the bytes run out (zeros), so any input, however short,
// is a valid sequence of calls; bulk data (pixels, vertices, ramps) comes
// from a small generator seeded from the input, which keeps inputs short.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace fuzz {

// SplitMix64: a seed from the input expands into as many bytes as a call
// needs.
class Filler {
 public:
  explicit Filler(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t bound) { return bound == 0 ? 0 : static_cast<uint32_t>(Next() % bound); }
  // Uniform in [low, high).
  float Between(float low, float high) {
    return low + (high - low) * static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
  }
  void Bytes(void* target, std::size_t count) {
    auto* out = static_cast<uint8_t*>(target);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(Next() >> 56);
  }

 private:
  uint64_t state_;
};

// Floats the device and the renderer meet at their edges.
inline constexpr float kEdgeFloats[] = {
    0.0f,   -0.0f,  1.0f,   -1.0f,   0.5f,   2.0f,    10.0f, 100.0f, 400.0f, 0.001f,
    1e-30f, 1e30f,  -1e30f, 3.1415927f, 6.2831855f, -6.2831855f, 255.0f,
    std::numeric_limits<float>::max(),   -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
};

// 32-bit values at the edges of signed and unsigned ranges.
inline constexpr uint32_t kEdgeWords[] = {
    0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 255, 256, 0xFFFF, 0x10000,
    0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF,
};

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return position_ >= size_; }
  std::size_t Consumed() const { return position_; }

  uint8_t Byte() { return Empty() ? 0 : data_[position_++]; }
  // Low byte first; each read is its own statement, so the order is fixed.
  uint16_t U16() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  uint32_t U32() {
    const uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  bool Bool() { return (Byte() & 1) != 0; }
  // True about once in n.
  bool OneIn(uint32_t n) { return Byte() % n == 0; }
  uint32_t Below(uint32_t bound) {
    if (bound <= 1) return 0;
    return bound <= 256 ? Byte() % bound : U32() % bound;
  }
  uint64_t Seed() { return U32(); }

  template <typename T, std::size_t N>
  const T& Pick(const T (&table)[N]) {
    return table[Below(N)];
  }

  // Mostly an edge value, sometimes any 32 bits.
  uint32_t Word() { return OneIn(4) ? U32() : Pick(kEdgeWords); }
  // A small count most of the time, an edge value now and then.
  uint32_t Count(uint32_t usual) { return OneIn(8) ? Word() : Below(usual + 1); }
  float Float() {
    const uint8_t choice = Byte();
    if (choice < 160) return kEdgeFloats[choice % std::size(kEdgeFloats)];
    if (choice < 240) return static_cast<float>(static_cast<int8_t>(Byte())) / 16.0f;
    return std::bit_cast<float>(U32());
  }
  // A value in [low, high) most of the time, an edge float otherwise.
  float FloatNear(float low, float high) {
    if (OneIn(6)) return Float();
    return low + (high - low) * static_cast<float>(Byte()) / 256.0f;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace fuzz
