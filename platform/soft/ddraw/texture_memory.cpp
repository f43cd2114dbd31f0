// Texture memory of managed textures: they keep their pixels in system
// memory and take bytes of the adapter's texture pool only while resident,
// as Direct3D's texture manager does. A texture becomes resident when asked
// for (PreLoad), and leaves when evicted, when video memory is lost, or when
// the texture manager needs its room for another one.
#include <algorithm>
#include <cstdint>

#include "platform/soft/core/machine_state.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/ddraw/surface.h"

namespace soft {
namespace {

// Orders residency: the texture made resident longest ago is evicted first.
uint64_t NextResidencyStamp() {
  static uint64_t stamp = 0;
  return ++stamp;
}

}  // namespace

void Surface::TakeVideoMemory(bool take) {
  if (take == takesVideoMemory_) return;
  takesVideoMemory_ = take;
  if (take)
    VideoMemoryCounter() += VideoBytes();
  else
    VideoMemoryCounter() -= VideoBytes();
}

HRESULT Surface::MakeResident() {
  Surface* root = Root();
  if (!root->IsManaged()) return DDERR_INVALIDPARAMS;
  uint64_t needed = 0;
  ForEachInChain([&](Surface& member) {
    if (!member.takesVideoMemory_) needed += member.VideoBytes();
  });
  const int adapter = adapterIndex();
  uint64_t free = FreeVideoMemory(adapter, true);

  // Other resident roots of the adapter that could make room, longest
  // resident first. Counted before any is evicted, so that a texture that
  // cannot fit evicts nothing.
  auto evictable = [&](const Surface* other) {
    return other != root && other->root_ == nullptr && other->IsResident() && other->adapterIndex() == adapter;
  };
  uint64_t reclaimable = 0;
  for (Surface* other : LiveSurfaces())
    if (evictable(other)) other->ForEachInChain([&](Surface& member) {
        if (member.takesVideoMemory_) reclaimable += member.VideoBytes();
      });
  if (free + reclaimable < needed) return DDERR_OUTOFVIDEOMEMORY;

  while (free < needed) {
    Surface* oldest = nullptr;
    for (Surface* other : LiveSurfaces())
      if (evictable(other) && (oldest == nullptr || other->residentSince_ < oldest->residentSince_)) oldest = other;
    if (oldest == nullptr) return DDERR_OUTOFVIDEOMEMORY;
    oldest->ForEachInChain([](Surface& member) { member.TakeVideoMemory(false); });
    free = FreeVideoMemory(adapter, true);
  }
  ForEachInChain([](Surface& member) { member.TakeVideoMemory(true); });
  root->residentSince_ = NextResidencyStamp();
  return DD_OK;
}

void Surface::EvictManagedTextures(const DirectDraw& directDraw) {
  for (Surface* surface : LiveSurfaces())
    if (&surface->directDraw() == &directDraw && surface->IsManaged()) surface->TakeVideoMemory(false);
}

}  // namespace soft
