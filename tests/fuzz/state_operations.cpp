// Frames, the render-state cache, fog, stencil, alpha test, lights,
// materials and ambient light (slots 49 to 58, 81 to 98, 101 to 150, 157 to
// 160 and 168 to 171).
#include <iterator>

#include "tests/fuzz/device_session.h"

namespace fuzz {
namespace {

// Flags as the engine passes bytes: 0 and 1, and bytes the cache compares
// as different from 1.
uint8_t PickFlag(FuzzInput& in) {
  // The repeated 0 and 1 fill four of the six entries, which leaves the two odd bytes a third of
  // the table.
  constexpr uint8_t kFlags[] = {0, 1, 0, 1, 2, 255};
  return in.Pick(kFlags);
}

// An engine enumeration value: its table's range and a little past, or any.
int32_t PickMode(FuzzInput& in, uint32_t values) {
  // With values at 8 the bound passed to Below is 10, so 8 and 9 can come up beside the table's
  // own 0 to 7. The rarer branch casts a raw word, which is how negative modes arise: 0xFFFFFFFF
  // becomes -1.
  return in.OneIn(8) ? static_cast<int32_t>(in.Word()) : static_cast<int32_t>(in.Below(values + 2));
}

// The session's in-frame mark follows the device's answer. A begin that answers false leaves the
// mark as it stood, so a refused second begin does not disturb a frame already open.
void BeginFrame(Session& s, FuzzInput&) {
  if (s.Invoke(49, [&] { return s.device().BeginFrame(); })) s.SetInFrame(true);
}

void IsFrameReady(Session& s, FuzzInput&) { s.Invoke(50, [&] { return s.device().IsFrameReady(); }); }

// The mark is cleared only when the device says the frame ended; after a refused end the session
// still counts itself inside the frame.
void EndFrame(Session& s, FuzzInput&) {
  if (s.Invoke(51, [&] { return s.device().EndFrame(); })) s.SetInFrame(false);
}

void ClearFrame(Session& s, FuzzInput&) { s.Invoke(52, [&] { return s.device().ClearFrame(); }); }

void SetZFunction(Session& s, FuzzInput& in) {
  // Arguments are drawn before Invoke, here and in the operations below, so the lambda holds just
  // the device call and the draws do not depend on what the device does with it.
  const int32_t function = PickMode(in, 8);
  s.Invoke(53, [&] { return s.device().SetZFunction(function); });
}

void EnableZBuffer(Session& s, FuzzInput&) { s.Invoke(54, [&] { return s.device().EnableZBuffer(); }); }
void DisableZBuffer(Session& s, FuzzInput&) { s.Invoke(55, [&] { return s.device().DisableZBuffer(); }); }
void IsZBufferEnabled(Session& s, FuzzInput&) { s.Invoke(56, [&] { return s.device().IsZBufferEnabled(); }); }
void GetZBias(Session& s, FuzzInput&) { s.Invoke(57, [&] { return s.device().GetZBias(); }); }

void SetZBias(Session& s, FuzzInput& in) {
  // The usual draw is bounded at 16, while about one in three is a raw word that may turn negative
  // in the cast.
  const auto bias = static_cast<int32_t>(in.OneIn(3) ? in.Word() : in.Below(17));
  // The null choice is drawn after the bias, so the bias takes its share of the input even when it
  // is not used. The device receives a pointer to the local, which stays in scope until Invoke has
  // returned.
  const bool none = in.OneIn(10);
  s.Invoke(58, [&] { return s.device().SetZBias(none ? nullptr : &bias); });
}

MaterialDesc PickMaterialDesc(FuzzInput& in) {
  // Value initialisation zeroes whatever the lines below do not set, so the device never reads
  // leftover stack contents.
  MaterialDesc desc{};
  // The four members are float arrays and decay to pointers in this list, which lets one loop fill
  // them all. Only components 0 to 2 are written; each needs room for at least three floats.
  for (float* colour : {desc.emissive, desc.diffuse, desc.specular, desc.ambient})
    for (int i = 0; i < 3; ++i) colour[i] = in.FloatNear(0.0f, 1.0f);
  desc.power = in.FloatNear(0.0f, 64.0f);
  return desc;
}

void CreateMaterial(Session& s, FuzzInput& in) {
  // Room is made before the creation, so this operation does not push the list past kMaxMaterials.
  // Asking for the size first also means there is a record for PickMaterial to find.
  if (s.materials().size() >= kMaxMaterials) s.DestroyMaterial(s.PickMaterial(in));
  const MaterialDesc desc = PickMaterialDesc(in);
  // The device's answer goes to AddMaterial untested, so a creation that was refused has to be
  // dealt with there and not here.
  s.AddMaterial(s.Invoke(81, [&] { return s.device().CreateMaterial(&desc); }));
}

// Destroying null is allowed.
void DestroyMaterial(Session& s, FuzzInput& in) {
  MaterialRecord* record = s.PickMaterial(in);
  // An empty list and a one in eight draw both lead to the null call. The list is tested first, so
  // no OneIn draw is spent when there is nothing to destroy.
  if (record == nullptr || in.OneIn(8)) {
    s.Invoke(82, [&] { return s.device().DestroyMaterial(nullptr); });
    return;
  }
  // A real record goes through the session and not straight to slot 82, because the session holds
  // the list that PickMaterial chooses from and must not offer a destroyed record again.
  s.DestroyMaterial(record);
}

void UpdateMaterial(Session& s, FuzzInput& in) {
  MaterialRecord* record = s.PickMaterial(in);
  // With no material to update, the operation ends before a description is drawn. The input left
  // over then serves whatever operation comes next.
  if (record == nullptr) return;
  // The new description owes nothing to the one the material was created with, so all four colours
  // and the power can change in one update.
  const MaterialDesc desc = PickMaterialDesc(in);
  s.Invoke(83, [&] { return s.device().UpdateMaterial(record, &desc); });
}

void GetMaterialDesc(Session& s, FuzzInput& in) {
  MaterialRecord* record = s.PickMaterial(in);
  if (record == nullptr) return;
  // The description is only a place for the device to write; nothing compares it with what the
  // material was created from.
  MaterialDesc desc{};
  s.Invoke(84, [&] { return s.device().GetMaterialDesc(record, &desc); });
}

// Nothing is noted about the selection here. DestroyMaterial picks from the same list, so it may
// later choose the very record that is selected.
void SelectMaterial(Session& s, FuzzInput& in) {
  MaterialRecord* record = s.PickMaterial(in);
  if (record == nullptr) return;
  s.Invoke(85, [&] { return s.device().SelectMaterial(record); });
}

void GetSelectedMaterial(Session& s, FuzzInput&) { s.Invoke(86, [&] { return s.device().GetSelectedMaterial(); }); }
void SelectDefaultMaterial(Session& s, FuzzInput&) { s.Invoke(87, [&] { return s.device().SelectDefaultMaterial(); }); }

void SetAmbientEnabled(Session& s, FuzzInput& in) {
  // The setter takes a byte and not a bool, so 2 and 255 reach the device unchanged; a bool in
  // between would turn both into 1.
  const uint8_t flag = PickFlag(in);
  s.Invoke(88, [&] { return s.device().SetAmbientEnabled(flag); });
}

void IsAmbientEnabled(Session& s, FuzzInput&) { s.Invoke(89, [&] { return s.device().IsAmbientEnabled(); }); }

void SetAmbientColor(Session& s, FuzzInput& in) {
  // Declarators are evaluated one after another, so the draws come in the order red, green, blue.
  // Written as arguments of the call, their order would be up to the compiler and one input could
  // give different colours on different builds.
  const float red = in.FloatNear(0.0f, 1.0f), green = in.FloatNear(0.0f, 1.0f), blue = in.FloatNear(0.0f, 1.0f);
  s.Invoke(90, [&] { return s.device().SetAmbientColor(red, green, blue); });
}

void GetAmbientColor(Session& s, FuzzInput&) {
  // Three floats, matching the three components SetAmbientColor takes; the device gets a bare
  // pointer and no size.
  float colour[3] = {};
  s.Invoke(91, [&] { return s.device().GetAmbientColor(colour); });
}

// Types 0 to 3 are lights; the device refuses others.
LightDesc PickLightDesc(FuzzInput& in) {
  LightDesc desc{};
  // Below is given 5, so the usual draw covers the four light types and the refused value 4. One
  // draw in ten is any word at all.
  const uint32_t type = in.OneIn(10) ? in.Word() : in.Below(5);
  // The word is made signed before it becomes an enumeration value, so 0xFFFFFFFF arrives as -1
  // and not as a large positive type.
  desc.type = static_cast<LightType>(static_cast<int32_t>(type));
  // Neither vector is normalised, so directions of odd lengths reach the device, a zero vector
  // among the possible ones.
  for (float* vector : {desc.direction, desc.position})
    for (int i = 0; i < 3; ++i) vector[i] = in.FloatNear(-4.0f, 4.0f);
  for (float* colour : {desc.diffuse, desc.specular, desc.ambient})
    for (int i = 0; i < 3; ++i) colour[i] = in.FloatNear(0.0f, 1.0f);
  // The cone angle and the attenuations are drawn whatever the type turned out to be, so a
  // description can carry values that its kind of light has no use for.
  desc.coneAngle = in.FloatNear(0.0f, 3.2f);
  desc.linearAttenuation = in.FloatNear(0.0f, 1.0f);
  desc.constantAttenuation = in.FloatNear(0.0f, 2.0f);
  desc.quadraticAttenuation = in.FloatNear(0.0f, 0.5f);
  desc.userValue = in.U32();
  return desc;
}

void CreateLight(Session& s, FuzzInput& in) {
  // As with materials, a full list gives up one light first; creation then adds at most one, and
  // the count stays within kMaxLights.
  if (s.lights().size() >= kMaxLights) s.DestroyLight(s.PickLight(in));
  const LightDesc desc = PickLightDesc(in);
  // The flag is drawn after the whole description. Swapping the two lines would make the same
  // input bytes describe a different light.
  const uint8_t enabled = PickFlag(in);
  // Besides the new record, the session is given the description it was created from; AddMaterial
  // gets the record alone.
  s.AddLight(s.Invoke(92, [&] { return s.device().CreateLight(&desc, enabled); }), desc);
}

// Unlike DestroyMaterial, this sends no null to the device: with no light to pick it does nothing,
// and otherwise the session destroys the record.
void DestroyLight(Session& s, FuzzInput& in) {
  if (LightRecord* record = s.PickLight(in)) s.DestroyLight(record);
}

void UpdateLight(Session& s, FuzzInput& in) {
  LightRecord* record = s.PickLight(in);
  if (record == nullptr) return;
  // The type is drawn afresh along with the rest, so an update may try to turn one kind of light
  // into another or into a refused type.
  const LightDesc desc = PickLightDesc(in);
  s.Invoke(94, [&] { return s.device().UpdateLight(record, &desc); });
}

void GetLightDesc(Session& s, FuzzInput& in) {
  LightRecord* record = s.PickLight(in);
  if (record == nullptr) return;
  LightDesc desc{};
  s.Invoke(95, [&] { return s.device().GetLightDesc(record, &desc); });
}

void SetLightEnabled(Session& s, FuzzInput& in) {
  LightRecord* record = s.PickLight(in);
  if (record == nullptr) return;
  // The flag is drawn only once a light has been found, so an empty list costs no flag byte.
  const uint8_t enabled = PickFlag(in);
  s.Invoke(96, [&] { return s.device().SetLightEnabled(record, enabled); });
}

void IsLightEnabled(Session& s, FuzzInput& in) {
  LightRecord* record = s.PickLight(in);
  if (record == nullptr) return;
  s.Invoke(97, [&] { return s.device().IsLightEnabled(record); });
}

void IsLightTypeSupported(Session& s, FuzzInput& in) {
  // Four values give the bound 6, so types 4 and 5 are asked about as well as the four lights.
  const int32_t type = PickMode(in, 4);
  s.Invoke(98, [&] { return s.device().IsLightTypeSupported(type); });
}

// The cached options: getters, setters given the engine's values and a few
// others, and capability questions, one operation each.
template <int Slot, auto Method>
void Query(Session& s, FuzzInput&) {
  // The slot and the member are template arguments, so each instantiation is a plain function that
  // captures nothing and fits a row of the table below. The answer is dropped; the call itself is
  // what is exercised.
  s.Invoke(Slot, [&] { return (s.device().*Method)(); });
}

// Nothing checks that the slot and the member belong together. Each row of the table has to pair
// them correctly, as 102 with SetPerspectiveCorrectionEnabled, or the call is reported under the
// wrong slot.
template <int Slot, auto Method>
void SetFlag(Session& s, FuzzInput& in) {
  const uint8_t flag = PickFlag(in);
  s.Invoke(Slot, [&] { return (s.device().*Method)(flag); });
}

// This serves the capability questions that take a value as well as the setters, since both pass
// one int32_t. Values is the size of the option's range: 3 gives PickMode the bound 5, so 3 and 4
// appear as values just past it.
template <int Slot, auto Method, uint32_t Values>
void SetMode(Session& s, FuzzInput& in) {
  const int32_t mode = PickMode(in, Values);
  s.Invoke(Slot, [&] { return (s.device().*Method)(mode); });
}

// Start before end mostly; colours outside [0, 1] now and then.
void SetFogParameters(Session& s, FuzzInput& in) {
  // A braced list is evaluated from left to right, so the draws keep this order on every compiler.
  // The ranges for start and end overlap between 50 and 100, so a start of 80 with an end of 60
  // can occur.
  FogParameters parameters{in.FloatNear(0.0f, 100.0f), in.FloatNear(50.0f, 500.0f), in.FloatNear(0.0f, 1.0f),
                           in.FloatNear(0.0f, 1.0f), in.FloatNear(0.0f, 1.0f)};
  // About one call in twelve passes null in place of the parameters just drawn.
  const bool none = in.OneIn(12);
  s.Invoke(130, [&] { return s.device().SetFogParameters(none ? nullptr : &parameters); });
}

void GetFogParameters(Session& s, FuzzInput&) {
  FogParameters parameters{};
  s.Invoke(131, [&] { return s.device().GetFogParameters(&parameters); });
}

void SetStencilParameters(Session& s, FuzzInput& in) {
  StencilParameters parameters{};
  parameters.function = static_cast<CompareFunction>(PickMode(in, 8));
  // Mask and reference are raw words, so bits above the depth of the stencil buffer may be set.
  parameters.mask = in.Word();
  parameters.reference = in.Word();
  // The three operations are drawn independently from the same range, so valid and out-of-range
  // values mix within one call.
  parameters.failOperation = static_cast<StencilOperation>(PickMode(in, 8));
  parameters.zFailOperation = static_cast<StencilOperation>(PickMode(in, 8));
  parameters.passOperation = static_cast<StencilOperation>(PickMode(in, 8));
  const bool none = in.OneIn(12);
  s.Invoke(145, [&] { return s.device().SetStencilParameters(none ? nullptr : &parameters); });
}

void GetStencilParameters(Session& s, FuzzInput&) {
  StencilParameters parameters{};
  s.Invoke(146, [&] { return s.device().GetStencilParameters(&parameters); });
}

void SetAlphaFunction(Session& s, FuzzInput& in) {
  const int32_t function = PickMode(in, 8);
  // The range reaches half a unit past 0 and 1, so references such as -0.25 or 1.25 are tried
  // beside the ordinary ones.
  const float reference = in.FloatNear(-0.5f, 1.5f);
  s.Invoke(149, [&] { return s.device().SetAlphaFunction(function, reference); });
}

void GetAlphaFunction(Session& s, FuzzInput&) {
  int32_t function = 0;
  float reference = 0;
  s.Invoke(150, [&] { return s.device().GetAlphaFunction(&function, &reference); });
}

}  // namespace

// The flag in the middle of a row is true for BeginFrame, EndFrame, ClearFrame and CreateLight and
// false for the others here. A setter and its question may use different ranges: SetShadeMode
// passes 4, IsShadeModeSupported 3. Inserting a row in the middle shifts the position of all rows
// after it.
void AddStateOperations(std::vector<Operation>& operations) {
  const Operation added[] = {
      {"BeginFrame", true, BeginFrame},
      {"IsFrameReady", false, IsFrameReady},
      {"EndFrame", true, EndFrame},
      {"ClearFrame", true, ClearFrame},
      {"SetZFunction", false, SetZFunction},
      {"EnableZBuffer", false, EnableZBuffer},
      {"DisableZBuffer", false, DisableZBuffer},
      {"IsZBufferEnabled", false, IsZBufferEnabled},
      {"GetZBias", false, GetZBias},
      {"SetZBias", false, SetZBias},
      {"CreateMaterial", false, CreateMaterial},
      {"DestroyMaterial", false, DestroyMaterial},
      {"UpdateMaterial", false, UpdateMaterial},
      {"GetMaterialDesc", false, GetMaterialDesc},
      {"SelectMaterial", false, SelectMaterial},
      {"GetSelectedMaterial", false, GetSelectedMaterial},
      {"SelectDefaultMaterial", false, SelectDefaultMaterial},
      {"SetAmbientEnabled", false, SetAmbientEnabled},
      {"IsAmbientEnabled", false, IsAmbientEnabled},
      {"SetAmbientColor", false, SetAmbientColor},
      {"GetAmbientColor", false, GetAmbientColor},
      {"CreateLight", true, CreateLight},
      {"DestroyLight", false, DestroyLight},
      {"UpdateLight", false, UpdateLight},
      {"GetLightDesc", false, GetLightDesc},
      {"SetLightEnabled", false, SetLightEnabled},
      {"IsLightEnabled", false, IsLightEnabled},
      {"IsLightTypeSupported", false, IsLightTypeSupported},
      {"IsPerspectiveCorrectionEnabled", false, Query<101, &CGFXDevice::IsPerspectiveCorrectionEnabled>},
      {"SetPerspectiveCorrectionEnabled", false, SetFlag<102, &CGFXDevice::SetPerspectiveCorrectionEnabled>},
      {"IsPerspectiveCorrectionSupported", false, Query<103, &CGFXDevice::IsPerspectiveCorrectionSupported>},
      {"IsColorKeyEnabled", false, Query<104, &CGFXDevice::IsColorKeyEnabled>},
      {"SetColorKeyEnabled", false, SetFlag<105, &CGFXDevice::SetColorKeyEnabled>},
      {"IsColorKeySupported", false, Query<106, &CGFXDevice::IsColorKeySupported>},
      {"IsAlphaBlendEnabled", false, Query<107, &CGFXDevice::IsAlphaBlendEnabled>},
      {"SetAlphaBlendEnabled", false, SetFlag<108, &CGFXDevice::SetAlphaBlendEnabled>},
      {"IsAlphaBlendSupported", false, Query<109, &CGFXDevice::IsAlphaBlendSupported>},
      {"GetShadeMode", false, Query<110, &CGFXDevice::GetShadeMode>},
      {"SetShadeMode", false, SetMode<111, &CGFXDevice::SetShadeMode, 4>},
      {"IsShadeModeSupported", false, SetMode<112, &CGFXDevice::IsShadeModeSupported, 3>},
      {"IsDitherEnabled", false, Query<113, &CGFXDevice::IsDitherEnabled>},
      {"SetDitherEnabled", false, SetFlag<114, &CGFXDevice::SetDitherEnabled>},
      {"IsDitherSupported", false, Query<115, &CGFXDevice::IsDitherSupported>},
      {"GetFillMode", false, Query<116, &CGFXDevice::GetFillMode>},
      {"SetFillMode", false, SetMode<117, &CGFXDevice::SetFillMode, 3>},
      {"IsFillModeSupported", false, SetMode<118, &CGFXDevice::IsFillModeSupported, 3>},
      {"GetCullMode", false, Query<119, &CGFXDevice::GetCullMode>},
      {"SetCullMode", false, SetMode<120, &CGFXDevice::SetCullMode, 3>},
      {"IsCullModeSupported", false, SetMode<121, &CGFXDevice::IsCullModeSupported, 3>},
      {"IsZWriteEnabled", false, Query<122, &CGFXDevice::IsZWriteEnabled>},
      {"SetZWriteEnabled", false, SetFlag<123, &CGFXDevice::SetZWriteEnabled>},
      {"GetTextureAddressMode", false, Query<124, &CGFXDevice::GetTextureAddressMode>},
      {"SetTextureAddressMode", false, SetMode<125, &CGFXDevice::SetTextureAddressMode, 3>},
      {"IsTextureAddressModeSupported", false, SetMode<126, &CGFXDevice::IsTextureAddressModeSupported, 3>},
      {"IsFogEnabled", false, Query<127, &CGFXDevice::IsFogEnabled>},
      {"SetFogEnabled", false, SetFlag<128, &CGFXDevice::SetFogEnabled>},
      {"IsFogSupported", false, Query<129, &CGFXDevice::IsFogSupported>},
      {"SetFogParameters", false, SetFogParameters},
      {"GetFogParameters", false, GetFogParameters},
      {"IsSpecularEnabled", false, Query<132, &CGFXDevice::IsSpecularEnabled>},
      {"SetSpecularEnabled", false, SetFlag<133, &CGFXDevice::SetSpecularEnabled>},
      {"IsSpecularSupported", false, Query<134, &CGFXDevice::IsSpecularSupported>},
      {"GetBlendMode", false, Query<135, &CGFXDevice::GetBlendMode>},
      {"SetBlendMode", false, SetMode<136, &CGFXDevice::SetBlendMode, 3>},
      {"IsBlendModeSupported", false, SetMode<137, &CGFXDevice::IsBlendModeSupported, 3>},
      {"IgnoreOptionA", false, SetMode<139, &CGFXDevice::IgnoreOptionA, 2>},
      {"IsOptionASupported", false, Query<140, &CGFXDevice::IsOptionASupported>},
      {"IsStencilEnabled", false, Query<141, &CGFXDevice::IsStencilEnabled>},
      {"SetStencilEnabled", false, SetFlag<142, &CGFXDevice::SetStencilEnabled>},
      {"IsStencilSupported", false, Query<143, &CGFXDevice::IsStencilSupported>},
      {"GetStencilBitDepth", false, Query<144, &CGFXDevice::GetStencilBitDepth>},
      {"SetStencilParameters", false, SetStencilParameters},
      {"GetStencilParameters", false, GetStencilParameters},
      {"IsAlphaTestEnabled", false, Query<147, &CGFXDevice::IsAlphaTestEnabled>},
      {"SetAlphaTestEnabled", false, SetFlag<148, &CGFXDevice::SetAlphaTestEnabled>},
      {"SetAlphaFunction", false, SetAlphaFunction},
      {"GetAlphaFunction", false, GetAlphaFunction},
      {"IsAntialiasSupported", false, Query<157, &CGFXDevice::IsAntialiasSupported>},
      {"IsAntialiasEnabled", false, Query<158, &CGFXDevice::IsAntialiasEnabled>},
      {"SetAntialiasEnabled", false, SetFlag<159, &CGFXDevice::SetAntialiasEnabled>},
      {"IgnoreOptionB", false, SetMode<160, &CGFXDevice::IgnoreOptionB, 2>},
      {"IsVSyncEnabled", false, Query<168, &CGFXDevice::IsVSyncEnabled>},
      {"SetVSyncEnabled", false, SetFlag<169, &CGFXDevice::SetVSyncEnabled>},
      {"IsClippingEnabled", false, Query<170, &CGFXDevice::IsClippingEnabled>},
      {"SetClippingEnabled", false, SetFlag<171, &CGFXDevice::SetClippingEnabled>},
  };
  // Appending keeps what the caller has already put in the vector. The local array ends with the
  // function, but its rows are copied and their names are string literals, which last as long as
  // the program.
  operations.insert(operations.end(), std::begin(added), std::end(added));
}

}  // namespace fuzz
