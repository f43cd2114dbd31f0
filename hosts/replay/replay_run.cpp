#include "hosts/replay/replay_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hosts/demo/image_compare.h"
#include "hosts/demo/png_reader.h"
#include "hosts/demo/png_writer.h"

namespace replay {

namespace {

constexpr int kShownDifferences = 10;
constexpr int kCompareTolerance = 16;

std::string FrameFile(const std::string& directory, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.png", frame);
  return (std::filesystem::path(directory) / name).string();
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

bool ReadReplayCommandLine(int argc, char** argv, CommandLine& line, int& status) {
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.commandLine) {
    std::fprintf(stderr, "gfx_replay: %s\n%s", parsed.error.c_str(), Usage().c_str());
    status = 2;
    return false;
  }
  if (parsed.commandLine->help) {
    std::printf("%s", Usage().c_str());
    status = 0;
    return false;
  }
  line = *parsed.commandLine;
  return true;
}

int RunReplay(const CommandLine& line, const ReplayModule& module, const ReplayHost& host) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(line.capture, bytes)) {
    std::fprintf(stderr, "gfx_replay: cannot read %s\n", line.capture.c_str());
    return 2;
  }
  capture::CaptureReader reader;
  if (!reader.Open(std::move(bytes))) {
    std::fprintf(stderr, "gfx_replay: %s is no capture this replay can read: %s\n", line.capture.c_str(),
                 reader.error()->Message().c_str());
    return 2;
  }
  const capture::CaptureHeader& header = reader.header();
  std::printf("capture %s: format %u, library %s, %s\n", line.capture.c_str(), header.formatVersion,
              header.libraryVersion.c_str(), header.platform.c_str());

  std::error_code error;
  std::filesystem::create_directories(line.output, error);
  bool written = true;
  std::vector<std::pair<int, double>> shares;
  ReplayOptions options;
  options.firstFrame = line.firstFrame;
  options.lastFrame = line.lastFrame;
  options.everyFrame = line.everyFrame;
  options.onFrameCounts = [](const FrameCounts& counts) {
    std::printf("frame %d: %llu calls, %llu draws, %llu triangles, %llu state changes, %llu texture uploads\n",
                counts.index, static_cast<unsigned long long>(counts.calls), static_cast<unsigned long long>(counts.draws),
                static_cast<unsigned long long>(counts.triangles), static_cast<unsigned long long>(counts.stateChanges),
                static_cast<unsigned long long>(counts.textureUploads));
  };
  options.onFrame = [&](const ReplayFrame& frame) {
    const std::string path = FrameFile(line.output, frame.index);
    if (!WritePng(path, frame.width, frame.height, frame.pixels)) {
      std::printf("cannot write %s\n", path.c_str());
      written = false;
      return;
    }
    std::printf("wrote frame %d (%dx%d) to %s\n", frame.index, frame.width, frame.height, path.c_str());
    if (line.compare.empty()) return;
    PngImage other;
    std::string reason;
    const std::string otherPath = FrameFile(line.compare, frame.index);
    if (!ReadPng(otherPath, other, reason)) {
      std::printf("compare frame %d: cannot read %s: %s\n", frame.index, otherPath.c_str(), reason.c_str());
      return;
    }
    if (other.width != frame.width || other.height != frame.height) {
      std::printf("compare frame %d: %dx%d against %dx%d\n", frame.index, frame.width, frame.height, other.width,
                  other.height);
      return;
    }
    const PngImage mine{frame.width, frame.height, frame.pixels};
    const ImageComparison comparison = CompareImages(mine, other, kCompareTolerance);
    std::printf("compare frame %d: %.4f%% of pixels within +-%d of %s\n", frame.index, comparison.share * 100,
                kCompareTolerance, otherPath.c_str());
  };

  ReplayResult result;
  {
    ReplaySession session(module, host, options);
    result = session.Run(reader);
  }
  if (!result.note.empty()) std::printf("%s\n", result.note.c_str());
  std::printf("calls replayed: %llu, frames presented: %d\n", static_cast<unsigned long long>(result.calls),
              result.framesPresented);
  for (std::size_t i = 0; i < result.differences.size() && i < kShownDifferences; ++i)
    std::printf("differs: %s\n", result.differences[i].c_str());
  if (result.differences.size() > kShownDifferences)
    std::printf("... and %zu more\n", result.differences.size() - kShownDifferences);
  std::printf("answers that differ: %zu\n", result.differences.size());
  if (!result.ok) {
    std::fprintf(stderr, "gfx_replay: %s is malformed: %s\n", line.capture.c_str(), result.error.c_str());
    return 2;
  }
  return written ? 0 : 1;
}

}  // namespace replay
