// The demo's command line: what it accepts, and a clear refusal of the rest.
#include <gtest/gtest.h>

#include "hosts/demo/demo_options.h"

namespace {

// Gives argument lists, without a program name, to ParseDemoOptions and checks both outcomes. An
// accepted list must yield options whose nine compared fields all match, so an option that
// disturbs another field is noticed. A refused list must yield no options and an error containing
// a given piece of text.
struct GoodCase {
  const char* name;
  std::vector<std::string> arguments;
  DemoOptions expected;
};

DemoOptions With(int width, int height, int bits, int frames, std::string output, bool everyFrame, bool help,
                 bool paletteTexture = true, int renderThreads = 0,
                 DemoOptions::Scene scene = DemoOptions::Scene::Default, int draws = 2000) {
  DemoOptions options;
  options.width = width;
  options.height = height;
  options.bitsPerPixel = bits;
  options.frames = frames;
  options.output = std::move(output);
  options.everyFrame = everyFrame;
  options.help = help;
  options.paletteTexture = paletteTexture;
  options.renderThreads = renderThreads;
  options.scene = scene;
  options.draws = draws;
  return options;
}

TEST(DemoOptionsTest, AcceptsWhatItDocuments) {
  const DemoOptions defaults;
  const GoodCase cases[] = {
      {"nothing", {}, defaults},
      {"size", {"--size", "1024x768"}, With(1024, 768, 32, 60, "output/demo.png", false, false)},
      {"bits and frames", {"--bits", "16", "--frames", "5"}, With(640, 480, 16, 5, "output/demo.png", false, false)},
      {"output and every frame", {"--output", "x/y.png", "--every-frame"}, With(640, 480, 32, 60, "x/y.png", true, false)},
      {"help", {"--help"}, With(640, 480, 32, 60, "output/demo.png", false, true)},
      {"no palette texture", {"--no-palette-texture"}, With(640, 480, 32, 60, "output/demo.png", false, false, false)},
      {"threads", {"--threads", "3"}, With(640, 480, 32, 60, "output/demo.png", false, false, true, 3)},
      {"threads one per core", {"--threads", "0"}, With(640, 480, 32, 60, "output/demo.png", false, false, true, 0)},
      {"heavy scene", {"--scene", "heavy"},
       With(640, 480, 32, 60, "output/demo.png", false, false, true, 0, DemoOptions::Scene::Heavy)},
      {"heavy scene with its draws", {"--scene", "heavy", "--draws", "10000"},
       With(640, 480, 32, 60, "output/demo.png", false, false, true, 0, DemoOptions::Scene::Heavy, 10000)},
      {"default scene by name", {"--scene", "default"}, defaults},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedOptions parsed = ParseDemoOptions(c.arguments);
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const DemoOptions& o = *parsed.options;
    EXPECT_EQ(o.width, c.expected.width);
    EXPECT_EQ(o.height, c.expected.height);
    EXPECT_EQ(o.bitsPerPixel, c.expected.bitsPerPixel);
    EXPECT_EQ(o.frames, c.expected.frames);
    EXPECT_EQ(o.output, c.expected.output);
    EXPECT_EQ(o.everyFrame, c.expected.everyFrame);
    EXPECT_EQ(o.help, c.expected.help);
    EXPECT_EQ(o.paletteTexture, c.expected.paletteTexture);
    EXPECT_EQ(o.renderThreads, c.expected.renderThreads);
    EXPECT_EQ(o.scene, c.expected.scene);
    EXPECT_EQ(o.draws, c.expected.draws);
  }
}

TEST(DemoOptionsTest, RefusesWithAMessageNamingTheProblem) {
  struct BadCase {
    std::vector<std::string> arguments;
    const char* messagePart;
  };
  const BadCase cases[] = {
      {{"--size"}, "--size needs a value"},
      {{"--size", "640"}, "WIDTHxHEIGHT"},
      {{"--size", "0x480"}, "WIDTHxHEIGHT"},
      {{"--size", "640x480x2"}, "WIDTHxHEIGHT"},
      {{"--size", "99999x480"}, "WIDTHxHEIGHT"},
      {{"--bits", "24"}, "16 or 32"},
      {{"--bits", "sixteen"}, "16 or 32"},
      {{"--frames", "0"}, "from 1 to 100000"},
      {{"--frames", "-3"}, "from 1 to 100000"},
      {{"--frames", "12abc"}, "from 1 to 100000"},
      {{"--output", ""}, "file name"},
      {{"--threads"}, "--threads needs a value"},
      {{"--threads", "-1"}, "from 0 (one per core it may run on) to 256"},
      {{"--threads", "257"}, "from 0 (one per core it may run on) to 256"},
      {{"--scene", "big"}, "default or heavy"},
      {{"--scene"}, "--scene needs a value"},
      {{"--draws", "0"}, "from 1 to 100000"},
      {{"--draws", "many"}, "from 1 to 100000"},
      {{"--fast"}, "unknown option '--fast'"},
      {{"demo.png"}, "unknown option 'demo.png'"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? std::string() : c.arguments[0]);
    const ParsedOptions parsed = ParseDemoOptions(c.arguments);
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_NE(parsed.error.find(c.messagePart), std::string::npos) << parsed.error;
  }
}

}  // namespace
