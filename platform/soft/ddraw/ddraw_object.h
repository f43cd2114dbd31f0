// The DirectDraw object of one adapter. It answers to IDirectDraw,
// IDirectDraw4 and IDirectDraw7, and carries the adapter's Direct3D as the
// aggregated IDirect3D7 interface; all of them share the object's one
// reference count, and every interface pointer handed out adds a reference.
//
// Surfaces and palettes made through it hold a reference on it, as the
// children of IDirectDraw7 do, so it lives until the last of them is gone.
// When its last reference goes while it holds exclusive mode or a display
// mode it set, the desktop mode and the normal level come back, so that a
// failed shutdown call cannot leave the display changed.
#pragma once

#include "platform/soft/core/com_object.h"
#include "platform/soft/core/machine_state.h"
#include "platform/soft/d3d/direct3d.h"

namespace soft {

// Surface is used here by pointer alone, so the forward declaration is enough and the header need
// not include surface.h.
class Surface;

// Each COM interface is served by a small member object of its own class, because IDirectDraw,
// IDirectDraw4 and IDirectDraw7 do not derive from one another and give the same method names
// different parameter types. The state sits in the outer class, next to shared methods that take
// the newest types and the name of the interface called. A facet with an older signature has to
// translate between its types and the shared ones.
class DirectDraw final : public ComObject {
 public:
  static constexpr const char* kKind = "IDirectDraw7";

  explicit DirectDraw(int adapterIndex);

  // Gives the address of a member and adds no reference, so the result is not null but is good
  // just as long as the object lives. Code that hands it to a program has to count a reference for
  // it.
  IDirectDraw* original() { return &original_; }
  IDirectDraw7* version7() { return &version7_; }

  int adapterIndex() const { return adapterIndex_; }
  // Looks the description up by index at each call. GammaControl::SetGammaRamp reads caps2 through
  // it to learn whether the adapter supports a gamma ramp.
  const AdapterSpec& adapter() const { return Adapter(adapterIndex_); }

  // Methods shared by the interfaces; interfaceName is the one called.
  HRESULT GetCaps(std::string_view interfaceName, LPDDCAPS driverCaps, LPDDCAPS emulationCaps);
  // The shared form fills a DDSURFACEDESC2. IDirectDraw callers pass the smaller DDSURFACEDESC, so
  // their pointer must not be cast and passed on: the write would run past the caller's structure.
  HRESULT GetDisplayMode(std::string_view interfaceName, LPDDSURFACEDESC2 desc);
  // The callback receives a DDSURFACEDESC2. A callback given to IDirectDraw expects a
  // DDSURFACEDESC and so needs an adapting step between the two.
  HRESULT EnumDisplayModes(std::string_view interfaceName, DWORD flags, LPDDSURFACEDESC2 filter,
                           LPVOID context, LPDDENUMMODESCALLBACK2 callback);
  // IDirectDraw has no such method, so calls come from the version 4 and 7 facets.
  HRESULT GetAvailableVidMem(std::string_view interfaceName, LPDDSCAPS2 caps, LPDWORD total,
                             LPDWORD free);
  HRESULT SetCooperativeLevel(std::string_view interfaceName, HWND window, DWORD flags);
  // IDirectDraw::SetDisplayMode has neither refreshRate nor flags, so a call from that facet must
  // supply values for them. In DirectDraw a refreshRate of 0 asks for the driver's default.
  HRESULT SetDisplayMode(std::string_view interfaceName, DWORD width, DWORD height, DWORD bpp,
                         DWORD refreshRate, DWORD flags);
  HRESULT RestoreDisplayMode(std::string_view interfaceName);
  // The result is an IDirectDrawSurface7. The older facets owe their callers an IDirectDrawSurface
  // or IDirectDrawSurface4, which have different method tables, so they need the matching
  // interface of the surface and not a cast of this pointer.
  HRESULT CreateSurface(std::string_view interfaceName, LPDDSURFACEDESC2 desc,
                        LPDIRECTDRAWSURFACE7* surface, IUnknown* outer);
  // Clippers and palettes have one interface version, so unlike a surface the out pointer has the
  // same type in the three facets.
  HRESULT CreateClipper(std::string_view interfaceName, DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                        IUnknown* outer);
  // Palette::Create holds the rules for flags and entries, and the palette it makes takes an
  // internal reference on its DirectDraw.
  HRESULT CreatePalette(std::string_view interfaceName, DWORD flags, LPPALETTEENTRY entries,
                        LPDIRECTDRAWPALETTE* palette, IUnknown* outer);

  // The cooperative level: set at all, and exclusive full screen.
  bool cooperativeLevelSet() const { return cooperativeLevelSet_; }
  // Compares this object with the owner recorded for the adapter instead of keeping a flag, so at
  // most one object per adapter reads as exclusive, and a change of owner shows here at once. The
  // record must not outlive the object it points to, or a later object at the same address would
  // read as exclusive.
  bool exclusive() const { return RuntimeOf(adapterIndex_).exclusiveOwner == this; }
  // The primary surface made through this object, or null.
  Surface* primary() const { return primary_; }
  // Stores a bare pointer and counts no reference. Surfaces already hold a reference on this
  // object, so counting one back would form a cycle that keeps both alive. The pointer must
  // therefore be set to null before the surface goes away.
  void SetPrimary(Surface* primary) { primary_ = primary; }

 private:
  // Private, so outside code cannot delete the object while interface pointers to it are still
  // counted. Its end has to come through the reference count.
  ~DirectDraw() override;
  // Maps an interface id to the facet that serves it; Palette's override shows the pattern, with
  // null for an id it does not know. COM requires IID_IUnknown to give the same pointer whichever
  // interface was asked, since callers compare those pointers to tell objects apart.
  IUnknown* InterfaceFor(REFIID iid) override;

  // IDirectDraw, the interface DirectDrawCreate hands out.
  class Original final : public IDirectDraw {
   public:
    // Runs while the DirectDraw is still under construction, so it may store the reference but
    // must not call through it.
    explicit Original(DirectDraw& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Compact() override;
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries,
                                            LPDIRECTDRAWPALETTE* palette, IUnknown* outer) override;
    // Takes the first generation of both types, DDSURFACEDESC and IDirectDrawSurface, where the
    // shared CreateSurface takes DDSURFACEDESC2 and IDirectDrawSurface7.
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE original,
                                               LPDIRECTDRAWSURFACE* duplicate) override;
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                                               LPDDENUMMODESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD flags, LPDDSURFACEDESC desc, LPVOID context,
                                           LPDDENUMSURFACESCALLBACK callback) override;
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override;
    HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE* surface) override;
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override;
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD line) override;
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* inVerticalBlank) override;
    HRESULT STDMETHODCALLTYPE Initialize(GUID* guid) override;
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp) override;
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;

   private:
    // A plain reference, not a counted one: the facet is a member of its owner and cannot outlive
    // it, while a counted reference would keep the object from ever reaching zero.
    DirectDraw& owner_;
  };

  // Shares DDSURFACEDESC2 with version 7 but differs from it in the surface interface, the
  // EnumSurfaces callback and the device identifier, so methods using those cannot simply pass
  // their arguments along.
  class Version4 final : public IDirectDraw4 {
   public:
    explicit Version4(DirectDraw& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Compact() override;
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries,
                                            LPDIRECTDRAWPALETTE* palette, IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE4* surface,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE4 original,
                                               LPDIRECTDRAWSURFACE4* duplicate) override;
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                               LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                           LPDDENUMSURFACESCALLBACK2 callback) override;
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override;
    HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE4* surface) override;
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override;
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD line) override;
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* inVerticalBlank) override;
    HRESULT STDMETHODCALLTYPE Initialize(GUID* guid) override;
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp,
                                             DWORD refreshRate, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total,
                                                 LPDWORD free) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC dc, LPDIRECTDRAWSURFACE4* surface) override;
    HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() override;
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    // DDDEVICEIDENTIFIER lacks the dwWHQLLevel field that ends DDDEVICEIDENTIFIER2. Filling the
    // newer structure through this pointer would write past the caller's buffer.
    HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER identifier,
                                                  DWORD flags) override;

   private:
    DirectDraw& owner_;
  };

  // The newest facet, whose types are those of the shared methods. StartModeTest and EvaluateMode
  // exist on this interface and not on the two older ones.
  class Version7 final : public IDirectDraw7 {
   public:
    explicit Version7(DirectDraw& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Compact() override;
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries,
                                            LPDIRECTDRAWPALETTE* palette, IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface,
                                            IUnknown* outer) override;
    HRESULT STDMETHODCALLTYPE DuplicateSurface(LPDIRECTDRAWSURFACE7 original,
                                               LPDIRECTDRAWSURFACE7* duplicate) override;
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                               LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD flags, LPDDSURFACEDESC2 desc, LPVOID context,
                                           LPDDENUMSURFACESCALLBACK7 callback) override;
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() override;
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD codes) override;
    HRESULT STDMETHODCALLTYPE GetGDISurface(LPDIRECTDRAWSURFACE7* surface) override;
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD frequency) override;
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD line) override;
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* inVerticalBlank) override;
    HRESULT STDMETHODCALLTYPE Initialize(GUID* guid) override;
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp,
                                             DWORD refreshRate, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) override;
    HRESULT STDMETHODCALLTYPE GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total,
                                                 LPDWORD free) override;
    HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC dc, LPDIRECTDRAWSURFACE7* surface) override;
    HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() override;
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 identifier,
                                                  DWORD flags) override;
    HRESULT STDMETHODCALLTYPE StartModeTest(LPSIZE modes, DWORD count, DWORD flags) override;
    // Belongs after StartModeTest: in DirectDraw it passes or fails the mode under test and
    // reports how long remains before the test times out.
    HRESULT STDMETHODCALLTYPE EvaluateMode(DWORD flags, DWORD* secondsUntilTimeout) override;

   private:
    DirectDraw& owner_;
  };

  int adapterIndex_;
  // False for a new object, and separate from exclusive(): a program may set the normal level,
  // which counts as set without owning the display.
  bool cooperativeLevelSet_ = false;
  bool changedDisplayMode_ = false;  // SetDisplayMode succeeded and was not restored
  Surface* primary_ = nullptr;
  // The facets are held by value, so an interface has one fixed address for the object's whole
  // life. Pointers given to programs lead into this object and the facets refer back to it, so it
  // must not be copied or moved.
  Original original_{*this};
  Version4 version4_{*this};
  Version7 version7_{*this};
  // Declared last, so it is built after the other members and destroyed before them, once the
  // destructor's body has run.
  Direct3D direct3d_{*this};
};

}  // namespace soft
