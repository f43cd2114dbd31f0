// The fall-back driver of the fuzz target where libFuzzer is not at hand:
// inputs of random length and bytes from std::mt19937 with a given seed,
// until a number of interface calls is made, after every file given on the
// command line. The target prints the calls made and the coverage reached,
// the number of distinct slot and outcome pairs, as the process exits; a
// fault aborts before that, with the sanitizer's or the target's report.
//
//   device_fuzz_seeded [--seed N] [--calls N] [--longest BYTES] [--save-input FILE]
//                      [--write-corpus DIR --inputs N] [--outcomes] [FILE | DIR]...
//
// Generated inputs are 16 to 600 bytes long, or up to --longest bytes.
// --save-input writes each generated input to FILE before running it, so
// that the input of a fault is left behind; --write-corpus keeps, out of N
// generated inputs, the fewest that together reach every slot and outcome
// pair the N reached; --outcomes lists the outcomes each slot gave.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/fuzz/call_census.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kShortestInput = 16;
constexpr std::size_t kLongestInput = 600;

struct Options {
  uint32_t seed = 1;
  uint64_t calls = 20000;
  std::size_t longest = kLongestInput;
  std::string saveInput;
  std::string corpusOut;
  uint64_t corpusInputs = 0;
  bool listOutcomes = false;
  std::vector<std::string> given;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: device_fuzz_seeded [--seed N] [--calls N] [--longest BYTES] [--save-input FILE] "
               "[--write-corpus DIR --inputs N] [--outcomes] [FILE | DIR]...\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--seed")
      options.seed = static_cast<uint32_t>(std::stoul(value()));
    else if (arg == "--calls")
      options.calls = std::stoull(value());
    else if (arg == "--longest")
      options.longest = std::max<std::size_t>(kShortestInput, std::stoul(value()));
    else if (arg == "--save-input")
      options.saveInput = value();
    else if (arg == "--write-corpus")
      options.corpusOut = value();
    else if (arg == "--inputs")
      options.corpusInputs = std::stoull(value());
    else if (arg == "--outcomes")
      options.listOutcomes = true;
    else if (arg.rfind("--", 0) == 0)
      Usage();
    else
      options.given.push_back(arg);
  }
  return options;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Generate(std::mt19937& random, std::size_t longest) {
  std::uniform_int_distribution<std::size_t> length(kShortestInput, longest);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> input(length(random));
  for (uint8_t& value : input) value = static_cast<uint8_t>(byte(random));
  return input;
}

void Run(const std::vector<uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

// Files, and the files of directories in name order.
std::vector<std::filesystem::path> InputFiles(const std::vector<std::string>& given) {
  std::vector<std::filesystem::path> files;
  for (const std::string& name : given) {
    if (std::filesystem::is_directory(name)) {
      std::vector<std::filesystem::path> inside;
      for (const auto& entry : std::filesystem::directory_iterator(name))
        if (entry.is_regular_file()) inside.push_back(entry.path());
      std::sort(inside.begin(), inside.end());
      files.insert(files.end(), inside.begin(), inside.end());
    } else {
      files.emplace_back(name);
    }
  }
  return files;
}

// Out of the generated inputs, the fewest that together reach every
// slot/outcome pair any of them reached: the one reaching most pairs not
// yet reached, the shorter on a tie, until none is left.
void WriteCorpus(const Options& options, std::mt19937& random) {
  using Pairs = std::set<std::pair<int, int64_t>>;
  std::vector<std::vector<uint8_t>> inputs;
  std::vector<Pairs> reached;
  for (uint64_t i = 0; i < options.corpusInputs; ++i) {
    inputs.push_back(Generate(random, options.longest));
    Run(inputs.back());
    reached.push_back(fuzz::Census().inputOutcomes());
  }
  Pairs left;
  for (const Pairs& pairs : reached) left.insert(pairs.begin(), pairs.end());
  std::filesystem::create_directories(options.corpusOut);
  std::size_t kept = 0;
  while (!left.empty()) {
    std::size_t best = 0;
    std::size_t bestGain = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::size_t gain = 0;
      for (const auto& pair : reached[i]) gain += left.count(pair);
      if (gain > bestGain || (gain == bestGain && gain > 0 && inputs[i].size() < inputs[best].size())) {
        best = i;
        bestGain = gain;
      }
    }
    for (const auto& pair : reached[best]) left.erase(pair);
    char name[32];
    std::snprintf(name, sizeof name, "seeded-%03zu", kept++);
    WriteFile(std::filesystem::path(options.corpusOut) / name, inputs[best]);
  }
  std::fprintf(stderr, "corpus: %zu inputs kept of %llu\n", kept,
               static_cast<unsigned long long>(options.corpusInputs));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  LLVMFuzzerInitialize(&argc, &argv);
  std::mt19937 random(options.seed);

  std::size_t files = 0;
  for (const std::filesystem::path& path : InputFiles(options.given)) {
    Run(ReadFile(path));
    ++files;
  }
  const uint64_t fileCalls = fuzz::Census().calls();

  uint64_t generated = 0;
  if (!options.corpusOut.empty()) {
    WriteCorpus(options, random);
    generated = options.corpusInputs;
  } else {
    while (fuzz::Census().calls() - fileCalls < options.calls) {
      const std::vector<uint8_t> input = Generate(random, options.longest);
      if (!options.saveInput.empty()) WriteFile(options.saveInput, input);
      Run(input);
      ++generated;
    }
  }

  // The target reports the calls and the coverage as the process exits.
  std::fprintf(stderr, "files run: %zu (%llu calls), inputs generated from seed %u: %llu\n", files,
               static_cast<unsigned long long>(fileCalls), options.seed, static_cast<unsigned long long>(generated));
  if (options.listOutcomes) fuzz::Census().PrintOutcomes(stderr);
  return 0;
}
