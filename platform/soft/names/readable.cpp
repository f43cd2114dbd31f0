#include "platform/soft/names/readable.h"

#include <cstdio>

#include "platform/soft/core/com_object.h"
#include "platform/soft/core/test_windows.h"

namespace soft {

std::string Hex(DWORD value) {
  // The longest text, "0xFFFFFFFF", takes 11 characters with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

std::string Decimal(long long value) { return std::to_string(value); }

// Goes through the table in order and keeps the bits not yet named in left. With rows for 0x1 and
// 0x4, the value 0x15 prints both names and then "0x10".
std::string FlagsText(DWORD value, FlagTable names) {
  if (value == 0) return "0";
  std::string text;
  DWORD left = value;
  for (const FlagName& flag : names) {
    // A row of several bits counts only when all of them are still unnamed. A zero row has to be
    // skipped, as it would otherwise match any value.
    if (flag.value == 0 || (left & flag.value) != flag.value) continue;
    if (!text.empty()) text += '|';
    text += flag.name;
    left &= ~flag.value;
  }
  if (left != 0) {
    if (!text.empty()) text += '|';
    text += Hex(left);
  }
  return text;
}

std::string ResultText(HRESULT result, ResultFamily family) {
  if (const char* name = ResultName(result, family)) return name;
  // The cast keeps the bit pattern of a negative result: -2147467259 without a name reads
  // 0x80004005.
  return Hex(static_cast<DWORD>(result));
}

std::string GuidText(const GUID* guid) {
  if (guid == nullptr) return "null";
  if (const char* name = GuidName(*guid)) return name;
  // The registry form is 38 characters with its braces, 39 with the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid->Data1), guid->Data2, guid->Data3, guid->Data4[0],
                guid->Data4[1], guid->Data4[2], guid->Data4[3], guid->Data4[4], guid->Data4[5],
                guid->Data4[6], guid->Data4[7]);
  return text;
}

std::string RectText(const RECT* rect) {
  if (rect == nullptr) return "null";
  return "{" + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
         std::to_string(rect->right) + "," + std::to_string(rect->bottom) + "}";
}

std::string PointText(const POINT& point) {
  return "{" + std::to_string(point.x) + "," + std::to_string(point.y) + "}";
}

std::string ObjectText(const void* interfacePointer) {
  if (interfacePointer == nullptr) return "null";
  // The lookup goes by the pointer itself, so one object reached through two interfaces shows two
  // names with the same id.
  if (const InterfaceEntry* entry = FindInterface(interfacePointer))
    return entry->interfaceName + "#" + std::to_string(entry->object->id());
  char text[32];
  // An unknown pointer is printed but never followed, as nothing is known about what it points to.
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

std::string PresenceText(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

}  // namespace soft
