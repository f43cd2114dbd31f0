#include "rebuild_state_steps.h"

#include "descriptions.h"
#include "frame_pixels.h"
#include "texture_pixels.h"
#include "win32_imports.h"

namespace {

constexpr int32 kWorldTarget = 1;
constexpr int32 kRebuildWidth = 640;
constexpr int32 kRebuildHeight = 480;
constexpr uint32 kTextureSide = 4;
constexpr float kNearDistance = 2;
constexpr float kFogDistance = 10;
constexpr float kZoom = 1;

// Engine vertex formats: transformed position, diffuse, one texture set;
// position, diffuse, one set; position, normal, diffuse, one set.
constexpr uint32 kScreenFormat = 0x10A;
constexpr uint32 kWorldFormat = 0x109;
constexpr uint32 kLitWorldFormat = 0x10D;

struct ScreenTexturedVertex {
  float x, y, z, rhw;
  uint32 diffuse;
  float u, v;
};
static_assert(sizeof(ScreenTexturedVertex) == 28);

struct WorldTexturedVertex {
  float x, y, z;
  uint32 diffuse;
  float u, v;
};
static_assert(sizeof(WorldTexturedVertex) == 24);

struct LitWorldVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32 diffuse;
  float u, v;
};
static_assert(sizeof(LitWorldVertex) == 36);

// The texture's first column is black, the others white; everything but
// the textured quad samples the white texel (3, 1) at its centre, so that
// with linear filtering it keeps its vertex colour.
constexpr float kWhiteU = 0.875f;
constexpr float kWhiteV = 0.375f;

// Regions of the frame, each showing one state (or a few, for the lit
// triangle); the triangles fill their upper-left halves, clockwise.
constexpr FrameRegion kBlendRegion{"alpha blending (a white triangle of alpha 0xA0)", 20, 20, 140, 140};
constexpr FrameRegion kZWriteRegion{"z writes off (a far green triangle over a near red one)", 160, 20, 280, 140};
constexpr FrameRegion kAlphaTestRegion{"alpha test, greater than 0.5 (a triangle of alpha 0x40 dropped)", 300, 20, 420,
                                       140};
constexpr FrameRegion kTextureRegion{"the bound texture, mirrored, filtered (a quad of u 0 to 2)", 440, 20, 760, 140};
constexpr FrameRegion kUnlitRegion{"lighting off for vertices without normals (a green triangle)", 40, 220, 240, 420};
constexpr FrameRegion kLitRegion{"the light, ambient light and the selected material (a lit triangle)", 300, 220, 500,
                                 420};
constexpr FrameRegion kFogRegion{"fog, red between 5 and 15 (a white triangle at 10)", 560, 220, 760, 420};

// A white point light at the camera, without attenuation.
const LightDesc kLight{1, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, 0, 0, 1, 0, 0xC0DE};
const MaterialDesc kMaterial{{0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0}, {1, 0, 1}, 0};
constexpr float kAmbient[3] = {0.5f, 0.25f, 0.75f};
const FogParameters kFog{5, 15, 1, 0, 0};

struct Scene {
  TextureRecord* texture = nullptr;
  LightRecord* light = nullptr;
  MaterialRecord* material = nullptr;
  bool fog = false;
  uint32 width = 0;
  uint32 height = 0;
};

ScreenTexturedVertex screen_vertex(float x, float y, float z, uint32 diffuse, float u = kWhiteU, float v = kWhiteV) {
  return ScreenTexturedVertex{x, y, z, 1, diffuse, u, v};
}

void region_triangle(const FrameRegion& r, float z, uint32 diffuse, ScreenTexturedVertex (&out)[3]) {
  const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
  const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
  out[0] = screen_vertex(left, top, z, diffuse);
  out[1] = screen_vertex(right, top, z, diffuse);
  out[2] = screen_vertex(left, bottom, z, diffuse);
}

template <typename Vertex>
void world_triangle(const Scene& scene, const FrameRegion& r, float distance, Vertex (&out)[3]) {
  const float corners[3][2] = {{static_cast<float>(r.left), static_cast<float>(r.top)},
                               {static_cast<float>(r.right), static_cast<float>(r.top)},
                               {static_cast<float>(r.left), static_cast<float>(r.bottom)}};
  const FrameCamera camera{static_cast<float>(scene.width), static_cast<float>(scene.height), kZoom};
  for (int i = 0; i < 3; ++i) {
    float point[3];
    world_point(camera, corners[i][0], corners[i][1], distance, point);
    out[i].x = point[0];
    out[i].y = point[1];
    out[i].z = point[2];
    out[i].u = kWhiteU;
    out[i].v = kWhiteV;
  }
}

// One frame of every region, as the engine draws it: the texture bound
// again, no state set. Read back from the back buffer, then presented.
bool draw_scene(Session& session, const Scene& scene, FrameCopy& out, const char* file = __builtin_FILE(),
                uint32 line = __builtin_LINE()) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  ScreenTexturedVertex blend[3], nearRed[3], farGreen[3], dropped[3];
  region_triangle(kBlendRegion, 0.5f, 0xA0FFFFFF, blend);
  region_triangle(kZWriteRegion, 0.2f, 0xFFFF0000, nearRed);
  region_triangle(kZWriteRegion, 0.8f, 0xFF00FF00, farGreen);
  region_triangle(kAlphaTestRegion, 0.5f, 0x40FFFFFF, dropped);
  const FrameRegion& t = kTextureRegion;
  const float left = static_cast<float>(t.left), top = static_cast<float>(t.top);
  const float right = static_cast<float>(t.right), bottom = static_cast<float>(t.bottom);
  const ScreenTexturedVertex quad[6] = {
      screen_vertex(left, top, 0.5f, 0xFFFFFFFF, 0, 0.375f),
      screen_vertex(right, top, 0.5f, 0xFFFFFFFF, 2, 0.375f),
      screen_vertex(left, bottom, 0.5f, 0xFFFFFFFF, 0, 0.375f),
      screen_vertex(right, top, 0.5f, 0xFFFFFFFF, 2, 0.375f),
      screen_vertex(right, bottom, 0.5f, 0xFFFFFFFF, 2, 0.375f),
      screen_vertex(left, bottom, 0.5f, 0xFFFFFFFF, 0, 0.375f),
  };
  WorldTexturedVertex unlit[3], fogged[3];
  world_triangle(scene, kUnlitRegion, kNearDistance, unlit);
  world_triangle(scene, kFogRegion, kFogDistance, fogged);
  for (WorldTexturedVertex& v : unlit) v.diffuse = 0xFF00C000;
  for (WorldTexturedVertex& v : fogged) v.diffuse = 0xFFFFFFFF;
  LitWorldVertex lit[3];
  world_triangle(scene, kLitRegion, kNearDistance, lit);
  // Facing the camera and its light.
  for (LitWorldVertex& v : lit) {
    v.nx = -1;
    v.ny = 0;
    v.nz = 0;
    v.diffuse = 0xFFFFFFFF;
  }

  const bool began = device->BeginFrame() && device->ClearFrame();
  const bool bound = device->BindTexture(scene.texture);
  // Without normals first and last: the frame ends with lighting off.
  bool drawn = draw_triangle_list(device, kWorldFormat, unlit, 3);
  drawn = draw_triangle_list(device, kScreenFormat, blend, 3) && drawn;
  drawn = draw_triangle_list(device, kScreenFormat, nearRed, 3) && drawn;
  drawn = draw_triangle_list(device, kScreenFormat, farGreen, 3) && drawn;
  drawn = draw_triangle_list(device, kScreenFormat, dropped, 3) && drawn;
  drawn = draw_triangle_list(device, kScreenFormat, quad, 6) && drawn;
  drawn = draw_triangle_list(device, kLitWorldFormat, lit, 3) && drawn;
  drawn = draw_triangle_list(device, kWorldFormat, fogged, 3) && drawn;
  const bool ended = device->EndFrame();
  report.check(began && bound && drawn && ended,
               Line()
                   .text("a frame: BeginFrame and ClearFrame ")
                   .text(yes_no(began))
                   .text(", BindTexture ")
                   .text(yes_no(bound))
                   .text(", eight draws ")
                   .text(yes_no(drawn))
                   .text(", EndFrame ")
                   .text(yes_no(ended)),
               file, line);
  bool copied = false;
  {
    const LockedBackBuffer backBuffer(report, device, file, line);
    copied = backBuffer.locked() && copy_frame(backBuffer.frame(), out);
  }
  report.check(copied, Line().text("the frame read: ").unsigned_number(out.width).text("x").unsigned_number(out.height),
               file, line);
  present_frame(report, device, file, line);
  return copied;
}

// A point a quarter of the way into the region: inside its triangle.
uint32 sample(const FrameCopy& frame, const FrameRegion& r) {
  const uint32 x = (r.left * 3 + r.right) / 4, y = (r.top * 3 + r.bottom) / 4;
  return x < frame.width && y < frame.height ? frame.rgb[y * frame.width + x] : 0;
}

FrameCopy gShown;
FrameCopy gOther;

// One state put back as start-up left it shows in its region; the state is
// set again afterwards.
struct ShownState {
  const char* name;
  const FrameRegion* region;
  bool (*unset)(CGFXDevice*, const Scene&);
  bool (*set)(CGFXDevice*, const Scene&);
  bool needsFog;
};

const ShownState kShownStates[] = {
    {"alpha blending", &kBlendRegion, [](CGFXDevice* d, const Scene&) { return d->SetAlphaBlendEnabled(0); },
     [](CGFXDevice* d, const Scene&) { return d->SetAlphaBlendEnabled(1); }, false},
    {"z writes off", &kZWriteRegion, [](CGFXDevice* d, const Scene&) { return d->SetZWriteEnabled(1); },
     [](CGFXDevice* d, const Scene&) { return d->SetZWriteEnabled(0); }, false},
    {"the alpha test", &kAlphaTestRegion, [](CGFXDevice* d, const Scene&) { return d->SetAlphaTestEnabled(0); },
     [](CGFXDevice* d, const Scene&) { return d->SetAlphaTestEnabled(1); }, false},
    {"the mirror address mode", &kTextureRegion,
     [](CGFXDevice* d, const Scene&) { return d->SetTextureAddressMode(0); },
     [](CGFXDevice* d, const Scene&) { return d->SetTextureAddressMode(1); }, false},
    {"the light", &kLitRegion, [](CGFXDevice* d, const Scene& s) { return d->SetLightEnabled(s.light, 0); },
     [](CGFXDevice* d, const Scene& s) { return d->SetLightEnabled(s.light, 1); }, false},
    {"the ambient colour", &kLitRegion, [](CGFXDevice* d, const Scene&) { return d->SetAmbientColor(0, 0, 0); },
     [](CGFXDevice* d, const Scene&) { return d->SetAmbientColor(kAmbient[0], kAmbient[1], kAmbient[2]); }, false},
    {"the selected material", &kLitRegion, [](CGFXDevice* d, const Scene&) { return d->SelectDefaultMaterial(); },
     [](CGFXDevice* d, const Scene& s) { return d->SelectMaterial(s.material); }, false},
    {"fog", &kFogRegion, [](CGFXDevice* d, const Scene&) { return d->SetFogEnabled(0); },
     [](CGFXDevice* d, const Scene&) { return d->SetFogEnabled(1) && d->SetFogParameters(&kFog); }, true},
};

// The sampled texel is white, so the unlit triangle keeps its vertex
// colour; the bound texture's black column shows in the quad, and linear
// filtering puts greys between its black and white texels.
void check_scene_shows_lighting_and_filter(Report& report, const FrameCopy& frame) {
  const uint32 x = (kUnlitRegion.left * 3 + kUnlitRegion.right) / 4;
  const uint32 y = (kUnlitRegion.top * 3 + kUnlitRegion.bottom) / 4;
  const uint32 unlit = frame.rgb[y * frame.width + x];
  const FrameCopy& f = frame;
  const uint32 red = unlit >> 16, green = (unlit >> 8) & 0xFF, blue = unlit & 0xFF;
  report.check(red <= kDrawnColourTolerance && green + kDrawnColourTolerance >= 0xC0 &&
                   green <= 0xC0 + kDrawnColourTolerance && blue <= kDrawnColourTolerance,
               Line().text("the triangle without normals keeps its colour 0x00C000: ").hex(unlit));
  uint32 greys = 0, blacks = 0;
  for (uint32 row = kTextureRegion.top; row < kTextureRegion.top + 20 && row < f.height; ++row) {
    for (uint32 column = kTextureRegion.left; column < kTextureRegion.right && column < f.width; ++column) {
      const uint32 value = (f.rgb[row * f.width + column] >> 8) & 0xFF;
      greys += value > 0x30 && value < 0xD0;
      blacks += value <= kDrawnColourTolerance;
    }
  }
  report.check(blacks > 20, Line()
                                .text("the bound texture shows in the quad: ")
                                .unsigned_number(blacks)
                                .text(" black pixels in its top rows"));
  report.check(greys > 20, Line()
                               .text("the textured quad is filtered linearly: ")
                               .unsigned_number(greys)
                               .text(" grey pixels in its top rows"));
}

void check_frames_agree(Report& report, const char* after, const FrameCopy& shown, const FrameCopy& again, bool fog) {
  const FrameRegion* regions[] = {&kBlendRegion, &kZWriteRegion, &kAlphaTestRegion, &kTextureRegion,
                                  &kUnlitRegion, &kLitRegion,    &kFogRegion};
  for (const FrameRegion* region : regions) {
    if (region == &kFogRegion && !fog) continue;
    const uint32 difference = largest_difference(shown, again, region);
    report.check(difference <= kDrawnColourTolerance, Line()
                                                          .text(after)
                                                          .text(", ")
                                                          .text(region->name)
                                                          .text(": largest channel difference ")
                                                          .unsigned_number(difference)
                                                          .text(", at a sample point ")
                                                          .hex(sample(shown, *region))
                                                          .text(" then ")
                                                          .hex(sample(again, *region)));
  }
  const uint32 whole = largest_difference(shown, again);
  report.check(whole <= kDrawnColourTolerance,
               Line().text(after).text(", the whole frame: largest channel difference ").unsigned_number(whole));
}

// The camera and every state of the scene, as the engine sets them; true
// when every setter answered true.
bool set_scene_states(CGFXDevice* device, const Scene& scene) {
  const float origin[3] = {0, 0, 0};
  bool set = device->SetCamera(origin, 0, 0, 0, kZoom);
  set = device->SetMatrix(nullptr, kWorldTarget) && set;
  set = device->SetAlphaBlendEnabled(1) && set;
  set = device->SetBlendMode(0) && set;
  set = device->SetZWriteEnabled(0) && set;
  set = device->SetAlphaTestEnabled(1) && set;
  set = device->SetAlphaFunction(4, 0.5f) && set;
  set = device->SetTextureAddressMode(1) && set;
  set = device->SetTextureFilter(1) && set;
  set = device->SetAmbientColor(kAmbient[0], kAmbient[1], kAmbient[2]) && set;
  set = device->SelectMaterial(scene.material) && set;
  if (scene.fog) set = device->SetFogEnabled(1) && device->SetFogParameters(&kFog) && set;
  return set;
}

bool near(float a, float b) { return a - b < 0.002f && b - a < 0.002f; }

// As the engine goes on after a switch: a state is set again only where its
// getter answers another value than the engine's (the engine never sets a
// state it believes in force), and the camera when the window's size
// changed. Answers how many setters it called.
uint32 set_states_the_getters_lack(CGFXDevice* device, const Scene& scene, bool sizeChanged) {
  uint32 calls = 0;
  const auto set = [&](bool needed, auto call) {
    if (!needed) return;
    call();
    ++calls;
  };
  const float origin[3] = {0, 0, 0};
  set(sizeChanged, [&] { device->SetCamera(origin, 0, 0, 0, kZoom); });
  set(!device->IsAlphaBlendEnabled(), [&] { device->SetAlphaBlendEnabled(1); });
  set(device->GetBlendMode() != 0, [&] { device->SetBlendMode(0); });
  set(device->IsZWriteEnabled(), [&] { device->SetZWriteEnabled(0); });
  set(!device->IsAlphaTestEnabled(), [&] { device->SetAlphaTestEnabled(1); });
  int32 function = 0;
  float reference = 0;
  device->GetAlphaFunction(&function, &reference);
  set(function != 4 || !near(reference, 0.5f), [&] { device->SetAlphaFunction(4, 0.5f); });
  set(device->GetTextureAddressMode() != 1, [&] { device->SetTextureAddressMode(1); });
  set(device->GetTextureFilter() != 1, [&] { device->SetTextureFilter(1); });
  set(!device->IsAmbientEnabled(), [&] { device->SetAmbientEnabled(1); });
  float ambient[3] = {0, 0, 0};
  device->GetAmbientColor(ambient);
  set(!near(ambient[0], kAmbient[0]) || !near(ambient[1], kAmbient[1]) || !near(ambient[2], kAmbient[2]),
      [&] { device->SetAmbientColor(kAmbient[0], kAmbient[1], kAmbient[2]); });
  set(device->GetSelectedMaterial() != scene.material, [&] { device->SelectMaterial(scene.material); });
  if (scene.fog) {
    set(!device->IsFogEnabled(), [&] { device->SetFogEnabled(1); });
    FogParameters fog{};
    device->GetFogParameters(&fog);
    set(!near(fog.start, kFog.start) || !near(fog.end, kFog.end) || !near(fog.red, kFog.red) ||
            !near(fog.green, kFog.green) || !near(fog.blue, kFog.blue),
        [&] { device->SetFogParameters(&kFog); });
  }
  return calls;
}

bool make_scene(Session& session, Scene& scene) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const RECT client = client_area_on_screen(session.window);
  scene.width = static_cast<uint32>(client.right - client.left);
  scene.height = static_cast<uint32>(client.bottom - client.top);
  const TextureFormatList* formats = device->GetTextureFormats();
  const TextureFormat* format = nullptr;
  for (uint32 i = 0; formats != nullptr && i < formats->count && format == nullptr; ++i) {
    if (formats->entries[i].bitsPerPixel == 16 && formats->entries[i].alphaMask == 0) format = &formats->entries[i];
  }
  if (format != nullptr) {
    const TextureDesc asked{
        kTextureSide, kTextureSide, 16,      format->redMask, format->greenMask, format->blueMask, format->alphaMask,
        kNoColorKey,  -1,           nullptr, nullptr};
    scene.texture = device->CreateTexture(&asked, 0, 1);
  }
  bool written = scene.texture != nullptr && device->LockTexture(scene.texture);
  if (written) {
    const TextureDesc locked = device->GetTextureDesc(scene.texture);
    for (uint32 y = 0; y < kTextureSide; ++y) {
      for (uint32 x = 0; x < kTextureSide; ++x)
        write_pixel(locked, x, y, x == 0 ? 0 : compose_bytes(locked, 255, 255, 255, 255));
    }
    device->UnlockTexture(scene.texture);
  }
  report.check(written,
               Line().text("a 4x4 16-bit texture, first column black, the rest white ").pointer(scene.texture));
  scene.light = device->CreateLight(&kLight, 1);
  report.check(scene.light != nullptr, Line().text("a point light at the camera, enabled ").pointer(scene.light));
  scene.material = device->CreateMaterial(&kMaterial);
  report.check(scene.material != nullptr,
               Line().text("a grey material with a magenta ambient part ").pointer(scene.material));
  scene.fog = device->IsFogSupported();
  if (!scene.fog) report.note(Line().text("the 3D device has no table fog: the fog triangle shows nothing"));

  const bool set = set_scene_states(device, scene);
  report.check(set, Line().text("camera at the origin; alpha blending on, z writes off, alpha test above 0.5, "
                                "mirrored texture, linear filter, ambient light, the material selected, fog: every "
                                "setter answers true"));
  return scene.texture != nullptr && scene.light != nullptr && scene.material != nullptr && set;
}

void destroy_scene(Session& session, const Scene& scene) {
  CGFXDevice* device = session.device;
  device->BindTexture(nullptr);
  if (scene.texture != nullptr) device->DestroyTexture(scene.texture);
  if (scene.light != nullptr) device->DestroyLight(scene.light);
  if (scene.material != nullptr) device->DestroyMaterial(scene.material);
  device->SetFogEnabled(0);
  device->SetAlphaTestEnabled(0);
  device->SetAlphaBlendEnabled(0);
  device->SetZWriteEnabled(1);
  device->SetTextureAddressMode(0);
  device->SetAmbientColor(0, 0, 0);
}

}  // namespace

bool states_through_rebuild_and_switch(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  Scene scene;
  if (!make_scene(session, scene) || !draw_scene(session, scene, gShown)) {
    destroy_scene(session, scene);
    return true;
  }
  check_scene_shows_lighting_and_filter(report, gShown);
  for (const ShownState& state : kShownStates) {
    if (state.needsFog && !scene.fog) continue;
    const bool unset = state.unset(device, scene);
    const bool drawn = draw_scene(session, scene, gOther);
    const bool set = state.set(device, scene);
    const uint32 difference = drawn ? largest_difference(gShown, gOther, state.region) : 0;

    report.check(unset && set && difference > kDrawnColourTolerance, Line()
                                                                         .text("without ")
                                                                         .text(state.name)
                                                                         .text(" its region changes: largest "
                                                                               "channel difference ")
                                                                         .unsigned_number(difference)
                                                                         .text(", at a sample point ")
                                                                         .hex(sample(gShown, *state.region))
                                                                         .text(" becomes ")
                                                                         .hex(sample(gOther, *state.region)));
  }
  // Drawn again after the states were put back: the reference frame.
  draw_scene(session, scene, gShown);

  const RECT client = client_area_on_screen(session.window);
  const int32 width = client.right - client.left, height = client.bottom - client.top;
  const bool away = resize_client_area(session.window, kRebuildWidth, kRebuildHeight);
  device->RecreateWindowSurfaces(session.window);
  pump_messages();
  const bool back = resize_client_area(session.window, width, height);
  device->RecreateWindowSurfaces(session.window);
  pump_messages();
  report.check(away && back && device->IsStarted(),
               Line().text("the window resized to 640x480 and back, its surfaces rebuilt each time"));
  if (draw_scene(session, scene, gOther)) check_frames_agree(report, "after the rebuilds", gShown, gOther, scene.fog);

  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  int32 windowIndex = -1, fullIndex = -1;
  for (int32 i = 0; modes != nullptr && i < modes->count; ++i) {
    if (modes->entries[i].bitsPerPixel != session.desktop.bitsPerPixel) continue;
    if (windowIndex < 0) windowIndex = i;
    if (fullIndex < 0 && modes->entries[i].width == 640 && modes->entries[i].height == 480) fullIndex = i;
  }
  if (fullIndex < 0) fullIndex = windowIndex;
  if (report.check(windowIndex >= 0, Line().text("a 3D-device mode at the desktop's depth"))) {
    const bool toFull = device->SwitchMode(session.window, true, &modes->entries[fullIndex]);
    pump_messages();
    const bool toWindow = device->SwitchMode(session.window, false, &modes->entries[windowIndex]);
    pump_messages();
    report.check(toFull && toWindow, Line()
                                         .text("SwitchMode to full screen ")
                                         .text(yes_no(toFull))
                                         .text(", back to the window ")
                                         .text(yes_no(toWindow)));
    // A switch puts most caches back as start-up leaves them and keeps a
    // few: the engine sets again what its getters say is not in force, and
    // the camera for the window's size now.
    const RECT now = client_area_on_screen(session.window);
    const uint32 shownWidth = scene.width, shownHeight = scene.height;
    scene.width = static_cast<uint32>(now.right - now.left);
    scene.height = static_cast<uint32>(now.bottom - now.top);
    const uint32 calls =
        set_states_the_getters_lack(device, scene, scene.width != shownWidth || scene.height != shownHeight);
    Line again = Line().text("states whose getters answer otherwise set again: ").unsigned_number(calls);
    report.note(again.text(" setters; the client area now ")
                    .unsigned_number(scene.width)
                    .text("x")
                    .unsigned_number(scene.height));
    if (draw_scene(session, scene, gOther))
      check_frames_agree(report, "after full screen and back", gShown, gOther, scene.fog);
  }
  destroy_scene(session, scene);
  return true;
}
