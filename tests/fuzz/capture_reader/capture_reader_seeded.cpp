// The fall-back driver of the capture reader's fuzz target: every file
// given, then inputs made from them by std::mt19937 with a given seed: bytes
// flipped, 32-bit words set to hostile lengths, files cut short, chunks
// repeated.
//
//   capture_reader_fuzz_seeded [--seed N] [--inputs N] FILE | DIR...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Mutate(std::vector<uint8_t>& bytes, std::mt19937& random) {
  static const uint32_t kHostile[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFF8, 0x10000, 173, 255};
  const int mutations = 1 + static_cast<int>(random() % 6);
  for (int m = 0; m < mutations && !bytes.empty(); ++m) {
    const std::size_t at = random() % bytes.size();
    switch (random() % 4) {
      case 0: bytes[at] ^= static_cast<uint8_t>(1 + random() % 255); break;
      case 1:
        if (at + 4 <= bytes.size()) {
          const uint32_t value = kHostile[random() % std::size(kHostile)];
          std::memcpy(&bytes[at], &value, 4);
        }
        break;
      case 2: bytes.resize(at); break;
      case 3: {
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random() % 64);
        std::vector<uint8_t> copy(bytes.begin() + at, bytes.begin() + at + length);
        bytes.insert(bytes.begin() + random() % (bytes.size() + 1), copy.begin(), copy.end());
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t seed = 1;
  uint64_t inputs = 10000;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seed" && i + 1 < argc) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else if (argument == "--inputs" && i + 1 < argc) {
      inputs = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::filesystem::is_directory(argument)) {
      for (const auto& entry : std::filesystem::directory_iterator(argument)) corpus.push_back(ReadFile(entry.path()));
    } else if (std::filesystem::exists(argument)) {
      corpus.push_back(ReadFile(argument));
    } else {
      std::fprintf(stderr, "usage: capture_reader_fuzz_seeded [--seed N] [--inputs N] FILE | DIR...\n");
      return 2;
    }
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "capture_reader_fuzz_seeded: no capture given\n");
    return 2;
  }
  for (const auto& file : corpus) LLVMFuzzerTestOneInput(file.data(), file.size());
  std::mt19937 random(seed);
  for (uint64_t n = 0; n < inputs; ++n) {
    std::vector<uint8_t> bytes = corpus[random() % corpus.size()];
    Mutate(bytes, random);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("capture reader fuzz: %zu files and %llu inputs read, seed %u\n", corpus.size(),
              static_cast<unsigned long long>(inputs), seed);
  return 0;
}
