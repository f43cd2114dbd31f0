// Drawing cases: the draw calls inside and outside a scene, the pixels of
// pre-transformed and transformed geometry, lighting, fog of every kind,
// depth, blending, alpha test, culling, shading and texture stage 0 with and
// without a texture and colour key.
#include <cmath>
#include <cstring>

#include "tests/conformance/cases.h"

namespace conformance {
namespace {

DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

HRESULT DrawStrip(Scene& scene, const std::vector<ScreenVertex>& quad, DWORD flags = 0) {
  return scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenFvf, const_cast<ScreenVertex*>(quad.data()),
                                     static_cast<DWORD>(quad.size()), flags);
}

template <typename Vertex>
HRESULT DrawModelStrip(Scene& scene, DWORD fvf, const std::vector<Vertex>& quad, DWORD flags = 0) {
  return scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, fvf, const_cast<Vertex*>(quad.data()),
                                     static_cast<DWORD>(quad.size()), flags);
}

void DrawOutsideScene(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  check.Result("DrawPrimitive outside a scene", DrawStrip(scene, ScreenQuad(0, 0, 32, 64, 0.5f, 0xFF00FF00)), D3D_OK);
  ScreenVertex triangle[3] = {{32, 0, 0.5f, 1, 0xFFFF0000, 0}, {64, 0, 0.5f, 1, 0xFFFF0000, 0}, {32, 64, 0.5f, 1, 0xFFFF0000, 0}};
  WORD indices[3] = {0, 1, 2};
  check.Result("DrawIndexedPrimitive outside a scene",
               scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, triangle, 3, indices, 3, 0), D3D_OK);
  check.Colour("drawn (8,32)", scene.Pixel(8, 32), 0x00FF00, 0);
  check.Colour("drawn (36,8)", scene.Pixel(36, 8), 0xFF0000, 0);
}

void EmptyDraws(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  std::vector<ScreenVertex> quad = ScreenQuad(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  WORD indices[3] = {0, 1, 2};
  scene.device->BeginScene();
  check.Result("no vertices", scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, quad.data(), 0, 0), D3D_OK);
  check.Result("null vertices", scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, nullptr, 0, 0), D3D_OK);
  check.Result("no indices",
               scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, quad.data(), 4, indices, 0, 0), D3D_OK);
  check.Result("one vertex of a triangle list",
               scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, quad.data(), 1, 0), D3D_OK);
  scene.device->EndScene();
}

void BufferDraws(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  IDirect3DVertexBuffer7* buffer = scene.MakeVertexBuffer(kScreenFvf, 8);
  if (buffer == nullptr) return;
  void* data = nullptr;
  if (buffer->Lock(DDLOCK_WAIT, &data, nullptr) != D3D_OK) return;
  std::vector<ScreenVertex> left = ScreenQuad(0, 0, 32, 64, 0.5f, 0xFF0000FF);
  std::vector<ScreenVertex> right = ScreenQuad(32, 0, 64, 64, 0.5f, 0xFFFFFF00);
  std::memcpy(data, left.data(), 4 * sizeof(ScreenVertex));
  std::memcpy(static_cast<ScreenVertex*>(data) + 4, right.data(), 4 * sizeof(ScreenVertex));
  buffer->Unlock();
  WORD indices[6] = {0, 1, 2, 2, 1, 3};
  scene.device->BeginScene();
  check.Result("DrawPrimitiveVB", scene.device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, buffer, 0, 4, 0), D3D_OK);
  check.Result("DrawIndexedPrimitiveVB",
               scene.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 4, 4, indices, 6, 0), D3D_OK);
  scene.device->EndScene();
  check.Colour("first quad (8,8)", scene.Pixel(8, 8), 0x0000FF, 0);
  check.Colour("second quad (56,56)", scene.Pixel(56, 56), 0xFFFF00, 0);
}

void TransformedGeometry(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  check.Result("draw", DrawModelStrip(scene, kColourFvf, ColourQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFF00FF00)), D3D_OK);
  scene.device->EndScene();
  check.Colour("inside (32,32)", scene.Pixel(32, 32), 0x00FF00, 0);
  check.Colour("inside (17,17)", scene.Pixel(17, 17), 0x00FF00, 0);
  check.Colour("outside (15,32)", scene.Pixel(15, 32), 0x000000, 0);
  check.Colour("outside (32,49)", scene.Pixel(32, 49), 0x000000, 0);
}

void CullingAndShading(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
  scene.ClearTarget(0xFF000000);
  // Clockwise on the screen (y down): drawn under D3DCULL_CCW.
  ScreenVertex clockwise[3] = {{0, 0, 0.5f, 1, 0xFFFF0000, 0}, {32, 0, 0.5f, 1, 0xFF00FF00, 0}, {0, 32, 0.5f, 1, 0xFF0000FF, 0}};
  ScreenVertex counter[3] = {{32, 32, 0.5f, 1, 0xFFFFFFFF, 0}, {32, 64, 0.5f, 1, 0xFFFFFFFF, 0}, {64, 32, 0.5f, 1, 0xFFFFFFFF, 0}};
  scene.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, clockwise, 3, 0);
  scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, counter, 3, 0);
  scene.device->EndScene();
  check.Colour("clockwise drawn flat in the first vertex's colour (8,8)", scene.Pixel(8, 8), 0xFF0000, 0);
  check.Colour("flat (20,4)", scene.Pixel(20, 4), 0xFF0000, 0);
  check.Colour("counter-clockwise culled (36,36)", scene.Pixel(36, 36), 0x000000, 0);
  scene.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLELIST, kScreenFvf, clockwise, 3, 0);
  scene.device->EndScene();
  check.Colour("gouraud near the second vertex (30,0)", scene.Pixel(30, 0), 0x0FF000, 12);
}

void DepthTest(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice(16)) return;
  check.Result("Clear target and depth",
               scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0), D3D_OK);
  scene.device->BeginScene();
  DrawStrip(scene, ScreenQuad(0, 0, 32, 64, 0.4f, 0xFF00FF00));
  DrawStrip(scene, ScreenQuad(32, 0, 64, 64, 0.6f, 0xFFFF0000));
  scene.device->EndScene();
  check.Colour("nearer than the cleared depth (8,8)", scene.Pixel(8, 8), 0x00FF00, 0);
  check.Colour("farther than the cleared depth (40,8)", scene.Pixel(40, 8), 0x000000, 0);
  scene.device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_GREATER);
  scene.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  scene.device->BeginScene();
  DrawStrip(scene, ScreenQuad(0, 0, 64, 64, 0.45f, 0xFF0000FF));
  scene.device->EndScene();
  check.Colour("0.45 GREATER than 0.4 (8,8)", scene.Pixel(8, 8), 0x0000FF, 0);
  check.Colour("0.45 not GREATER than 0.5 (40,8)", scene.Pixel(40, 8), 0x000000, 0);
}

void BlendAndAlphaTest(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF0000FF);
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  scene.device->BeginScene();
  DrawStrip(scene, ScreenQuad(0, 0, 32, 64, 0.5f, 0x80FF0000));
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
  DrawStrip(scene, ScreenQuad(32, 0, 64, 32, 0.5f, 0x40FFFFFF));
  DrawStrip(scene, ScreenQuad(32, 32, 64, 64, 0.5f, 0xC000FF00));
  scene.device->EndScene();
  check.Colour("half blend (8,8)", scene.Pixel(8, 8), 0x80007F, 2);
  check.Colour("alpha 0x40 fails GREATER 0x80 (40,8)", scene.Pixel(40, 8), 0x0000FF, 0);
  check.Colour("alpha 0xC0 passes (40,40)", scene.Pixel(40, 40), 0x00FF00, 0);
}

// ---- Lighting -----------------------------------------------------------

// A quad of normal vertices facing the default light (direction +z).
std::vector<NormalVertex> FacingQuad(float x0, float y0, float x1, float y1, float z, DWORD diffuse) {
  return {{x0, y1, z, 0, 0, -1, diffuse}, {x1, y1, z, 0, 0, -1, diffuse}, {x0, y0, z, 0, 0, -1, diffuse},
          {x1, y0, z, 0, 0, -1, diffuse}};
}

void LightingWorldMatrices(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_CLIPPING, FALSE);
  scene.device->LightEnable(0, TRUE);
  D3DMATERIAL7 material{};
  scene.device->SetMaterial(&material);
  struct Row {
    const char* name;
    D3DMATRIX world;
    float z;
    uint32_t expected;
  };
  D3DMATRIX nonAffine = Identity();
  nonAffine._34 = -1.0f;
  nonAffine._41 = 10.0f;
  nonAffine._42 = 10.0f;
  nonAffine._43 = 10.0f;
  nonAffine._44 = 0.0f;
  const Row rows[] = {{"identity", Identity(), 0.0f, 0x0000FF}, {"not affine", nonAffine, -10.0f, 0x000000}};
  for (const Row& row : rows) {
    scene.device->SetTransform(D3DTRANSFORMSTATE_WORLD, const_cast<D3DMATRIX*>(&row.world));
    scene.ClearTarget(0xFFFFFFFF);
    scene.device->BeginScene();
    // Under the non-affine matrix, x' = x + 10 and w' = -z = 10: the quad
    // around (-10, -10) lands on the middle of the target.
    const float centre = row.z == 0.0f ? 0.0f : -10.0f;
    const float half = row.z == 0.0f ? 1.0f : 1.0f;
    check.Result(row.name, DrawModelStrip(scene, kNormalFvf,
                                          FacingQuad(centre - half, centre - half, centre + half, centre + half, row.z,
                                                     0xFF0000FF)),
                 D3D_OK);
    scene.device->EndScene();
    check.Colour(Format("%s: (32,32)", row.name).c_str(), scene.Pixel(32, 32), row.expected, 1);
  }
}

void DoNotLightIgnored(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
  D3DMATERIAL7 material{};
  scene.device->SetMaterial(&material);
  scene.ClearTarget(0xFFFFFFFF);
  scene.device->BeginScene();
  check.Result("D3DDP_DONOTLIGHT",
               DrawModelStrip(scene, kNormalFvf, FacingQuad(-1, -1, 1, 1, 0.5f, 0xFFFF0000), D3DDP_DONOTLIGHT), D3D_OK);
  scene.device->EndScene();
  check.Colour("lit all the same, without lights: black", scene.Pixel(32, 32), 0x000000, 0);
}

void AmbientAndDirectional(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF404040);
  scene.device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
  D3DMATERIAL7 material{};
  material.dcvDiffuse = ColourValue(1.0f, 0.0f, 0.0f, 1.0f);
  material.dcvAmbient = ColourValue(0.0f, 1.0f, 0.0f, 1.0f);
  scene.device->SetMaterial(&material);
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = ColourValue(0.5f, 0.5f, 0.5f, 1.0f);
  light.dvDirection.dvZ = 1.0f;
  scene.device->SetLight(0, &light);
  scene.device->LightEnable(0, TRUE);
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  DrawModelStrip(scene, kNormalFvf, FacingQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  scene.device->EndScene();
  check.Colour("half red diffuse and quarter green ambient", scene.Pixel(32, 32), 0x804000, 2);
}

// A 3D device's lights are its own: a device made after others, on the
// same DirectDraw object and target, starts with none of theirs switched on,
// so a light of its own lights the quad. The earlier devices fill more than
// every active-light slot a device has.
void LightsOfEarlierDevices(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  D3DDEVICEDESC7 caps{};
  scene.device->GetCaps(&caps);
  const DWORD earlier = caps.dwMaxActiveLights + 2;
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = ColourValue(0.5f, 0.5f, 0.5f, 1.0f);
  light.dvDirection.dvZ = 1.0f;
  for (DWORD i = 0; i < earlier; ++i) {
    scene.device->SetLight(i, &light);
    scene.device->LightEnable(i, TRUE);
    scene.device->Release();
    scene.device = nullptr;
    if (!check.Result(Format("CreateDevice, device %lu", static_cast<unsigned long>(i + 2)).c_str(),
                      scene.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, scene.target, &scene.device), D3D_OK))
      return;
  }
  D3DVIEWPORT7 viewport{0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
  scene.device->SetViewport(&viewport);
  scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0);
  scene.device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
  scene.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  D3DMATERIAL7 material{};
  material.dcvDiffuse = ColourValue(1.0f, 0.0f, 0.0f, 1.0f);
  scene.device->SetMaterial(&material);
  const DWORD own = earlier + 1;
  check.Result("SetLight(a new index)", scene.device->SetLight(own, &light), D3D_OK);
  check.Result("LightEnable(a new index)", scene.device->LightEnable(own, TRUE), D3D_OK);
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  DrawModelStrip(scene, kNormalFvf, FacingQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  scene.device->EndScene();
  check.Colour("its own light: half red", scene.Pixel(32, 32), 0x800000, 2);
}

void VertexBlending(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  D3DDEVICEDESC7 caps{};
  scene.device->GetCaps(&caps);
  if (!check.True("two blend matrices", caps.wMaxVertexBlendMatrices >= 2)) return;
  D3DMATRIX shift = Identity();
  shift._41 = 1.0f;
  scene.device->SetTransform(D3DTRANSFORMSTATE_WORLD1, &shift);
  check.Result("VERTEXBLEND", scene.device->SetRenderState(D3DRENDERSTATE_VERTEXBLEND, D3DVBLEND_1WEIGHT), D3D_OK);
  struct BlendVertex {
    float x, y, z, beta;
    DWORD diffuse;
  };
  // Half of WORLD, half of WORLD1: x moves by 0.5, onto pixels 32..48.
  BlendVertex quad[4] = {{-0.5f, 1, 0.5f, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0.5f, 0xFFFFFFFF},
                         {-0.5f, -1, 0.5f, 0.5f, 0xFFFFFFFF}, {0, -1, 0.5f, 0.5f, 0xFFFFFFFF}};
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  check.Result("draw", scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZB1 | D3DFVF_DIFFUSE, quad, 4, 0),
               D3D_OK);
  scene.device->EndScene();
  check.Colour("blended (40,32)", scene.Pixel(40, 32), 0xFFFFFF, 0);
  check.Colour("where WORLD alone would draw (20,32)", scene.Pixel(20, 32), 0x000000, 0);
  check.Colour("where WORLD1 alone would draw (56,32)", scene.Pixel(56, 32), 0x000000, 0);
}

// ---- Fog ----------------------------------------------------------------

void SetFog(Scene& scene, DWORD tableMode, DWORD vertexMode, float start, float end, float density = 1.0f) {
  scene.device->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x0000FF00);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, tableMode);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, vertexMode);
  scene.device->SetRenderState(D3DRENDERSTATE_FOGSTART, FloatBits(start));
  scene.device->SetRenderState(D3DRENDERSTATE_FOGEND, FloatBits(end));
  scene.device->SetRenderState(D3DRENDERSTATE_FOGDENSITY, FloatBits(density));
}

// Red fogged towards green by the share f of red kept.
uint32_t Fogged(float kept) {
  const auto red = static_cast<uint32_t>(std::lround(255.0f * kept));
  const auto green = static_cast<uint32_t>(std::lround(255.0f * (1.0f - kept)));
  return (red << 16) | (green << 8);
}

void FogOfModelGeometry(Check& check, HWND window) {
  struct Row {
    const char* name;
    DWORD table, vertex;
    float start, end, density;
    float z;  // eye depth of the quad
    bool flipDepth;  // a projection of z' = -z, so negative eye depths stay in view
    float kept;
    int tolerance;
    bool range = false;  // RANGEFOGENABLE: the eye distance instead of the depth
  };
  static const Row kRows[] = {
      {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 1.0f, 1.0f, 0.5f, false, 0.5f, 3},
      {"vertex linear, start == end", D3DFOG_NONE, D3DFOG_LINEAR, 0.5f, 0.5f, 1.0f, 0.25f, false, 0.0f, 1},
      {"vertex linear, negative eye depth", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 1.0f, 1.0f, -0.25f, true, 0.75f, 3},
      {"vertex exp", D3DFOG_NONE, D3DFOG_EXP, 0.0f, 1.0f, 2.0f, 0.5f, false, 0.36788f, 3},
      {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 1.0f, 1.0f, 0.25f, false, 0.75f, 3},
      {"table exp", D3DFOG_EXP, D3DFOG_NONE, 0.0f, 1.0f, 1.0f, 0.5f, false, 0.60653f, 3},
      {"table exp2", D3DFOG_EXP2, D3DFOG_NONE, 0.0f, 1.0f, 1.0f, 0.5f, false, 0.77880f, 3},
      {"table linear over vertex linear", D3DFOG_LINEAR, D3DFOG_LINEAR, 0.0f, 1.0f, 1.0f, 0.25f, false, 0.75f, 3},
      // Every corner is sqrt(1 + 1 + 0.25) = 1.5 from the eye.
      {"vertex linear by range", D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, 2.0f, 1.0f, 0.5f, false, 0.25f, 3, true},
  };
  for (const Row& row : kRows) {
    Scene scene(check, window);
    if (!scene.OpenDevice()) return;
    if (row.flipDepth) {
      D3DMATRIX flip = Identity();
      flip._33 = -1.0f;
      scene.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &flip);
    }
    SetFog(scene, row.table, row.vertex, row.start, row.end, row.density);
    scene.device->SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, row.range ? TRUE : FALSE);
    scene.ClearTarget(0xFF000000);
    scene.device->BeginScene();
    check.Result(row.name, DrawModelStrip(scene, kColourFvf, ColourQuad(-1, -1, 1, 1, row.z, 0xFFFF0000)), D3D_OK);
    scene.device->EndScene();
    check.Colour(Format("%s (32,32)", row.name).c_str(), scene.Pixel(32, 32), Fogged(row.kept), row.tolerance);
    check.Colour(Format("%s (2,61)", row.name).c_str(), scene.Pixel(2, 61), Fogged(row.kept), row.tolerance);
  }
}

void FogOfScreenGeometry(Check& check, HWND window) {
  struct Row {
    const char* name;
    DWORD table, vertex;
    DWORD specular;
    float z;
    float kept;
  };
  static const Row kRows[] = {
      {"specular alpha 0x80", D3DFOG_NONE, D3DFOG_NONE, 0x80000000, 0.5f, 128.0f / 255.0f},
      {"specular alpha 0x40, vertex mode linear", D3DFOG_NONE, D3DFOG_LINEAR, 0x40000000, 0.5f, 64.0f / 255.0f},
      {"table linear by depth", D3DFOG_LINEAR, D3DFOG_NONE, 0xFF000000, 0.25f, 0.75f},
  };
  for (const Row& row : kRows) {
    Scene scene(check, window);
    if (!scene.OpenDevice()) return;
    SetFog(scene, row.table, row.vertex, 0.0f, 1.0f);
    scene.ClearTarget(0xFF000000);
    scene.device->BeginScene();
    check.Result(row.name, DrawStrip(scene, ScreenQuad(0, 0, 64, 64, row.z, 0xFFFF0000, row.specular)), D3D_OK);
    scene.device->EndScene();
    check.Colour(Format("%s (32,32)", row.name).c_str(), scene.Pixel(32, 32), Fogged(row.kept), 3);
  }
}

// ---- Texture stage 0 ----------------------------------------------------

void StageWithoutTexture(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF0000FF);
  scene.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  scene.device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  scene.device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  scene.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  scene.device->BeginScene();
  DrawStrip(scene, ScreenQuad(0, 0, 64, 64, 0.5f, 0x80FF0000));
  scene.device->EndScene();
  check.Colour("texture alpha without a texture is the diffuse alpha", scene.Pixel(32, 32), 0x80007F, 2);
}

std::vector<ScreenTexVertex> TexQuad(float x0, float y0, float x1, float y1) {
  return {{x0, y0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {x1, y0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
          {x0, y1, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {x1, y1, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
}

void TexturedAndKeyed(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 2, Xrgb8888());
  if (texture == nullptr) return;
  FillPixels32(texture, {0x00FF00FF, 0x00FF8000, 0x00FF8000, 0x00FF00FF});
  DDCOLORKEY key{0x00FF00FF, 0x00FF00FF};
  texture->SetColorKey(DDCKEY_SRCBLT, &key);
  scene.device->SetTexture(0, texture);
  scene.device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  scene.device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  scene.ClearTarget(0xFF0000FF);
  std::vector<ScreenTexVertex> quad = TexQuad(0, 0, 64, 64);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
  scene.device->EndScene();
  check.Colour("modulated texel (48,16)", scene.Pixel(48, 16), 0xFF8000, 0);
  check.Colour("key colour drawn without COLORKEYENABLE (16,16)", scene.Pixel(16, 16), 0xFF00FF, 0);
  scene.device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
  scene.ClearTarget(0xFF0000FF);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
  scene.device->EndScene();
  check.Colour("keyed texel discarded (16,16)", scene.Pixel(16, 16), 0x0000FF, 0);
  check.Colour("other texel drawn (16,48)", scene.Pixel(16, 48), 0xFF8000, 0);
  scene.device->SetTexture(0, nullptr);
}

// ---- Tables of pixel operations -----------------------------------------

void BlendFactors(Check& check, HWND window) {
  struct Row {
    const char* name;
    DWORD source, dest;
    uint32_t expected;
  };
  // Source 0x80 alpha, colour 0x4080C0 over a target of 0x204060.
  static const Row kRows[] = {
      {"ONE, ONE", D3DBLEND_ONE, D3DBLEND_ONE, 0x60C0FF},
      {"ZERO, SRCCOLOR", D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, 0x082048},
      {"DESTCOLOR, ZERO", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0x082048},
      {"SRCALPHA, ONE", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x4080C0},
      {"INVSRCALPHA, SRCALPHA", D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0x306090},
      {"ZERO, ONE", D3DBLEND_ZERO, D3DBLEND_ONE, 0x204060},
  };
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  scene.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  for (const Row& row : kRows) {
    scene.ClearTarget(0xFF204060);
    scene.device->SetRenderState(D3DRENDERSTATE_SRCBLEND, row.source);
    scene.device->SetRenderState(D3DRENDERSTATE_DESTBLEND, row.dest);
    scene.device->BeginScene();
    DrawStrip(scene, ScreenQuad(0, 0, 64, 64, 0.5f, 0x804080C0));
    scene.device->EndScene();
    check.Colour(row.name, scene.Pixel(32, 32), row.expected, 2);
  }
}

void ComparisonFunctions(Check& check, HWND window) {
  struct Row {
    const char* name;
    DWORD function;
    bool lower, equal, higher;  // passes for a value below, at, above the reference
  };
  static const Row kRows[] = {
      {"NEVER", D3DCMP_NEVER, false, false, false},     {"LESS", D3DCMP_LESS, true, false, false},
      {"EQUAL", D3DCMP_EQUAL, false, true, false},      {"LESSEQUAL", D3DCMP_LESSEQUAL, true, true, false},
      {"GREATER", D3DCMP_GREATER, false, false, true},  {"NOTEQUAL", D3DCMP_NOTEQUAL, true, false, true},
      {"GREATEREQUAL", D3DCMP_GREATEREQUAL, false, true, true}, {"ALWAYS", D3DCMP_ALWAYS, true, true, true},
  };
  Scene scene(check, window);
  if (!scene.OpenDevice(16)) return;
  // Alpha test against 0x80, and depth test against a cleared 0.5.
  for (const Row& row : kRows) {
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, row.function);
    scene.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
    scene.device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    scene.ClearTarget(0xFF000000);
    scene.device->BeginScene();
    DrawStrip(scene, ScreenQuad(0, 0, 8, 8, 0.5f, 0x40FFFFFF));
    DrawStrip(scene, ScreenQuad(8, 0, 16, 8, 0.5f, 0x80FFFFFF));
    DrawStrip(scene, ScreenQuad(16, 0, 24, 8, 0.5f, 0xC0FFFFFF));
    scene.device->EndScene();
    const bool passes[3] = {row.lower, row.equal, row.higher};
    for (int i = 0; i < 3; ++i)
      check.Colour(Format("alpha %s, value %d", row.name, i).c_str(), scene.Pixel(4 + 8 * i, 4),
                   passes[i] ? 0xFFFFFF : 0x000000, 0);
    scene.device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    scene.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    scene.device->SetRenderState(D3DRENDERSTATE_ZFUNC, row.function);
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.5f, 0);
    scene.device->BeginScene();
    DrawStrip(scene, ScreenQuad(0, 8, 8, 16, 0.25f, 0xFFFFFFFF));
    DrawStrip(scene, ScreenQuad(16, 8, 24, 16, 0.75f, 0xFFFFFFFF));
    scene.device->EndScene();
    // Depth equal to the cleared value depends on the buffer's rounding:
    // only the values below and above are checked.
    for (int i = 0; i < 3; i += 2)
      check.Colour(Format("depth %s, value %d", row.name, i).c_str(), scene.Pixel(4 + 8 * i, 12),
                   passes[i] ? 0xFFFFFF : 0x000000, 0);
  }
}

void LinesAndPoints(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  scene.ClearTarget(0xFF000000);
  // Direct3D 7 puts pixel centres on whole coordinates.
  ScreenVertex line[2] = {{4.0f, 10.0f, 0.5f, 1, 0xFF00FF00, 0}, {60.0f, 10.0f, 0.5f, 1, 0xFF00FF00, 0}};
  ScreenVertex points[2] = {{20.0f, 40.0f, 0.5f, 1, 0xFFFF0000, 0}, {50.0f, 50.0f, 0.5f, 1, 0xFF0000FF, 0}};
  scene.device->BeginScene();
  check.Result("LINELIST", scene.device->DrawPrimitive(D3DPT_LINELIST, kScreenFvf, line, 2, 0), D3D_OK);
  check.Result("POINTLIST", scene.device->DrawPrimitive(D3DPT_POINTLIST, kScreenFvf, points, 2, 0), D3D_OK);
  scene.device->EndScene();
  check.Colour("on the line (30,10)", scene.Pixel(30, 10), 0x00FF00, 0);
  check.Colour("beside the line (30,12)", scene.Pixel(30, 12), 0x000000, 0);
  check.Colour("point (20,40)", scene.Pixel(20, 40), 0xFF0000, 0);
  check.Colour("point (50,50)", scene.Pixel(50, 50), 0x0000FF, 0);
  check.Colour("beside a point (22,40)", scene.Pixel(22, 40), 0x000000, 0);
}

void PointAndSpotLights(Check& check, HWND window) {
  struct Row {
    const char* name;
    D3DLIGHTTYPE type;
    float range, attenuation0, attenuation1;
    float theta, phi;  // spot cone angles
    float x;           // the light's x; it sits 1 in front of the quad
    uint32_t expected;
    int tolerance;
  };
  static const Row kRows[] = {
      {"point facing the quad", D3DLIGHT_POINT, 10.0f, 1.0f, 0.0f, 0, 0, 0.0f, 0x939393, 2},
      {"point attenuated by distance", D3DLIGHT_POINT, 10.0f, 0.0f, 1.0f, 0, 0, 0.0f, 0x555555, 2},
      {"point out of range", D3DLIGHT_POINT, 0.5f, 1.0f, 0.0f, 0, 0, 0.0f, 0x000000, 0},
      {"spot with the corners inside its cone", D3DLIGHT_SPOT, 10.0f, 1.0f, 0.0f, 2.0f, 2.5f, 0.0f, 0x939393, 2},
      {"spot with the corners outside its cone", D3DLIGHT_SPOT, 10.0f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0x000000, 0},
      {"spot aimed away from the pixel", D3DLIGHT_SPOT, 10.0f, 1.0f, 0.0f, 0.1f, 0.2f, 3.0f, 0x000000, 0},
  };
  for (const Row& row : kRows) {
    Scene scene(check, window);
    if (!scene.OpenDevice()) return;
    scene.device->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
    scene.device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
    D3DMATERIAL7 material{};
    material.dcvDiffuse = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
    scene.device->SetMaterial(&material);
    D3DLIGHT7 light{};
    light.dltType = row.type;
    light.dcvDiffuse = ColourValue(1.0f, 1.0f, 1.0f, 1.0f);
    light.dvPosition.dvX = row.x;
    light.dvPosition.dvZ = -0.5f;
    light.dvDirection.dvZ = 1.0f;
    light.dvRange = row.range;
    light.dvAttenuation0 = row.attenuation0;
    light.dvAttenuation1 = row.attenuation1;
    light.dvTheta = row.theta;
    light.dvPhi = row.phi;
    light.dvFalloff = 1.0f;
    scene.device->SetLight(0, &light);
    scene.device->LightEnable(0, TRUE);
    scene.ClearTarget(0xFF000000);
    scene.device->BeginScene();
    // The quad at z 0.5 lies 1 from the light; lighting is per vertex, and
    // each corner is sqrt(3) away at cos 1/sqrt(3) to the normal: 0x93.
    check.Result(row.name, DrawModelStrip(scene, kNormalFvf, FacingQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF)), D3D_OK);
    scene.device->EndScene();
    check.Colour(Format("%s (32,32)", row.name).c_str(), scene.Pixel(32, 32), row.expected, row.tolerance);
  }
}

void TextureColourOps(Check& check, HWND window) {
  struct Row {
    const char* name;
    DWORD op, arg1, arg2;
    uint32_t expected;
  };
  // Texel 0x806040 with alpha 0x40, diffuse 0x4080C0 with alpha 0x80.
  static const Row kRows[] = {
      {"SELECTARG1 TEXTURE", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x806040},
      {"SELECTARG2 DIFFUSE", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x4080C0},
      {"MODULATE", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x203030},
      {"MODULATE2X", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x406060},
      {"ADD", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xC0E0FF},
      {"SUBTRACT", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x400000},
      {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x607080},
      {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x5078A0},
      {"complement of TEXTURE", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0x7F9FBF},
  };
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 2, Argb8888());
  if (texture == nullptr) return;
  FillPixels32(texture, {0x40806040});
  scene.device->SetTexture(0, texture);
  std::vector<ScreenTexVertex> quad = TexQuad(0, 0, 64, 64);
  for (ScreenTexVertex& vertex : quad) vertex.diffuse = 0x804080C0;
  for (const Row& row : kRows) {
    scene.device->SetTextureStageState(0, D3DTSS_COLOROP, row.op);
    scene.device->SetTextureStageState(0, D3DTSS_COLORARG1, row.arg1);
    scene.device->SetTextureStageState(0, D3DTSS_COLORARG2, row.arg2);
    scene.ClearTarget(0xFF000000);
    scene.device->BeginScene();
    scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
    scene.device->EndScene();
    check.Colour(row.name, scene.Pixel(32, 32), row.expected, 3);
  }
  scene.device->SetTexture(0, nullptr);
}

void TextureAddressAndFilter(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 1, Xrgb8888());
  if (texture == nullptr) return;
  FillPixels32(texture, {0x00000000, 0x00FFFFFF});
  scene.device->SetTexture(0, texture);
  // u runs 0..2 across the quad: the second half repeats or clamps.
  std::vector<ScreenTexVertex> quad = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 2, 0},
                                       {0, 64, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {64, 64, 0.5f, 1, 0xFFFFFFFF, 2, 1}};
  struct Row {
    const char* name;
    DWORD address, filter;
    DWORD x;
    uint32_t expected;
    int tolerance;
  };
  static const Row kRows[] = {
      {"WRAP point, second copy's black texel", D3DTADDRESS_WRAP, D3DTFG_POINT, 40, 0x000000, 0},
      {"WRAP point, second copy's white texel", D3DTADDRESS_WRAP, D3DTFG_POINT, 56, 0xFFFFFF, 0},
      {"CLAMP point beyond the edge", D3DTADDRESS_CLAMP, D3DTFG_POINT, 40, 0xFFFFFF, 0},
      {"MIRROR point, mirrored white texel", D3DTADDRESS_MIRROR, D3DTFG_POINT, 40, 0xFFFFFF, 0},
      {"CLAMP linear between the texels", D3DTADDRESS_CLAMP, D3DTFG_LINEAR, 16, 0x808080, 10},
  };
  for (const Row& row : kRows) {
    scene.device->SetTextureStageState(0, D3DTSS_ADDRESS, row.address);
    scene.device->SetTextureStageState(0, D3DTSS_MAGFILTER, row.filter);
    scene.device->SetTextureStageState(0, D3DTSS_MINFILTER, row.filter == D3DTFG_POINT ? D3DTFN_POINT : D3DTFN_LINEAR);
    scene.ClearTarget(0xFF0000FF);
    scene.device->BeginScene();
    scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
    scene.device->EndScene();
    check.Colour(row.name, scene.Pixel(row.x, 32), row.expected, row.tolerance);
  }
  scene.device->SetTexture(0, nullptr);
}

void MipmapSelection(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_MIPMAPCOUNT;
  desc.dwWidth = desc.dwHeight = 64;
  desc.dwMipMapCount = 3;
  desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
  desc.ddpfPixelFormat = Xrgb8888();
  IDirectDrawSurface7* top = nullptr;
  if (!check.Result("CreateSurface(mipmaps)", scene.directDraw->CreateSurface(&desc, &top, nullptr), DD_OK)) return;
  scene.Keep(top);
  static const uint32_t kLevelColours[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
  IDirectDrawSurface7* level = top;
  for (int i = 0; i < 3 && level != nullptr; ++i) {
    FillPixels32(level, {kLevelColours[i]});
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7* next = nullptr;
    if (i < 2 && level->GetAttachedSurface(&caps, &next) == DD_OK) next->Release();
    level = next;
  }
  scene.device->SetTexture(0, top);
  scene.device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
  struct Row {
    const char* name;
    float size;  // pixels the 64-texel texture covers
    uint32_t expected;
  };
  static const Row kRows[] = {{"64 pixels: level 0", 64, 0xFF0000}, {"32 pixels: level 1", 32, 0x00FF00},
                              {"16 pixels: level 2", 16, 0x0000FF}};
  for (const Row& row : kRows) {
    scene.ClearTarget(0xFF000000);
    std::vector<ScreenTexVertex> quad = TexQuad(0, 0, row.size, row.size);
    scene.device->BeginScene();
    scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
    scene.device->EndScene();
    check.Colour(row.name, scene.Pixel(static_cast<DWORD>(row.size / 2), static_cast<DWORD>(row.size / 2)),
                 row.expected, 0);
  }
  scene.device->SetTexture(0, nullptr);
}

// ---- What the software platform does not build --------------------------

void SecondTextureStage(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 2, Xrgb8888());
  if (texture == nullptr) return;
  FillPixels32(texture, {0x0000FF00});
  scene.device->SetTexture(1, texture);
  scene.device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  scene.device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  scene.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  scene.device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  scene.device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  scene.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  std::vector<ScreenTexVertex> quad = TexQuad(0, 0, 64, 64);
  for (ScreenTexVertex& vertex : quad) vertex.diffuse = 0xFFFF0000;
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kScreenTexFvf, quad.data(), 4, 0);
  scene.device->EndScene();
  check.Colour("stage 1 adds its texture", scene.Pixel(32, 32), 0xFFFF00, 1);
  scene.device->SetTexture(1, nullptr);
}

void UserClipPlanes(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  // Keeps x <= 0: the right half of the quad is clipped away.
  D3DVALUE plane[4] = {-1.0f, 0.0f, 0.0f, 0.0f};
  check.Result("SetClipPlane", scene.device->SetClipPlane(0, plane), D3D_OK);
  scene.device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 1);
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  DrawModelStrip(scene, kColourFvf, ColourQuad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  scene.device->EndScene();
  check.Colour("kept half (16,32)", scene.Pixel(16, 32), 0xFFFFFF, 0);
  check.Colour("clipped half (48,32)", scene.Pixel(48, 32), 0x000000, 0);
}

void TextureTransforms(Check& check, HWND window) {
  Scene scene(check, window);
  if (!scene.OpenDevice()) return;
  IDirectDrawSurface7* texture = scene.MakeTexture(2, 1, Xrgb8888());
  if (texture == nullptr) return;
  FillPixels32(texture, {0x00FF0000, 0x000000FF});
  scene.device->SetTexture(0, texture);
  // u' = 0.25 everywhere: the first texel across the whole quad.
  D3DMATRIX matrix{};
  matrix._31 = 0.25f;
  matrix._44 = 1.0f;
  scene.device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &matrix);
  scene.device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  struct TexturedVertex {
    float x, y, z;
    DWORD diffuse;
    float u, v;
  };
  TexturedVertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                            {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1}, {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};
  scene.ClearTarget(0xFF000000);
  scene.device->BeginScene();
  scene.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, quad, 4, 0);
  scene.device->EndScene();
  check.Colour("transformed coordinates pick the first texel (56,32)", scene.Pixel(56, 32), 0xFF0000, 0);
  scene.device->SetTexture(0, nullptr);
}

}  // namespace

void AddDrawingCases(std::vector<Case>& cases) {
  cases.insert(cases.end(), {
                                {"draw.outside_scene", DrawOutsideScene},
                                {"draw.empty_draws", EmptyDraws},
                                {"draw.from_vertex_buffers", BufferDraws},
                                {"draw.transformed_geometry", TransformedGeometry},
                                {"draw.culling_and_shading", CullingAndShading},
                                {"draw.depth_test", DepthTest},
                                {"draw.blend_and_alpha_test", BlendAndAlphaTest},
                                {"light.world_matrices", LightingWorldMatrices},
                                {"light.donotlight_ignored", DoNotLightIgnored},
                                {"light.ambient_and_directional", AmbientAndDirectional},
                                {"light.lights_of_earlier_devices", LightsOfEarlierDevices},
                                {"draw.vertex_blending", VertexBlending},
                                {"fog.model_geometry", FogOfModelGeometry},
                                {"fog.screen_geometry", FogOfScreenGeometry},
                                {"stage0.no_texture_alpha", StageWithoutTexture},
                                {"stage0.texture_and_colour_key", TexturedAndKeyed},
                                {"draw.blend_factors", BlendFactors},
                                {"draw.comparison_functions", ComparisonFunctions},
                                {"draw.lines_and_points", LinesAndPoints},
                                {"light.point_and_spot", PointAndSpotLights},
                                {"stage0.colour_operations", TextureColourOps},
                                {"stage0.address_and_filter", TextureAddressAndFilter},
                                {"stage0.mipmap_selection", MipmapSelection},
                                {"notbuilt.second_texture_stage", SecondTextureStage},
                                {"notbuilt.user_clip_planes", UserClipPlanes},
                                {"notbuilt.texture_transforms", TextureTransforms},
                            });
}

}  // namespace conformance
