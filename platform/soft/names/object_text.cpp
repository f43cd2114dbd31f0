#include "platform/soft/names/object_text.h"

#include <cstdio>

#include "platform/soft/core/com_object.h"
#include "platform/soft/core/test_windows.h"

namespace soft {

std::string ObjectText(const void* interfacePointer) {
  if (interfacePointer == nullptr) return "null";
  if (const InterfaceEntry* entry = FindInterface(interfacePointer))
    return entry->interfaceName + "#" + std::to_string(entry->object->id());
  char text[32];
  std::snprintf(text, sizeof text, "foreign@%p", interfacePointer);
  return text;
}

std::string WindowText(HWND window) {
  if (window == nullptr) return "null";
  if (const TestWindow* found = FindTestWindow(window)) return "HWND#" + std::to_string(found->id);
  char text[32];
  std::snprintf(text, sizeof text, "HWND@%p", static_cast<const void*>(window));
  return text;
}

}  // namespace soft
