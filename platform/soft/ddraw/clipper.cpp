#include "platform/soft/ddraw/clipper.h"

#include "platform/soft/core/call.h"
#include "platform/soft/core/machine_state.h"
#include "platform/soft/core/test_windows.h"
#include "platform/soft/names/readable.h"

namespace soft {

Clipper::Clipper() : ComObject(kKind) { RegisterInterface(&facet_, kInterfaceName); }

Clipper* Clipper::From(const void* interfacePointer) { return ObjectBehind<Clipper>(interfacePointer); }

IUnknown* Clipper::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirectDrawClipper) return &facet_;
  return nullptr;
}

std::optional<RECT> Clipper::ClipRect(int adapterIndex) const {
  // No window is told apart from a window with nothing to draw on: the first gives no rectangle,
  // the second an empty one.
  if (window_ == nullptr) return std::nullopt;
  const TestWindow* window = FindTestWindow(window_);
  if (window == nullptr || window->minimized) return RECT{0, 0, 0, 0};
  const AdapterRuntime& runtime = RuntimeOf(adapterIndex);
  // Any other window keeps its client rectangle, even while the adapter is exclusive.
  if (runtime.exclusive && runtime.cooperativeWindow == window_)
    return RECT{0, 0, static_cast<LONG>(runtime.displayMode.dwWidth),
                static_cast<LONG>(runtime.displayMode.dwHeight)};
  // Screen coordinates add in 32 bits and wrap, as ClientToScreen adds them.
  const auto add = [](LONG a, LONG b) {
    // Added as unsigned because signed overflow is undefined in C++: 2147483647 + 1 becomes
    // -2147483648.
    return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  return RECT{window->screenX, window->screenY, add(window->screenX, window->clientWidth),
              add(window->screenY, window->clientHeight)};
}

HRESULT Clipper::Facet::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}

ULONG Clipper::Facet::AddRef() { return owner_.AddRef(kInterfaceName); }

ULONG Clipper::Facet::Release() { return owner_.Release(kInterfaceName); }

HRESULT Clipper::Facet::SetHWnd(DWORD flags, HWND window) {
  Call call(kInterfaceName, owner_.id(), "SetHWnd");
  call.Arg("flags", [&] { return FlagsText(flags, FlagTable{}); }).Arg("window", [&] { return WindowText(window); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0) return call.Return(DDERR_INVALIDPARAMS);
  if (window != nullptr && FindTestWindow(window) == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  owner_.window_ = window;
  return call.Return(DD_OK);
}

HRESULT Clipper::Facet::GetHWnd(HWND* window) {
  Call call(kInterfaceName, owner_.id(), "GetHWnd");
  SOFT_RETURN_IF_FAULTED(call);
  if (window == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *window = owner_.window_;
  call.Arg("window", [&] { return WindowText(*window); });
  return call.Return(DD_OK);
}

// Not yet supported by the platform: explicit clip lists.
HRESULT Clipper::Facet::GetClipList(LPRECT, LPRGNDATA, LPDWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "GetClipList");
}

HRESULT Clipper::Facet::Initialize(LPDIRECTDRAW, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "Initialize");
}

HRESULT Clipper::Facet::IsClipListChanged(BOOL*) {
  return NotYetSupported(kInterfaceName, owner_.id(), "IsClipListChanged");
}

HRESULT Clipper::Facet::SetClipList(LPRGNDATA, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "SetClipList");
}

}  // namespace soft
