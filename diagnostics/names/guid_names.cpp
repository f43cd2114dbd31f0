#include "diagnostics/names/guid_names.h"

#include "diagnostics/names/name_table.h"

namespace soft {

const char* GuidName(const GUID& guid) {
  struct GuidRow {
    GUID value;
    const char* name;
  };
  // Copies of the identifiers, made on first use.
  static const GuidRow kGuids[] = {
      {SOFT_NAMED(IID_IUnknown)},
      {SOFT_NAMED(IID_IDirectDraw)},
      {SOFT_NAMED(IID_IDirectDraw2)},
      {SOFT_NAMED(IID_IDirectDraw4)},
      {SOFT_NAMED(IID_IDirectDraw7)},
      {SOFT_NAMED(IID_IDirectDrawSurface)},
      {SOFT_NAMED(IID_IDirectDrawSurface2)},
      {SOFT_NAMED(IID_IDirectDrawSurface3)},
      {SOFT_NAMED(IID_IDirectDrawSurface4)},
      {SOFT_NAMED(IID_IDirectDrawSurface7)},
      {SOFT_NAMED(IID_IDirectDrawPalette)},
      {SOFT_NAMED(IID_IDirectDrawClipper)},
      {SOFT_NAMED(IID_IDirectDrawColorControl)},
      {SOFT_NAMED(IID_IDirectDrawGammaControl)},
      {SOFT_NAMED(IID_IDirect3D7)},
      {SOFT_NAMED(IID_IDirect3DDevice7)},
      {SOFT_NAMED(IID_IDirect3DVertexBuffer7)},
      {SOFT_NAMED(IID_IDirect3DRampDevice)},
      {SOFT_NAMED(IID_IDirect3DRGBDevice)},
      {SOFT_NAMED(IID_IDirect3DHALDevice)},
      {SOFT_NAMED(IID_IDirect3DMMXDevice)},
      {SOFT_NAMED(IID_IDirect3DRefDevice)},
      {SOFT_NAMED(IID_IDirect3DNullDevice)},
      {SOFT_NAMED(IID_IDirect3DTnLHalDevice)},
  };
  return FindName(kGuids, guid);
}

}  // namespace soft
