// The fixture of the library's tests: sets a machine on the software
// platform, loads the module on it, and checks at the end that nothing of
// the platform or the heap is left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/d3d_device.h"
#include "module/adapter_table.h"
#include "module/dll_main.h"
#include "module/exports.h"
#include "platform/soft/control.h"
#include "support/exception.h"

namespace test {

// Reloads the module (process detach, new machine, process attach) and
// answers what the attach answered.
BOOL ReloadModule(const soft::Machine& machine);

// True when every expected text appears in the trace, each in a later line
// than the one before; reports the first one missing.
::testing::AssertionResult TraceHasInOrder(const std::vector<std::string>& expected);

// True when one line of the trace contains every part, in this order.
::testing::AssertionResult TraceHasLine(const std::vector<std::string>& parts);

// The object named after key= on the first trace line containing callText,
// e.g. "IDirectDrawSurface7#3" from "surface=IDirectDrawSurface7#3)".
::testing::AssertionResult ObjectNamedOn(const std::string& callText, const std::string& key, std::string* name);

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reload on another machine; the trace then starts empty.
  void Load(const soft::Machine& machine);
  // CrearDevice for an adapter, kept by the fixture and destroyed at the end.
  CGFXD3DDevice* CreateDevice(int32_t adapterIndex = 0);
  void DestroyDevice();

  CGFXDevice* device_ = nullptr;
  std::size_t heapBlocksAtStart_ = 0;
};

}  // namespace test
