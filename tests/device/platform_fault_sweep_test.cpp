// Each platform call of the device's operations and of the module's load,
// failed alone: the operation answers what it defines for that failure, and
// shutdown still leaves nothing alive. Start-up, shutdown, the rebuilds and
// mode switches, texture and vertex-buffer creation and point projection
// have sweeps of their own; operations whose every call another test
// already fails are not repeated here.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/common/call_sites.h"
#include "tests/common/device_fixture.h"
#include "tests/common/engine_settings.h"
#include "tests/common/light_records.h"

namespace {

using test::CallSite;
using test::CallSites;
using test::DeviceTest;
using test::kMaterial;
using test::ModeOf;
using test::ModuleTest;
using test::PointLight;

// How Prepare brings the device up before a case: not at all, in the window, or in full screen,
// both at 640 by 480 and 32 bits.
enum class StartUp { None, Window, FullScreen };

// What a case made before its operation, and what the operation left.
struct Scene {
  CGFXD3DDevice* d = nullptr;
  // Dispose destroys every record that is not null here. An operation that frees one itself has to
  // set the pointer to null, or the record would be destroyed twice.
  TextureRecord* texture = nullptr;
  VertexBufferRecord* source = nullptr;
  VertexBufferRecord* destination = nullptr;
  LightRecord* light = nullptr;
  MaterialRecord* material = nullptr;
  // Obtained from the texture above, so it is given back before that texture is destroyed.
  HDC dc = nullptr;
  bool inScene = false;
  DisplayMode mode{};       // what GetCurrentDisplayMode filled in
  int32_t valueBefore = 0;  // a cached setter's value before the operation
  int32_t result = 0;       // a result code the operation handed back
  std::string failedCall;   // "Interface::Method#n"; empty for the run without a fault
  // The test stores the answer of act here before it calls check, so a check can tell success from
  // failure without knowing which call was failed.
  bool answeredSuccess = false;
};

// Describes one operation and the answer expected for each platform call it makes. Unless a case
// says otherwise, a failed call must turn the answer of act into false; unreported and
// reportsNoFailure list the exceptions. There is no default for act, so each case has to supply
// it.
struct FaultCase {
  const char* name;
  StartUp startUp = StartUp::Window;
  // The default does nothing, so Prepare can call it without a test. An empty check cannot be
  // called, and the sweep asks for it first.
  std::function<void(Scene&)> prepare = [](Scene&) {};
  // Runs the operation; true when it reports success.
  std::function<bool(Scene&)> act;
  // Failed calls the operation does not report, as "Interface::Method" or
  // "Interface::Method#n". AddRef and Release are only counted by the
  // platform, so their failure is never seen.
  std::set<std::string> unreported = {};
  bool reportsNoFailure = false;  // every failure leaves the answer of a success
  // What the operation leaves, after the run without a fault and after each
  // failure (Scene::failedCall says which); may be empty.
  std::function<void(Scene&)> check = {};
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// Has to give the spelling that the cases use in unreported and in their comparisons with
// failedCall: the second SetTransform becomes "IDirect3DDevice7::SetTransform#2".
std::string SiteName(const CallSite& site) { return site.method + "#" + std::to_string(site.nth); }

std::string Lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool OnlyCounted(const std::string& method) { return method.ends_with("::AddRef") || method.ends_with("::Release"); }

// ---- What the cases work on ----------------------------------------------------

constexpr uint32_t kNoColorKey = 0xFFFFFFFF;
constexpr uint32_t kPositionNormalDiffuse = 0x00D;
constexpr uint32_t kScreenDiffuse = 0x00A;
constexpr int32_t kTriangleList = 0;

// A 5-6-5 texture without alpha bits. The result may be null when creation fails; Dispose skips a
// null texture.
TextureRecord* Texture565(CGFXD3DDevice& d, uint32_t size, int32_t levels) {
  const TextureDesc desc{size, size, 16, 0xF800, 0x07E0, 0x001F, 0, kNoColorKey, -1, nullptr, nullptr};
  return d.CreateTexture(&desc, 0, levels);
}

// Only the first three colours are given and the rest are zero. Entries 1 and 2 are what the
// partial update sends, and entry 2, 0x00708090, is what the full update is checked by.
const uint32_t kColours[256] = {0x00102030, 0x00405060, 0x00708090};

TextureRecord* PaletteTextureWithItsPalette(CGFXD3DDevice& d) {
  const TextureDesc desc{16, 16, 8, 0, 0, 0, 0, kNoColorKey, -1, nullptr, nullptr};
  TextureRecord* record = d.CreateTexture(&desc, 0, 1);
  if (record != nullptr) d.SetTexturePalette(record, kColours);
  return record;
}

// Three vertices with positions, normals and colours, 28 bytes each.
const float kLitTriangle[3][7] = {{0, 0, 10, 0, 0, -1, 0}, {1, 0, 10, 0, 0, -1, 0}, {0, 1, 10, 0, 0, -1, 0}};
const uint16_t kTriangle[] = {0, 1, 2};

VertexBufferRecord* LitTriangleBuffer(CGFXD3DDevice& d) {
  const VertexBufferDesc desc{0, 0, 3, nullptr, kPositionNormalDiffuse};
  return d.CreateVertexBufferWithData(&desc, kLitTriangle);
}

// No rotation, only a move by 3, 4 and 5. Setting it gives the engine a world matrix that it has
// yet to send.
const Matrix43 kShifted{{1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 4, 5}};

// Engine lighting off, as after pre-transformed vertices, so that a draw
// with normals switches it on again; the world matrix changed, so that it
// is sent before the draw.
void AwaitLitDraw(Scene& s) {
  // Written straight into the field, because the point is a cached value that the next lit draw
  // finds wrong.
  s.d->renderStates.m_lightingEnabled = false;
  s.d->SetMatrix(&kShifted, MatrixTarget::World);
  // The result is kept so that Dispose ends the frame only if one was begun.
  s.inScene = s.d->BeginFrame();
}

const MaterialDesc kOtherMaterial{{0, 0, 0}, {0.25f, 0.5f, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 8.0f};

// The three operations differ from each other, so a comparison notices two of them being
// exchanged.
const StencilParameters kStencil{CompareFunction::Equal, 0x0F, 3, StencilOperation::Zero, StencilOperation::Invert,
                                 StencilOperation::Increment};

bool SameStencil(const StencilParameters& a, const StencilParameters& b) {
  return a.function == b.function && a.mask == b.mask && a.reference == b.reference &&
         a.failOperation == b.failOperation && a.zFailOperation == b.zFailOperation &&
         a.passOperation == b.passOperation;
}

// Each number is exact in binary floating point, so SameFog can compare with == after the values
// have been stored and read back.
const FogParameters kFog{10.0f, 200.0f, 0.5f, 0.25f, 1.0f};

bool SameFog(const FogParameters& a, const FogParameters& b) {
  return a.start == b.start && a.end == b.end && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

DDGAMMARAMP Ramp() {
  DDGAMMARAMP ramp{};
  // Multiplying by 257 spreads 0 to 255 over the full 16-bit range: 0 stays 0, 128 gives 32896 and
  // 255 gives 65535, which still fits a WORD.
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(i * 257);
  return ramp;
}

// The display mode the platform shows now, as the engine's record.
bool IsTheCurrentDisplay(const DisplayMode& mode) {
  const soft::DisplayState display = soft::CurrentDisplay();
  return mode.width == display.width && mode.height == display.height && mode.bitsPerPixel == display.bitsPerPixel;
}

// Compares every byte, and so covers the fields that IsTheCurrentDisplay leaves out. A failed
// query must not leave part of a mode behind.
bool IsEmptyMode(const DisplayMode& mode) {
  const DisplayMode empty{};
  return std::memcmp(&mode, &empty, sizeof mode) == 0;
}

// A cached setter moves an engine value away from the start-up value; a
// failure keeps the old value unless the setter writes its cache anyway.
FaultCase CachedSetter(const char* name, std::function<bool(CGFXD3DDevice&)> set,
                       std::function<int32_t(CGFXD3DDevice&)> read, bool cacheWrittenAnyway) {
  // The functions are captured by value because the lambdas outlive this call. The value that set
  // writes must differ from the one the start-up left, or the run without a fault would see no
  // change and fail.
  return FaultCase{
      .name = name,
      .prepare = [read](Scene& s) { s.valueBefore = read(*s.d); },
      .act = [set](Scene& s) { return set(*s.d); },
      .check =
          [read, cacheWrittenAnyway](Scene& s) {
            // For set_fill_mode a failed call must leave the value as it was; for set_z_write,
            // listed with true, the value must have changed even then.
            const bool changed = read(*s.d) != s.valueBefore;
            EXPECT_EQ(changed, s.failedCall.empty() || cacheWrittenAnyway) << "the cached value";
          },
  };
}

const FaultCase kHandWrittenCases[] = {
    // ---- Device core ----
    {.name = "release_display_resources_in_a_window",
     .act =
         [](Scene& s) {
           s.d->ReleaseDisplayResources();
           return true;
         },
     .reportsNoFailure = true,
     .check =
         [](Scene& s) {
           EXPECT_EQ(s.d->display.m_primarySurface, nullptr);
           EXPECT_EQ(s.d->display.m_d3dDevice, nullptr);
           EXPECT_NE(s.d->display.m_directDraw, nullptr) << "DirectDraw stays";
         }},
    {.name = "release_display_resources_in_full_screen",
     .startUp = StartUp::FullScreen,
     .act =
         [](Scene& s) {
           s.d->ReleaseDisplayResources();
           return true;
         },
     .reportsNoFailure = true,
     .check =
         [](Scene& s) {
           // Direct3D and DirectDraw outlive the release in both cases; the surfaces and the 3D
           // device do not.
           EXPECT_EQ(s.d->display.m_primarySurface, nullptr);
           EXPECT_EQ(s.d->display.m_backBuffer, nullptr);
           EXPECT_NE(s.d->display.m_direct3D, nullptr) << "Direct3D stays";
         }},
    {.name = "current_display_mode_before_start_up",
     .startUp = StartUp::None,
     .act = [](Scene& s) { return s.d->GetCurrentDisplayMode(&s.mode); },
     .check =
         [](Scene& s) {
           // The two outcomes leave nothing in between: either the platform's mode is filled in,
           // or the whole record is zero.
           EXPECT_TRUE(s.answeredSuccess ? IsTheCurrentDisplay(s.mode) : IsEmptyMode(s.mode));
           EXPECT_EQ(s.d->display.m_directDraw, nullptr) << "the temporary object is not kept";
         }},
    {.name = "current_display_mode_after_start_up",
     .act = [](Scene& s) { return s.d->GetCurrentDisplayMode(&s.mode); },
     .check =
         [](Scene& s) { EXPECT_TRUE(s.answeredSuccess ? IsTheCurrentDisplay(s.mode) : IsEmptyMode(s.mode)); }},
    {.name = "present_rect_in_a_window",
     .act =
         [](Scene& s) {
           const RECT rect{10, 20, 110, 220};
           return s.d->PresentRect(&rect);
         }},
    {.name = "present_rect_in_full_screen",
     .startUp = StartUp::FullScreen,
     .act =
         [](Scene& s) {
           const RECT rect{10, 20, 110, 220};
           return s.d->PresentRect(&rect);
         }},
    {.name = "present_rect_in_full_screen_with_a_clipper",
     .startUp = StartUp::FullScreen,
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->SetWindowClipper(true)); },
     .act =
         [](Scene& s) {
           // With the clipper requested in prepare, the same rectangle can take a different path
           // through the engine, whose calls are then failed one by one as well.
           const RECT rect{10, 20, 110, 220};
           return s.d->PresentRect(&rect);
         }},
    // The window's copy is never reported.
    {.name = "present_in_a_window", .act = [](Scene& s) { return s.d->Present(); }, .reportsNoFailure = true},
    {.name = "present_in_full_screen",
     .startUp = StartUp::FullScreen,
     .act = [](Scene& s) { return s.d->Present(); },
     .check = [](Scene& s) { EXPECT_FALSE(s.d->CheckSurfacesLost()); }},
    // The first flip meets lost surfaces: the primary is restored and the
    // flip tried again. A first flip failing otherwise still finds the
    // surfaces lost; the depth buffer's own question failing leaves it to
    // the primary's restore.
    {.name = "present_in_full_screen_after_a_loss",
     .startUp = StartUp::FullScreen,
     .prepare = [](Scene&) { soft::LoseAllSurfaces(); },
     .act = [](Scene& s) { return s.d->Present(); },
     .unreported = {"IDirectDrawSurface7::Flip#1", "IDirectDrawSurface7::IsLost#2", "IDirectDrawSurface7::Restore#2"},
     .check =
         [](Scene& s) {
           // Only the primary's own question and its restore decide whether the engine hears of
           // it. If Restore#1 fails, the present fails and nothing is announced. If the second
           // flip fails, the present fails too, but the restore has happened and is still
           // announced.
           const bool restored = s.failedCall != "IDirectDrawSurface7::IsLost#1" &&
                                 s.failedCall != "IDirectDrawSurface7::Restore#1";
           EXPECT_EQ(s.d->CheckSurfacesLost(), restored) << "the engine hears of a restore";
         }},
    {.name = "window_clipper_requested_in_full_screen",
     .startUp = StartUp::FullScreen,
     .act = [](Scene& s) { return s.d->SetWindowClipper(true); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->presentation.m_clipperCount, 1) << "the request counts"; }},
    {.name = "window_clipper_given_back_in_full_screen",
     .startUp = StartUp::FullScreen,
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->SetWindowClipper(true)); },
     .act = [](Scene& s) { return s.d->SetWindowClipper(false); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->presentation.m_clipperCount, 0); }},
    {.name = "release_surface_dc",
     .prepare =
         [](Scene& s) {
           s.texture = s.d->GetBackBufferTexture();
           s.dc = s.d->GetSurfaceDC(s.texture);
           // An ASSERT inside a lambda leaves only that lambda. After a failure here the sweep
           // would go on with a null context, and the test is already marked as failed.
           ASSERT_NE(s.dc, nullptr);
         },
     .act =
         [](Scene& s) {
           s.result = s.d->ReleaseSurfaceDC(s.texture, s.dc);
           // Forgotten only once the release was accepted. Otherwise the context is still out, and
           // the check or Dispose has to give it back.
           if (s.result == DD_OK) s.dc = nullptr;
           return s.result == DD_OK;
         },
     .check =
         [](Scene& s) {
           if (s.answeredSuccess) return;
           EXPECT_EQ(s.result, DDERR_GENERIC) << "the platform's code, unchanged";
           // The faults are cleared by the time a check runs, so this second release reaches the
           // platform undisturbed. It succeeds only if the refused one left the context in place.
           EXPECT_EQ(s.d->ReleaseSurfaceDC(s.texture, s.dc), DD_OK) << "a refused release keeps the context";
           s.dc = nullptr;
         }},
    {.name = "gamma_supported",
     .startUp = StartUp::FullScreen,
     .act = [](Scene& s) { return s.d->IsGammaSupported(); }},
    {.name = "gamma_calibration_supported",
     .startUp = StartUp::FullScreen,
     .act = [](Scene& s) { return s.d->IsGammaCalibrationSupported(); }},
    // The calibration question failing sets the ramp without calibrating.
    {.name = "set_gamma_ramp_calibrated",
     .startUp = StartUp::FullScreen,
     .act =
         [](Scene& s) {
           // Calibration is asked for, so the engine queries the capabilities a second time. That
           // second query is the one call whose failure does not make the operation fail.
           const DDGAMMARAMP ramp = Ramp();
           return s.d->SetGammaRamp(&ramp, true);
         },
     .unreported = {"IDirectDraw7::GetCaps#2"}},
    {.name = "get_gamma_ramp",
     .startUp = StartUp::FullScreen,
     .act =
         [](Scene& s) {
           DDGAMMARAMP ramp{};
           return s.d->GetGammaRamp(&ramp);
         }},

    // ---- Textures ----
    {.name = "full_palette_update",
     .prepare = [](Scene& s) { s.texture = PaletteTextureWithItsPalette(*s.d); },
     .act =
         [](Scene& s) {
           // Covers all 256 entries, so this is the full update, after which the check expects the
           // surface to carry the record's palette.
           s.d->UpdateTexturePalette(s.texture, 0, 256);
           return true;
         },
     .reportsNoFailure = true,
     .check =
         [](Scene& s) {
           EXPECT_EQ(s.texture->desc.colorTable[2], kColours[2]) << "the record keeps its colours";
           // Repeated without a fault. If the swept update lost its palette halfway, this one must
           // bring the texture back to a state in which surface and record agree.
           s.d->UpdateTexturePalette(s.texture, 0, 256);
           IDirectDrawPalette* attached = nullptr;
           ASSERT_EQ(s.texture->surface->GetPalette(&attached), DD_OK) << "the next full update makes a palette";
           EXPECT_EQ(attached, s.texture->palette);
           // GetPalette adds a reference for its caller. If it were kept, the palette would
           // outlive the texture and show up in the count of live objects.
           attached->Release();
         }},
    {.name = "partial_palette_update",
     .prepare = [](Scene& s) { s.texture = PaletteTextureWithItsPalette(*s.d); },
     .act =
         [](Scene& s) {
           // Starts at entry 1 rather than 0, so the update is a part of the table and the
           // existing palette has to be changed in place.
           s.d->UpdateTexturePalette(s.texture, 1, 2);
           return true;
         },
     .reportsNoFailure = true,
     .check = [](Scene& s) { EXPECT_NE(s.texture->palette, nullptr) << "the palette stays"; }},
    // Levels that cannot be reached or locked are skipped; only the top
    // level's refused unlock leaves the record locked.
    {.name = "generate_mip_levels",
     .prepare = [](Scene& s) { s.texture = Texture565(*s.d, 64, 4); },
     .act = [](Scene& s) { return s.d->GenerateMipLevels(s.texture); },
     .reportsNoFailure = true,
     .check =
         [](Scene& s) {
           // Bits that are not null mean that the record still counts as locked. That is allowed
           // only after a failed Unlock, and the record must then still know its locked surface,
           // so that the UnlockTexture below can finish the job.
           if (s.texture->desc.bits != nullptr) {
             EXPECT_EQ(s.failedCall.rfind("IDirectDrawSurface7::Unlock#", 0), 0u) << "locked after " << s.failedCall;
             EXPECT_NE(s.texture->lockedSurface, nullptr);
             s.d->UnlockTexture(s.texture);
           }
         }},
    {.name = "fill_texture_rect",
     .prepare = [](Scene& s) { s.texture = Texture565(*s.d, 32, 1); },
     .act =
         [](Scene& s) {
           // A corner of 8 by 8 pixels in the 32 by 32 texture, filled with the full red of the
           // 5-6-5 layout.
           const RECT rect{0, 0, 8, 8};
           return s.d->FillTextureRect(s.texture, &rect, 0xF800);
         }},

    // ---- Vertex buffers ----
    {.name = "lock_system_memory_vertex_buffer",
     .prepare =
         [](Scene& s) {
           const VertexBufferDesc desc{0, 0, 3, nullptr, kPositionNormalDiffuse};
           s.source = s.d->CreateEmptyVertexBuffer(&desc, 1);
         },
     .act =
         [](Scene& s) {
           VertexBufferDesc out{};
           return s.d->LockVertexBuffer(s.source, &out);
         },
     .check =
         [](Scene& s) {
           // The record's vertex pointer has to agree with the answer: set after a successful
           // lock, null after a failed one. Only the successful lock needs an unlock before the
           // buffer is destroyed.
           EXPECT_EQ(s.source->desc.vertices == nullptr, !s.failedCall.empty());
           if (s.failedCall.empty()) s.d->UnlockVertexBuffer(s.source);
         }},
    // The upload of the system copy is the unlock of a video-memory buffer.
    {.name = "unlock_video_memory_vertex_buffer",
     .prepare =
         [](Scene& s) {
           s.source = LitTriangleBuffer(*s.d);
           VertexBufferDesc out{};
           // The lock belongs to the preparation, so that the sweep fails only calls made by the
           // unlock. After a failed unlock Dispose still destroys the buffer.
           ASSERT_TRUE(s.d->LockVertexBuffer(s.source, &out));
         },
     .act = [](Scene& s) { return s.d->UnlockVertexBuffer(s.source); }},
    // The world transforms and the lighting switch go first, unreported.
    {.name = "process_vertex_buffer",
     .prepare =
         [](Scene& s) {
           s.source = LitTriangleBuffer(*s.d);
           const VertexBufferDesc desc{0, 0, 3, nullptr, kScreenDiffuse};
           s.destination = s.d->CreateEmptyVertexBuffer(&desc, 0);
           // With lighting cached as off and the world matrix unsent, processing lit vertices has
           // to send both first. Without these two lines the calls named in unreported would not
           // occur, and the sweep would complain about the names.
           s.d->renderStates.m_lightingEnabled = false;
           s.d->SetMatrix(&kShifted, MatrixTarget::World);
         },
     .act = [](Scene& s) { return s.d->ProcessVertexBuffer(0, 0, 3, s.source, s.destination, 0); },
     .unreported = {"IDirect3DDevice7::SetTransform", "IDirect3DDevice7::SetRenderState"}},

    // ---- Transforms ----
    // Only the world transform is reported; it is tried again next time.
    {.name = "apply_world_transforms_with_two_blend_matrices",
     .prepare =
         [](Scene& s) {
           // Two blend matrices make three SetTransform calls: the world transform first, then one
           // for each blend matrix. Only the first decides the answer.
           ASSERT_TRUE(s.d->SetBlendMatrixCount(2));
           s.d->SetMatrix(&kShifted, MatrixTarget::World);
         },
     .act = [](Scene& s) { return s.d->ApplyWorldTransforms(); },
     .unreported = {"IDirect3DDevice7::SetTransform#2", "IDirect3DDevice7::SetTransform#3"},
     .check =
         [](Scene& s) {
           // The flag stays false after a failed first call, which makes the next use send the
           // world transform again. A failed blend matrix does not reset it.
           EXPECT_EQ(s.d->transforms.m_worldSent, s.failedCall != "IDirect3DDevice7::SetTransform#1");
         }},
    {.name = "object_to_camera_matrix",
     .prepare = [](Scene& s) { s.d->SetMatrix(&kShifted, MatrixTarget::World); },
     .act = [](Scene& s) { return s.d->GetObjectToCameraMatrix() != nullptr; },
     .reportsNoFailure = true,
     .check = [](Scene& s) { EXPECT_FALSE(s.d->transforms.m_objectToCameraStale); }},
    {.name = "set_camera",
     .act =
         [](Scene& s) {
           // The answer is success whatever the device takes, so the check reads the stored
           // projection instead. Its first element must be 1.5 for these arguments even when a
           // transform was refused.
           const float position[3] = {1, 2, 3};
           return s.d->SetCamera(position, 0.5f, 0.25f, 0, 0.75f);
         },
     .reportsNoFailure = true,
     .check = [](Scene& s) { EXPECT_EQ(s.d->GetProjectionTransform()->_11, 1.5f) << "the projection is kept"; }},
    {.name = "set_view_matrix",
     .act = [](Scene& s) { return s.d->SetMatrix(&kShifted, MatrixTarget::View); },
     .reportsNoFailure = true},
    {.name = "set_blend_matrix_count",
     .act = [](Scene& s) { return s.d->SetBlendMatrixCount(2); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->GetBlendMatrixCount(), 2) << "the count is kept"; }},

    // ---- Frames and draws ----
    {.name = "end_frame",
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->BeginFrame()); },
     .act = [](Scene& s) { return s.d->EndFrame(); }},
    {.name = "clear_frame", .act = [](Scene& s) { return s.d->ClearFrame(); }},
    // The lighting switch, the normalisation state and the world transform
    // go first, unreported: the buffer is drawn anyway.
    {.name = "draw_indexed_vertex_buffer",
     .prepare =
         [](Scene& s) {
           s.source = LitTriangleBuffer(*s.d);
           // Called last, because it also begins the frame in which the draw takes place.
           AwaitLitDraw(s);
         },
     .act = [](Scene& s) { return s.d->DrawIndexedVertexBuffer(kTriangleList, s.source, kTriangle, 3, 0, 3, 0); },
     .unreported = {"IDirect3DDevice7::SetRenderState", "IDirect3DDevice7::SetTransform"},
     .check = [](Scene& s) { EXPECT_TRUE(s.d->renderStates.m_lightingEnabled) << "the asked lighting is kept"; }},
    // From memory a refused lighting switch skips the draw.
    {.name = "draw_indexed_vertices",
     .prepare = AwaitLitDraw,
     .act =
         [](Scene& s) {
           // The first SetRenderState is the lighting switch, and its failure makes this draw
           // answer false. Drawing from a vertex buffer ignores the same failure, which is why
           // that case lists SetRenderState without a number and this one only the second call.
           return s.d->DrawIndexedVertices(kTriangleList, kPositionNormalDiffuse, kLitTriangle, 3, kTriangle, 3, 0);
         },
     .unreported = {"IDirect3DDevice7::SetRenderState#2", "IDirect3DDevice7::SetTransform"},
     .check = [](Scene& s) { EXPECT_TRUE(s.d->renderStates.m_lightingEnabled) << "the asked lighting is kept"; }},
    {.name = "draw_test_quad",
     .act =
         [](Scene& s) {
           // Nothing comes back from this call. The case shows only that a failed call does no
           // harm and that nothing stays alive.
           s.d->DrawTestQuad();
           return true;
         },
     .reportsNoFailure = true},

    // ---- Render states ----
    {.name = "enable_z_buffer",
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->DisableZBuffer()); },
     .act = [](Scene& s) { return s.d->EnableZBuffer(); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->IsZBufferEnabled(), s.failedCall.empty()); }},
    {.name = "disable_z_buffer",
     .act = [](Scene& s) { return s.d->DisableZBuffer(); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->IsZBufferEnabled(), !s.failedCall.empty()); }},
    {.name = "set_z_function", .act = [](Scene& s) { return s.d->SetZFunction(3); }},
    CachedSetter(
        "set_blend_mode", [](CGFXD3DDevice& d) { return d.SetBlendMode(2); },
        [](CGFXD3DDevice& d) { return d.GetBlendMode(); }, true),
    // The flag is the value read back, or the one asked for after a failure.
    CachedSetter(
        "set_stencil", [](CGFXD3DDevice& d) { return d.SetStencilEnabled(1); },
        [](CGFXD3DDevice& d) { return static_cast<int32_t>(d.IsStencilEnabled()); }, true),
    // The answer is false in every case; the parameters are cached only
    // when all seven states went through.
    {.name = "set_stencil_parameters",
     .act =
         [](Scene& s) {
           EXPECT_FALSE(s.d->SetStencilParameters(&kStencil));
           return SameStencil(s.d->renderStates.m_stencilParameters, kStencil);
         }},
    // Reference and function are stored before anything is sent.
    {.name = "set_alpha_function",
     .act = [](Scene& s) { return s.d->SetAlphaFunction(4, 0.5f); },
     .check =
         [](Scene& s) {
           int32_t function = 0;
           float reference = 0;
           s.d->GetAlphaFunction(&function, &reference);
           EXPECT_EQ(function, 4);
           EXPECT_EQ(reference, 0.5f);
         }},
    {.name = "set_clipping", .act = [](Scene& s) { return s.d->SetClippingEnabled(0); }},
    // A failed question reads as clipping on.
    {.name = "is_clipping_enabled",
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->SetClippingEnabled(0)); },
     .act = [](Scene& s) { return !s.d->IsClippingEnabled(); }},

    // ---- Fog ----
    // Switching on sends none of the parameters.
    {.name = "fog_on",
     .act = [](Scene& s) { return s.d->SetFogEnabled(1); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->IsFogEnabled(), s.answeredSuccess); }},
    // Switching off sends the saved table mode, start, end and colour
    // again, unreported.
    {.name = "fog_off",
     .prepare =
         [](Scene& s) {
           // Fog has to be on for switching it off to mean anything. The parameters give the
           // engine values to send again after the first SetRenderState, the only call that
           // decides whether fog counts as off.
           ASSERT_TRUE(s.d->SetFogEnabled(1));
           s.d->SetFogParameters(&kFog);
         },
     .act = [](Scene& s) { return s.d->SetFogEnabled(0); },
     .unreported = {"IDirect3DDevice7::SetRenderState#2", "IDirect3DDevice7::SetRenderState#3",
                    "IDirect3DDevice7::SetRenderState#4", "IDirect3DDevice7::SetRenderState#5"},
     .check = [](Scene& s) { EXPECT_EQ(s.d->IsFogEnabled(), s.failedCall == "IDirect3DDevice7::SetRenderState#1"); }},
    // The parameters are stored whatever the device took.
    {.name = "fog_parameters",
     .prepare = [](Scene& s) { ASSERT_TRUE(s.d->SetFogEnabled(1)); },
     .act = [](Scene& s) { return s.d->SetFogParameters(&kFog); },
     .reportsNoFailure = true,
     .check =
         [](Scene& s) {
           // Read back through the getter, and equal to what was asked for even after a failed
           // render state: a refused value is not rolled back in the engine.
           FogParameters stored{};
           s.d->GetFogParameters(&stored);
           EXPECT_TRUE(SameFog(stored, kFog));
         }},

    // ---- Lights ----
    // A refused light makes no record, but its index stays used.
    {.name = "create_light",
     .act =
         [](Scene& s) {
           const LightDesc desc = PointLight();
           // A null answer lands in the scene too. Dispose then has nothing to destroy, and the
           // check can compare the light list with the pointer in both outcomes.
           s.light = s.d->CreateLight(&desc, 1);
           return s.light != nullptr;
         },
     .check =
         [](Scene& s) {
           EXPECT_EQ(s.d->lights.m_lightList, s.light);
           // The index is 1 after success and after failure alike. A failed allocation is
           // different: it takes no index, because the record is allocated before the device is
           // asked.
           EXPECT_EQ(s.d->lights.m_nextLightIndex, 1u);
         }},
    // The record goes whatever the device answers.
    {.name = "destroy_light",
     .prepare =
         [](Scene& s) {
           const LightDesc desc = PointLight();
           s.light = s.d->CreateLight(&desc, 1);
         },
     .act =
         [](Scene& s) {
           const bool disabled = s.d->DestroyLight(s.light);
           // Set to null even when the device refused, since the record is gone by then and
           // Dispose must not destroy it again.
           s.light = nullptr;
           return disabled;
         },
     .check = [](Scene& s) { EXPECT_EQ(s.d->lights.m_lightList, nullptr); }},
    {.name = "update_light",
     .prepare =
         [](Scene& s) {
           const LightDesc desc = PointLight();
           s.light = s.d->CreateLight(&desc, 1);
         },
     .act =
         [](Scene& s) {
           LightDesc desc = PointLight();
           // The light was created as a point light. Changing the type makes it visible whether
           // the record took the new description when the device refused it.
           desc.type = LightType::Spot;
           return s.d->UpdateLight(s.light, &desc);
         },
     .check = [](Scene& s) { EXPECT_EQ(s.light->desc.type, LightType::Spot) << "the description is kept"; }},
    {.name = "switch_light_off",
     .prepare =
         [](Scene& s) {
           const LightDesc desc = PointLight();
           s.light = s.d->CreateLight(&desc, 1);
         },
     .act = [](Scene& s) { return s.d->SetLightEnabled(s.light, 0); },
     .check =
         [](Scene& s) {
           EXPECT_EQ(s.d->IsLightEnabled(s.light), !s.failedCall.empty())
               << "a refused switch leaves the light as the device has it";
         }},
    {.name = "ambient_off",
     .act = [](Scene& s) { return s.d->SetAmbientEnabled(0); },
     .check = [](Scene& s) { EXPECT_FALSE(s.d->IsAmbientEnabled()) << "the flag is stored first"; }},
    {.name = "ambient_colour",
     .act = [](Scene& s) { return s.d->SetAmbientColor(1.0f, 0.5f, 0.0f); },
     .check = [](Scene& s) { EXPECT_EQ(s.d->lights.m_ambientColor, 0xFFFF8000u); }},

    // ---- Materials ----
    {.name = "select_material",
     .prepare = [](Scene& s) { s.material = s.d->CreateMaterial(&kMaterial); },
     .act = [](Scene& s) { return s.d->SelectMaterial(s.material); },
     .check =
         [](Scene& s) { EXPECT_EQ(s.d->GetSelectedMaterial(), s.failedCall.empty() ? s.material : nullptr); }},
    {.name = "update_selected_material",
     .prepare =
         [](Scene& s) {
           s.material = s.d->CreateMaterial(&kMaterial);
           ASSERT_TRUE(s.d->SelectMaterial(s.material));
         },
     .act = [](Scene& s) { return s.d->UpdateMaterial(s.material, &kOtherMaterial); },
     .check =
         [](Scene& s) {
           MaterialDesc desc{};
           s.d->GetMaterialDesc(s.material, &desc);
           // A power of 8 is the new description and 4 the old one. A failed call changes the
           // answer of the update, not what the record holds.
           EXPECT_EQ(desc.power, kOtherMaterial.power) << "the record is updated in any case";
         }},
    // The default material going in is not reported; the selection goes.
    {.name = "destroy_selected_material",
     .prepare =
         [](Scene& s) {
           s.material = s.d->CreateMaterial(&kMaterial);
           ASSERT_TRUE(s.d->SelectMaterial(s.material));
         },
     .act =
         [](Scene& s) {
           const bool destroyed = s.d->DestroyMaterial(s.material);
           // The record no longer exists after the call, so Dispose must not see the pointer.
           s.material = nullptr;
           return destroyed;
         },
     .reportsNoFailure = true,
     .check = [](Scene& s) { EXPECT_EQ(s.d->GetSelectedMaterial(), nullptr); }},
    {.name = "select_default_material", .act = [](Scene& s) { return s.d->SelectDefaultMaterial(); }},
};

// All runs of a case share the fixture's device object: Prepare starts it and Dispose shuts it
// down again. A start must therefore not depend on what an earlier, failed run left in the object.
class PlatformFaultSweep : public DeviceTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  Scene Prepare() {
    const FaultCase& c = GetParam();
    if (c.startUp != StartUp::None) {
      // Not an ASSERT, because those need a function that returns void. A failed start is recorded
      // and the preparation goes on.
      EXPECT_TRUE(Start(ModeOf(640, 480, 32), c.startUp == StartUp::FullScreen));
    }
    Scene scene;
    // Has to be set before prepare runs, which reaches the device only through the scene.
    scene.d = d_;
    c.prepare(scene);
    return scene;
  }

  // What the engine gives back before it shuts the device down.
  void Dispose(Scene& s) {
    // The order matters: the frame is ended first, the context goes back before its texture is
    // destroyed, and the records go before Shutdown takes away the device they were made with. The
    // answers are ignored, since a case may have left any of them in a refused state.
    if (s.inScene) d_->EndFrame();
    if (s.dc != nullptr) d_->ReleaseSurfaceDC(s.texture, s.dc);
    if (s.texture != nullptr) d_->DestroyTexture(s.texture);
    if (s.source != nullptr) d_->DestroyVertexBuffer(s.source);
    if (s.destination != nullptr) d_->DestroyVertexBuffer(s.destination);
    if (s.light != nullptr) d_->DestroyLight(s.light);
    if (s.material != nullptr) d_->DestroyMaterial(s.material);
    // Called even for the cases that never started the device, so Shutdown has to cope with that.
    d_->Shutdown();
  }
};

TEST_P(PlatformFaultSweep, EachFailingCallGivesTheDefinedAnswerAndLeavesNothing) {
  const FaultCase& c = GetParam();
  Scene reference = Prepare();
  // From here the trace holds only the operation; the calls of the start-up and of prepare are
  // dropped and never failed.
  soft::ClearTrace();
  reference.answeredSuccess = c.act(reference);
  ASSERT_TRUE(reference.answeredSuccess) << "the operation succeeds without a fault";
  // Taken before check and Dispose, both of which may call the platform themselves.
  const std::vector<CallSite> sites = CallSites();
  if (c.check) c.check(reference);
  Dispose(reference);
  // An operation without platform calls would leave the loop below empty, and the case would pass
  // without testing anything.
  ASSERT_FALSE(sites.empty()) << "the operation makes no platform call";
  ASSERT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
  // Measured after one complete run, so that blocks the device object keeps across a shutdown
  // belong to the baseline. Each later run must come back to exactly this number.
  const std::size_t blocksAfterFirstRun = soft::LiveHeapBlocks();

  // Holds each call in both spellings. If SetTransform was called twice, the set has
  // "IDirect3DDevice7::SetTransform" as well as the same name with #1 and #2, so either form can
  // be looked up.
  std::set<std::string> seen;
  for (const CallSite& site : sites) {
    seen.insert(site.method);
    seen.insert(SiteName(site));
  }
  // An exception for a call that no longer happens would go unnoticed in the loop, so each name
  // must match a call that was seen.
  for (const std::string& name : c.unreported) EXPECT_EQ(seen.count(name), 1u) << name << " is not called";

  for (const CallSite& site : sites) {
    SCOPED_TRACE(SiteName(site));
    // A new start for each call, so that one failure cannot influence the next.
    Scene scene = Prepare();
    // Set before act and check, since several checks choose their expectation by the failed call.
    scene.failedCall = SiteName(site);
    // Armed after Prepare, so that nth counts from the start of the operation as it did in the run
    // without a fault.
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    scene.answeredSuccess = c.act(scene);
    // Cleared at once: if the operation stopped before reaching the chosen call, the fault could
    // otherwise hit the check or the shutdown.
    soft::ClearFaults();
    const bool unreported = c.reportsNoFailure || OnlyCounted(site.method) || c.unreported.count(site.method) > 0 ||
                            c.unreported.count(SiteName(site)) > 0;
    // Works in both directions. A failure that goes unreported without being listed fails the
    // test, and so does a listed one that is reported after all. With Flip#1 listed, for instance,
    // the present after a loss must still answer true when that flip fails.
    EXPECT_EQ(scene.answeredSuccess, unreported);
    if (c.check) c.check(scene);
    Dispose(scene);
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();
    // A case in full screen has to hand the desktop back as well, whatever failed on the way.
    EXPECT_FALSE(soft::CurrentDisplay().exclusive);
    EXPECT_EQ(soft::LiveHeapBlocks(), blocksAfterFirstRun) << "heap blocks left behind";
  }
}

// The rows of the one cached setter, each with the engine's value from the
// settings shared with the coherence tests; a row that is never reset is
// toggled, since the last run left it at that value.
std::vector<FaultCase> AllCases() {
  static std::vector<std::string> names;
  std::vector<FaultCase> cases(std::begin(kHandWrittenCases), std::end(kHandWrittenCases));
  for (const CachedStateRow& row : CachedStateRows()) {
    if (!row.hasSetter) continue;
    names.push_back("cached_" + Lowercase(row.name));
  }
  std::size_t name = 0;
  for (const CachedStateRow& row : CachedStateRows()) {
    if (!row.hasSetter) continue;
    const test::EngineSetting& setting = test::EngineSettings().at(row.id);
    const CacheField field = row.setter.field;
    const bool toggled = row.setter.reset == ResetAt::Never;
    cases.push_back(CachedSetter(
        names[name++].c_str(),
        [setting, field, toggled](CGFXD3DDevice& d) {
          return toggled ? setting.setTo(d, field.read(d.renderStates) == 0) : setting.set(d);
        },
        [field](CGFXD3DDevice& d) { return field.read(d.renderStates); },
        row.setter.cacheWrite != CacheWrite::OnSuccess));
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, PlatformFaultSweep, ::testing::ValuesIn(AllCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Loading the module ----------------------------------------------------------

// What the load makes of each failing call: it always succeeds, and an
// adapter that cannot be probed keeps its record without 3D devices.
struct LoadFailure {
  const char* method;
  // The number of adapters the module reports after such a load. It is zero only when the
  // enumeration itself fails, since there is then nothing to keep a record of.
  int32_t adapters;
  // Whether the adapter still has its 3D devices afterwards. With no adapter left, the test does
  // not read this.
  bool devicesKept;
};

const LoadFailure kLoadFailures[] = {
    {"DisableThreadLibraryCalls", 1, true},
    {"DirectDrawEnumerateExA", 0, false},
    {"DirectDrawCreateEx", 1, false},
    {"IDirectDraw7::QueryInterface", 1, false},
    {"IDirectDraw7::GetAvailableVidMem", 1, false},
    {"IDirect3D7::EnumDevices", 1, false},
    // The n-th listing belongs to the n-th device kept, which is left with
    // no modes and no texture memory.
    {"IDirectDraw7::EnumDisplayModes", 1, true},
};

// Looks up by method name without the number of the call, so each call of the same method shares
// one outcome. Null means that the table states none, which the test accepts only for AddRef and
// Release.
const LoadFailure* LoadFailureOf(const std::string& method) {
  for (const LoadFailure& failure : kLoadFailures)
    if (method == failure.method) return &failure;
  return nullptr;
}

TEST_F(ModuleTest, EachFailingCallOfTheLoadIsOutlivedAndLeavesNothingAlive) {
  // Nothing has been cleared yet, so the trace is that of the load the fixture performed. It has
  // to be read before the module is touched again.
  const std::vector<CallSite> sites = CallSites();
  ASSERT_EQ(NumeroDispositivos(), 1);
  const int32_t deviceCount = AdapterTable[0].devices.count;
  // With at least two devices the test can tell the one whose listing failed from one that must be
  // unaffected.
  ASSERT_GE(deviceCount, 2);
  ASSERT_FALSE(sites.empty());

  for (const CallSite& site : sites) {
    SCOPED_TRACE(SiteName(site));
    const LoadFailure* failure = LoadFailureOf(site.method);
    if (failure == nullptr && !OnlyCounted(site.method)) {
      // A platform call newly added to the load ends up here until its outcome is entered in
      // kLoadFailures.
      ADD_FAILURE() << "no outcome stated for this call";
      continue;
    }
    // The module is unloaded before the fault is armed, so that the calls of the unload are
    // neither counted nor failed.
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
    soft::FailCall(site.method, site.nth, DDERR_GENERIC);
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
    soft::ClearFaults();
    // Checked while the module is loaded: the objects used for probing are released within the
    // load, even when the probing breaks off.
    EXPECT_EQ(soft::LiveObjectCount(), 0) << soft::LiveObjectReport();

    const int32_t adapters = failure != nullptr ? failure->adapters : 1;
    ASSERT_EQ(NumeroDispositivos(), adapters);
    // Without an adapter there is no first entry whose description and devices could be read.
    if (adapters == 0) continue;
    EXPECT_NE(DescripcionDispositivo(0), nullptr);
    const DynArray<DeviceRecord>& devices = AdapterTable[0].devices;
    // The condition groups as (no stated outcome or devices kept) ? deviceCount : 0. A failed
    // DirectDrawCreateEx therefore expects 0 devices, and a failed EnumDisplayModes expects them
    // all.
    ASSERT_EQ(devices.count, failure == nullptr || failure->devicesKept ? deviceCount : 0);
    const bool modesListed = site.method == "IDirectDraw7::EnumDisplayModes";
    for (int32_t i = 0; i < devices.count; ++i) {
      // Calls are counted from 1 and devices from 0: when the second listing fails, device 1 must
      // have no modes and no texture memory, and device 0 must have both.
      const bool listingFailed = modesListed && i == site.nth - 1;
      EXPECT_EQ(devices[i].modes.count == 0, listingFailed) << "device " << i;
      EXPECT_EQ(devices[i].textureMemory == 0, listingFailed) << "device " << i;
    }
  }
  // The last round loaded the module under a fault, so it is loaded once more undisturbed and its
  // tables are whole when the fixture takes over.
  Load(soft::DefaultMachine());
}

}  // namespace
