// The opt-in log: what each level writes for the device's main events, that
// the platform sees the same calls at every level, and that a log which
// cannot be opened or written leaves the device working.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/log.h"
#include "tests/common/module_fixture.h"

namespace {

using Lines = std::vector<std::string>;

Lines ReadLines(const std::string& path) {
  Lines lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The index of the first line holding every part in order, or -1.
int FindLine(const Lines& lines, const Lines& parts) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    std::size_t at = 0;
    bool all = true;
    for (const std::string& part : parts) {
      at = lines[index].find(part, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += part.size();
    }
    if (all) return static_cast<int>(index);
  }
  return -1;
}

std::string Dump(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text;
}

// What one run of a scenario left: the platform's trace and the log.
struct RunResult {
  Lines trace;
  Lines log;
  bool logFileExists = false;
  bool threw = false;
};

// A scenario drives the device the engine got from CrearDevice (the
// forwarding device whenever a level is set) and may break platform calls.
struct Scenario {
  const char* name;
  std::function<void(CGFXDevice*, HWND)> act;
};

const DisplayMode kWindowMode{32, 0, 0, 0, 0, 640, 480, 0};
const DisplayMode kFullScreenMode{32, 0, 0, 0, 0, 800, 600, 0};

void StartInWindow(CGFXDevice* device, HWND window) {
  device->Configure(true, 2, false, window);
  device->SetWindow(window);
  EXPECT_TRUE(device->StartDevice(&kWindowMode));
}

const Scenario kScenarios[] = {
    {"start-up",
     [](CGFXDevice* device, HWND window) {
       StartInWindow(device, window);
       EXPECT_NE(device->GetTextureFormats(), nullptr);
       device->Shutdown();
     }},
    {"failed start-up",
     [](CGFXDevice* device, HWND window) {
       soft::FailCall("IDirectDraw7::CreateSurface", 2, DDERR_OUTOFVIDEOMEMORY);
       device->Configure(true, 2, false, window);
       device->SetWindow(window);
       EXPECT_FALSE(device->StartDevice(&kWindowMode));
       device->Shutdown();
     }},
    {"mode switch",
     [](CGFXDevice* device, HWND window) {
       StartInWindow(device, window);
       EXPECT_TRUE(device->SwitchMode(window, true, &kFullScreenMode));
       device->Shutdown();
     }},
    {"window rebuild",
     [](CGFXDevice* device, HWND window) {
       StartInWindow(device, window);
       soft::ResizeTestWindow(window, 320, 240);
       device->RecreateWindowSurfaces(window);
       device->Shutdown();
     }},
    {"refused render state",
     [](CGFXDevice* device, HWND window) {
       StartInWindow(device, window);
       soft::FailCall("IDirect3DDevice7::SetRenderState", 1, DDERR_INVALIDPARAMS);
       EXPECT_FALSE(device->SetCullMode(0));
       soft::ClearFaults();
       device->Shutdown();
     }},
    {"surface loss",
     [](CGFXDevice* device, HWND window) {
       device->Configure(true, 2, true, window);
       device->SetWindow(window);
       EXPECT_TRUE(device->StartDevice(&kFullScreenMode));
       soft::LoseAllSurfaces();
       EXPECT_TRUE(device->Present());
       device->Shutdown();
     }},
    {"slot that throws",
     [](CGFXDevice* device, HWND window) {
       StartInWindow(device, window);
       soft::FailAllocation(1);
       try {
         device->GetTextureFormats();
         ADD_FAILURE() << "GetTextureFormats did not throw";
       } catch (const CGFXException&) {
       }
       soft::ClearFaults();
       device->Shutdown();
     }},
};

const Scenario& ScenarioNamed(const std::string& name) {
  for (const Scenario& scenario : kScenarios)
    if (name == scenario.name) return scenario;
  throw std::invalid_argument(name);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "gfxd3d7_log_test_" + std::to_string(getpid()) + ".log";
    std::remove(path_.c_str());
  }

  void TearDown() override {
    unsetenv("GFXD3D7_LOG_LEVEL");
    unsetenv("GFXD3D7_LOG_PATH");
    test::ReloadModule(soft::DefaultMachine());
    std::remove(path_.c_str());
  }

  // Loads the module with the variables set (null: unset), runs the
  // scenario on a device of adapter 0, destroys it and unloads the module,
  // which closes the log.
  RunResult RunWith(const char* level, const char* path, const Scenario& scenario) {
    if (level != nullptr) setenv("GFXD3D7_LOG_LEVEL", level, 1); else unsetenv("GFXD3D7_LOG_LEVEL");
    if (path != nullptr) setenv("GFXD3D7_LOG_PATH", path, 1); else unsetenv("GFXD3D7_LOG_PATH");
    // A device file (the full disk) is neither removed nor read back.
    const bool regularFile = path != nullptr && std::string(path).rfind("/dev/", 0) != 0;
    if (regularFile) std::remove(path);
    RunResult run;
    EXPECT_EQ(test::ReloadModule(soft::DefaultMachine()), TRUE);
    const std::size_t heapBlocks = soft::LiveHeapBlocks();
    HWND window = soft::CreateTestWindow(640, 480, 100, 50);
    CGFXDevice* device = CrearDevice(0);
    EXPECT_NE(device, nullptr);
    try {
      scenario.act(device, window);
    } catch (...) {
      run.threw = true;
    }
    soft::ClearFaults();
    DestruirDevice(&device);
    soft::DestroyTestWindow(window);
    run.trace = soft::TraceLines();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    EXPECT_EQ(soft::LiveHeapBlocks(), heapBlocks) << "heap blocks left behind";
    unsetenv("GFXD3D7_LOG_LEVEL");
    unsetenv("GFXD3D7_LOG_PATH");
    test::ReloadModule(soft::DefaultMachine());
    if (regularFile) {
      run.logFileExists = FileExists(path);
      run.log = ReadLines(path);
    }
    return run;
  }

  std::string path_;
};

// Lines a level must write for a scenario, and lines it must not.
struct LevelCase {
  const char* scenario;
  const char* level;
  std::vector<Lines> expected;
  std::vector<Lines> absent;
};

const Lines kAdapterLine = {"load info: adapter 0: \"Primary Display Driver\" (primary), 2 accepted 3D device(s)"};
const Lines kChosenDeviceLine = {"load info: adapter 0 device 1: IID_IDirect3DTnLHalDevice", ", chosen"};
const Lines kModesLine = {"load info: adapter 0 device 1 modes 0-9 of 10: 640x480x16 640x480x32"};
const Lines kAdapterModesLine = {"CrearDevice info: adapter 0 display modes 0-11 of 12: 640x480x16"};
const Lines kStartedLine = {"StartDevice info: started at 640x480x32 in a window, 2 buffer(s), 3D device "
                            "IID_IDirect3DTnLHalDevice, texture memory "};
const Lines kDepthLine = {"StartDevice info: depth format: 32 bits, stencil 8 bits"};
const Lines kFormatTakenLine = {"GetTextureFormats info: texture format taken: 16 bits A00000000 R0000F800"};
const Lines kFormatDroppedLine = {"GetTextureFormats info: texture format dropped: 32 bits AFF000000",
                                  "alpha wider than 4 bits"};
const Lines kStartCallLine = {"StartDevice trace: call StartDevice(640x480x32)"};
const Lines kStartAnswerLine = {"StartDevice trace: StartDevice answers true"};
const Lines kCreateSurfaceFailure = {"StartDevice error: step failed in CGFXD3DDevice::CreatePresentationSurfaces",
                                     "(device/startup.cpp:", "): DDERR_OUTOFVIDEOMEMORY"};
const Lines kStartAnswersFalse = {"StartDevice error: StartDevice answers false after a failed platform call"};
const Lines kFlipFailure = {"Present error: platform call IDirectDrawSurface7::Flip failed in",
                            "(device/presentation.cpp:", "): DDERR_SURFACELOST"};
const Lines kLossLine = {"Present info: surfaces lost at a flip (attempt 1 of 4)"};
const Lines kRestoreLine = {"Present info: primary surface and its flip chain restored"};
const Lines kThrowLine = {"GetTextureFormats error: the heap is exhausted (MemAllocFun): CGFXException thrown"};
const Lines kSwitchCallLine = {"SwitchMode trace: call SwitchMode(", ", true, 800x600x32)"};

const LevelCase kLevelCases[] = {
    {"start-up", "error", {}, {{" "}}},
    {"start-up", "info", {kAdapterLine, kChosenDeviceLine, kModesLine, kAdapterModesLine, kDepthLine, kStartedLine, kFormatTakenLine,
                          kFormatDroppedLine}, {{" trace: "}, {" error: "}}},
    {"start-up", "trace", {kAdapterLine, kStartCallLine,
                           {"StartDevice trace: step succeeded in CGFXD3DDevice::CreatePresentationSurfaces "
                            "(device/startup.cpp:", "): DD_OK"},
                           kDepthLine, kStartedLine, kStartAnswerLine,
                           {"GetTextureFormats trace: platform call IDirect3DDevice7::EnumTextureFormats succeeded in "
                            "CGFXD3DDevice::GetTextureFormats (resources/texture_formats.cpp:", "): D3D_OK"}},
     {{" error: "}}},
    {"failed start-up", "error", {kCreateSurfaceFailure, kStartAnswersFalse}, {{" info: "}, {" trace: "}}},
    {"failed start-up", "info", {kAdapterLine, kCreateSurfaceFailure, kStartAnswersFalse}, {kStartedLine}},
    {"failed start-up", "trace", {kCreateSurfaceFailure, {"StartDevice trace: StartDevice answers false"}, kStartAnswersFalse}, {}},
    {"mode switch", "error", {}, {{" "}}},
    {"mode switch", "info", {kStartedLine, {"SwitchMode info: mode switch to 800x600x32 full screen"},
                             {"SwitchMode info: depth format: "},
                             {"SwitchMode info: started at 800x600x32 full screen, 2 buffer(s)"}}, {{" trace: "}}},
    {"window rebuild", "error", {}, {{" "}}},
    {"window rebuild", "info", {kStartedLine, {"RecreateWindowSurfaces info: rebuilding the window's surfaces at 320x240"},
                                {"RecreateWindowSurfaces info: window's surfaces rebuilt"}}, {{" error: "}}},
    {"refused render state", "error", {{"SetCullMode error: platform call IDirect3DDevice7::SetRenderState(",
                                        "D3DRENDERSTATE_CULLMODE, 0x2) failed in CGFXD3DDevice::SendCachedState "
                                        "(pipeline/cached_states.cpp:",
                                        "): DDERR_INVALIDPARAMS"},
                                       {"SetCullMode error: SetCullMode answers false after a failed platform call"}},
     {{" info: "}}},
    {"mode switch", "trace", {kStartedLine, kSwitchCallLine, {"SwitchMode answers true"}}, {}},
    {"surface loss", "error", {kFlipFailure}, {{" info: "}}},
    {"surface loss", "info", {kFlipFailure, kLossLine, kRestoreLine}, {{" trace: "}}},
    {"surface loss", "trace", {{"Present trace: call Present()"}, kLossLine, {"Present answers true"}}, {}},
    {"slot that throws", "error", {kThrowLine}, {{" info: "}}},
    {"slot that throws", "info", {kStartedLine, kThrowLine}, {}},
    {"slot that throws", "trace", {{"call GetTextureFormats()"}, kThrowLine}, {}},
};

TEST_F(LogTest, EachLevelWritesItsLinesAndThePlatformSeesTheSameCalls) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    const RunResult off = RunWith(nullptr, path_.c_str(), scenario);
    EXPECT_FALSE(off.logFileExists) << "no level set, no file";
    ASSERT_FALSE(off.trace.empty());
    const RunResult none = RunWith("none", path_.c_str(), scenario);
    EXPECT_FALSE(none.logFileExists) << "level none, no file";
    EXPECT_EQ(none.trace, off.trace);
    for (const char* level : {"error", "info", "trace"}) {
      SCOPED_TRACE(level);
      const RunResult run = RunWith(level, path_.c_str(), scenario);
      EXPECT_EQ(run.threw, off.threw);
      EXPECT_TRUE(run.logFileExists);
      EXPECT_EQ(run.trace, off.trace) << "the log changed the platform calls";
    }
  }
}

TEST_F(LogTest, LevelsWriteTheirEventsInOrder) {
  const std::regex shape(R"(^ *[0-9]+\.[0-9]{3} t[0-9]+ [A-Za-z0-9-]+ (error|info|trace): .+$)");
  for (const LevelCase& c : kLevelCases) {
    SCOPED_TRACE(std::string(c.scenario) + " at " + c.level);
    const RunResult run = RunWith(c.level, path_.c_str(), ScenarioNamed(c.scenario));
    int previous = -1;
    for (const Lines& parts : c.expected) {
      const int found = FindLine(run.log, parts);
      EXPECT_GE(found, 0) << "missing \"" << parts[0] << "\" in:\n" << Dump(run.log);
      if (found >= 0) {
        EXPECT_GT(found, previous) << "out of order: \"" << parts[0] << "\" in:\n" << Dump(run.log);
        previous = found;
      }
    }
    for (const Lines& parts : c.absent) EXPECT_EQ(FindLine(run.log, parts), -1) << parts[0] << " in:\n" << Dump(run.log);
    for (const std::string& line : run.log) EXPECT_TRUE(std::regex_match(line, shape)) << line;
  }
}

TEST_F(LogTest, TheEngineGetsTheLoggingDeviceOnlyWithALevelSet) {
  const struct {
    const char* level;
    bool logging;
  } kCases[] = {{nullptr, false}, {"none", false}, {"error", true}, {"trace", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.level != nullptr ? c.level : "unset");
    if (c.level != nullptr) setenv("GFXD3D7_LOG_LEVEL", c.level, 1); else unsetenv("GFXD3D7_LOG_LEVEL");
    setenv("GFXD3D7_LOG_PATH", path_.c_str(), 1);
    ASSERT_EQ(test::ReloadModule(soft::DefaultMachine()), TRUE);
    CGFXDevice* device = CrearDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(dynamic_cast<CGFXD3DDevice*>(device) == nullptr, c.logging);
    DestruirDevice(&device);
  }
}

TEST_F(LogTest, LevelNamesAreReadInAnyCaseAndAnythingElseIsNone) {
  const struct {
    const char* text;
    LogLevel level;
  } kCases[] = {{"none", LogLevel::None},   {"error", LogLevel::Error}, {"INFO", LogLevel::Info},
                {"Trace", LogLevel::Trace}, {"verbose", LogLevel::None}, {"", LogLevel::None},
                {nullptr, LogLevel::None}};
  for (const auto& c : kCases) EXPECT_EQ(ParseLogLevel(c.text), c.level) << (c.text ? c.text : "null");
}

TEST_F(LogTest, ALogThatCannotBeOpenedOrWrittenLeavesTheDeviceWorking) {
  const RunResult reference = RunWith(nullptr, nullptr, ScenarioNamed("failed start-up"));
  const RunResult started = RunWith(nullptr, nullptr, ScenarioNamed("start-up"));
  for (const char* path : {"/nonexistent-folder/gfxd3d7.log", "/dev/full"}) {
    SCOPED_TRACE(path);
    for (const char* scenario : {"start-up", "failed start-up"}) {
      const RunResult run = RunWith("trace", path, ScenarioNamed(scenario));
      EXPECT_FALSE(run.threw);
      EXPECT_EQ(run.trace, std::string(scenario) == "start-up" ? started.trace : reference.trace);
    }
  }
}

TEST_F(LogTest, ErrorLinesReachTheFileBeforeTheModuleUnloads) {
  setenv("GFXD3D7_LOG_LEVEL", "info", 1);
  setenv("GFXD3D7_LOG_PATH", path_.c_str(), 1);
  ASSERT_EQ(test::ReloadModule(soft::DefaultMachine()), TRUE);
  HWND window = soft::CreateTestWindow(640, 480);
  CGFXDevice* device = CrearDevice(0);
  ScenarioNamed("failed start-up").act(device, window);
  // Read while the log is still open, as after a crash.
  const Lines written = ReadLines(path_);
  EXPECT_GE(FindLine(written, kStartAnswersFalse), 0) << Dump(written);
  EXPECT_GE(FindLine(written, kAdapterLine), 0) << "lines before an error line are flushed with it";
  DestruirDevice(&device);
  soft::DestroyTestWindow(window);
}

TEST_F(LogTest, WithoutAPathTheLogGoesBesideTheLibrary) {
  Dl_info library{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&StartLog), &library), 0);
  std::string besideLibrary = library.dli_fname;
  besideLibrary = besideLibrary.substr(0, besideLibrary.rfind('/') + 1) + "gfxd3d7.log";
  std::remove(besideLibrary.c_str());
  RunWith("info", nullptr, ScenarioNamed("start-up"));
  const Lines written = ReadLines(besideLibrary);
  std::remove(besideLibrary.c_str());
  EXPECT_GE(FindLine(written, kAdapterLine), 0) << besideLibrary << ":\n" << Dump(written);
}

TEST_F(LogTest, LinesFromTwoThreadsNeverMix) {
  constexpr int kLinesPerThread = 5000;
  StartLog(LogLevel::Trace, path_.c_str());
  auto writer = [](const char* operation, char fill) {
    LogOperation scope(operation);
    const std::string text(100, fill);
    for (int i = 0; i < kLinesPerThread; ++i) WriteLogLine(LogLevel::Info, "%d %s", i, text.c_str());
  };
  std::thread first(writer, "first", 'a');
  std::thread second(writer, "second", 'b');
  first.join();
  second.join();
  StopLog();
  const std::regex whole(R"(^ *[0-9]+\.[0-9]{3} t[0-9]+ (first info: [0-9]+ a{100}|second info: [0-9]+ b{100})$)");
  const Lines written = ReadLines(path_);
  ASSERT_EQ(written.size(), std::size_t{2 * kLinesPerThread});
  int broken = 0;
  for (const std::string& line : written) broken += std::regex_match(line, whole) ? 0 : 1;
  EXPECT_EQ(broken, 0);
}

}  // namespace
