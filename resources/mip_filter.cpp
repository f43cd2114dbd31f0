// Box filter for mipmap levels.
//
// Each destination row is made from spans of at most kSpanColumns source
// columns in three passes:
//  1. column sums: every channel of the block's source rows summed per
//     column in vector lanes, with the pixels equal to the colour key counted
//     as one more plane. 2-byte pixels are summed in 16-bit lanes over groups
//     of kRowGroup rows; the group sums are added into 32-bit sums, a pair of
//     columns at once when rx is even. In x86-64 builds other than Windows
//     ones this pass runs on 256-bit vectors when the processor has AVX2.
//  2. block sums: runs of those sums added, by pairwise halving when the run
//     is a power of two;
//  3. output: keyed pixels were summed like the others, so their share (the
//     key's own channels times their count) is taken back out before the
//     average. Blocks without keyed pixels and of a power-of-two size divide
//     by shifting; their carries come from a running sum of the remainders,
//     four pixels at a time.
// Channel sums are of (pixel AND mask) >> shift. When a block's sums could
// exceed 32 bits (huge blocks, channels of more than 16 bits), a plain
// per-block loop with 64-bit sums is used instead.
//
// Vectors are the compiler's vector extension, which lowers to whatever the
// target has. They are passed by reference only: by value their ABI depends
// on the target's vector registers.
#include "resources/mip_filter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

template <class Lane, std::size_t kBytes>
using Vector [[gnu::vector_size(kBytes)]] = Lane;
using U16x4 = Vector<uint16_t, 8>;
using U16x8 = Vector<uint16_t, 16>;
using U32x4 = Vector<uint32_t, 16>;

constexpr uint32_t kSpanColumns = 512;  // scratch for one span stays on the stack
constexpr uint32_t kRowGroup = 8;       // rows summed in registers before their sums are stored
constexpr uint32_t kMaxPlanes = 5;      // four channels and the count of keyed pixels

// Calls body(std::integral_constant<uint32_t, i>) for i = 0 .. N-1, written
// out, so that per-channel values stay in registers.
template <uint32_t N, class Body>
[[gnu::always_inline]] inline void ForEachChannel(Body&& body) {
  [&]<uint32_t... I>(std::integer_sequence<uint32_t, I...>) __attribute__((always_inline)) {
    (body(std::integral_constant<uint32_t, I>{}), ...);
  }(std::make_integer_sequence<uint32_t, N>{});
}

template <class Vec>
[[gnu::always_inline]] inline void Load(Vec& v, const void* from) {
  std::memcpy(&v, from, sizeof v);
}

template <class Vec>
[[gnu::always_inline]] inline void Store(void* to, const Vec& v) {
  std::memcpy(to, &v, sizeof v);
}

// Starts the sums at `to` with `value`, or adds `value` to them.
template <class Vec>
[[gnu::always_inline]] inline void Accumulate(uint32_t* to, const Vec& value, bool start) {
  Vec sums = value;
  if (!start) {
    Load(sums, to);
    sums += value;
  }
  Store(to, sums);
}

// out[i] = v[2i] + v[2i+1].
template <class Half, class Vec, std::size_t... I>
[[gnu::always_inline]] inline void AddPairs(Half& out, const Vec& v, std::index_sequence<I...>) {
  out = __builtin_shufflevector(v, v, (2 * I)...) + __builtin_shufflevector(v, v, (2 * I + 1)...);
}

struct Pixels16 {
  static constexpr uint32_t kBytes = 2;
  static constexpr uint32_t kValueBits = 0xFFFF;
  static uint32_t Read(const uint8_t* at) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  static void Write(uint8_t* at, uint32_t pixel) {
    const uint16_t v = static_cast<uint16_t>(pixel);
    std::memcpy(at, &v, sizeof v);
  }
  template <class Lane, std::size_t kVectorBytes>
  [[gnu::always_inline]] static void Load(Vector<Lane, kVectorBytes>& pixels, const uint8_t* at) {
    if constexpr (sizeof(Lane) == kBytes) {
      ::Load(pixels, at);
    } else {
      Vector<uint16_t, kVectorBytes / 2> narrow;
      ::Load(narrow, at);
      pixels = __builtin_convertvector(narrow, Vector<Lane, kVectorBytes>);
    }
  }
};

// Three bytes per pixel, read and written little-endian: the lowest byte of
// the pixel value comes first in memory, as in the 2- and 4-byte formats.
struct Pixels24 {
  static constexpr uint32_t kBytes = 3;
  static constexpr uint32_t kValueBits = 0xFFFFFF;
  static uint32_t Read(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
  }
  static void Write(uint8_t* at, uint32_t pixel) {
    at[0] = static_cast<uint8_t>(pixel);
    at[1] = static_cast<uint8_t>(pixel >> 8);
    at[2] = static_cast<uint8_t>(pixel >> 16);
  }
  template <class Lane, std::size_t kVectorBytes>
  [[gnu::always_inline]] static void Load(Vector<Lane, kVectorBytes>& pixels, const uint8_t* at) {
    pixels = Vector<Lane, kVectorBytes>{};
    for (uint32_t lane = 0; lane < kVectorBytes / sizeof(Lane); ++lane) pixels[lane] = Read(at + lane * kBytes);
  }
};

struct Pixels32 {
  static constexpr uint32_t kBytes = 4;
  static constexpr uint32_t kValueBits = 0xFFFFFFFF;
  static uint32_t Read(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  }
  static void Write(uint8_t* at, uint32_t pixel) { std::memcpy(at, &pixel, sizeof pixel); }
  template <class Lane, std::size_t kVectorBytes>
  [[gnu::always_inline]] static void Load(Vector<Lane, kVectorBytes>& pixels, const uint8_t* at) {
    ::Load(pixels, at);
  }
};

struct Job {
  const uint8_t* source;
  ptrdiff_t sourcePitch;
  uint8_t* destination;
  ptrdiff_t destinationPitch;
  uint32_t width;  // of the destination
  uint32_t height;
  uint32_t rx;  // source pixels per destination pixel, across and down
  uint32_t ry;
  uint64_t blockSize;  // rx * ry
  int blockShift;      // log2 of blockSize when it is a power of two, else -1
  uint32_t channels;   // channels with a non-zero mask, packed to the front
  uint32_t mask[4];
  uint32_t shift[4];
  uint32_t largest[4];  // mask >> shift: the largest value of the channel
  uint32_t keyPart[4];  // the channel's value in the key
  uint32_t key;
  bool countsKeys;  // a pixel of this depth can equal the key
};

struct Scratch {
  alignas(32) uint32_t sums[kMaxPlanes][kSpanColumns];
};

// Pass 1: sums of each plane over the block's source rows, per column of the
// span that starts at `first`, or per pair of columns when `pairs`. Returns
// the number of sums per plane.
template <std::size_t kVectorBytes, class Pixels, class Lane, uint32_t C, bool Keys>
[[gnu::always_inline]] inline uint32_t SumColumnsIn(const Job& job, const uint8_t* first, uint32_t columns,
                                                    bool pairs, Scratch& scratch) {
  using Vec = Vector<Lane, kVectorBytes>;
  using Wide = Vector<uint32_t, kVectorBytes>;
  using Half = Vector<uint32_t, kVectorBytes / 2>;
  constexpr uint32_t kPlanes = C + (Keys ? 1 : 0);
  constexpr uint32_t kLanes = kVectorBytes / sizeof(Lane);
  Vec masks[C > 0 ? C : 1];
  uint32_t shifts[C > 0 ? C : 1];
  for (uint32_t c = 0; c < C; ++c) {
    masks[c] = Vec{} + static_cast<Lane>(job.mask[c]);
    shifts[c] = job.shift[c];
  }
  const Vec key = Vec{} + static_cast<Lane>(job.key);
  const uint32_t scalarKey = job.key;
  const ptrdiff_t pitch = job.sourcePitch;
  const uint32_t vectorColumns = columns - columns % kLanes;

  for (uint32_t groupStart = 0; groupStart < job.ry; groupStart += kRowGroup) {
    const bool start = groupStart == 0;
    const uint32_t groupRows = std::min(kRowGroup, job.ry - groupStart);
    const uint8_t* groupFirst = first + static_cast<ptrdiff_t>(groupStart) * pitch;
    for (uint32_t column = 0; column < vectorColumns; column += kLanes) {
      Vec acc[kPlanes] = {};
      const uint8_t* at = groupFirst + column * Pixels::kBytes;
      for (uint32_t row = 0; row < groupRows; ++row, at += pitch) {
        Vec pixels;
        Pixels::template Load<Lane, kVectorBytes>(pixels, at);
        ForEachChannel<C>([&](auto c) __attribute__((always_inline)) { acc[c] += (pixels & masks[c]) >> shifts[c]; });
        if constexpr (Keys) acc[C] -= reinterpret_cast<Vec>(pixels == key);
      }
      ForEachChannel<kPlanes>([&](auto p) __attribute__((always_inline)) {
        uint32_t* sums = scratch.sums[p];
        if constexpr (sizeof(Lane) == 4) {
          if (pairs) {
            Half pairSums;
            AddPairs(pairSums, acc[p], std::make_index_sequence<kLanes / 2>{});
            Accumulate(sums + column / 2, pairSums, start);
          } else {
            Accumulate(sums + column, acc[p], start);
          }
        } else if (pairs) {
          const Wide both = reinterpret_cast<Wide>(acc[p]);
          Accumulate(sums + column / 2, (both & 0xFFFF) + (both >> 16), start);
        } else {
          Vector<uint16_t, kVectorBytes / 2> halves[2];
          std::memcpy(halves, &acc[p], sizeof halves);
          Accumulate(sums + column, __builtin_convertvector(halves[0], Wide), start);
          Accumulate(sums + column + kLanes / 2, __builtin_convertvector(halves[1], Wide), start);
        }
      });
    }
    for (uint32_t column = vectorColumns; column < columns; ++column) {
      uint32_t acc[kPlanes] = {};
      const uint8_t* at = groupFirst + column * Pixels::kBytes;
      for (uint32_t row = 0; row < groupRows; ++row, at += pitch) {
        const uint32_t pixel = Pixels::Read(at);
        for (uint32_t c = 0; c < C; ++c) acc[c] += (pixel & masks[c][0]) >> shifts[c];
        if constexpr (Keys) acc[C] += pixel == scalarKey;
      }
      const uint32_t index = pairs ? column / 2 : column;
      const bool fresh = start && (!pairs || column % 2 == 0);
      for (uint32_t p = 0; p < kPlanes; ++p) scratch.sums[p][index] = (fresh ? 0 : scratch.sums[p][index]) + acc[p];
    }
  }
  return pairs ? columns / 2 : columns;
}

template <class Pixels, class Lane, uint32_t C, bool Keys>
uint32_t SumColumns128(const Job& job, const uint8_t* first, uint32_t columns, bool pairs, Scratch& scratch) {
  return SumColumnsIn<16, Pixels, Lane, C, Keys>(job, first, columns, pairs, scratch);
}

#if defined(__x86_64__) && !defined(_WIN32)
#define GFX_MIP_FILTER_AVX2 1
template <class Pixels, class Lane, uint32_t C, bool Keys>
__attribute__((target("avx2"))) uint32_t SumColumns256(const Job& job, const uint8_t* first, uint32_t columns,
                                                       bool pairs, Scratch& scratch) {
  return SumColumnsIn<32, Pixels, Lane, C, Keys>(job, first, columns, pairs, scratch);
}

bool HasAvx2() {
  static const bool hasAvx2 = __builtin_cpu_supports("avx2");
  return hasAvx2;
}
#endif

// Adds pairs of sums in place, sums[i] = sums[2i] + sums[2i+1]; writing
// index i never overtakes reading 2i.
void HalveSums(uint32_t* sums, uint32_t outCount) {
  uint32_t i = 0;
  for (; i + 4 <= outCount; i += 4) {
    U32x4 a, b;
    Load(a, sums + 2 * i);
    Load(b, sums + 2 * i + 4);
    const U32x4 pairSums = __builtin_shufflevector(a, b, 0, 2, 4, 6) + __builtin_shufflevector(a, b, 1, 3, 5, 7);
    Store(sums + i, pairSums);
  }
  for (; i < outCount; ++i) sums[i] = sums[2 * i] + sums[2 * i + 1];
}

// Pass 2: block sums of `blocks` runs of `run` sums each, in place at the
// front of every plane.
void SumBlocks(Scratch& scratch, uint32_t planes, uint32_t run, uint32_t blocks) {
  if (run == 1) return;
  for (uint32_t p = 0; p < planes; ++p) {
    uint32_t* sums = scratch.sums[p];
    if (std::has_single_bit(run)) {
      for (uint32_t count = blocks * run / 2; count >= blocks; count /= 2) HalveSums(sums, count);
      continue;
    }
    for (uint32_t x = 0; x < blocks; ++x) {
      uint32_t sum = 0;
      for (uint32_t j = 0; j < run; ++j) sum += sums[x * run + j];
      sums[x] = sum;
    }
  }
}

// The per-channel numbers of the output pass, copied out of the job so that
// they stay in registers while pixels are stored.
template <uint32_t C>
struct Channels {
  explicit Channels(const Job& job) {
    for (uint32_t c = 0; c < C; ++c) {
      mask[c] = job.mask[c];
      shift[c] = job.shift[c];
      keyPart[c] = job.keyPart[c];
    }
  }
  uint32_t mask[C > 0 ? C : 1];
  uint32_t shift[C > 0 ? C : 1];
  uint32_t keyPart[C > 0 ? C : 1];
};

bool NoneKeyed(const uint32_t* counts, uint32_t n) {
  uint32_t any = 0;
  for (uint32_t i = 0; i < n; ++i) any |= counts[i];
  return any == 0;
}

// Pass 3 for 2-byte pixels: averages whose remainders carry on, in order.
template <uint32_t C, bool Keys>
void WriteCarried(const Job& job, const Scratch& scratch, uint32_t count, uint8_t* out, uint32_t (&carry)[4]) {
  const Channels<C> channels(job);
  const uint32_t blockSize = static_cast<uint32_t>(job.blockSize);
  const uint32_t remainderBits = blockSize - 1;  // when blockSize is a power of two
  const int blockShift = job.blockShift;
  const uint32_t key = job.key;
  // The running sum of remainders below stays under 5 * blockSize.
  const bool runningSums = blockShift >= 0 && job.blockSize * 5 <= 0xFFFFFFFF;
  uint32_t carries[C > 0 ? C : 1];
  ForEachChannel<C>([&](auto c) __attribute__((always_inline)) { carries[c] = carry[c]; });

  uint32_t x = 0;
  while (x < count) {
    if (runningSums && x + 4 <= count) {
      // With R the running sum of the remainders, the carry in included:
      // carry = R mod blockSize and average = (sum + carry before) >> shift.
      // Whole blocks are taken out of R after every four pixels.
      const U32x4 zero{};
      const U32x4 lowBits = zero + remainderBits;
      U32x4 masks[C > 0 ? C : 1];
      U32x4 running[C > 0 ? C : 1];
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
        masks[c] = zero + channels.mask[c];
        running[c] = zero + carries[c];
      });
      for (; x + 4 <= count; x += 4) {
        if (Keys && !NoneKeyed(scratch.sums[C] + x, 4)) break;
        U32x4 pixels{};
        ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
          U32x4 sums;
          Load(sums, &scratch.sums[c][x]);
          const U32x4 remainders = sums & lowBits;
          U32x4 prefix = remainders + __builtin_shufflevector(zero, remainders, 3, 4, 5, 6);
          prefix += __builtin_shufflevector(zero, prefix, 2, 3, 4, 5);
          const U32x4 after = prefix + running[c];
          const U32x4 carriesBefore = (after - remainders) & lowBits;
          running[c] = __builtin_shufflevector(after, after, 3, 3, 3, 3) & lowBits;
          pixels |= (((sums + carriesBefore) >> blockShift) << channels.shift[c]) & masks[c];
        });
        const U16x8 halves = reinterpret_cast<U16x8>(pixels);
        const U16x4 stored = __builtin_shufflevector(halves, halves, 0, 2, 4, 6);
        Store(out + x * Pixels16::kBytes, stored);
      }
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) { carries[c] = running[c][0]; });
      if (x == count) break;
    }
    const uint32_t keyed = Keys ? scratch.sums[C][x] : 0;
    uint32_t pixel = 0;
    if (keyed == 0 && blockShift >= 0) {
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
        const uint32_t t = scratch.sums[c][x] + carries[c];
        carries[c] = t & remainderBits;
        pixel |= ((t >> blockShift) << channels.shift[c]) & channels.mask[c];
      });
    } else if (keyed == blockSize) {
      pixel = key;
    } else {
      const uint32_t n = blockSize - keyed;
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
        const uint32_t t = scratch.sums[c][x] - keyed * channels.keyPart[c] + carries[c];
        carries[c] = t % n;
        pixel |= ((t / n) << channels.shift[c]) & channels.mask[c];
      });
    }
    Pixels16::Write(out + x * Pixels16::kBytes, pixel);
    ++x;
  }
  ForEachChannel<C>([&](auto c) __attribute__((always_inline)) { carry[c] = carries[c]; });
}

// Pass 3 for 3- and 4-byte pixels: truncating averages, each on its own.
template <class Pixels, uint32_t C, bool Keys>
void WriteTruncated(const Job& job, const Scratch& scratch, uint32_t count, uint8_t* out) {
  const Channels<C> channels(job);
  const uint32_t blockSize = static_cast<uint32_t>(job.blockSize);
  const int blockShift = job.blockShift;
  const uint32_t key = job.key;
  uint32_t x = 0;
  while (x < count) {
    if (blockShift >= 0 && x + 4 <= count) {
      U32x4 masks[C > 0 ? C : 1];
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) { masks[c] = U32x4{} + channels.mask[c]; });
      for (; x + 4 <= count; x += 4) {
        if (Keys && !NoneKeyed(scratch.sums[C] + x, 4)) break;
        U32x4 pixels{};
        ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
          U32x4 sums;
          Load(sums, &scratch.sums[c][x]);
          pixels |= ((sums >> blockShift) << channels.shift[c]) & masks[c];
        });
        if constexpr (std::is_same_v<Pixels, Pixels32>) {
          Store(out + x * Pixels::kBytes, pixels);
        } else {
          for (uint32_t lane = 0; lane < 4; ++lane) Pixels::Write(out + (x + lane) * Pixels::kBytes, pixels[lane]);
        }
      }
      if (x == count) break;
    }
    const uint32_t keyed = Keys ? scratch.sums[C][x] : 0;
    uint32_t pixel = key;
    if (keyed != blockSize) {
      const uint32_t n = blockSize - keyed;
      pixel = 0;
      ForEachChannel<C>([&](auto c) __attribute__((always_inline)) {
        pixel |= (((scratch.sums[c][x] - keyed * channels.keyPart[c]) / n) << channels.shift[c]) & channels.mask[c];
      });
    }
    Pixels::Write(out + x * Pixels::kBytes, pixel);
    ++x;
  }
}

template <class Pixels, uint32_t C, bool Keys>
void WritePixels(const Job& job, const Scratch& scratch, uint32_t count, uint8_t* out, uint32_t (&carry)[4]) {
  if constexpr (std::is_same_v<Pixels, Pixels16>) {
    WriteCarried<C, Keys>(job, scratch, count, out, carry);
  } else {
    WriteTruncated<Pixels, C, Keys>(job, scratch, count, out);
  }
}

template <class Pixels, class Lane, uint32_t C, bool Keys>
void FilterRows(const Job& job) {
  constexpr uint32_t kPlanes = C + (Keys ? 1 : 0);
  auto* sumColumns = &SumColumns128<Pixels, Lane, C, Keys>;
#ifdef GFX_MIP_FILTER_AVX2
  if (HasAvx2()) sumColumns = &SumColumns256<Pixels, Lane, C, Keys>;
#endif
  const bool pairs = job.rx % 2 == 0;
  Scratch scratch;
  uint32_t carry[4] = {};
  for (uint32_t y = 0; y < job.height; ++y) {
    const uint8_t* blockRows = job.source + static_cast<ptrdiff_t>(y) * job.ry * job.sourcePitch;
    uint8_t* out = job.destination + static_cast<ptrdiff_t>(y) * job.destinationPitch;
    if (job.rx <= kSpanColumns) {
      const uint32_t blocksPerSpan = kSpanColumns / job.rx;
      for (uint32_t x = 0; x < job.width; x += blocksPerSpan) {
        const uint32_t blocks = std::min(blocksPerSpan, job.width - x);
        const uint8_t* first = blockRows + static_cast<ptrdiff_t>(x) * job.rx * Pixels::kBytes;
        const uint32_t sums = sumColumns(job, first, blocks * job.rx, pairs, scratch);
        SumBlocks(scratch, kPlanes, sums / blocks, blocks);
        WritePixels<Pixels, C, Keys>(job, scratch, blocks, out + x * Pixels::kBytes, carry);
      }
      continue;
    }
    // Blocks wider than a span: each is summed span by span.
    for (uint32_t x = 0; x < job.width; ++x) {
      uint32_t total[kPlanes > 0 ? kPlanes : 1] = {};
      const uint8_t* block = blockRows + static_cast<ptrdiff_t>(x) * job.rx * Pixels::kBytes;
      for (uint32_t start = 0; start < job.rx; start += kSpanColumns) {
        const uint32_t columns = std::min(kSpanColumns, job.rx - start);
        const uint32_t sums = sumColumns(job, block + start * Pixels::kBytes, columns, pairs, scratch);
        for (uint32_t p = 0; p < kPlanes; ++p) {
          for (uint32_t i = 0; i < sums; ++i) total[p] += scratch.sums[p][i];
        }
      }
      for (uint32_t p = 0; p < kPlanes; ++p) scratch.sums[p][0] = total[p];
      WritePixels<Pixels, C, Keys>(job, scratch, 1, out + x * Pixels::kBytes, carry);
    }
  }
}

template <class Pixels, class Lane, uint32_t C>
void FilterWithChannels(const Job& job) {
  if (job.countsKeys) {
    FilterRows<Pixels, Lane, C, true>(job);
  } else {
    FilterRows<Pixels, Lane, C, false>(job);
  }
}

template <class Pixels, class Lane>
void FilterWithLanes(const Job& job) {
  switch (job.channels) {
    case 0: return FilterWithChannels<Pixels, Lane, 0>(job);
    case 1: return FilterWithChannels<Pixels, Lane, 1>(job);
    case 2: return FilterWithChannels<Pixels, Lane, 2>(job);
    case 3: return FilterWithChannels<Pixels, Lane, 3>(job);
    default: return FilterWithChannels<Pixels, Lane, 4>(job);
  }
}

// One block at a time with 64-bit sums: for sums that 32 bits cannot hold.
template <class Pixels>
void FilterWithWideSums(const Job& job) {
  uint64_t carry[4] = {};
  for (uint32_t y = 0; y < job.height; ++y) {
    uint8_t* out = job.destination + static_cast<ptrdiff_t>(y) * job.destinationPitch;
    for (uint32_t x = 0; x < job.width; ++x, out += Pixels::kBytes) {
      uint64_t sum[4] = {};
      uint64_t n = 0;
      for (uint32_t row = 0; row < job.ry; ++row) {
        const uint8_t* at = job.source + (static_cast<ptrdiff_t>(y) * job.ry + row) * job.sourcePitch +
                            static_cast<ptrdiff_t>(x) * job.rx * Pixels::kBytes;
        for (uint32_t column = 0; column < job.rx; ++column, at += Pixels::kBytes) {
          const uint32_t pixel = Pixels::Read(at);
          if (pixel == job.key) continue;
          for (uint32_t c = 0; c < job.channels; ++c) sum[c] += (pixel & job.mask[c]) >> job.shift[c];
          ++n;
        }
      }
      if (n == 0) {
        Pixels::Write(out, job.key);
        continue;
      }
      uint64_t pixel = 0;
      for (uint32_t c = 0; c < job.channels; ++c) {
        uint64_t total = sum[c];
        if constexpr (std::is_same_v<Pixels, Pixels16>) {
          total += carry[c];
          carry[c] = total % n;
        }
        pixel |= ((total / n) << job.shift[c]) & job.mask[c];
      }
      Pixels::Write(out, static_cast<uint32_t>(pixel));
    }
  }
}

template <class Pixels>
void Filter(Job& job, bool sumsFit32Bits) {
  job.countsKeys = job.key <= Pixels::kValueBits;
  if (!sumsFit32Bits) return FilterWithWideSums<Pixels>(job);
  if constexpr (std::is_same_v<Pixels, Pixels16>) {
    // 16-bit lanes hold the sums of one group of rows.
    bool narrowLanes = true;
    for (uint32_t c = 0; c < job.channels; ++c) narrowLanes = narrowLanes && kRowGroup * job.largest[c] <= 0xFFFF;
    if (narrowLanes) return FilterWithLanes<Pixels16, uint16_t>(job);
  }
  FilterWithLanes<Pixels, uint32_t>(job);
}

uint32_t PixelBytes(uint32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;  // 8 bits (palette indexed) and unknown depths get no generated levels
  }
}

}  // namespace

void BoxFilterMipLevel(const TextureDesc& source, const TextureDesc& destination) {
  const uint32_t bytes = PixelBytes(source.bitsPerPixel);
  if (bytes == 0 || source.bits == nullptr || destination.bits == nullptr) return;
  if (destination.width == 0 || destination.height == 0) return;
  const uint32_t rx = source.width / destination.width;
  const uint32_t ry = source.height / destination.height;
  if (rx == 0 || ry == 0) return;

  Job job{};
  job.source = static_cast<const uint8_t*>(source.bits);
  job.sourcePitch = source.pitch;
  job.destination = static_cast<uint8_t*>(destination.bits);
  job.destinationPitch = destination.pitch;
  job.width = destination.width;
  job.height = destination.height;
  job.rx = rx;
  job.ry = ry;
  job.blockSize = uint64_t{rx} * ry;
  job.blockShift = std::has_single_bit(job.blockSize) ? std::countr_zero(job.blockSize) : -1;
  job.key = source.colorKey;
  const uint32_t masks[4] = {source.redMask, source.greenMask, source.blueMask, source.alphaMask};
  bool sumsFit32Bits = job.blockSize <= 0xFFFFFFFF;
  for (uint32_t mask : masks) {
    if (mask == 0) continue;  // a channel without bits adds nothing to any pixel
    const uint32_t c = job.channels++;
    job.mask[c] = mask;
    job.shift[c] = static_cast<uint32_t>(std::countr_zero(mask));
    job.largest[c] = mask >> job.shift[c];
    job.keyPart[c] = (job.key & mask) >> job.shift[c];
    // A carried sum stays below blockSize * (largest + 1).
    sumsFit32Bits = sumsFit32Bits && job.blockSize * (uint64_t{job.largest[c]} + 1) <= 0xFFFFFFFF;
  }

  switch (bytes) {
    case 2: return Filter<Pixels16>(job, sumsFit32Bits);
    case 3: return Filter<Pixels24>(job, sumsFit32Bits);
    default: return Filter<Pixels32>(job, sumsFit32Bits);
  }
}
