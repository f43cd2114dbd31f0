// Every platform test starts on the default machine with an empty trace and
// no fault rules, and must leave no platform object alive.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/soft/control.h"

// Pixel formats handed to an enumeration callback, in order; the callback
// cancels once stopAfter formats were collected.
struct FormatList {
  std::vector<DDPIXELFORMAT> formats;
  std::size_t stopAfter = 100;
};

inline HRESULT CALLBACK CollectFormat(LPDDPIXELFORMAT format, LPVOID context) {
  auto* list = static_cast<FormatList*>(context);
  list->formats.push_back(*format);
  return list->formats.size() < list->stopAfter ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    soft::SetMachine(soft::DefaultMachine());
    soft::SetStrictMode(false);
    soft::ClearFaults();
    soft::ClearTrace();
  }

  void TearDown() override {
    soft::ClearFaults();
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  }

  static IDirectDraw7* CreateDirectDraw7(GUID* adapter = nullptr) {
    void* object = nullptr;
    EXPECT_EQ(DirectDrawCreateEx(adapter, &object, IID_IDirectDraw7, nullptr), DD_OK);
    return static_cast<IDirectDraw7*>(object);
  }

  // The default card as primary, and a second card with a GUID and 16 MB.
  static constexpr GUID kSecondAdapterGuid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  static soft::Machine TwoAdapterMachine() {
    soft::Machine machine = soft::DefaultMachine();
    soft::AdapterSpec second = machine.adapters[0];
    second.primary = false;
    second.guid = kSecondAdapterGuid;
    second.description = "Second Card";
    second.name = "second";
    second.memory = soft::VideoMemory{12u << 20, 12u << 20, 16u << 20, 16u << 20};
    machine.adapters.push_back(second);
    return machine;
  }
};
