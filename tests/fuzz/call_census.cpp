/*
 * Counts the interface calls and platform events of a fuzz run and keeps the distinct pairs of
 * slot and outcome, one set for the whole run and one for the current input. A call is noted after
 * it has returned, so with tracing on the platform calls it made are printed first and its own
 * line follows. Events share the sets with the slots, but their numbers start at 200, above the
 * last slot, 172. The summaries read the run-wide set, which is sorted by slot and then by
 * outcome.
 */
#include "tests/fuzz/call_census.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/soft/control.h"

namespace fuzz {
namespace {

// The interface's operations by slot; 172 is the implementation's own.
constexpr const char* kSlotNames[] = {
    "DeletingDestructor", "Configure", "Shutdown", "RecreateWindowSurfaces", "ReleaseDisplayResources",
    "IsStarted", "GetTextureMemory", "SetWindow", "GetDisplayModes", "GetDeviceDisplayModes", "StartDevice",
    "StartDeviceWithMode", "SetFullScreen", "SwitchMode", "GetCurrentDisplayMode", "PresentRect", "Present",
    "SetWindowClipper", "GetSurfaceDC", "ReleaseSurfaceDC", "CheckSurfacesLost", "GetBackBufferTexture",
    "CreateImageSurface", "IsSurfaceOptionSupported", "DestroyTexture", "GetTextureDesc",
    "LockAndDescribeTexture", "LockTexture", "UnlockTexture", "SetTexturePalette", "UpdateTexturePalette",
    "IgnoreSurfaceRequest", "GetSurfaceInfoA", "GetSurfaceInfoB", "GetSurfaceInfoC", "BlitTexture",
    "StretchBlitTexture", "SetLocalMatrixEnabled", "IsLocalMatrixEnabled", "ApplyWorldTransforms", "SetMatrix",
    "GetMatrix", "GetFrustumPlanes", "SetFrustumPlanesEnabled", "GetObjectToCameraMatrix", "SetCamera",
    "ProjectPoints", "DrawIndexedVertexBuffer", "DrawIndexedVertices", "BeginFrame", "IsFrameReady", "EndFrame",
    "ClearFrame", "SetZFunction", "EnableZBuffer", "DisableZBuffer", "IsZBufferEnabled", "GetZBias", "SetZBias",
    "GetTextureFormats", "CreateTexture", "LockTextureLevel", "GenerateMipLevels", "BindTexture",
    "PreloadTexture", "SetTextureColorKey", "GetBoundTexture", "GetDefaultMipLevels", "SetDefaultMipLevels",
    "IsTextureFilterSupported", "SetTextureFilter", "GetTextureFilter", "CreateVertexBufferWithData",
    "CreateEmptyVertexBuffer", "DestroyVertexBuffer", "GetVertexBufferDesc", "LockVertexBuffer",
    "LockVertexBufferWriteOnly", "UnlockVertexBuffer", "OptimizeVertexBuffer", "ProcessVertexBuffer",
    "CreateMaterial", "DestroyMaterial", "UpdateMaterial", "GetMaterialDesc", "SelectMaterial",
    "GetSelectedMaterial", "SelectDefaultMaterial", "SetAmbientEnabled", "IsAmbientEnabled", "SetAmbientColor",
    "GetAmbientColor", "CreateLight", "DestroyLight", "UpdateLight", "GetLightDesc", "SetLightEnabled",
    "IsLightEnabled", "IsLightTypeSupported", "SetViewport", "GetViewport", "IsPerspectiveCorrectionEnabled",
    "SetPerspectiveCorrectionEnabled", "IsPerspectiveCorrectionSupported", "IsColorKeyEnabled",
    "SetColorKeyEnabled", "IsColorKeySupported", "IsAlphaBlendEnabled", "SetAlphaBlendEnabled",
    "IsAlphaBlendSupported", "GetShadeMode", "SetShadeMode", "IsShadeModeSupported", "IsDitherEnabled",
    "SetDitherEnabled", "IsDitherSupported", "GetFillMode", "SetFillMode", "IsFillModeSupported", "GetCullMode",
    "SetCullMode", "IsCullModeSupported", "IsZWriteEnabled", "SetZWriteEnabled", "GetTextureAddressMode",
    "SetTextureAddressMode", "IsTextureAddressModeSupported", "IsFogEnabled", "SetFogEnabled", "IsFogSupported",
    "SetFogParameters", "GetFogParameters", "IsSpecularEnabled", "SetSpecularEnabled", "IsSpecularSupported",
    "GetBlendMode", "SetBlendMode", "IsBlendModeSupported", "FillTextureRect", "IgnoreOptionA",
    "IsOptionASupported", "IsStencilEnabled", "SetStencilEnabled", "IsStencilSupported", "GetStencilBitDepth",
    "SetStencilParameters", "GetStencilParameters", "IsAlphaTestEnabled", "SetAlphaTestEnabled",
    "SetAlphaFunction", "GetAlphaFunction", "IsVertexBlendSupported", "GetMaxBlendMatrices", "SetBlendMatrix",
    "GetBlendMatrix", "SetBlendMatrixCount", "GetBlendMatrixCount", "IsAntialiasSupported", "IsAntialiasEnabled",
    "SetAntialiasEnabled", "IgnoreOptionB", "IsGammaSupported", "IsGammaCalibrationSupported", "SetGammaRamp",
    "GetGammaRamp", "GetViewTransform", "GetProjectionTransform", "GetScreenTransform", "IsVSyncEnabled",
    "SetVSyncEnabled", "IsClippingEnabled", "SetClippingEnabled", "DrawTestQuad",
};
// A name's position is its slot number, so the order matters as much as the count. The count
// catches a lost comma, which would silently join two neighbouring literals into one and shift the
// names after it.
static_assert(std::size(kSlotNames) == 173);

// In the order of PlatformEvent, since SlotName subtracts ResizeWindow to find the index. A new
// event needs its name at the matching place here.
constexpr const char* kEventNames[] = {
    "soft::ResizeTestWindow", "soft::MinimizeTestWindow", "soft::LoseAllSurfaces", "soft::FailCall",
    "soft::FailAllocation",   "soft::FailResourceMemory", "soft::ClearFaults",
};

// The platform calls made since the last ones printed, indented under the
// interface call that made them.
void PrintNewTraceLines() {
  // How many lines of the current trace are already out; it outlives the call so that the next one
  // goes on from there.
  static std::size_t printed = 0;
  const std::vector<std::string>& lines = soft::TraceLines();
  // Fewer lines than were printed means that the trace was cleared, as loading the module for a
  // new input does. With 40 printed and 3 now in the list, printing starts again from the first.
  if (lines.size() < printed) printed = 0;
  for (; printed < lines.size(); ++printed) std::fprintf(stderr, "        %s\n", lines[printed].c_str());
}

// A call that aborts (a sanitizer's report with abort_on_error=1, or a
// check of the target) still shows the platform calls it made.
void PrintTraceOnAbort(int) {
  PrintNewTraceLines();
  std::fprintf(stderr, "  (the call above the report was under way)\n");
  // With the default action back in place the second raise ends the process as an abort, instead
  // of entering this handler again.
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

// The environment is read once, at the first call, and that same call installs the abort handler.
// Setting the variable later in the run changes nothing, and any value counts, since just its
// presence is tested.
bool Tracing() {
  static const bool tracing = [] {
    if (std::getenv("GFX_FUZZ_TRACE") == nullptr) return false;
    std::signal(SIGABRT, PrintTraceOnAbort);
    return true;
  }();
  return tracing;
}

}  // namespace

// Answers a literal, so the pointer stays valid for the whole run. Slot 203 is past the slot names
// and becomes event 3, soft::FailCall; 180 gives a negative event and so "?", as does a negative
// slot.
const char* SlotName(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(kSlotNames))) return kSlotNames[slot];
  const int event = slot - static_cast<int>(PlatformEvent::ResizeWindow);
  if (event >= 0 && event < static_cast<int>(std::size(kEventNames))) return kEventNames[event];
  return "?";
}

// Keeps -2 to 64 as they are and folds the rest into 65, so that sizes or handles don't fill the
// sets with pairs that mean nothing new: -3 and 1000 both give 65. kThrew must not pass through
// here, or it would be folded too.
int64_t OutcomeOfNumber(int64_t value) { return value < -2 || value > 64 ? 65 : value; }

// Repeats raise the count of calls but leave the sets as they are.
void CallCensus::Note(int slot, int64_t outcome) {
  ++calls_;
  outcomes_.emplace(slot, outcome);
  inputOutcomes_.emplace(slot, outcome);
  if (!Tracing()) return;
  PrintNewTraceLines();
  std::fprintf(stderr, "  %3d %s -> %lld\n", slot, SlotName(slot), static_cast<long long>(outcome));
}

// The detail goes to the trace alone. In the sets an event has outcome 0, so FailCall with details
// 1 and 7 is still the single pair (203, 0).
void CallCensus::Note(PlatformEvent event, int64_t detail) {
  ++events_;
  const int slot = static_cast<int>(event);
  outcomes_.emplace(slot, 0);
  inputOutcomes_.emplace(slot, 0);
  if (!Tracing()) return;
  PrintNewTraceLines();
  std::fprintf(stderr, "      %s (%lld)\n", SlotName(slot), static_cast<long long>(detail));
}

// Events lie above the slot names and are left out, so the result can be set against 173. The
// pairs (5, 0), (5, 1) and (200, 0) give 1.
std::size_t CallCensus::distinctSlots() const {
  std::set<int> slots;
  for (const auto& [slot, outcome] : outcomes_)
    if (slot < static_cast<int>(std::size(kSlotNames))) slots.insert(slot);
  return slots.size();
}

// Relies on the set's order, which brings the outcomes of a slot together. The pairs (5, 0), (5,
// 1) and (10, 0) print one line for IsStarted with 0 and 1, then one for StartDevice with 0. An
// empty census prints nothing, not even a newline.
void CallCensus::PrintOutcomes(std::FILE* out) const {
  int current = -1;
  for (const auto& [slot, outcome] : outcomes_) {
    if (slot != current) std::fprintf(out, "%s%3d %s:", current < 0 ? "" : "\n", slot, SlotName(slot));
    current = slot;
    std::fprintf(out, " %lld", static_cast<long long>(outcome));
  }
  if (current >= 0) std::fprintf(out, "\n");
}

// Forgets the run and the current input together; StartInput clears the input's pairs alone.
void CallCensus::Reset() {
  calls_ = events_ = 0;
  outcomes_.clear();
  inputOutcomes_.clear();
}

// Never destroyed: the report at exit reads it after static destruction began.
CallCensus& Census() {
  static CallCensus& census = *new CallCensus;
  return census;
}

}  // namespace fuzz
