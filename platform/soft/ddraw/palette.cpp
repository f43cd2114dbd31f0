#include "platform/soft/ddraw/palette.h"

#include <algorithm>

#include "platform/soft/core/allocation.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/names/ddraw_names.h"
#include "platform/soft/names/readable.h"

namespace soft {

HRESULT Palette::Create(DirectDraw& directDraw, DWORD flags, const PALETTEENTRY* entries, Palette** made) {
  *made = nullptr;
  constexpr DWORD kSizes = DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BIT;
  const DWORD size = flags & kSizes;
  // Clearing the lowest set bit leaves zero when exactly one size is named. DDPCAPS_4BIT with
  // DDPCAPS_8BIT is 0x5, and 0x5 & 0x4 is 0x4, so the pair is refused.
  if (entries == nullptr || size == 0 || (size & (size - 1)) != 0) return DDERR_INVALIDPARAMS;
  // Palettes of fewer than 256 entries are not modelled by this platform.
  if (size != DDPCAPS_8BIT) return DDERR_UNSUPPORTED;
  // If the allocation fails the assignment does not happen, and *made keeps the null set at the
  // top.
  if (!TryAllocating([&] { *made = new Palette(directDraw, flags, entries); })) return DDERR_OUTOFMEMORY;
  return DD_OK;
}

Palette* Palette::From(const void* interfacePointer) { return ObjectBehind<Palette>(interfacePointer); }

Palette::Palette(DirectDraw& directDraw, DWORD caps, const PALETTEENTRY* entries)
    : ComObject(kKind), directDraw_(directDraw), caps_(caps) {
  // Reads a full 256 entries whatever the caller meant to pass, so the source array must be that
  // long.
  std::copy_n(entries, entries_.size(), entries_.begin());
  RegisterInterface(&facet_, kInterfaceName);
  // Paired with the release in the destructor; it keeps directDraw_ valid for the palette's whole
  // life.
  directDraw_.AddInternalReference();
}

Palette::~Palette() { directDraw_.ReleaseInternalReference(); }

IUnknown* Palette::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirectDrawPalette) return &facet_;
  return nullptr;
}

uint32_t Palette::ColorOf(BYTE index) const {
  const PALETTEENTRY& entry = entries_[index];
  // Red 0x12, green 0x34 and blue 0x56 give 0xFF123456. peFlags is ignored and alpha is full.
  return 0xFF000000u | uint32_t{entry.peRed} << 16 | uint32_t{entry.peGreen} << 8 | entry.peBlue;
}

HRESULT Palette::Facet::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(kInterfaceName, iid, object);
}

ULONG Palette::Facet::AddRef() { return owner_.AddRef(kInterfaceName); }

ULONG Palette::Facet::Release() { return owner_.Release(kInterfaceName); }

HRESULT Palette::Facet::GetCaps(LPDWORD caps) {
  Call call(kInterfaceName, owner_.id(), "GetCaps");
  SOFT_RETURN_IF_FAULTED(call);
  if (caps == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *caps = owner_.caps_;
  call.Arg("caps", [&] { return FlagsText(*caps, PaletteCapsFlags()); });
  return call.Return(DD_OK);
}

HRESULT Palette::Facet::GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) {
  Call call(kInterfaceName, owner_.id(), "GetEntries");
  call.Arg("flags", [&] { return FlagsText(flags, FlagTable{}); }).Arg("start", [&] { return Decimal(base); }).Arg("count", [&] { return Decimal(count); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0 || entries == nullptr || base > 256 || count > 256 - base)
    return call.Return(DDERR_INVALIDPARAMS);
  std::copy_n(owner_.entries_.begin() + base, count, entries);
  return call.Return(DD_OK);
}

HRESULT Palette::Facet::SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) {
  Call call(kInterfaceName, owner_.id(), "SetEntries");
  call.Arg("flags", [&] { return FlagsText(flags, FlagTable{}); }).Arg("start", [&] { return Decimal(start); }).Arg("count", [&] { return Decimal(count); });
  SOFT_RETURN_IF_FAULTED(call);
  if (flags != 0 || entries == nullptr || start > 256 || count > 256 - start)
    return call.Return(DDERR_INVALIDPARAMS);
  std::copy_n(entries, count, owner_.entries_.begin() + start);
  return call.Return(DD_OK);
}

HRESULT Palette::Facet::Initialize(LPDIRECTDRAW, DWORD, LPPALETTEENTRY) {
  Call call(kInterfaceName, owner_.id(), "Initialize");
  SOFT_RETURN_IF_FAULTED(call);
  return call.Return(DDERR_ALREADYINITIALIZED);
}

}  // namespace soft
