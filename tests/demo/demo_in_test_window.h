// The demo's shared run as the demo tests start it: the module's exports
// linked in, a test window of the frame's size, the steady clock.
#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "hosts/demo/demo_run.h"
#include "module/exports.h"
#include "platform/soft/control.h"

namespace test {

inline double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the demo with the options in a window of their size; the run must
// answer 0.
inline void RunDemoInTestWindow(const DemoOptions& options) {
  const DemoModule module{&CrearDevice, &DestruirDevice, &NumeroDispositivos, &DescripcionDispositivo};
  DemoHost host;
  host.window = soft::CreateTestWindow(options.width, options.height, 100, 100);
  host.seconds = SteadySeconds;
  EXPECT_EQ(RunDemo(module, host, options), 0);
  soft::DestroyTestWindow(host.window);
}

}  // namespace test
