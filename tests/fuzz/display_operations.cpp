// Start-up, rebuilds, mode switches, shutdown, presentation, device
// contexts, gamma and the device's queries: slots 1 to 20 and 161 to 164.
#include "tests/fuzz/device_session.h"

namespace fuzz {
namespace {

// What the engine reads of a mode list: every entry.
void ReadModes(const DisplayModeList* modes) {
  // A null list is read as empty. Each entry's three fields are XORed into the volatile sink, so
  // the loads really happen even though the value is never used.
  for (int32_t i = 0; modes != nullptr && i < modes->count; ++i)
    answersRead = modes->entries[i].width ^ modes->entries[i].height ^ modes->entries[i].bitsPerPixel;
}

// The engine's window is small: presentation rectangles are chosen near it.
constexpr uint32_t kWindowBoundWidth = 160;
constexpr uint32_t kWindowBoundHeight = 120;

// Reconfiguring a started device is followed at once by the start-up or
// switch that takes the new settings.
void Configure(Session& s, FuzzInput& in) {
  // An input that has run out reads zero, and zero satisfies OneIn, so exhausted input configures
  // the device with 3D off.
  const bool enable3D = !in.OneIn(6);
  // Usually -1 to 4: a byte of 0 gives -1 and a byte of 11 gives 11 % 6 - 1 = 4. About one time in
  // eight it is any 32-bit value, negative ones included.
  const int32_t bufferCount = in.OneIn(8) ? in.I32() : static_cast<int32_t>(in.Below(6)) - 1;
  const bool fullScreen = in.Bool();
  const HWND window = s.PickWindow(in);
  // No start-up follows here, so held locks and contexts stay as they are. The 3D switch is noted
  // after the call, so a Configure that throws leaves the session's earlier choice in place.
  if (!s.started()) {
    s.Invoke(1, [&] { return s.device().Configure(enable3D, bufferCount, fullScreen, window); });
    s.NoteConfigured(enable3D);
    return;
  }
  // Configure and the start that follows share one ChangeDisplay: locks go back once, before the
  // first call, and the back-buffer record is forgotten only after the second.
  s.ChangeDisplay([&] {
    s.Invoke(1, [&] { return s.device().Configure(enable3D, bufferCount, fullScreen, window); });
    s.NoteConfigured(enable3D);
    const DisplayMode mode = s.PickMode(in);
    // An odd byte takes SwitchMode, which is passed the window and full-screen choice again; an
    // even one takes StartDevice, which is passed the mode alone.
    const bool started = in.Bool() ? s.Invoke(13, [&] { return s.device().SwitchMode(window, fullScreen, &mode); })
                                   : s.Invoke(10, [&] { return s.device().StartDevice(&mode); });
    s.SetStarted(started);
  });
  s.SetInFrame(false);
}

void Shutdown(Session& s, FuzzInput&) {
  // The inner lambda returns nothing, so Invoke counts the call with kNoValue and ChangeDisplay
  // takes its void branch.
  s.ChangeDisplay([&] { s.Invoke(2, [&] { s.device().Shutdown(); }); });
  s.SetStarted(false);
  s.SetInFrame(false);
}

void RecreateWindowSurfaces(Session& s, FuzzInput& in) {
  const HWND window = s.PickWindow(in);
  s.ChangeDisplay([&] { s.Invoke(3, [&] { s.device().RecreateWindowSurfaces(window); }); });
  s.SetInFrame(false);
}

// The started flag is left alone, so operations marked as needing a started device can still be
// run after this one.
void ReleaseDisplayResources(Session& s, FuzzInput&) {
  s.ChangeDisplay([&] { s.Invoke(4, [&] { s.device().ReleaseDisplayResources(); }); });
  s.SetInFrame(false);
}

// Hands the session's own flag back to SetStarted: the flag cannot change, and what remains is the
// check against the device's report.
void IsStarted(Session& s, FuzzInput&) { s.SetStarted(s.started()); }

void GetTextureMemory(Session& s, FuzzInput& in) {
  const bool total = in.Bool();
  s.Invoke(6, [&] { return s.device().GetTextureMemory(total); });
}

void SetWindow(Session& s, FuzzInput& in) {
  const HWND window = s.PickWindow(in);
  s.Invoke(7, [&] { s.device().SetWindow(window); });
}

void GetDisplayModes(Session& s, FuzzInput&) { ReadModes(s.Invoke(8, [&] { return s.device().GetDisplayModes(); })); }

void GetDeviceDisplayModes(Session& s, FuzzInput&) {
  ReadModes(s.Invoke(9, [&] { return s.device().GetDeviceDisplayModes(); }));
}

void StartDevice(Session& s, FuzzInput& in) {
  const DisplayMode mode = s.PickMode(in);
  // SetStarted runs inside the body, so the new state is recorded before ChangeDisplay forgets a
  // freed back-buffer record.
  s.ChangeDisplay([&] { s.SetStarted(s.Invoke(10, [&] { return s.device().StartDevice(&mode); })); });
  s.SetInFrame(false);
}

void StartDeviceWithMode(Session& s, FuzzInput& in) {
  // Three times in four an index from 0 to 9; otherwise an edge word or any 32 bits, where
  // 0xFFFFFFFF becomes -1.
  const auto index = static_cast<int32_t>(in.OneIn(4) ? in.Word() : in.Below(10));
  // StartWithModeIndex gives no answer to record here, unlike StartDevice, because an index
  // outside the list must leave the started state unchanged.
  s.ChangeDisplay([&] { s.StartWithModeIndex(index); });
  s.SetInFrame(false);
}

void SetFullScreen(Session& s, FuzzInput& in) {
  const bool fullScreen = in.Bool();
  s.Invoke(12, [&] { return s.device().SetFullScreen(fullScreen); });
}

void SwitchMode(Session& s, FuzzInput& in) {
  const HWND window = s.PickWindow(in);
  const bool fullScreen = in.Bool();
  const DisplayMode mode = s.PickMode(in);
  s.ChangeDisplay([&] {
    s.SetStarted(s.Invoke(13, [&] { return s.device().SwitchMode(window, fullScreen, &mode); }));
  });
  s.SetInFrame(false);
}

void GetCurrentDisplayMode(Session& s, FuzzInput&) {
  DisplayMode mode{};
  s.Invoke(14, [&] { return s.device().GetCurrentDisplayMode(&mode); });
}

// Presenting copies from the back buffer: its record is given back first.
void GiveBackBackBuffer(Session& s) {
  // Only the back-buffer entry is released; other textures keep their locks and contexts through
  // the present. Release's answer is ignored, so the present goes ahead even if the unlock was
  // refused.
  for (TextureEntry& entry : s.textures())
    if (entry.kind == TextureKind::BackBuffer) s.Release(entry);
}

void PresentRect(Session& s, FuzzInput& in) {
  GiveBackBackBuffer(s);
  // The chosen rectangle may live in this local, so it has to outlast the call below.
  RECT storage{};
  const RECT* rect = s.PickRect(in, kWindowBoundWidth, kWindowBoundHeight, true, storage);
  s.Invoke(15, [&] { return s.device().PresentRect(rect); });
}

void Present(Session& s, FuzzInput&) {
  GiveBackBackBuffer(s);
  s.Invoke(16, [&] { return s.device().Present(); });
}

void SetWindowClipper(Session& s, FuzzInput& in) {
  const bool enable = in.Bool();
  s.Invoke(17, [&] { return s.device().SetWindowClipper(enable); });
}

void GetSurfaceDC(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  // A record that already has a context is skipped, since a second handle would overwrite the
  // first and leave it with no way to be given back.
  if (entry == nullptr || entry->dc != nullptr) return;
  TextureRecord* record = entry->record;
  entry->dc = s.Invoke(18, [&] { return s.device().GetSurfaceDC(record); });
}

// A context the record holds goes back; without one, a null context is
// handed back, which the platform refuses.
void ReleaseSurfaceDC(Session& s, FuzzInput& in) {
  TextureEntry* entry = s.PickTexture(in);
  if (entry == nullptr) return;
  TextureRecord* record = entry->record;
  const HDC dc = entry->dc;
  // Cleared before the call, so that an exception cannot leave the handle in the entry to be
  // released a second time.
  entry->dc = nullptr;
  s.Invoke(19, [&] { return s.device().ReleaseSurfaceDC(record, dc); });
}

void CheckSurfacesLost(Session& s, FuzzInput&) { s.Invoke(20, [&] { return s.device().CheckSurfacesLost(); }); }

void IsGammaSupported(Session& s, FuzzInput&) { s.Invoke(161, [&] { return s.device().IsGammaSupported(); }); }

void IsGammaCalibrationSupported(Session& s, FuzzInput&) {
  s.Invoke(162, [&] { return s.device().IsGammaCalibrationSupported(); });
}

void SetGammaRamp(Session& s, FuzzInput& in) {
  DDGAMMARAMP ramp{};
  // Four input bytes seed all 1536 bytes of the ramp (three channels of 256 words), and the same
  // seed always gives the same ramp.
  Filler filler(in.Seed());
  filler.Bytes(&ramp, sizeof ramp);
  const bool calibrate = in.Bool();
  s.Invoke(163, [&] { return s.device().SetGammaRamp(&ramp, calibrate); });
}

void GetGammaRamp(Session& s, FuzzInput&) {
  DDGAMMARAMP ramp{};
  s.Invoke(164, [&] { return s.device().GetGammaRamp(&ramp); });
}

}  // namespace

void AddDisplayOperations(std::vector<Operation>& operations) {
  // The flag is true just for presenting and for surface contexts; Step turns those into a
  // start-up attempt while the device is stopped. The rest run in either state, start-ups among
  // them.
  const Operation added[] = {
      {"Configure", false, Configure},
      {"Shutdown", false, Shutdown},
      {"RecreateWindowSurfaces", false, RecreateWindowSurfaces},
      {"ReleaseDisplayResources", false, ReleaseDisplayResources},
      {"IsStarted", false, IsStarted},
      {"GetTextureMemory", false, GetTextureMemory},
      {"SetWindow", false, SetWindow},
      {"GetDisplayModes", false, GetDisplayModes},
      {"GetDeviceDisplayModes", false, GetDeviceDisplayModes},
      {"StartDevice", false, StartDevice},
      {"StartDeviceWithMode", false, StartDeviceWithMode},
      {"SetFullScreen", false, SetFullScreen},
      {"SwitchMode", false, SwitchMode},
      {"GetCurrentDisplayMode", false, GetCurrentDisplayMode},
      {"PresentRect", true, PresentRect},
      {"Present", true, Present},
      {"SetWindowClipper", false, SetWindowClipper},
      {"GetSurfaceDC", true, GetSurfaceDC},
      {"ReleaseSurfaceDC", true, ReleaseSurfaceDC},
      {"CheckSurfacesLost", false, CheckSurfacesLost},
      {"IsGammaSupported", false, IsGammaSupported},
      {"IsGammaCalibrationSupported", false, IsGammaCalibrationSupported},
      {"SetGammaRamp", false, SetGammaRamp},
      {"GetGammaRamp", false, GetGammaRamp},
  };
  // Appends copies, so entries added by other concerns stay and the local array may go; the names
  // are literals and outlive it.
  operations.insert(operations.end(), std::begin(added), std::end(added));
}

}  // namespace fuzz
