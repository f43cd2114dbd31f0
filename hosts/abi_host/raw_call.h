// A call made at the register level, to see what a C++ declaration hides:
// the value the callee leaves in EAX and how many bytes of arguments it
// removed from the stack itself (0 for cdecl, all of them for thiscall and
// stdcall).
#pragma once

#include "engine_types.h"

struct RawCall {
  const void* function;
  void* thisPointer;        // loaded into ECX
  const uint32* arguments;  // pushed from the last to the first
  uint32 argumentCount;
  uint32 eax;          // out
  uint32 bytesPopped;  // out
};

extern "C" void __cdecl raw_call(RawCall* call);

// The address as the 32-bit argument word that carries it.
inline uint32 address_of(const void* p) { return static_cast<uint32>(reinterpret_cast<uintptr_t>(p)); }

// Address of the function in a slot of an object's virtual table.
inline const void* virtual_slot(const void* object, int slot) {
  return (*static_cast<const void* const* const*>(object))[slot];
}
