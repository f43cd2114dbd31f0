// Direct3D cases: the Direct3D object, the device's state calls, vertex
// buffers and their locks, ProcessVertices with each destination format,
// and clears.
#include <array>
#include <cstring>

#include "tests/conformance/cases.h"

namespace conformance {
namespace {

DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct DeviceSearch {
  bool hal = false;
  bool tnlHal = false;
};

HRESULT WINAPI NoteDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
  auto* search = static_cast<DeviceSearch*>(context);
  if (desc->deviceGUID == IID_IDirect3DHALDevice) search->hal = true;
  if (desc->deviceGUID == IID_IDirect3DTnLHalDevice) search->tnlHal = true;
  return D3DENUMRET_OK;
}

struct FormatSearch {
  int reported = 0;
  bool allMatch = true;
  bool found = false;
  DWORD flag;
  DWORD bits;
};

HRESULT WINAPI NoteFormat(LPDDPIXELFORMAT format, LPVOID context) {
  auto* search = static_cast<FormatSearch*>(context);
  ++search->reported;
  if ((format->dwFlags & search->flag) == 0) search->allMatch = false;
  const DWORD bits = search->flag == DDPF_ZBUFFER ? format->dwZBufferBitDepth : format->dwRGBBitCount;
  if (bits == search->bits) search->found = true;
  return D3DENUMRET_OK;
}

void EnumerateDevices(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  DeviceSearch devices;
  check.Result("EnumDevices", scene.direct3D->EnumDevices(NoteDevice, &devices), D3D_OK);
  check.True("HAL device", devices.hal);
  check.True("T&L HAL device", devices.tnlHal);
  check.Result("EnumDevices(null)", scene.direct3D->EnumDevices(nullptr, &devices), DDERR_INVALIDPARAMS);
  FormatSearch depth{0, true, false, DDPF_ZBUFFER, 16};
  check.Result("EnumZBufferFormats", scene.direct3D->EnumZBufferFormats(IID_IDirect3DHALDevice, NoteFormat, &depth),
               D3D_OK);
  check.True("depth formats only", depth.reported > 0 && depth.allMatch);
  check.True("a 16-bit depth format", depth.found);
}

void CreateDeviceRefusals(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirectDrawSurface7* plain =
      scene.MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 0, 16, 16, Xrgb8888());
  IDirectDrawSurface7* target =
      scene.MakeSurface(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 0, 16, 16, Xrgb8888());
  if (plain == nullptr || target == nullptr) return;
  IDirect3DDevice7* device = nullptr;
  check.Result("target without DDSCAPS_3DDEVICE", scene.direct3D->CreateDevice(IID_IDirect3DHALDevice, plain, &device),
               DDERR_INVALIDCAPS);
  if (check.Result("HAL device", scene.direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK))
    device->Release();
}

void DeviceObjects(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirect3D7* direct3D = nullptr;
  if (check.Result("GetDirect3D", scene.device->GetDirect3D(&direct3D), D3D_OK)) {
    check.True("its Direct3D", direct3D == scene.direct3D);
    direct3D->Release();
  }
  IDirectDrawSurface7* target = nullptr;
  if (check.Result("GetRenderTarget", scene.device->GetRenderTarget(&target), D3D_OK)) {
    check.True("its target", target == scene.target);
    target->Release();
  }
  D3DDEVICEDESC7 caps{};
  check.Result("GetCaps", scene.device->GetCaps(&caps), D3D_OK);
  check.True("T&L HAL caps", (caps.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0);
  check.Result("GetCaps(null)", scene.device->GetCaps(nullptr), DDERR_INVALIDPARAMS);
  FormatSearch textures{0, true, false, DDPF_RGB, 16};
  check.Result("EnumTextureFormats", scene.device->EnumTextureFormats(NoteFormat, &textures), D3D_OK);
  check.True("a 16-bit RGB texture format", textures.found);
}

void SceneNesting(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  check.Result("EndScene first", scene.device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  check.Result("BeginScene", scene.device->BeginScene(), D3D_OK);
  check.Result("BeginScene again", scene.device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  check.Result("EndScene", scene.device->EndScene(), D3D_OK);
  check.Result("EndScene again", scene.device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

void StateRoundTrips(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  struct RenderRow {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  static const RenderRow kRenderRows[] = {{D3DRENDERSTATE_FOGCOLOR, 0x00123456},
                                          {D3DRENDERSTATE_AMBIENT, 0x00405060},
                                          {D3DRENDERSTATE_ALPHAREF, 0x80},
                                          {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
                                          {D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER}};
  for (const RenderRow& row : kRenderRows) {
    check.Result("SetRenderState", scene.device->SetRenderState(row.state, row.value), D3D_OK);
    DWORD got = 0;
    check.Result("GetRenderState", scene.device->GetRenderState(row.state, &got), D3D_OK);
    check.Equal(Format("render state %d", static_cast<int>(row.state)).c_str(), got, row.value);
  }
  struct StageRow {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE state;
    DWORD initial, value;
  };
  static const StageRow kStageRows[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_SELECTARG2},
                                        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_MODULATE},
                                        {0, D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE},
                                        {1, D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_DISABLE},
                                        {0, D3DTSS_MAGFILTER, D3DTFG_POINT, D3DTFG_LINEAR}};
  for (const StageRow& row : kStageRows) {
    DWORD got = 0;
    check.Result("GetTextureStageState", scene.device->GetTextureStageState(row.stage, row.state, &got), D3D_OK);
    check.Equal(Format("stage %lu state %d initial", row.stage, static_cast<int>(row.state)).c_str(), got, row.initial);
    check.Result("SetTextureStageState", scene.device->SetTextureStageState(row.stage, row.state, row.value), D3D_OK);
    scene.device->GetTextureStageState(row.stage, row.state, &got);
    check.Equal(Format("stage %lu state %d", row.stage, static_cast<int>(row.state)).c_str(), got, row.value);
  }
}

void TransformsAndViewport(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  D3DMATRIX scale = Identity();
  scale._11 = 2.0f;
  scale._41 = 3.0f;
  check.Result("SetTransform", scene.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &scale), D3D_OK);
  D3DMATRIX got{};
  check.Result("GetTransform", scene.device->GetTransform(D3DTRANSFORMSTATE_WORLD, &got), D3D_OK);
  check.True("matrix kept", std::memcmp(&got, &scale, sizeof got) == 0);
  D3DMATRIX shift = Identity();
  shift._41 = 1.0f;
  shift._22 = 5.0f;
  check.Result("MultiplyTransform", scene.device->MultiplyTransform(D3DTRANSFORMSTATE_WORLD, &shift), D3D_OK);
  scene.device->GetTransform(D3DTRANSFORMSTATE_WORLD, &got);
  // The given matrix goes first: world = shift * scale (row vectors), so
  // x' = 2 (x + 1) + 3 and y' = 5y.
  check.Near("product _11", got._11, 2.0f, 0.0f);
  check.Near("product _22", got._22, 5.0f, 0.0f);
  check.Near("product _41", got._41, 5.0f, 0.0f);
  check.Result("SetTransform(null)", scene.device->SetTransform(D3DTRANSFORMSTATE_WORLD, nullptr), DDERR_INVALIDPARAMS);
  D3DVIEWPORT7 viewport{4, 8, 32, 16, 0.25f, 0.75f};
  check.Result("SetViewport", scene.device->SetViewport(&viewport), D3D_OK);
  D3DVIEWPORT7 read{};
  check.Result("GetViewport", scene.device->GetViewport(&read), D3D_OK);
  check.True("viewport kept", std::memcmp(&read, &viewport, sizeof read) == 0);
  check.Result("SetViewport(null)", scene.device->SetViewport(nullptr), DDERR_INVALIDPARAMS);
  D3DVIEWPORT7 tooWide{40, 0, 32, 16, 0.0f, 1.0f};
  check.Result("viewport past the target", scene.device->SetViewport(&tooWide), DDERR_INVALIDPARAMS);
}

void MaterialsAndLights(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  D3DMATERIAL7 material{};
  material.dcvDiffuse = ColourValue(1.0f, 0.5f, 0.25f, 0.75f);
  material.dvPower = 8.0f;
  check.Result("SetMaterial", scene.device->SetMaterial(&material), D3D_OK);
  D3DMATERIAL7 readMaterial{};
  check.Result("GetMaterial", scene.device->GetMaterial(&readMaterial), D3D_OK);
  check.True("material kept", std::memcmp(&readMaterial, &material, sizeof material) == 0);
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_POINT;
  light.dcvDiffuse = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
  light.dvRange = 10.0f;
  light.dvAttenuation0 = 1.0f;
  check.Result("SetLight", scene.device->SetLight(0, &light), D3D_OK);
  D3DLIGHT7 readLight{};
  check.Result("GetLight", scene.device->GetLight(0, &readLight), D3D_OK);
  check.True("light kept", std::memcmp(&readLight, &light, sizeof light) == 0);
  check.Result("GetLight(never set)", scene.device->GetLight(5, &readLight), DDERR_INVALIDPARAMS);
  D3DLIGHT7 untyped{};
  check.Result("SetLight(type 0)", scene.device->SetLight(1, &untyped), DDERR_INVALIDPARAMS);
  BOOL enabled = TRUE;
  check.Result("GetLightEnable(set, off)", scene.device->GetLightEnable(0, &enabled), D3D_OK);
  check.True("set light starts off", enabled == FALSE);
  check.Result("LightEnable(never set)", scene.device->LightEnable(7, TRUE), D3D_OK);
  check.Result("GetLightEnable(made by enabling)", scene.device->GetLightEnable(7, &enabled), D3D_OK);
  check.True("enabled", enabled != FALSE);
  check.Result("GetLight(made by enabling)", scene.device->GetLight(7, &readLight), D3D_OK);
  check.True("a white directional light", readLight.dltType == D3DLIGHT_DIRECTIONAL &&
                                              readLight.dcvDiffuse.dvR == 1.0f && readLight.dvDirection.dvZ == 1.0f);
  check.Result("GetLightEnable(never set)", scene.device->GetLightEnable(9, &enabled), DDERR_INVALIDPARAMS);
}

void TextureBinding(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(8, 8, Rgb565());
  if (texture == nullptr) return;
  IDirectDrawSurface7* got = reinterpret_cast<IDirectDrawSurface7*>(1);
  check.Result("GetTexture unbound", scene.device->GetTexture(0, &got), D3D_OK);
  check.True("nothing bound", got == nullptr);
  check.Result("SetTexture", scene.device->SetTexture(0, texture), D3D_OK);
  if (check.Result("GetTexture", scene.device->GetTexture(0, &got), D3D_OK) && got != nullptr) {
    check.True("the texture", got == texture);
    got->Release();
  }
  check.Result("PreLoad", scene.device->PreLoad(texture), D3D_OK);
  check.Result("SetTexture(null)", scene.device->SetTexture(0, nullptr), D3D_OK);
  scene.device->GetTexture(0, &got);
  check.True("unbound again", got == nullptr);
}

void NullArguments(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirect3DDevice7* device = scene.device;
  check.Result("GetRenderState(null)", device->GetRenderState(D3DRENDERSTATE_ZENABLE, nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetTransform(null)", device->GetTransform(D3DTRANSFORMSTATE_WORLD, nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetViewport(null)", device->GetViewport(nullptr), DDERR_INVALIDPARAMS);
  check.Result("SetMaterial(null)", device->SetMaterial(nullptr), DDERR_INVALIDPARAMS);
  check.Result("SetLight(null)", device->SetLight(0, nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetTexture(null)", device->GetTexture(0, nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetTextureStageState(null)", device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr),
               DDERR_INVALIDPARAMS);
  check.Result("GetDirect3D(null)", device->GetDirect3D(nullptr), DDERR_INVALIDPARAMS);
  check.Result("GetRenderTarget(null)", device->GetRenderTarget(nullptr), DDERR_INVALIDPARAMS);
  check.Result("EnumTextureFormats(null)", device->EnumTextureFormats(nullptr, nullptr), DDERR_INVALIDPARAMS);
  IDirect3DVertexBuffer7* buffer = scene.MakeVertexBuffer(kColourFvf, 4);
  if (buffer == nullptr) return;
  check.Result("GetVertexBufferDesc(null)", buffer->GetVertexBufferDesc(nullptr), DDERR_INVALIDPARAMS);
}

// ---- Vertex buffers -----------------------------------------------------

void VertexBufferDescription(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  IDirect3DVertexBuffer7* buffer = scene.MakeVertexBuffer(kColourFvf, 10, D3DVBCAPS_SYSTEMMEMORY | D3DVBCAPS_WRITEONLY);
  if (buffer == nullptr) return;
  D3DVERTEXBUFFERDESC read{};
  read.dwSize = sizeof read;
  check.Result("GetVertexBufferDesc", buffer->GetVertexBufferDesc(&read), D3D_OK);
  check.Equal("fvf", read.dwFVF, kColourFvf);
  check.Equal("vertices", read.dwNumVertices, 10);
  check.True("system memory", (read.dwCaps & D3DVBCAPS_SYSTEMMEMORY) != 0);
  void* data = nullptr;
  DWORD size = 0;
  check.Result("Lock", buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
  check.Equal("locked size", size, 10 * sizeof(ColourVertex));
  check.Result("Unlock", buffer->Unlock(), D3D_OK);
}

void VertexBufferLockFlags(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDirectDraw()) return;
  struct Row {
    const char* name;
    DWORD flags;
  };
  static const Row kRows[] = {{"DDLOCK_WAIT", DDLOCK_WAIT},
                              {"DDLOCK_READONLY", DDLOCK_READONLY},
                              {"DDLOCK_WRITEONLY", DDLOCK_WRITEONLY},
                              {"DDLOCK_NOSYSLOCK", DDLOCK_NOSYSLOCK},
                              {"DDLOCK_NOOVERWRITE", DDLOCK_NOOVERWRITE},
                              {"DDLOCK_DISCARDCONTENTS", DDLOCK_DISCARDCONTENTS}};
  struct Memory {
    const char* name;
    DWORD caps;
  };
  static const Memory kMemories[] = {{"system memory", D3DVBCAPS_SYSTEMMEMORY}, {"driver's memory", 0}};
  for (const Memory& memory : kMemories) {
    IDirect3DVertexBuffer7* buffer = scene.MakeVertexBuffer(kColourFvf, 4, memory.caps);
    if (buffer == nullptr) return;
    void* data = nullptr;
    if (!check.Result("first lock", buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK)) return;
    for (DWORD i = 0; i < 4 * sizeof(ColourVertex); ++i) static_cast<BYTE*>(data)[i] = static_cast<BYTE>(i * 7);
    buffer->Unlock();
    for (const Row& row : kRows) {
      if (!check.Result(row.name, buffer->Lock(row.flags, &data, nullptr), D3D_OK)) continue;
      bool kept = true;
      for (DWORD i = 0; i < 4 * sizeof(ColourVertex); ++i)
        kept = kept && static_cast<BYTE*>(data)[i] == static_cast<BYTE>(i * 7);
      check.True(Format("%s, %s keeps the vertices", memory.name, row.name).c_str(), kept);
      buffer->Unlock();
    }
  }
}

// One vertex through ProcessVertices with the given source and destination
// formats and operations; the destination's bytes come back.
struct Processed {
  bool done = false;
  std::vector<BYTE> bytes;
};

Processed Process(Scene& scene, Check& check, DWORD sourceFvf, const void* source, DWORD sourceSize,
                  DWORD destFvf, DWORD destSize, DWORD operations) {
  Processed result;
  IDirect3DVertexBuffer7* from = scene.MakeVertexBuffer(sourceFvf, 1);
  IDirect3DVertexBuffer7* to = scene.MakeVertexBuffer(destFvf, 1);
  if (from == nullptr || to == nullptr) return result;
  void* data = nullptr;
  if (from->Lock(DDLOCK_WAIT, &data, nullptr) != D3D_OK) return result;
  std::memcpy(data, source, sourceSize);
  from->Unlock();
  if (!check.Result("ProcessVertices", to->ProcessVertices(operations, 0, 1, from, 0, scene.device, 0), D3D_OK))
    return result;
  if (to->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &data, nullptr) != D3D_OK) return result;
  result.bytes.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + destSize);
  to->Unlock();
  result.done = true;
  return result;
}

template <typename T>
T As(const Processed& processed) {
  T value{};
  std::memcpy(&value, processed.bytes.data(), sizeof value);
  return value;
}

void ProcessTransformsToScreen(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  struct Row {
    float x, y, z;
    float screenX, screenY, screenZ;
  };
  static const Row kRows[] = {{0.0f, 0.0f, 0.5f, 32.0f, 32.0f, 0.5f}, {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
                              {0.5f, -0.5f, 1.0f, 48.0f, 48.0f, 1.0f}};
  for (const Row& row : kRows) {
    const float source[3] = {row.x, row.y, row.z};
    Processed out = Process(scene, check, D3DFVF_XYZ, source, sizeof source, D3DFVF_XYZRHW, 16, D3DVOP_TRANSFORM);
    if (!out.done) continue;
    const auto screen = As<std::array<float, 4>>(out);
    check.Near("x", screen[0], row.screenX, 1e-3f);
    check.Near("y", screen[1], row.screenY, 1e-3f);
    check.Near("z", screen[2], row.screenZ, 1e-4f);
    check.Near("rhw", screen[3], 1.0f, 1e-4f);
  }
}

void ProcessIntoEachFormat(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  struct Source {
    float x, y, z;
    DWORD diffuse, specular;
    float u, v;
  } source{0.0f, 0.0f, 0.5f, 0x80112233, 0x40445566, 0.25f, 0.75f};
  const DWORD sourceFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
  struct Row {
    const char* name;
    DWORD fvf;
    DWORD size;
    int diffuseAt, specularAt, texAt;  // byte offsets, -1 when absent
  };
  static const Row kRows[] = {
      {"XYZRHW", D3DFVF_XYZRHW, 16, -1, -1, -1},
      {"XYZRHW|DIFFUSE", D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 20, 16, -1, -1},
      {"XYZRHW|TEX1", D3DFVF_XYZRHW | D3DFVF_TEX1, 24, -1, -1, 16},
      {"XYZRHW|DIFFUSE|SPECULAR|TEX1", D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, 32, 16, 20, 24},
      {"XYZ|DIFFUSE (no XYZRHW)", D3DFVF_XYZ | D3DFVF_DIFFUSE, 16, 12, -1, -1},
  };
  for (const Row& row : kRows) {
    Processed out = Process(scene, check, sourceFvf, &source, sizeof source, row.fvf, row.size, D3DVOP_TRANSFORM);
    if (!out.done) {
      check.Fail(Format("%s: not processed", row.name));
      continue;
    }
    DWORD colour = 0;
    if (row.diffuseAt >= 0) {
      std::memcpy(&colour, out.bytes.data() + row.diffuseAt, 4);
      check.Equal(Format("%s diffuse", row.name).c_str(), colour, source.diffuse);
    }
    if (row.specularAt >= 0) {
      std::memcpy(&colour, out.bytes.data() + row.specularAt, 4);
      check.Equal(Format("%s specular", row.name).c_str(), colour, source.specular);
    }
    if (row.texAt >= 0) {
      float uv[2];
      std::memcpy(uv, out.bytes.data() + row.texAt, sizeof uv);
      check.True(Format("%s texture coordinates", row.name).c_str(), uv[0] == 0.25f && uv[1] == 0.75f);
    }
  }
}

struct LitOutput {
  float x, y, z, rhw;
  DWORD diffuse, specular;
};

void SetWhiteLight(Scene& scene) {
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
  light.dcvSpecular = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
  light.dvDirection.dvZ = 1.0f;
  scene.device->SetLight(0, &light);
  scene.device->LightEnable(0, TRUE);
}

void ProcessLitSpecularAlpha(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  SetWhiteLight(scene);
  D3DMATERIAL7 material{};
  material.dcvDiffuse = ColourValue(1.0f, 0.0f, 0.0f, 0.75f);
  material.dcvSpecular = ColourValue(0.0f, 0.0f, 1.0f, 0.25f);
  material.dvPower = 1.0f;
  scene.device->SetMaterial(&material);
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
  const float source[6] = {0.0f, 0.0f, 0.5f, 0.0f, 0.0f, -1.0f};
  Processed out = Process(scene, check, D3DFVF_XYZ | D3DFVF_NORMAL, source, sizeof source,
                          D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, sizeof(LitOutput),
                          D3DVOP_TRANSFORM | D3DVOP_LIGHT);
  if (!out.done) return;
  const LitOutput lit = As<LitOutput>(out);
  check.Colour("diffuse", lit.diffuse, 0xFF0000, 1);
  check.Near("diffuse alpha", static_cast<float>(lit.diffuse >> 24), 191.0f, 1.0f);
  check.Near("specular alpha", static_cast<float>(lit.specular >> 24), 64.0f, 1.0f);
}

void ProcessVertexFog(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  SetWhiteLight(scene);
  D3DMATERIAL7 material{};
  material.dcvDiffuse = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
  scene.device->SetMaterial(&material);
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
  const float start = 0.0f, end = 1.0f;
  scene.device->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(start));
  scene.device->SetRenderState(D3DRENDERSTATE_FOGEND, FloatBits(end));
  struct Row {
    const char* name;
    DWORD tableMode;
  };
  static const Row kRows[] = {{"table mode NONE", D3DFOG_NONE}, {"table mode LINEAR", D3DFOG_LINEAR},
                              {"table mode EXP", D3DFOG_EXP}};
  for (const Row& row : kRows) {
    scene.device->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, row.tableMode);
    const float source[6] = {0.0f, 0.0f, 0.25f, 0.0f, 0.0f, -1.0f};
    Processed out = Process(scene, check, D3DFVF_XYZ | D3DFVF_NORMAL, source, sizeof source,
                            D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, sizeof(LitOutput),
                            D3DVOP_TRANSFORM | D3DVOP_LIGHT);
    if (!out.done) continue;
    // Linear fog at eye depth 0.25 between 0 and 1 keeps 75% of the colour.
    check.Near(Format("%s: fog in specular alpha", row.name).c_str(),
               static_cast<float>(As<LitOutput>(out).specular >> 24), 191.0f, 1.0f);
  }
}

void ProcessFlatViewportDepth(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  struct Row {
    const char* name;
    float minZ, maxZ;
    float z, screenZ;
  };
  static const Row kRows[] = {{"0.25..0.75, z 0.5", 0.25f, 0.75f, 0.5f, 0.5f},
                              {"0.5..0.5, z 1", 0.5f, 0.5f, 1.0f, 0.501f},
                              {"0.5..0.5, z 0", 0.5f, 0.5f, 0.0f, 0.5f},
                              {"0.6..0.4, z 1", 0.6f, 0.4f, 1.0f, 0.601f}};
  for (const Row& row : kRows) {
    D3DVIEWPORT7 viewport{0, 0, kTargetSize, kTargetSize, row.minZ, row.maxZ};
    if (!check.Result(Format("SetViewport %s", row.name).c_str(), scene.device->SetViewport(&viewport), D3D_OK)) continue;
    const float source[3] = {0.0f, 0.0f, row.z};
    Processed out = Process(scene, check, D3DFVF_XYZ, source, sizeof source, D3DFVF_XYZRHW, 16, D3DVOP_TRANSFORM);
    if (out.done) check.Near(Format("%s: z", row.name).c_str(), As<std::array<float, 4>>(out)[2], row.screenZ, 1e-4f);
  }
}

void ProcessWithoutCopyingData(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirect3DVertexBuffer7* from = scene.MakeVertexBuffer(kColourFvf, 1);
  IDirect3DVertexBuffer7* to = scene.MakeVertexBuffer(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, 1);
  if (from == nullptr || to == nullptr) return;
  void* data = nullptr;
  const ColourVertex source{0.0f, 0.0f, 0.5f, 0xFF112233};
  from->Lock(DDLOCK_WAIT, &data, nullptr);
  std::memcpy(data, &source, sizeof source);
  from->Unlock();
  const DWORD kept = 0xAABBCCDD;
  to->Lock(DDLOCK_WAIT, &data, nullptr);
  std::memcpy(static_cast<BYTE*>(data) + 16, &kept, 4);
  to->Unlock();
  check.Result("ProcessVertices(D3DPV_DONOTCOPYDATA)",
               to->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, from, 0, scene.device, D3DPV_DONOTCOPYDATA), D3D_OK);
  to->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &data, nullptr);
  float x = 0;
  DWORD diffuse = 0;
  std::memcpy(&x, data, 4);
  std::memcpy(&diffuse, static_cast<BYTE*>(data) + 16, 4);
  to->Unlock();
  check.Near("x", x, 32.0f, 1e-3f);
  check.Equal("diffuse not copied", diffuse, kept);
}

void OptimizedBuffersAndEviction(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirect3DVertexBuffer7* buffer = scene.MakeVertexBuffer(kScreenFvf, 4);
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 2, Xrgb8888());
  if (buffer == nullptr || texture == nullptr) return;
  FillPixels32(texture, {0x0000FF00});
  std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  void* data = nullptr;
  buffer->Lock(DDLOCK_WAIT, &data, nullptr);
  std::memcpy(data, quad.data(), 4 * sizeof(ScreenVertex));
  buffer->Unlock();
  check.Result("Optimize", buffer->Optimize(scene.device, 0), D3D_OK);
  check.Result("Lock after Optimize", buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
  check.Result("EvictManagedTextures", scene.direct3D->EvictManagedTextures(), D3D_OK);
  scene.device->SetTexture(0, texture);
  scene.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  check.Result("DrawPrimitiveVB of the optimized buffer",
               scene.device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
  scene.device->EndScene();
  // The texture is one colour, whatever coordinates the vertices lack.
  check.Colour("drawn with the evicted texture loaded again", scene.Pixel(32, 32), 0x00FF00, 0);
  scene.device->SetTexture(0, nullptr);
}

// ---- Clears -------------------------------------------------------------

void ClearRects(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  check.Result("Clear(0, null)", scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0), D3D_OK);
  check.Colour("whole (63,63)", scene.Pixel(63, 63), 0x102030, 0);
  D3DRECT rect{8, 8, 16, 16};
  check.Result("Clear(1, rect)", scene.device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  check.Colour("inside (8,8)", scene.Pixel(8, 8), 0x00FF00, 0);
  check.Colour("inside (15,15)", scene.Pixel(15, 15), 0x00FF00, 0);
  check.Colour("outside (16,16)", scene.Pixel(16, 16), 0x102030, 0);
  check.Result("Clear(0, rect)", scene.device->Clear(0, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
  check.Colour("count 0 clears nothing (8,8)", scene.Pixel(8, 8), 0x00FF00, 0);
  check.Colour("count 0 clears nothing (40,40)", scene.Pixel(40, 40), 0x102030, 0);
  check.Result("Clear(1, null)", scene.device->Clear(1, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  check.Colour("null rects clear everything (8,8)", scene.Pixel(8, 8), 0x0000FF, 0);
  check.Colour("null rects clear everything (40,40)", scene.Pixel(40, 40), 0x0000FF, 0);
}

void ClearWithinViewport(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  D3DVIEWPORT7 viewport{16, 16, 16, 16, 0.0f, 1.0f};
  scene.device->SetViewport(&viewport);
  check.Result("Clear", scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  check.Colour("inside (16,16)", scene.Pixel(16, 16), 0xFFFFFF, 0);
  check.Colour("inside (31,31)", scene.Pixel(31, 31), 0xFFFFFF, 0);
  check.Colour("outside (32,32)", scene.Pixel(32, 32), 0x000000, 0);
  check.Colour("outside (15,20)", scene.Pixel(15, 20), 0x000000, 0);
  D3DRECT across{0, 0, 20, 20};
  scene.ClearTarget(0xFF000000);
  scene.device->Clear(1, &across, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  check.Colour("rect within the viewport (18,18)", scene.Pixel(18, 18), 0xFF0000, 0);
  check.Colour("rect outside the viewport (4,4)", scene.Pixel(4, 4), 0x000000, 0);
}

void ClearMissingBuffers(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  check.Result("depth without a depth buffer", scene.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0),
               D3DERR_ZBUFFER_NOTPRESENT);
  check.Result("stencil without a stencil buffer", scene.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0),
               D3DERR_STENCILBUFFER_NOTPRESENT);
}

}  // namespace

void AddDirect3DCases(std::vector<Case>& cases) {
  cases.insert(cases.end(), {
                                {"d3d.enumerate_devices_and_depth", EnumerateDevices},
                                {"d3d.create_device_refusals", CreateDeviceRefusals},
                                {"device.objects_and_caps", DeviceObjects},
                                {"device.scene_nesting", SceneNesting},
                                {"device.state_round_trips", StateRoundTrips},
                                {"device.transforms_and_viewport", TransformsAndViewport},
                                {"device.materials_and_lights", MaterialsAndLights},
                                {"device.texture_binding", TextureBinding},
                                {"device.null_arguments", NullArguments},
                                {"vb.description_and_lock", VertexBufferDescription},
                                {"vb.lock_flags_keep_contents", VertexBufferLockFlags},
                                {"process.transform_to_screen", ProcessTransformsToScreen},
                                {"process.each_destination_format", ProcessIntoEachFormat},
                                {"process.lit_specular_alpha", ProcessLitSpecularAlpha},
                                {"process.vertex_fog_any_table_mode", ProcessVertexFog},
                                {"process.viewport_depth_range", ProcessFlatViewportDepth},
                                {"process.without_copying_data", ProcessWithoutCopyingData},
                                {"vb.optimized_and_textures_evicted", OptimizedBuffersAndEviction},
                                {"clear.rects", ClearRects},
                                {"clear.within_viewport", ClearWithinViewport},
                                {"clear.missing_buffers", ClearMissingBuffers},
                            });
}

}  // namespace conformance
