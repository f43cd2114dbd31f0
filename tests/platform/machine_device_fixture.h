// The 3D-device fixture on a machine a test chooses: the fixture's objects
// are released, the machine set, and DirectDraw and Direct3D made again on
// it in the same window.
#pragma once

#include "tests/platform/device3d_fixture.h"

class MachineDeviceFixture : public Device3DFixture {
 protected:
  // Only the fixture's own objects may be alive; devices and surfaces made
  // before are released.
  void UseMachine(const soft::Machine& machine) {
    for (IUnknown* object : made_) object->Release();
    made_.clear();
    direct3d_->Release();
    directDraw_->Release();
    soft::SetMachine(machine);
    directDraw_ = CreateDirectDraw7();
    ASSERT_NE(directDraw_, nullptr);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    void* direct3d = nullptr;
    ASSERT_EQ(directDraw_->QueryInterface(IID_IDirect3D7, &direct3d), S_OK);
    direct3d_ = static_cast<IDirect3D7*>(direct3d);
  }
};
