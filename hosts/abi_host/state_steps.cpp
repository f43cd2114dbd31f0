#include "state_steps.h"

#include "descriptions.h"
#include "frame_pixels.h"

namespace {

// Output structures are filled with the low byte, 0xA5, before a getter is called. A field the
// getter leaves unwritten then holds a value that no expectation uses, instead of a zero that
// could pass by chance.
constexpr uint32 kFillPattern = 0xA5A5A5A5;
// Scene anti-aliasing is hinted only for start-up modes up to this size.
constexpr uint32 kAntialiasMaxWidth = 640;
constexpr uint32 kAntialiasMaxHeight = 480;

// A NaN comes back as NaN, since the comparison is false. The tolerance test in check_ambient then
// fails for it, as it should.
float absolute(float value) { return value < 0 ? -value : value; }

// The defaulted file and line are evaluated where the function is called, so the report points at
// the calling check and not at this helper. The other check helpers use the same defaults; a
// wrapper around one of them must pass its own file and line on, or its callers become
// indistinguishable.
void check_answer(Report& report, const char* call, bool answered, bool expected, const char* file = __builtin_FILE(),
                  uint32 line = __builtin_LINE()) {
  report.check(answered == expected,
               Line().text(call).text(" answers ").text(yes_no(answered)).text(", expected ").text(yes_no(expected)),
               file, line);
}

// A setter's answer, then what its getter reads. The setter has run before
// this is called, so the getter sees its effect.
template <typename Value>
void check_set(Report& report, const char* call, bool answered, bool expectedAnswer, CGFXDevice* device,
               Value (CGFXDevice::*read)(), Value expectedRead, const char* file = __builtin_FILE(),
               uint32 line = __builtin_LINE()) {
  // Value is deduced from both the getter's return type and the expected value, so the two must
  // match exactly: false for a bool getter, 0 for an int32 one. A mismatch does not compile.
  const Value got = (device->*read)();
  // Answer and read-back form a single check, because some setters answer false by design while
  // the value stays correct. The casts print bool getters as 0 or 1.
  report.check(answered == expectedAnswer && got == expectedRead,
               Line()
                   .text(call)
                   .text(" answers ")
                   .text(yes_no(answered))
                   .text(" (expected ")
                   .text(yes_no(expectedAnswer))
                   .text("), reads back ")
                   .number(static_cast<int32>(got))
                   .text(" (expected ")
                   .number(static_cast<int32>(expectedRead))
                   .text(")"),
               file, line);
}

// A query is held as a pointer to member so that one loop in state_capabilities can put the same
// modes to different methods.
struct ModeQuery {
  const char* name;
  bool (CGFXDevice::*supported)(int32 mode);
};

// Modes 0..2 are the engine's; 3 is none.
constexpr ModeQuery kModeQueries[] = {
    {"IsShadeModeSupported", &CGFXDevice::IsShadeModeSupported},
    {"IsFillModeSupported", &CGFXDevice::IsFillModeSupported},
    {"IsCullModeSupported", &CGFXDevice::IsCullModeSupported},
    {"IsTextureAddressModeSupported", &CGFXDevice::IsTextureAddressModeSupported},
    {"IsBlendModeSupported", &CGFXDevice::IsBlendModeSupported},
};
// One more than the engine's modes, so that the loop also asks for mode 3 and sees it refused.
// Raising kEngineModes without raising this would lose that refusal test.
constexpr int32 kModesQueried = 4;
constexpr int32 kEngineModes = 3;

// The counterpart of ModeQuery for questions that take no mode.
struct FixedQuery {
  const char* name;
  bool (CGFXDevice::*supported)();
};

// These must answer true whatever the 3D device offers. Answers that depend on the device are
// noted or cross-checked in state_capabilities instead, and do not belong in this table.
constexpr FixedQuery kAlwaysSupported[] = {
    {"IsPerspectiveCorrectionSupported", &CGFXDevice::IsPerspectiveCorrectionSupported},
    {"IsDitherSupported", &CGFXDevice::IsDitherSupported},
    {"IsSpecularSupported", &CGFXDevice::IsSpecularSupported},
    {"IsOptionASupported", &CGFXDevice::IsOptionASupported},
    {"IsVertexBlendSupported", &CGFXDevice::IsVertexBlendSupported},
};

// The cached value every start-up leaves, read through its getter.
struct StartUpValue {
  const char* getter;
  // A plain function pointer, filled from lambdas without captures. The lambdas widen bool getters
  // to int32, so that switches and modes can share one table, with 1 standing for true.
  int32 (*read)(CGFXDevice* device);
  int32 expected;
};

// The values hold only while no earlier step has left a state changed. The groups below rely on
// the same values for their "unchanged" cases, so a new start-up default has to be changed here
// and there.
constexpr StartUpValue kStartUpValues[] = {
    {"IsZBufferEnabled", [](CGFXDevice* d) -> int32 { return d->IsZBufferEnabled(); }, 1},
    {"IsZWriteEnabled", [](CGFXDevice* d) -> int32 { return d->IsZWriteEnabled(); }, 1},
    {"GetZBias", [](CGFXDevice* d) -> int32 { return d->GetZBias(); }, 0},
    {"IsPerspectiveCorrectionEnabled", [](CGFXDevice* d) -> int32 { return d->IsPerspectiveCorrectionEnabled(); }, 1},
    {"IsColorKeyEnabled", [](CGFXDevice* d) -> int32 { return d->IsColorKeyEnabled(); }, 0},
    {"IsAlphaBlendEnabled", [](CGFXDevice* d) -> int32 { return d->IsAlphaBlendEnabled(); }, 0},
    {"GetShadeMode", [](CGFXDevice* d) -> int32 { return d->GetShadeMode(); }, 1},
    {"IsDitherEnabled", [](CGFXDevice* d) -> int32 { return d->IsDitherEnabled(); }, 1},
    {"GetFillMode", [](CGFXDevice* d) -> int32 { return d->GetFillMode(); }, 2},
    {"GetCullMode", [](CGFXDevice* d) -> int32 { return d->GetCullMode(); }, 1},
    {"GetTextureAddressMode", [](CGFXDevice* d) -> int32 { return d->GetTextureAddressMode(); }, 0},
    {"IsSpecularEnabled", [](CGFXDevice* d) -> int32 { return d->IsSpecularEnabled(); }, 0},
    {"GetBlendMode", [](CGFXDevice* d) -> int32 { return d->GetBlendMode(); }, 0},
    {"IsStencilEnabled", [](CGFXDevice* d) -> int32 { return d->IsStencilEnabled(); }, 0},
    {"IsAlphaTestEnabled", [](CGFXDevice* d) -> int32 { return d->IsAlphaTestEnabled(); }, 0},
    {"IsAntialiasEnabled", [](CGFXDevice* d) -> int32 { return d->IsAntialiasEnabled(); }, 0},
    {"IsVSyncEnabled", [](CGFXDevice* d) -> int32 { return d->IsVSyncEnabled(); }, 1},
    {"IsClippingEnabled", [](CGFXDevice* d) -> int32 { return d->IsClippingEnabled(); }, 1},
    {"IsFogEnabled", [](CGFXDevice* d) -> int32 { return d->IsFogEnabled(); }, 0},
    {"IsAmbientEnabled", [](CGFXDevice* d) -> int32 { return d->IsAmbientEnabled(); }, 1},
    {"GetBlendMatrixCount", [](CGFXDevice* d) -> int32 { return d->GetBlendMatrixCount(); }, 0},
};

void check_alpha_function(Report& report, const char* when, CGFXDevice* device, int32 function, float reference,
                          const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  // Neither -1 matches an expected function or reference, so an output that the getter does not
  // write fails the check.
  int32 gotFunction = -1;
  float gotReference = -1;
  const bool answered = device->GetAlphaFunction(&gotFunction, &gotReference);
  // The reference is compared exactly. That works because the expected values, 0.5 and 1.0, have
  // exact float representations; a value such as 0.1 that went through a conversion might need a
  // tolerance.
  report.check(answered && gotFunction == function && gotReference == reference,
               Line()
                   .text("GetAlphaFunction ")
                   .text(when)
                   .text(": function ")
                   .number(gotFunction)
                   .text(", reference ")
                   .decimal(gotReference, 4)
                   .text(", expected ")
                   .number(function)
                   .text(", ")
                   .decimal(reference, 4),
               file, line);
}

// Appends to the caller's line and returns it, so calls can be chained. The overloads for the
// other structures work the same way.
Line& describe(Line& line, const StencilParameters& p) {
  return line.text("{function ")
      .number(p.function)
      .text(", mask ")
      .hex(p.mask)
      .text(", reference ")
      .unsigned_number(p.reference)
      .text(", operations ")
      .number(p.failOperation)
      .text(" ")
      .number(p.zFailOperation)
      .text(" ")
      .number(p.passOperation)
      .text("}");
}

// Compares the whole representation, so it also catches differences in fields that describe does
// not print. Padding bytes would count as well, and -0.0 differs from 0.0. A size of zero compares
// equal.
bool same_bytes(const void* a, const void* b, uint32 size) {
  const byte* x = static_cast<const byte*>(a);
  const byte* y = static_cast<const byte*>(b);
  for (uint32 i = 0; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

void check_stencil_parameters(Report& report, const char* when, CGFXDevice* device, const StencilParameters& expected,
                              const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  StencilParameters got;
  // The fill has to match the one in stencil_group. Where stencil is unsupported, the expected
  // structure is that same fill, and equality proves that the getter wrote nothing.
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  const bool answered = device->GetStencilParameters(&got);
  Line what = Line().text("GetStencilParameters ").text(when).text(" answers ").text(yes_no(answered)).text(": ");
  describe(what, got);
  if (!same_bytes(&got, &expected, sizeof got)) describe(what.text(", expected "), expected);
  // The answer is required to be false even when the parameters read back correctly, so success is
  // judged from the bytes alone.
  report.check(!answered && same_bytes(&got, &expected, sizeof got), what, file, line);
}

void z_buffer_group(Report& report, CGFXDevice* d) {
  // The depth function has no read-back here, so only the answer is checked. Asking for the
  // start-up function leaves depth testing as it was for the following checks.
  check_answer(report, "SetZFunction(3: less or equal, as start-up has it)", d->SetZFunction(3), true);
  check_set(report, "DisableZBuffer, then IsZBufferEnabled", d->DisableZBuffer(), true, d,
            &CGFXDevice::IsZBufferEnabled, false);
  check_set(report, "EnableZBuffer, then IsZBufferEnabled", d->EnableZBuffer(), true, d, &CGFXDevice::IsZBufferEnabled,
            true);
  check_set(report, "SetZWriteEnabled(1), unchanged", d->SetZWriteEnabled(1), true, d, &CGFXDevice::IsZWriteEnabled,
            true);
  check_set(report, "SetZWriteEnabled(0)", d->SetZWriteEnabled(0), true, d, &CGFXDevice::IsZWriteEnabled, false);
  check_set(report, "SetZWriteEnabled(1)", d->SetZWriteEnabled(1), true, d, &CGFXDevice::IsZWriteEnabled, true);
  // SetZBias takes its value by pointer, so both values need a named variable to point at.
  const int32 bias = 2;
  const int32 none = 0;
  check_set(report, "SetZBias(2), then GetZBias", d->SetZBias(&bias), true, d, &CGFXDevice::GetZBias, bias);
  check_set(report, "SetZBias(0), then GetZBias", d->SetZBias(&none), true, d, &CGFXDevice::GetZBias, none);
}

void raster_group(Report& report, CGFXDevice* d) {
  // Setting the shade mode it already has answers false, whereas the fill, cull, dither, specular,
  // perspective and address setters below answer true in the same situation. The expectations
  // record that difference, so they should not be made uniform.
  check_set(report, "SetShadeMode(1), unchanged", d->SetShadeMode(1), false, d, &CGFXDevice::GetShadeMode, 1);
  check_set(report, "SetShadeMode(0: flat)", d->SetShadeMode(0), true, d, &CGFXDevice::GetShadeMode, 0);
  check_set(report, "SetShadeMode(1: Gouraud)", d->SetShadeMode(1), true, d, &CGFXDevice::GetShadeMode, 1);
  check_set(report, "SetFillMode(2), unchanged", d->SetFillMode(2), true, d, &CGFXDevice::GetFillMode, 2);
  check_set(report, "SetFillMode(1: wireframe)", d->SetFillMode(1), true, d, &CGFXDevice::GetFillMode, 1);
  // Each trio tries the current value, then a different one, then the first again. The last call
  // tests the change back and also restores the start-up state that the drawn frames depend on.
  check_set(report, "SetFillMode(2: solid)", d->SetFillMode(2), true, d, &CGFXDevice::GetFillMode, 2);
  check_set(report, "SetCullMode(1), unchanged", d->SetCullMode(1), true, d, &CGFXDevice::GetCullMode, 1);
  check_set(report, "SetCullMode(2: none)", d->SetCullMode(2), true, d, &CGFXDevice::GetCullMode, 2);
  check_set(report, "SetCullMode(1: counter-clockwise)", d->SetCullMode(1), true, d, &CGFXDevice::GetCullMode, 1);
  check_set(report, "SetDitherEnabled(1), unchanged", d->SetDitherEnabled(1), true, d, &CGFXDevice::IsDitherEnabled,
            true);
  check_set(report, "SetDitherEnabled(0)", d->SetDitherEnabled(0), true, d, &CGFXDevice::IsDitherEnabled, false);
  check_set(report, "SetDitherEnabled(1)", d->SetDitherEnabled(1), true, d, &CGFXDevice::IsDitherEnabled, true);
  check_set(report, "SetSpecularEnabled(0), unchanged", d->SetSpecularEnabled(0), true, d,
            &CGFXDevice::IsSpecularEnabled, false);
  check_set(report, "SetSpecularEnabled(1)", d->SetSpecularEnabled(1), true, d, &CGFXDevice::IsSpecularEnabled, true);
  check_set(report, "SetSpecularEnabled(0)", d->SetSpecularEnabled(0), true, d, &CGFXDevice::IsSpecularEnabled, false);
  check_set(report, "SetPerspectiveCorrectionEnabled(1), unchanged", d->SetPerspectiveCorrectionEnabled(1), true, d,
            &CGFXDevice::IsPerspectiveCorrectionEnabled, true);
  check_set(report, "SetPerspectiveCorrectionEnabled(0)", d->SetPerspectiveCorrectionEnabled(0), true, d,
            &CGFXDevice::IsPerspectiveCorrectionEnabled, false);
  check_set(report, "SetPerspectiveCorrectionEnabled(1)", d->SetPerspectiveCorrectionEnabled(1), true, d,
            &CGFXDevice::IsPerspectiveCorrectionEnabled, true);
  check_set(report, "SetTextureAddressMode(0), unchanged", d->SetTextureAddressMode(0), true, d,
            &CGFXDevice::GetTextureAddressMode, 0);
  check_set(report, "SetTextureAddressMode(2: clamp)", d->SetTextureAddressMode(2), true, d,
            &CGFXDevice::GetTextureAddressMode, 2);
  check_set(report, "SetTextureAddressMode(0: wrap)", d->SetTextureAddressMode(0), true, d,
            &CGFXDevice::GetTextureAddressMode, 0);
}

// Blending needs the capability; an unsupported or unchanged switch answers
// false.
void blend_group(Report& report, CGFXDevice* d) {
  // The capability serves as the expected value. With blending, switching on answers true and
  // reads true, and switching off answers true; without it, both calls answer false and the switch
  // stays off.
  const bool blending = d->IsAlphaBlendSupported();
  check_set(report, "SetAlphaBlendEnabled(0), unchanged", d->SetAlphaBlendEnabled(0), false, d,
            &CGFXDevice::IsAlphaBlendEnabled, false);
  check_set(report, "SetAlphaBlendEnabled(1), as supported", d->SetAlphaBlendEnabled(1), blending, d,
            &CGFXDevice::IsAlphaBlendEnabled, blending);
  check_set(report, "SetAlphaBlendEnabled(0)", d->SetAlphaBlendEnabled(0), blending, d,
            &CGFXDevice::IsAlphaBlendEnabled, false);
  // The blend mode is stored while blending itself is off, and its answers are expected to be true
  // whether or not the capability is there. Mode 0 comes last to put back the start-up mode.
  check_set(report, "SetBlendMode(0), unchanged", d->SetBlendMode(0), true, d, &CGFXDevice::GetBlendMode, 0);
  check_set(report, "SetBlendMode(2: additive)", d->SetBlendMode(2), true, d, &CGFXDevice::GetBlendMode, 2);
  check_set(report, "SetBlendMode(1: multiplying)", d->SetBlendMode(1), true, d, &CGFXDevice::GetBlendMode, 1);
  check_set(report, "SetBlendMode(0: source alpha)", d->SetBlendMode(0), true, d, &CGFXDevice::GetBlendMode, 0);
}

// The reference is clamped to [0, 1]; the test is sent whatever the cache holds.
void alpha_test_group(Report& report, CGFXDevice* d) {
  check_set(report, "SetAlphaTestEnabled(1)", d->SetAlphaTestEnabled(1), true, d, &CGFXDevice::IsAlphaTestEnabled,
            true);
  check_answer(report, "SetAlphaFunction(1: less, 0.5)", d->SetAlphaFunction(1, 0.5f), true);
  check_alpha_function(report, "after it", d, 1, 0.5f);
  // The 1.7 is clamped to 1.0, so this call tests the clamp and also leaves function 7 with
  // reference 1.0, the pair found after start-up. If another case is added after it, that pair has
  // to be set again.
  check_answer(report, "SetAlphaFunction(7: always, 1.7)", d->SetAlphaFunction(7, 1.7f), true);
  check_alpha_function(report, "clamps the reference", d, 7, 1.0f);
  check_set(report, "SetAlphaTestEnabled(0)", d->SetAlphaTestEnabled(0), true, d, &CGFXDevice::IsAlphaTestEnabled,
            false);
  check_set(report, "SetAlphaTestEnabled(0) again: sent anyway", d->SetAlphaTestEnabled(0), true, d,
            &CGFXDevice::IsAlphaTestEnabled, false);
}

// Without the capability the switch answers true and changes nothing.
void colour_key_group(Report& report, CGFXDevice* d) {
  // Here the answer alone cannot show whether keying was switched on, since it is true either way.
  // The read-back is what must follow the capability.
  const bool keying = d->IsColorKeySupported();
  check_set(report, "SetColorKeyEnabled(0), unchanged", d->SetColorKeyEnabled(0), true, d,
            &CGFXDevice::IsColorKeyEnabled, false);
  check_set(report, "SetColorKeyEnabled(1), as supported", d->SetColorKeyEnabled(1), true, d,
            &CGFXDevice::IsColorKeyEnabled, keying);
  check_set(report, "SetColorKeyEnabled(0)", d->SetColorKeyEnabled(0), true, d, &CGFXDevice::IsColorKeyEnabled, false);
}

// The stencil switch is what the device reads back; parameters always
// answer false, and reach the cache only when the device took all seven.
void stencil_group(Report& report, Session& session) {
  CGFXDevice* d = session.device;
  const bool stencil = d->IsStencilSupported();
  report.note(Line()
                  .text("stencil ")
                  .text(stencil ? "supported" : "not supported")
                  .text(", depth buffer stencil bits ")
                  .number(d->GetStencilBitDepth()));
  // Expected result for a device without stencil: the getter leaves the caller's structure alone,
  // so it still holds the fill byte throughout.
  StencilParameters untouched;
  __builtin_memset(&untouched, kFillPattern & 0xFF, sizeof untouched);
  // Function 7 with everything else zero. The asked set differs from it in mask, reference and
  // pass operation, so stale start-up values cannot be mistaken for the new ones.
  const StencilParameters atStartUp{7, 0, 0, 0, 0, 0};
  const StencilParameters asked{7, 0xFF, 3, 0, 0, 2};
  check_stencil_parameters(report, "after start-up", d, stencil ? atStartUp : untouched);
  check_set(report, "SetStencilEnabled(1)", d->SetStencilEnabled(1), true, d, &CGFXDevice::IsStencilEnabled, stencil);
  // False is the expected answer on any device. Whether the parameters arrived shows in the
  // read-back that follows: the asked set with stencil, the untouched fill without it.
  check_answer(report, "SetStencilParameters({always, mask 0xFF, reference 3, keep, keep, replace})",
               d->SetStencilParameters(&asked), false);
  check_stencil_parameters(report, "after it", d, stencil ? asked : untouched);
  check_set(report, "SetStencilEnabled(0)", d->SetStencilEnabled(0), true, d, &CGFXDevice::IsStencilEnabled, false);
}

// Vertical-sync waiting is stored only in full screen; clipping is asked
// of the 3D device itself.
void presentation_group(Report& report, CGFXDevice* d) {
  // Both calls answer with the capability, even the one that switches off. Without support,
  // switching off therefore answers false although the switch already reads false.
  const bool antialias = d->IsAntialiasSupported();
  check_set(report, "SetAntialiasEnabled(1), as supported", d->SetAntialiasEnabled(1), antialias, d,
            &CGFXDevice::IsAntialiasEnabled, antialias);
  check_set(report, "SetAntialiasEnabled(0)", d->SetAntialiasEnabled(0), antialias, d, &CGFXDevice::IsAntialiasEnabled,
            false);
  // The session runs in a window, so the request is refused and the getter keeps its start-up
  // value of true.
  check_set(report, "SetVSyncEnabled(0) in a window", d->SetVSyncEnabled(0), false, d, &CGFXDevice::IsVSyncEnabled,
            true);
  check_set(report, "SetClippingEnabled(0), then IsClippingEnabled", d->SetClippingEnabled(0), true, d,
            &CGFXDevice::IsClippingEnabled, false);
  check_set(report, "SetClippingEnabled(1), then IsClippingEnabled", d->SetClippingEnabled(1), true, d,
            &CGFXDevice::IsClippingEnabled, true);
}

// Seven decimals, so that a deviation near kColourTolerance can be seen in the report.
Line& describe(Line& line, const float* rgb) {
  return line.text("(").decimal(rgb[0], 7).text(", ").decimal(rgb[1], 7).text(", ").decimal(rgb[2], 7).text(")");
}

// Allows for float rounding when a byte becomes a fraction, yet stays far below one byte step,
// 1/255 or about 0.0039. A colour that is off by a single byte value still fails.
constexpr float kColourTolerance = 1e-6f;

void check_ambient(Report& report, const char* when, CGFXDevice* device, float red, float green, float blue,
                   const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  // Colour channels lie between 0 and 1, so a channel the getter leaves at -1 fails the
  // comparison.
  float out[3] = {-1, -1, -1};
  const float* answered = device->GetAmbientColor(out);
  const float expected[3] = {red, green, blue};
  bool close = true;
  for (int i = 0; i < 3; ++i) close = close && absolute(out[i] - expected[i]) <= kColourTolerance;
  Line what = Line().text("GetAmbientColor ").text(when).text(": ");
  describe(what, out).text(", expected ");
  // The getter must return the very pointer it was given. Correct colours with a different pointer
  // still fail the check.
  describe(what, expected).text(answered == out ? ", the out pointer answered" : ", not the out pointer answered");
  report.check(close && answered == out, what, file, line);
}

// Prints a selection of the fields to keep the line short. The verdict comes from the byte
// comparison in check_light_desc, so a line can look right and still end in "not as given".
Line& describe(Line& line, const LightDesc& d) {
  return line.text("type ")
      .number(d.type)
      .text(" position ")
      .decimal(d.position[0], 2)
      .text(",")
      .decimal(d.position[1], 2)
      .text(",")
      .decimal(d.position[2], 2)
      .text(" diffuse ")
      .decimal(d.diffuse[0], 2)
      .text(",")
      .decimal(d.diffuse[1], 2)
      .text(",")
      .decimal(d.diffuse[2], 2)
      .text(" cone ")
      .decimal(d.coneAngle, 2)
      .text(" carried ")
      .hex(d.carried);
}

void check_light_desc(Report& report, const char* when, CGFXDevice* device, const LightRecord* light,
                      const LightDesc& expected, const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  LightDesc got;
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  const bool answered = device->GetLightDesc(light, &got);
  Line what = Line().text("GetLightDesc ").text(when).text(" answers ").text(yes_no(answered)).text(": ");
  describe(what, got).text(same_bytes(&got, &expected, sizeof got) ? ", as given" : ", not as given");
  // Unlike the stencil getter, this one must answer true as well as return the same bytes. The
  // carried value is part of the comparison, so it must survive the round trip unchanged.
  report.check(answered && same_bytes(&got, &expected, sizeof got), what, file, line);
}

// The setter call is written as an argument, so it has finished before IsLightEnabled is asked in
// the body. After a creation there is no setter answer to test, and callers pass true.
void check_light_enabled(Report& report, const char* call, bool answered, CGFXDevice* device, LightRecord* light,
                         bool expected, const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  const bool enabled = device->IsLightEnabled(light);
  report.check(answered && enabled == expected,
               Line()
                   .text(call)
                   .text(" answers ")
                   .text(yes_no(answered))
                   .text(", IsLightEnabled ")
                   .text(yes_no(enabled))
                   .text(", expected ")
                   .text(yes_no(expected)),
               file, line);
}

// Two of the four colours are left out of the text, but the byte comparison in check_material_desc
// still covers them.
Line& describe(Line& line, const MaterialDesc& d) {
  line.text("emissive ");
  for (float v : d.emissive) line.decimal(v, 2).text(" ");
  line.text("diffuse ");
  for (float v : d.diffuse) line.decimal(v, 2).text(" ");
  return line.text("power ").decimal(d.power, 2);
}

void check_material_desc(Report& report, const char* when, CGFXDevice* device, const MaterialRecord* material,
                         const MaterialDesc& expected, const char* file = __builtin_FILE(),
                         uint32 line = __builtin_LINE()) {
  MaterialDesc got;
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  const bool answered = device->GetMaterialDesc(material, &got);
  Line what = Line().text("GetMaterialDesc ").text(when).text(" answers ").text(yes_no(answered)).text(": ");
  describe(what, got).text(same_bytes(&got, &expected, sizeof got) ? ", as given" : ", not as given");
  report.check(answered && same_bytes(&got, &expected, sizeof got), what, file, line);
}

Line& describe(Line& line, const FogParameters& p) {
  return line.text("{")
      .decimal(p.start, 2)
      .text(", ")
      .decimal(p.end, 2)
      .text(", ")
      .decimal(p.red, 2)
      .text(", ")
      .decimal(p.green, 2)
      .text(", ")
      .decimal(p.blue, 2)
      .text("}");
}

// Compares values, not bytes, so -0.0 equals 0.0. A field left at the fill pattern reads as a tiny
// negative number, about -2.9e-16; it may print as zero but does not equal zero, so it is still
// caught.
bool same_fog(const FogParameters& a, const FogParameters& b) {
  return a.start == b.start && a.end == b.end && a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void check_fog_parameters(Report& report, const char* when, CGFXDevice* device, const FogParameters& expected,
                          const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  FogParameters got;
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  const FogParameters* answered = device->GetFogParameters(&got);
  Line what = Line().text("GetFogParameters ").text(when).text(": ");
  describe(what, got);
  if (!same_fog(got, expected)) describe(what.text(", expected "), expected);
  // The getter answers with a pointer instead of a bool, and it must be the address of the
  // caller's structure.
  report.check(answered == &got && same_fog(got, expected), what, file, line);
}

// A state's meaning as Wine draws it: one frame per case, the states set
// before it and put back after it, the back buffer read.
struct SeenCase {
  const char* name;
  // Must answer true for the case to pass. The answer is checked together with the drawing calls.
  bool (*set)(CGFXDevice* device);
  // Must undo everything that set changed, because the cases share one device and the next one
  // starts from the start-up states.
  bool (*restore)(CGFXDevice* device);
  DrawnTriangle drawn;
  // More than one draw makes accumulation visible: with additive blending, a second pass changes
  // the pixels.
  uint32 draws;
  bool visible;
  DrawnTriangle shown;  // what the frame holds when visible
};

// Serves as set and restore for cases that test a start-up state, so seen_case can call both
// pointers without testing for null.
bool nothing_to_set(CGFXDevice*) { return true; }

constexpr ScreenPoint kClockwise[3] = {{40, 40}, {200, 40}, {40, 200}};
// A triangle over kClockwise with its corners' colours, or one colour.
constexpr DrawnTriangle clockwise(const char* name, uint32 first, uint32 second, uint32 third) {
  return DrawnTriangle{name, {kClockwise[0], kClockwise[1], kClockwise[2]}, {first, second, third}};
}
constexpr DrawnTriangle clockwise(const char* name, uint32 colour) { return clockwise(name, colour, colour, colour); }

constexpr DrawnTriangle kWhite = clockwise("white triangle", 0xFFFFFFFF);
constexpr DrawnTriangle kCounterClockwise{
    "counter-clockwise triangle", {kClockwise[0], kClockwise[2], kClockwise[1]}, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
constexpr DrawnTriangle kDim = clockwise("dim triangle", 0xFF402010);
constexpr DrawnTriangle kDoubled = clockwise("the dim colour doubled", 0xFF804020);
constexpr DrawnTriangle kAlpha40 = clockwise("alpha 0x40", 0x40FFFFFF);
constexpr DrawnTriangle kAlphaC0 = clockwise("alpha 0xC0", 0xC0FFFFFF);
constexpr DrawnTriangle kCorners = clockwise("red, green and blue corners", 0xFFFF0000, 0xFF00FF00, 0xFF0000FF);
constexpr DrawnTriangle kFirstCorner = clockwise("the first corner's red", 0xFFFF0000);

// Restores name the start-up values explicitly: cull 1, depth function 3, blend mode 0 with
// blending off, alpha function 7 at 1.0 with the test off, shade 1. Calls joined by && stop at the
// first false answer, so on a device without alpha blending the additive case fails before its
// mode is set.
const SeenCase kSeenCases[] = {
    {"cull mode 0 culls a clockwise triangle", [](CGFXDevice* d) { return d->SetCullMode(0); },
     [](CGFXDevice* d) { return d->SetCullMode(1); }, kWhite, 1, false, kWhite},
    {"cull mode 1, start-up's, culls a counter-clockwise triangle", nothing_to_set, nothing_to_set, kCounterClockwise,
     1, false, kCounterClockwise},
    {"cull mode 2 draws a counter-clockwise triangle", [](CGFXDevice* d) { return d->SetCullMode(2); },
     [](CGFXDevice* d) { return d->SetCullMode(1); }, kCounterClockwise, 1, true, kCounterClockwise},
    {"z function 5 (greater) hides a triangle nearer than the cleared depth",
     [](CGFXDevice* d) { return d->SetZFunction(5); }, [](CGFXDevice* d) { return d->SetZFunction(3); }, kWhite, 1,
     false, kWhite},
    {"blend mode 2 adds a triangle drawn twice",
     [](CGFXDevice* d) { return d->SetAlphaBlendEnabled(1) && d->SetBlendMode(2); },
     [](CGFXDevice* d) { return d->SetBlendMode(0) && d->SetAlphaBlendEnabled(0); }, kDim, 2, true, kDoubled},
    {"alpha test 4 (greater than 0.5) drops alpha 0x40",
     [](CGFXDevice* d) { return d->SetAlphaTestEnabled(1) && d->SetAlphaFunction(4, 0.5f); },
     [](CGFXDevice* d) { return d->SetAlphaFunction(7, 1.0f) && d->SetAlphaTestEnabled(0); }, kAlpha40, 1, false,
     kAlpha40},
    {"alpha test 4 (greater than 0.5) keeps alpha 0xC0",
     [](CGFXDevice* d) { return d->SetAlphaTestEnabled(1) && d->SetAlphaFunction(4, 0.5f); },
     [](CGFXDevice* d) { return d->SetAlphaFunction(7, 1.0f) && d->SetAlphaTestEnabled(0); }, kAlphaC0, 1, true,
     kAlphaC0},
    {"shade mode 1, start-up's, interpolates the corners", nothing_to_set, nothing_to_set, kCorners, 1, true, kCorners},
    {"shade mode 0 gives the triangle its first corner's colour", [](CGFXDevice* d) { return d->SetShadeMode(0); },
     [](CGFXDevice* d) { return d->SetShadeMode(1); }, kCorners, 1, true, kFirstCorner},
};

void seen_case(Report& report, CGFXDevice* device, const SeenCase& c) {
  report.note(Line().text(c.name));
  const bool set = c.set(device);
  ScreenVertex vertices[3];
  screen_vertices(c.drawn, vertices);
  bool drawn = device->BeginFrame() && device->ClearFrame();
  for (uint32 i = 0; i < c.draws; ++i) drawn = draw_triangle_list(device, kScreenVertexFormat, vertices, 3) && drawn;
  drawn = device->EndFrame() && drawn;
  report.check(
      set && drawn,
      Line().text("states set, the ").text(c.drawn.name).text(" drawn ").unsigned_number(c.draws).text(" time(s)"));
  {
    const LockedBackBuffer backBuffer(report, device);
    if (backBuffer.locked()) check_drawn_frame(report, backBuffer.frame(), &c.shown, c.visible ? 1 : 0);
  }
  report.check(c.restore(device), Line().text("states put back as start-up left them"));
}

}  // namespace

bool state_capabilities(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  for (const ModeQuery& query : kModeQueries) {
    Line line = Line().text(query.name).text(" 0..3:");
    bool asDefined = true;
    for (int32 mode = 0; mode < kModesQueried; ++mode) {
      const bool supported = (device->*query.supported)(mode);
      line.text(" ").text(yes_no(supported));
      // Folds the four answers into one verdict: modes 0, 1 and 2 must answer true and mode 3
      // false. The line still lists each answer, so the mode that is wrong can be found.
      asDefined = asDefined && supported == (mode < kEngineModes);
    }
    report.check(asDefined, line.text(": the engine's three modes and no other"));
  }
  Line types = Line().text("IsLightTypeSupported -1..4:");
  bool typesAsDefined = true;
  // Asks one value below and one above the accepted range 0..3, so both bounds are tested.
  for (int32 type = -1; type <= 4; ++type) {
    const bool supported = device->IsLightTypeSupported(type);
    types.text(" ").text(yes_no(supported));
    typesAsDefined = typesAsDefined && supported == (type >= 0 && type <= 3);
  }
  report.check(typesAsDefined, types);
  for (const FixedQuery& query : kAlwaysSupported) {
    report.check((device->*query.supported)(), Line().text(query.name).text(" answers true"));
  }
  report.check(device->GetMaxBlendMatrices() == 2,
               Line().text("GetMaxBlendMatrices = ").number(device->GetMaxBlendMatrices()));

  // What Wine's 3D device offers, as the library reads its capabilities.
  const bool colourKey = device->IsColorKeySupported();
  // These answers depend on the machine, so they are noted as facts. The checks after the note
  // cover relations that must hold on any device.
  const bool alphaBlend = device->IsAlphaBlendSupported();
  const bool stencil = device->IsStencilSupported();
  const int32 stencilBits = device->GetStencilBitDepth();
  report.note(Line()
                  .text("IsColorKeySupported ")
                  .text(yes_no(colourKey))
                  .text(", IsAlphaBlendSupported ")
                  .text(yes_no(alphaBlend))
                  .text(", IsFogSupported ")
                  .text(yes_no(device->IsFogSupported()))
                  .text(", IsStencilSupported ")
                  .text(yes_no(stencil))
                  .text(" (stencil bits ")
                  .number(stencilBits)
                  .text("), IsAntialiasSupported ")
                  .text(yes_no(device->IsAntialiasSupported())));
  report.check(colourKey == alphaBlend, Line().text("colour keying and alpha blending answer alike: one capability"));
  // An implication in one direction: support without stencil bits fails, while stencil bits
  // without support are accepted.
  report.check(!stencil || stencilBits > 0, Line().text("stencil is supported only with stencil bits"));

  // The window start used the first 3D-device mode at the desktop's depth.
  const DisplayModeList* modes = device->GetDeviceDisplayModes();
  const DisplayMode* started = nullptr;
  // Stops at the first mode with the desktop's depth, since the order of the list decides which
  // mode start-up took. A later match could have another size and make the next check meaningless.
  for (int32 i = 0; i < modes->count && started == nullptr; ++i) {
    if (modes->entries[i].bitsPerPixel == session.desktop.bitsPerPixel) started = &modes->entries[i];
  }
  // Exceeding either limit is enough: 800x600 requires the answer false. At 640x480 or smaller
  // nothing is checked, because anti-aliasing is then possible but not certain, and nothing is
  // checked when no mode matches the depth.
  if (started != nullptr && (started->width > kAntialiasMaxWidth || started->height > kAntialiasMaxHeight)) {
    report.check(!device->IsAntialiasSupported(), Line()
                                                      .text("IsAntialiasSupported is false: the start-up mode ")
                                                      .unsigned_number(started->width)
                                                      .text("x")
                                                      .unsigned_number(started->height)
                                                      .text(" is larger than 640x480"));
  }
  return true;
}

bool start_up_states(Session& session) {
  Report& report = session.report;
  for (const StartUpValue& value : kStartUpValues) {
    const int32 got = value.read(session.device);
    report.check(
        got == value.expected,
        Line().text(value.getter).text(" = ").number(got).text(", the start-up value ").number(value.expected));
  }
  // Kept out of the table because this getter delivers two values through pointers.
  check_alpha_function(report, "after start-up", session.device, 7, 1.0f);
  return true;
}

// Each group begins with the states at their start-up values and returns its switches and modes to
// them, so groups can be reordered. A new group has to do the same, or the "unchanged" checks and
// the drawn frames would start from the wrong state.
bool render_states(Session& session) {
  Report& report = session.report;
  z_buffer_group(report, session.device);
  raster_group(report, session.device);
  blend_group(report, session.device);
  alpha_test_group(report, session.device);
  colour_key_group(report, session.device);
  stencil_group(report, session);
  presentation_group(report, session.device);
  return true;
}

bool render_states_seen_in_frames(Session& session) {
  for (const SeenCase& c : kSeenCases) seen_case(session.report, session.device, c);
  return true;
}

bool lights_and_ambient_light(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const LightDesc point{1,    {0, 0, -1}, {1, 2, 3}, {1, 0.5f, 0.25f}, {0.1f, 0.2f, 0.3f}, {0, 0, 0}, 0.5f,
                        0.5f, 1,          0,         0xC0FFEE};
  // Differs from the point light in type, position, colours and cone, so an update that copied
  // only part of the description would show up in the byte comparison.
  const LightDesc spot{3, {1, 0, 0}, {-4, 0, 2}, {0, 1, 0}, {1, 1, 1}, {0.2f, 0.2f, 0.2f}, 0.75f, 0, 1, 0.25f, 7};

  LightRecord* light = device->CreateLight(&point, 1);
  // The checks inside need a real record, so a failed creation is reported once and the rest of
  // this light's checks are skipped.
  if (report.check(light != nullptr, Line().text("CreateLight(point light, enabled) = ").pointer(light))) {
    check_light_enabled(report, "CreateLight(enabled)", true, device, light, true);
    check_light_desc(report, "after CreateLight", device, light, point);
    check_answer(report, "UpdateLight(spot light)", device->UpdateLight(light, &spot), true);
    check_light_desc(report, "after UpdateLight", device, light, spot);
    check_light_enabled(report, "SetLightEnabled(0)", device->SetLightEnabled(light, 0), device, light, false);
    // Repeating the current setting still answers true here, unlike SetShadeMode or
    // SetAlphaBlendEnabled.
    check_light_enabled(report, "SetLightEnabled(0), unchanged", device->SetLightEnabled(light, 0), device, light,
                        false);
    check_light_enabled(report, "SetLightEnabled(1)", device->SetLightEnabled(light, 1), device, light, true);
  }
  LightRecord* off = device->CreateLight(&point, 0);
  // The first light still exists, so the second must have a different record. If both were the
  // same, this block would be skipped and the record destroyed just once, at the end.
  if (report.check(off != nullptr && off != light, Line().text("CreateLight(point light, disabled) = ").pointer(off))) {
    check_light_enabled(report, "CreateLight(disabled)", true, device, off, false);
    check_answer(report, "DestroyLight(disabled light)", device->DestroyLight(off), true);
  }
  if (light != nullptr) check_answer(report, "DestroyLight(spot light)", device->DestroyLight(light), true);

  check_ambient(report, "after start-up", device, 0, 0, 0);
  check_answer(report, "SetAmbientColor(1, 0.5, 0)", device->SetAmbientColor(1, 0.5f, 0), true);
  // 0.5 times 255 is 127.5, stored as byte 128, and 128/255 reads back as about 0.50196. Expecting
  // exactly 0.5 would miss by roughly 0.002, far more than the tolerance.
  check_ambient(report, "as bytes: 0.5 is 128 of 255", device, 1, 128.0f / 255.0f, 0);
  check_set(report, "SetAmbientEnabled(0)", device->SetAmbientEnabled(0), true, device, &CGFXDevice::IsAmbientEnabled,
            false);
  // While ambient light is off the getter reports black, but the colour is kept: switching it on
  // again brings back 1, 128/255, 0 without another SetAmbientColor.
  check_ambient(report, "while ambient light is off", device, 0, 0, 0);
  check_set(report, "SetAmbientEnabled(1)", device->SetAmbientEnabled(1), true, device, &CGFXDevice::IsAmbientEnabled,
            true);
  check_ambient(report, "with ambient light on again", device, 1, 128.0f / 255.0f, 0);
  // Puts black back, so that later steps find the ambient light as start-up left it.
  check_answer(report, "SetAmbientColor(0, 0, 0), as start-up left it", device->SetAmbientColor(0, 0, 0), true);
  check_ambient(report, "after it", device, 0, 0, 0);
  return true;
}

bool materials(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const MaterialDesc red{{0.1f, 0.2f, 0.3f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 8};
  const MaterialDesc grey{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {0.25f, 0.25f, 0.25f}, 2};

  // Needs a device on which no material has been selected yet. The check after CreateMaterial
  // relies on the same starting point.
  report.check(device->GetSelectedMaterial() == nullptr,
               Line().text("GetSelectedMaterial after start-up = ").pointer(device->GetSelectedMaterial()));
  MaterialRecord* material = device->CreateMaterial(&red);
  // Without a material the remaining checks have no subject. The step still answers true, because
  // the failure is already recorded and other steps do not need this material.
  if (!report.check(material != nullptr, Line().text("CreateMaterial = ").pointer(material))) return true;
  check_material_desc(report, "after CreateMaterial", device, material, red);
  report.check(device->GetSelectedMaterial() == nullptr, Line().text("CreateMaterial selects nothing"));
  check_answer(report, "SelectMaterial", device->SelectMaterial(material), true);
  report.check(device->GetSelectedMaterial() == material,
               Line().text("GetSelectedMaterial = ").pointer(device->GetSelectedMaterial()).text(", the material"));
  // The update goes into the same record while it is selected, so the pointer stays valid and the
  // selection does not change.
  check_answer(report, "UpdateMaterial of the selected material", device->UpdateMaterial(material, &grey), true);
  check_material_desc(report, "after UpdateMaterial", device, material, grey);
  check_answer(report, "SelectDefaultMaterial", device->SelectDefaultMaterial(), true);
  // Selecting the default material does not show in GetSelectedMaterial, which keeps naming the
  // last material selected explicitly. A null result therefore cannot be used to detect the
  // default.
  report.check(device->GetSelectedMaterial() == material,
               Line().text("SelectDefaultMaterial leaves the selection: ").pointer(device->GetSelectedMaterial()));

  MaterialRecord* other = device->CreateMaterial(&grey);
  if (report.check(other != nullptr, Line().text("CreateMaterial of a second one = ").pointer(other))) {
    // Gives the second material the description that the first one started with, so that an update
    // reaching the wrong record would be noticed in the read-back.
    check_answer(report, "UpdateMaterial of a material not selected", device->UpdateMaterial(other, &red), true);
    check_material_desc(report, "of the second after it", device, other, red);
    check_answer(report, "DestroyMaterial of the one not selected", device->DestroyMaterial(other), true);
  }
  // Creating, updating and destroying another material must leave the selection alone. This has to
  // run before the selected material is destroyed, since the pointer is of no use afterwards.
  report.check(device->GetSelectedMaterial() == material, Line().text("the selection is still the first material"));
  check_answer(report, "DestroyMaterial of the selected material", device->DestroyMaterial(material), true);
  // Recorded as a note and not as a check, so the value found here does not affect the result.
  report.note(Line()
                  .text("GetSelectedMaterial after its destruction = ")
                  .pointer(device->GetSelectedMaterial())
                  .text(" (the library clears the selection there)"));
  // Null is accepted and answers true, so callers need no test of their own before destroying.
  check_answer(report, "DestroyMaterial(null)", device->DestroyMaterial(nullptr), true);
  return true;
}

// Switching fog on resets the parameter cache; switching it off sends the
// parameters again and keeps them. Without table fog the switch answers
// true and nothing changes.
bool fog(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  const bool supported = device->IsFogSupported();
  report.note(Line().text(supported ? "Wine's 3D device has table fog"
                                    : "Wine's 3D device lacks table fog: the switch "
                                      "changes nothing"));
  const FogParameters initial{1, 100, 0, 0, 0};
  const FogParameters endAt200{10, 200, 1, 0.5f, 0};
  // Differs from endAt200 only in its end distance, so the second call shows that a change in one
  // field is enough to be taken over.
  const FogParameters endAt300{10, 300, 1, 0.5f, 0};

  check_fog_parameters(report, "after start-up", device, initial);
  // True is the answer even though the values are dropped while fog is off. The read-back that
  // follows is what shows they were ignored.
  check_answer(report, "SetFogParameters({10, 200, 1, 0.5, 0}) while fog is off", device->SetFogParameters(&endAt200),
               true);
  check_fog_parameters(report, "after it: ignored", device, initial);
  check_set(report, "SetFogEnabled(1)", device->SetFogEnabled(1), true, device, &CGFXDevice::IsFogEnabled, supported);
  check_fog_parameters(report, "with fog just on", device, initial);
  check_answer(report, "SetFogParameters({10, 200, 1, 0.5, 0})", device->SetFogParameters(&endAt200), true);
  // Without table fog the switch never went on, so the parameters are ignored just as before and
  // the initial set remains.
  check_fog_parameters(report, "after it", device, supported ? endAt200 : initial);
  check_answer(report, "SetFogParameters({10, 300, 1, 0.5, 0})", device->SetFogParameters(&endAt300), true);
  check_fog_parameters(report, "after it", device, supported ? endAt300 : initial);
  check_set(report, "SetFogEnabled(0)", device->SetFogEnabled(0), true, device, &CGFXDevice::IsFogEnabled, false);
  // With table fog the end distance goes from 100 to 200 to 300 and stays at 300 after switching
  // off. Without it, the initial 100 is read throughout.
  check_fog_parameters(report, "with fog off again", device, supported ? endAt300 : initial);
  check_set(report, "SetFogEnabled(0), unchanged", device->SetFogEnabled(0), true, device, &CGFXDevice::IsFogEnabled,
            false);
  return true;
}
