// A DirectDraw palette of 256 entries (DDPCAPS_8BIT). A palette made
// through IDirectDraw7 holds a reference on its DirectDraw object, as
// DirectDraw 7 children do.
#pragma once

#include <array>

#include "platform/platform.h"
#include "platform/soft/core/com_object.h"

namespace soft {

class DirectDraw;

class Palette final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirectDrawPalette";
  static constexpr const char* kInterfaceName = "IDirectDrawPalette";

  // Checks flags and entries as CreatePalette does.
  static HRESULT Create(DirectDraw& directDraw, DWORD flags, const PALETTEENTRY* entries, Palette** made);
  // Finds the Palette that owns an interface pointer. The facet is a member and not a base class,
  // so a cast of the pointer would not lead to the Palette.
  static Palette* From(const void* interfacePointer);

  // Adds no reference; the caller counts one if it passes the pointer on.
  IDirectDrawPalette* asInterface() { return &facet_; }
  // The creation flags as given, including bits other than the size.
  DWORD caps() const { return caps_; }
  // A view of the live array, not a snapshot: a later SetEntries shows through it.
  const std::array<PALETTEENTRY, 256>& entries() const { return entries_; }
  // Entry i as 0xFFRRGGBB.
  uint32_t ColorOf(BYTE index) const;

 private:
  // Private because it checks nothing and trusts entries to hold 256 items; Create does the checks
  // first.
  Palette(DirectDraw& directDraw, DWORD caps, const PALETTEENTRY* entries);
  ~Palette() override;
  IUnknown* InterfaceFor(REFIID iid) override;

  // Holds no state of its own beyond the owner, to which the reference-count calls are forwarded
  // under the interface's name.
  class Facet final : public IDirectDrawPalette {
   public:
    explicit Facet(Palette& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDWORD caps) override;
    HRESULT STDMETHODCALLTYPE GetEntries(DWORD flags, DWORD base, DWORD count,
                                         LPPALETTEENTRY entries) override;
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW directDraw, DWORD flags,
                                         LPPALETTEENTRY entries) override;
    HRESULT STDMETHODCALLTYPE SetEntries(DWORD flags, DWORD start, DWORD count,
                                         LPPALETTEENTRY entries) override;

   private:
    Palette& owner_;
  };

  // Can be a plain reference because the constructor takes an internal reference and the
  // destructor gives it back.
  DirectDraw& directDraw_;
  DWORD caps_;
  std::array<PALETTEENTRY, 256> entries_{};
  Facet facet_{*this};
};

}  // namespace soft
