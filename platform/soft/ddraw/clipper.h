// A DirectDraw clipper bound to a window: blits to a surface that carries it
// are clipped to the window's client area in screen coordinates. A clipper
// needs nothing of the DirectDraw object that made it and holds no
// reference on it.
#pragma once

#include <optional>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"

namespace soft {

class Clipper final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirectDrawClipper";
  static constexpr const char* kInterfaceName = "IDirectDrawClipper";

  Clipper();
  static Clipper* From(const void* interfacePointer);

  IDirectDrawClipper* asInterface() { return &facet_; }
  HWND window() const { return window_; }
  // Where blits to a surface of the adapter may draw, in screen
  // coordinates: the window's client area, or the whole screen for the
  // window of the adapter's exclusive full-screen holder. Empty for a
  // minimised or destroyed window; nothing when no window is set.
  std::optional<RECT> ClipRect(int adapterIndex) const;

 private:
  ~Clipper() override = default;
  IUnknown* InterfaceFor(REFIID iid) override;

  class Facet final : public IDirectDrawClipper {
   public:
    explicit Facet(Clipper& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetClipList(LPRECT rect, LPRGNDATA clipList, LPDWORD size) override;
    HRESULT STDMETHODCALLTYPE GetHWnd(HWND* window) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW directDraw, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE IsClipListChanged(BOOL* changed) override;
    HRESULT STDMETHODCALLTYPE SetClipList(LPRGNDATA clipList, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND window) override;

   private:
    Clipper& owner_;
  };

  HWND window_ = nullptr;
  Facet facet_{*this};
};

}  // namespace soft
