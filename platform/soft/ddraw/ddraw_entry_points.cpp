// The DirectDraw entry points: adapter enumeration and creation of the
// DirectDraw object of an adapter.
#include <string>

#include "diagnostics/names/ddraw_names.h"
#include "diagnostics/names/readable.h"
#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/names/object_text.h"

namespace soft {
namespace {

constexpr DWORD kSecondaryDevices =
    DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES;

// DirectDrawCreate also takes two small values in place of a GUID pointer,
// which ask for the hardware or the emulation layer of the primary display.
bool IsSpecialCreationValue(const GUID* guid) {
  auto value = reinterpret_cast<uintptr_t>(guid);
  return value == 1 || value == 2;
}

std::string CreationGuidText(const GUID* guid) {
  if (IsSpecialCreationValue(guid)) return Hex(static_cast<DWORD>(reinterpret_cast<uintptr_t>(guid)));
  return GuidText(guid);
}

// Shared by both creation functions once their own arguments are checked:
// no aggregation, the adapter the GUID names and a new object on it; null
// with the code that refuses it.
DirectDraw* NewDirectDraw(const GUID* guid, IUnknown* outer, HRESULT& refused) {
  if (outer != nullptr) {
    refused = CLASS_E_NOAGGREGATION;
    return nullptr;
  }
  const int adapterIndex = FindAdapter(IsSpecialCreationValue(guid) ? nullptr : guid);
  if (adapterIndex < 0) {
    refused = guid == nullptr ? DDERR_NODIRECTDRAWHW : DDERR_INVALIDDIRECTDRAWGUID;
    return nullptr;
  }
  DirectDraw* object = nullptr;
  if (!TryAllocating([&] { object = new DirectDraw(adapterIndex); })) refused = DDERR_OUTOFMEMORY;
  return object;
}

}  // namespace
}  // namespace soft

extern "C" {

HRESULT WINAPI DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD flags) {
  soft::Call call("DirectDrawEnumerateExA");
  call.Arg("flags", [&] { return soft::FlagsText(flags, soft::EnumerateFlags()); });
  SOFT_RETURN_IF_FAULTED(call);
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);

  int reported = 0;
  for (const soft::AdapterSpec& adapter : soft::CurrentMachine().adapters) {
    // Without one of the secondary-device flags only the primary display
    // driver is listed.
    if (!adapter.primary && (flags & soft::kSecondaryDevices) == 0) continue;
    GUID guid = adapter.guid;
    std::string description = adapter.description;
    std::string name = adapter.name;
    ++reported;
    BOOL goOn = callback(adapter.primary ? nullptr : &guid, description.data(), name.data(), context,
                         nullptr);
    if (goOn == DDENUMRET_CANCEL) break;
  }
  call.Arg("reported", [&] { return soft::Decimal(reported); });
  return call.Return(DD_OK);
}

HRESULT WINAPI DirectDrawCreate(GUID FAR* guid, LPDIRECTDRAW FAR* directDraw, IUnknown FAR* outer) {
  soft::Call call("DirectDrawCreate");
  call.Arg("guid", [&] { return soft::CreationGuidText(guid); });
  if (directDraw != nullptr) *directDraw = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (directDraw == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  HRESULT refused = DD_OK;
  soft::DirectDraw* object = soft::NewDirectDraw(guid, outer, refused);
  if (object == nullptr) return call.Return(refused);
  *directDraw = object->original();
  call.Arg("object", [&] { return soft::ObjectText(*directDraw); });
  return call.Return(DD_OK);
}

HRESULT WINAPI DirectDrawCreateEx(GUID FAR* guid, LPVOID* directDraw, REFIID iid, IUnknown FAR* outer) {
  soft::Call call("DirectDrawCreateEx");
  call.Arg("guid", [&] { return soft::CreationGuidText(guid); }).Arg("iid", [&] { return soft::GuidText(&iid); });
  if (directDraw != nullptr) *directDraw = nullptr;
  SOFT_RETURN_IF_FAULTED(call);
  if (directDraw == nullptr || iid != IID_IDirectDraw7) return call.Return(DDERR_INVALIDPARAMS);
  HRESULT refused = DD_OK;
  soft::DirectDraw* object = soft::NewDirectDraw(guid, outer, refused);
  if (object == nullptr) return call.Return(refused);
  *directDraw = object->version7();
  call.Arg("object", [&] { return soft::ObjectText(*directDraw); });
  return call.Return(DD_OK);
}

}  // extern "C"
