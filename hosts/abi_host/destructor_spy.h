// A recording stand-in for slot 0 of one device's virtual table: shows how
// the library's DestruirDevice destroys the device, with which flags, and
// what the library's destructor answers.
#pragma once

#include "engine_device.h"

struct DestructorCall {
  int32 calls;
  uint32 flags;
  void* self;
  void* answer;
};

// Points the device at a copy of its table whose slot 0 records each call
// and forwards it to the library's own slot 0.
void spy_on_destructor(CGFXDevice* device);
const DestructorCall& destructor_calls();
