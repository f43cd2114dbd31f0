#include "hosts/demo/demo_options.h"

#include <charconv>

namespace {

constexpr int kMaxSide = 4096;
constexpr int kMaxFrames = 100000;
constexpr int kMaxThreads = 256;
constexpr int kMaxDraws = 100000;

// The whole text must be consumed and fit an int; spaces, a leading plus or trailing letters fail.
// A minus sign is accepted, so callers check the range.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// Splits at the first lower-case x: "640x480" gives 640 and 480, while "640x480x2" fails because
// "480x2" is not a number. The width may already be stored when the height fails, which is
// harmless as the caller then discards the options.
bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) && width > 0 &&
         height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// An empty options member is what tells the caller that parsing failed.
ParsedOptions Error(std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; }

}  // namespace

ParsedOptions ParseDemoOptions(const std::vector<std::string>& arguments) {
  DemoOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    const bool takesValue = name == "--size" || name == "--bits" || name == "--frames" || name == "--output" ||
                            name == "--threads" || name == "--scene" || name == "--draws";
    if (takesValue && i + 1 >= arguments.size()) return Error(name + " needs a value");
    const std::string value = takesValue ? arguments[++i] : std::string();
    if (name == "--size") {
      if (!ParseSize(value, options.width, options.height))
        return Error("--size wants WIDTHxHEIGHT, each 1 to 4096, not '" + value + "'");
    } else if (name == "--bits") {
      if (!ParseInt(value, options.bitsPerPixel) || (options.bitsPerPixel != 16 && options.bitsPerPixel != 32))
        return Error("--bits wants 16 or 32, not '" + value + "'");
    } else if (name == "--frames") {
      if (!ParseInt(value, options.frames) || options.frames < 1 || options.frames > kMaxFrames)
        return Error("--frames wants a count from 1 to 100000, not '" + value + "'");
    } else if (name == "--threads") {
      if (!ParseInt(value, options.renderThreads) || options.renderThreads < 0 || options.renderThreads > kMaxThreads)
        return Error("--threads wants a count from 0 (one per core it may run on) to 256, not '" + value + "'");
    } else if (name == "--scene") {
      if (value == "default")
        options.scene = DemoOptions::Scene::Default;
      else if (value == "heavy")
        options.scene = DemoOptions::Scene::Heavy;
      else
        return Error("--scene wants default or heavy, not '" + value + "'");
    } else if (name == "--draws") {
      if (!ParseInt(value, options.draws) || options.draws < 1 || options.draws > kMaxDraws)
        return Error("--draws wants a count from 1 to 100000, not '" + value + "'");
    } else if (name == "--output") {
      if (value.empty()) return Error("--output wants a file name");
      options.output = value;
    } else if (name == "--every-frame") {
      options.everyFrame = true;
    } else if (name == "--no-palette-texture") {
      options.paletteTexture = false;
    } else if (name == "--info") {
      options.info = true;
    } else if (name == "--help") {
      options.help = true;
    } else {
      return Error("unknown option '" + name + "'");
    }
  }
  return ParsedOptions{options, ""};
}

std::string DemoUsage(const std::string& program) {
  return "usage: " + program +
         " [--size WxH] [--bits 16|32] [--frames N] [--output PATH] [--every-frame]"
         " [--no-palette-texture] [--threads N] [--scene default|heavy] [--draws N] [--info] [--help]\n"
         "  renders the demo scene in a window through the render device and writes the last\n"
         "  presented frame to PATH (default output/demo.png); --every-frame also writes\n"
         "  frame_NNNN.png beside it; --no-palette-texture leaves out the quad drawn with a\n"
         "  palette texture, which Wine's Direct3D cannot draw; --threads sets the software\n"
         "  platform's rendering threads (0, the default: one per core it may run on);\n"
         "  --scene heavy draws the engine-sized scene instead, --draws batches a frame\n"
         "  (default 2000); --info prints the adapters, their 3D devices and capabilities, the\n"
         "  display modes, the texture formats and memory the device sees, and exits without\n"
         "  starting anything.\n";
}
