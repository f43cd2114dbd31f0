#include "destructor_spy.h"

namespace {

using DeletingDestructor = void*(__thiscall*)(void* self, uint32 flags);

// Two words before the first slot: the library's compiler keeps its type
// information there, so the copy carries them along.
constexpr int kTableHeader = 2;

const void* g_table[kTableHeader + kImplementationSlotCount];
DeletingDestructor g_libraryDestructor;
DestructorCall g_calls;

void* __thiscall destructor_stand_in(void* self, uint32 flags) {
  ++g_calls.calls;
  g_calls.flags = flags;
  g_calls.self = self;
  g_calls.answer = g_libraryDestructor(self, flags);
  return g_calls.answer;
}

}  // namespace

void spy_on_destructor(CGFXDevice* device) {
  auto** vptr = reinterpret_cast<const void***>(device);
  const void** original = *vptr;
  for (int i = 0; i < kTableHeader + kImplementationSlotCount; ++i) g_table[i] = original[i - kTableHeader];
  g_libraryDestructor = reinterpret_cast<DeletingDestructor>(const_cast<void*>(original[0]));
  g_table[kTableHeader] = reinterpret_cast<const void*>(&destructor_stand_in);
  g_calls = DestructorCall{};
  *vptr = &g_table[kTableHeader];
}

const DestructorCall& destructor_calls() { return g_calls; }
