#include "tests/common/module_fixture.h"

namespace test {

namespace {
// The address of a static is a non-null handle that stays the same for attach and detach.
HINSTANCE TestModuleHandle() {
  static char identity;
  return reinterpret_cast<HINSTANCE>(&identity);
}
}  // namespace

BOOL ReloadModule(const soft::Machine& machine) {
  DllMain(TestModuleHandle(), DLL_PROCESS_DETACH, nullptr);
  soft::ClearFaults();
  // The library must never need the platform to be looser than strict mode.
  soft::SetStrictMode(true);
  soft::SetMachine(machine);
  soft::ClearTrace();
  return DllMain(TestModuleHandle(), DLL_PROCESS_ATTACH, nullptr);
}

::testing::AssertionResult TraceHasInOrder(const std::vector<std::string>& expected) {
  const std::vector<std::string>& lines = soft::TraceLines();
  std::size_t next = 0;
  for (const std::string& text : expected) {
    while (next < lines.size() && lines[next].find(text) == std::string::npos) ++next;
    if (next == lines.size()) {
      std::string dump;
      for (const std::string& line : lines) dump += "  " + line + "\n";
      return ::testing::AssertionFailure() << "trace lacks \"" << text << "\" after the earlier lines; trace:\n"
                                           << dump;
    }
    // Steps past the matched line, so one line cannot satisfy two texts: expecting "A" twice needs
    // two lines containing it.
    ++next;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ObjectNamedOn(const std::string& callText, const std::string& key, std::string* name) {
  for (const std::string& line : soft::TraceLines()) {
    if (line.find(callText) == std::string::npos) continue;
    const std::size_t at = line.find(key + "=");
    if (at == std::string::npos) return ::testing::AssertionFailure() << "no " << key << "= on: " << line;
    const std::size_t begin = at + key.size() + 1;
    *name = line.substr(begin, line.find_first_of(",)", begin) - begin);
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no trace line has \"" << callText << "\"";
}

::testing::AssertionResult TraceHasLine(const std::vector<std::string>& parts) {
  for (const std::string& line : soft::TraceLines()) {
    std::size_t at = 0;
    bool all = true;
    for (const std::string& part : parts) {
      at = line.find(part, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      // The search resumes after the part just found, so parts may not overlap within the line.
      at += part.size();
    }
    if (all) return ::testing::AssertionSuccess();
  }
  std::string wanted;
  for (const std::string& part : parts) wanted += " [" + part + "]";
  std::string dump;
  for (const std::string& line : soft::TraceLines()) dump += "  " + line + "\n";
  return ::testing::AssertionFailure() << "no trace line has" << wanted << "; trace:\n" << dump;
}

void ModuleTest::SetUp() { Load(soft::DefaultMachine()); }

void ModuleTest::Load(const soft::Machine& machine) {
  ASSERT_EQ(device_, nullptr) << "destroy the device before reloading the module";
  ASSERT_EQ(ReloadModule(machine), TRUE);
  // Taken after the attach, so that blocks the module holds while loaded do not count as left
  // behind.
  heapBlocksAtStart_ = soft::LiveHeapBlocks();
}

CGFXD3DDevice* ModuleTest::CreateDevice(int32_t adapterIndex) {
  device_ = CrearDevice(adapterIndex);
  return static_cast<CGFXD3DDevice*>(device_);
}

void ModuleTest::DestroyDevice() { DestruirDevice(&device_); }

void ModuleTest::TearDown() {
  soft::ClearFaults();
  // The device must go before the counts, or its own objects and blocks would be reported.
  DestroyDevice();
  EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  EXPECT_EQ(soft::LiveHeapBlocks(), heapBlocksAtStart_) << "heap blocks left behind";
}

}  // namespace test
