// The demo's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct DemoOptions {
  enum class Scene { Default, Heavy };
  int width = 640;
  int height = 480;
  int bitsPerPixel = 32;
  int frames = 60;
  std::string output = "output/demo.png";
  bool everyFrame = false;   // also frame_NNNN.png beside the output
  bool paletteTexture = true;  // the palette-texture quad, where the device offers the format
  int renderThreads = 0;       // the software platform's rendering threads; 0: one per core it may run on
  Scene scene = Scene::Default;
  int draws = 2000;            // batches a frame of the heavy scene
  bool info = false;           // print what the device sees and exit
  bool help = false;
};

// The options, or an error message naming what was wrong.
struct ParsedOptions {
  std::optional<DemoOptions> options;
  std::string error;
};

ParsedOptions ParseDemoOptions(const std::vector<std::string>& arguments);

std::string DemoUsage(const std::string& program);
