#include "platform/soft/d3d/device3d.h"

#include "platform/soft/control.h"
#include "platform/soft/core/call.h"
#include "platform/soft/ddraw/ddraw_object.h"
#include "platform/soft/ddraw/surface.h"
#include "platform/soft/names/d3d_names.h"
#include "platform/soft/names/readable.h"

namespace soft {
namespace {

// One string serves as the object's kind, the name of its registered interface and the name in its
// call reports, so the three cannot drift apart.
constexpr const char* kInterfaceName = Device3D::kKind;

}  // namespace

Device3D* Device3D::From(const void* interfacePointer) { return ObjectBehind<Device3D>(interfacePointer); }

// The state is sized from the target and told once whether a depth surface is attached at this
// moment. The device adds no reference for direct3d_ itself; the one it takes on directDraw_
// stands for it, as in GetDirect3D.
Device3D::Device3D(DirectDraw& directDraw, IDirect3D7* direct3d, const DeviceSpec3D& spec, Surface& target)
    : ComObject(kKind),
      directDraw_(directDraw),
      direct3d_(direct3d),
      caps_(spec.desc),
      textureFormats_(spec.textureFormats),
      target_(target),
      state_(target.width(), target.height(), target.depthSurface() != nullptr) {
  // By the time the body runs every member exists, version7_ included, so its address can be
  // published here.
  RegisterInterface(&version7_, kInterfaceName);
  target_.AddInternalReference();
  directDraw_.AddInternalReference();
}

// Gives back what SetTexture and the constructor took. A texture set on stages 0 and 2 holds two
// references and is released twice, once for each stage.
Device3D::~Device3D() {
  for (DWORD stage = 0; stage < kTextureStageCount; ++stage) {
    if (Surface* texture = state_.texture(stage)) {
      // The stage is emptied before the release, so the state never names a surface whose last
      // reference may just have gone.
      state_.SetTexture(stage, nullptr);
      texture->ReleaseInternalReference();
    }
  }
  // The reverse of the order in the constructor: the DirectDraw object is still held while the
  // target's release runs.
  target_.ReleaseInternalReference();
  directDraw_.ReleaseInternalReference();
}

// Both ids yield the same pointer, as COM requires IUnknown to identify an object. No reference is
// taken here.
IUnknown* Device3D::InterfaceFor(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDirect3DDevice7) return &version7_;
  return nullptr;
}

// Asked of the target each time and not cached, so Rasterize sees a depth surface that was
// attached or detached since the last draw.
Surface* Device3D::depthBuffer() const { return target_.depthSurface(); }

HRESULT Device3D::GetCaps(LPD3DDEVICEDESC7 desc) {
  Call call(kInterfaceName, id(), "GetCaps");
  call.Arg("desc", [&] { return PresenceText(desc); });
  SOFT_RETURN_IF_FAULTED(call);
  if (desc == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  *desc = caps_;
  return call.Return(D3D_OK);
}

HRESULT Device3D::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  Call call(kInterfaceName, id(), "EnumTextureFormats");
  SOFT_RETURN_IF_FAULTED(call);
  if (callback == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  int reported = 0;
  for (const DDPIXELFORMAT& format : textureFormats_) {
    DDPIXELFORMAT offered = format;  // what the callback writes stays with it
    ++reported;
    if (callback(&offered, context) == D3DENUMRET_CANCEL) break;
  }
  call.Arg("reported", [&] { return Decimal(reported); });
  return call.Return(D3D_OK);
}

HRESULT Device3D::BeginScene() {
  Call call(kInterfaceName, id(), "BeginScene");
  SOFT_RETURN_IF_FAULTED(call);
  // Scenes do not nest. A second BeginScene fails and leaves the first scene open.
  if (inScene_) return call.Return(D3DERR_SCENE_IN_SCENE);
  inScene_ = true;
  return call.Return(D3D_OK);
}

HRESULT Device3D::EndScene() {
  Call call(kInterfaceName, id(), "EndScene");
  SOFT_RETURN_IF_FAULTED(call);
  // Refuses an EndScene without a BeginScene. Draws are rasterized during their own calls, so
  // there is nothing queued to submit here and only the flag changes.
  if (!inScene_) return call.Return(D3DERR_SCENE_NOT_IN_SCENE);
  inScene_ = false;
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetDirect3D(LPDIRECT3D7* direct3d) {
  Call call(kInterfaceName, id(), "GetDirect3D");
  SOFT_RETURN_IF_FAULTED(call);
  if (direct3d == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  // The reference handed out is the caller's to release.
  directDraw_.AddInternalReference();
  *direct3d = direct3d_;
  call.Arg("direct3d", [&] { return ObjectText(direct3d_); });
  return call.Return(D3D_OK);
}

HRESULT Device3D::GetRenderTarget(LPDIRECTDRAWSURFACE7* surface) {
  Call call(kInterfaceName, id(), "GetRenderTarget");
  SOFT_RETURN_IF_FAULTED(call);
  if (surface == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  target_.AddInternalReference();
  *surface = target_.version7();
  call.Arg("surface", [&] { return ObjectText(*surface); });
  return call.Return(D3D_OK);
}

// Managed textures are brought into texture memory on first use; PreLoad
// asks for it now. Only managed textures can be preloaded; a pointer that
// is no surface is no object.
HRESULT Device3D::PreLoad(LPDIRECTDRAWSURFACE7 texture) {
  Call call(kInterfaceName, id(), "PreLoad");
  call.Arg("texture", [&] { return ObjectText(texture); });
  SOFT_RETURN_IF_FAULTED(call);
  if (texture == nullptr) return call.Return(DDERR_INVALIDPARAMS);
  Surface* surface = Surface::From(texture);
  if (surface == nullptr) return call.Return(DDERR_INVALIDOBJECT);
  if (!surface->IsTexture() || !surface->IsManaged()) return call.Return(DDERR_INVALIDPARAMS);
  return call.Return(surface->MakeResident());
}

HRESULT Device3D::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) {
  Call call(kInterfaceName, id(), "GetTexture");
  call.Arg("stage", [&] { return Decimal(stage); });
  SOFT_RETURN_IF_FAULTED(call);
  if (texture == nullptr || stage >= kTextureStageCount) return call.Return(DDERR_INVALIDPARAMS);
  Surface* bound = state_.texture(stage);
  if (bound != nullptr) bound->AddInternalReference();
  *texture = bound != nullptr ? bound->version7() : nullptr;
  call.Arg("texture", [&] { return ObjectText(*texture); });
  return call.Return(D3D_OK);
}

HRESULT Device3D::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
  Call call(kInterfaceName, id(), "SetTexture");
  call.Arg("stage", [&] { return Decimal(stage); }).Arg("texture", [&] { return ObjectText(texture); });
  SOFT_RETURN_IF_FAULTED(call);
  if (stage >= kTextureStageCount) return call.Return(DDERR_INVALIDPARAMS);
  Surface* surface = nullptr;
  if (texture != nullptr) {
    surface = Surface::From(texture);
    if (surface == nullptr || !surface->IsTexture()) return call.Return(DDERR_INVALIDPARAMS);
  }
  Surface* previous = state_.texture(stage);
  // Take the new reference first: the new texture may be the old one.
  if (surface != nullptr) surface->AddInternalReference();
  state_.SetTexture(stage, surface);
  if (previous != nullptr) previous->ReleaseInternalReference();
  return call.Return(D3D_OK);
}

// ---- The interface ---------------------------------------------------------

HRESULT Device3D::Version7::QueryInterface(REFIID iid, void** object) {
  // The wrapper keeps no count of its own. It passes its interface name along and the owning
  // device does the counting.
  return owner_.QueryInterface(kInterfaceName, iid, object);
}
ULONG Device3D::Version7::AddRef() { return owner_.AddRef(kInterfaceName); }
// Nothing of the wrapper may be used after this call: it is a member of the device and ends with
// it when the last reference goes.
ULONG Device3D::Version7::Release() { return owner_.Release(kInterfaceName); }

// The forwarders open no Call, since the owner's method does; a second one here would report the
// same call twice.
HRESULT Device3D::Version7::GetCaps(LPD3DDEVICEDESC7 desc) { return owner_.GetCaps(desc); }
HRESULT Device3D::Version7::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) {
  return owner_.EnumTextureFormats(callback, context);
}
HRESULT Device3D::Version7::BeginScene() { return owner_.BeginScene(); }
HRESULT Device3D::Version7::EndScene() { return owner_.EndScene(); }
HRESULT Device3D::Version7::GetDirect3D(LPDIRECT3D7* direct3d) { return owner_.GetDirect3D(direct3d); }
HRESULT Device3D::Version7::GetRenderTarget(LPDIRECTDRAWSURFACE7* surface) {
  return owner_.GetRenderTarget(surface);
}
HRESULT Device3D::Version7::Clear(DWORD count, LPD3DRECT rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                                  DWORD stencil) {
  return owner_.Clear(count, rects, flags, color, z, stencil);
}
HRESULT Device3D::Version7::SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  return owner_.SetTransform(state, matrix);
}
HRESULT Device3D::Version7::GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  return owner_.GetTransform(state, matrix);
}
HRESULT Device3D::Version7::SetViewport(LPD3DVIEWPORT7 viewport) { return owner_.SetViewport(viewport); }
HRESULT Device3D::Version7::MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) {
  return owner_.MultiplyTransform(state, matrix);
}
HRESULT Device3D::Version7::GetViewport(LPD3DVIEWPORT7 viewport) { return owner_.GetViewport(viewport); }
HRESULT Device3D::Version7::SetMaterial(LPD3DMATERIAL7 material) { return owner_.SetMaterial(material); }
HRESULT Device3D::Version7::GetMaterial(LPD3DMATERIAL7 material) { return owner_.GetMaterial(material); }
HRESULT Device3D::Version7::SetLight(DWORD index, LPD3DLIGHT7 light) { return owner_.SetLight(index, light); }
HRESULT Device3D::Version7::GetLight(DWORD index, LPD3DLIGHT7 light) { return owner_.GetLight(index, light); }
HRESULT Device3D::Version7::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  return owner_.SetRenderState(state, value);
}
HRESULT Device3D::Version7::GetRenderState(D3DRENDERSTATETYPE state, LPDWORD value) {
  return owner_.GetRenderState(state, value);
}
HRESULT Device3D::Version7::PreLoad(LPDIRECTDRAWSURFACE7 texture) { return owner_.PreLoad(texture); }
HRESULT Device3D::Version7::GetTexture(DWORD stage, LPDIRECTDRAWSURFACE7* texture) {
  return owner_.GetTexture(stage, texture);
}
HRESULT Device3D::Version7::SetTexture(DWORD stage, LPDIRECTDRAWSURFACE7 texture) {
  return owner_.SetTexture(stage, texture);
}
HRESULT Device3D::Version7::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, LPDWORD value) {
  return owner_.GetTextureStageState(stage, state, value);
}
HRESULT Device3D::Version7::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  return owner_.SetTextureStageState(stage, state, value);
}
HRESULT Device3D::Version7::LightEnable(DWORD index, BOOL enable) { return owner_.LightEnable(index, enable); }
HRESULT Device3D::Version7::GetLightEnable(DWORD index, BOOL* enabled) {
  return owner_.GetLightEnable(index, enabled);
}

// Not yet supported by the platform.

HRESULT Device3D::Version7::SetRenderTarget(LPDIRECTDRAWSURFACE7, DWORD) {
  // The owner's id is passed because the wrapper has none. The target and its reference stay as
  // the constructor set them.
  return NotYetSupported(kInterfaceName, owner_.id(), "SetRenderTarget");
}
HRESULT Device3D::Version7::BeginStateBlock() {
  // No recording starts, so state calls that follow still go straight to the owner's methods.
  return NotYetSupported(kInterfaceName, owner_.id(), "BeginStateBlock");
}
HRESULT Device3D::Version7::EndStateBlock(LPDWORD) {
  // Out parameters in this group are unnamed and never written, so a caller's variable keeps its
  // earlier value.
  return NotYetSupported(kInterfaceName, owner_.id(), "EndStateBlock");
}
HRESULT Device3D::Version7::SetClipStatus(LPD3DCLIPSTATUS) {
  return NotYetSupported(kInterfaceName, owner_.id(), "SetClipStatus");
}
HRESULT Device3D::Version7::GetClipStatus(LPD3DCLIPSTATUS) {
  return NotYetSupported(kInterfaceName, owner_.id(), "GetClipStatus");
}
HRESULT Device3D::Version7::DrawPrimitiveStrided(D3DPRIMITIVETYPE, DWORD, LPD3DDRAWPRIMITIVESTRIDEDDATA, DWORD,
                                                 DWORD) {
  // Ends before Device3D::Draw, so no vertices are read and no draw record is made.
  return NotYetSupported(kInterfaceName, owner_.id(), "DrawPrimitiveStrided");
}
HRESULT Device3D::Version7::DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE, DWORD, LPD3DDRAWPRIMITIVESTRIDEDDATA,
                                                        DWORD, LPWORD, DWORD, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "DrawIndexedPrimitiveStrided");
}
HRESULT Device3D::Version7::ComputeSphereVisibility(LPD3DVECTOR, LPD3DVALUE, DWORD, DWORD, LPDWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "ComputeSphereVisibility");
}
HRESULT Device3D::Version7::ValidateDevice(LPDWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "ValidateDevice");
}
HRESULT Device3D::Version7::ApplyStateBlock(DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "ApplyStateBlock");
}
HRESULT Device3D::Version7::CaptureStateBlock(DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "CaptureStateBlock");
}
HRESULT Device3D::Version7::DeleteStateBlock(DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "DeleteStateBlock");
}
HRESULT Device3D::Version7::CreateStateBlock(D3DSTATEBLOCKTYPE, LPDWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "CreateStateBlock");
}
HRESULT Device3D::Version7::Load(LPDIRECTDRAWSURFACE7, LPPOINT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD) {
  // Copies no pixels and looks at neither surface.
  return NotYetSupported(kInterfaceName, owner_.id(), "Load");
}
HRESULT Device3D::Version7::SetClipPlane(DWORD, D3DVALUE*) {
  return NotYetSupported(kInterfaceName, owner_.id(), "SetClipPlane");
}
HRESULT Device3D::Version7::GetClipPlane(DWORD, D3DVALUE*) {
  return NotYetSupported(kInterfaceName, owner_.id(), "GetClipPlane");
}
HRESULT Device3D::Version7::GetInfo(DWORD, LPVOID, DWORD) {
  return NotYetSupported(kInterfaceName, owner_.id(), "GetInfo");
}

}  // namespace soft
