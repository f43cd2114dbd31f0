// What tests and hosts see of the software platform beyond the public API:
// the machine it pretends to be, its windows, the trace of every platform
// call, fault rules, and accounting of live objects and heap blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace soft {

// ---- The machine --------------------------------------------------------

struct DeviceSpec3D {
  std::string description;             // handed to the EnumDevices callback
  std::string name;
  D3DDEVICEDESC7 desc{};               // full device description, deviceGUID included
  std::vector<DDPIXELFORMAT> zBufferFormats;  // in the driver's order
  std::vector<DDPIXELFORMAT> textureFormats;  // in the driver's order
};

struct VideoMemory {
  DWORD textureTotal = 0;              // GetAvailableVidMem with DDSCAPS_TEXTURE
  DWORD textureFree = 0;
  DWORD localTotal = 0;                // ... with DDSCAPS_3DDEVICE | DDSCAPS_LOCALVIDMEM
  DWORD localFree = 0;
};

struct AdapterSpec {
  bool primary = false;                // enumerated without a GUID
  GUID guid{};                         // used when not primary
  std::string description;
  std::string name;
  DWORD caps = 0;                      // DDCAPS.dwCaps
  DWORD caps2 = 0;                     // DDCAPS.dwCaps2 (DDCAPS2_*)
  VideoMemory memory;
  std::vector<DDSURFACEDESC2> displayModes;  // in the driver's order
  DDSURFACEDESC2 desktopMode{};        // the mode current before anyone changes it
  std::vector<DeviceSpec3D> devices;   // in the driver's order
};

struct Machine {
  std::vector<AdapterSpec> adapters;
};

// A display-mode description as the driver reports it: 8 bits palette
// indexed, 16 bits 5-6-5, 24 bits 8-8-8, 32 bits X8R8G8B8.
DDSURFACEDESC2 MakeDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
// dwZBufferBitDepth counts the stencil bits too, as drivers report it.
DDPIXELFORMAT MakeDepthFormat(DWORD depthBits, DWORD stencilBits);
DDPIXELFORMAT MakeRgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha);
DDPIXELFORMAT MakePaletteFormat();
// A four-character-code format, MAKEFOURCC('D', 'X', 'T', '1') and the like.
DDPIXELFORMAT MakeFourCCFormat(DWORD fourCC);
// A HAL, T&L HAL or software device description of a capable card.
DeviceSpec3D MakeHalDevice();
DeviceSpec3D MakeTnLHalDevice();

// A capable card of the period: T&L HAL and HAL devices, 640x480 to
// 1600x1200 at 8, 16 and 32 bits, 64 MB; textures in 5-6-5, 1-5-5-5,
// 4-4-4-4, 8-8-8-8, X8R8G8B8, 8-bit palette and DXT1.
Machine DefaultMachine();

// Replace the machine. Allowed only while no platform object is alive.
// Numbers of objects start again from 1.
void SetMachine(const Machine& machine);
const Machine& CurrentMachine();

// ---- Windows ------------------------------------------------------------

HWND CreateTestWindow(int clientWidth, int clientHeight, int screenX = 0, int screenY = 0);
void ResizeTestWindow(HWND window, int clientWidth, int clientHeight);
void MinimizeTestWindow(HWND window);
void DestroyTestWindow(HWND window);

// ---- Display and presentation -------------------------------------------

struct DisplayState {
  DWORD width = 0;
  DWORD height = 0;
  DWORD bitsPerPixel = 0;
  bool exclusive = false;          // a DirectDraw object holds exclusive full screen
  HWND cooperativeWindow = nullptr;
};
// The adapter's current display mode and who holds it.
DisplayState CurrentDisplay(int adapterIndex = 0);

// What the screen shows inside a window's client area: the primary
// surface's pixels there, as 0x00RRGGBB, row after row; pixels off the
// screen read 0. For the window of an exclusive full-screen holder, the
// whole screen.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
Frame ReadWindowFrame(HWND window);

// Every surface alive is lost, as when another program changes the mode;
// as with DirectDraw, system-memory surfaces and managed textures are not.
// Video memory is gone all the same: managed textures leave texture memory
// until they are loaded again.
void LoseAllSurfaces();

// ---- Geometry -----------------------------------------------------------

// Bytes one vertex of a flexible vertex format takes, as Direct3D 7 strides
// it; 0 for a format it refuses (no position, a reserved bit, more than
// eight texture sets).
DWORD VertexStride(DWORD fvf);

// One draw call the 3D device accepted, with copies of what it drew from.
struct DrawRecord {
  std::string_view method;     // "DrawPrimitive", "DrawIndexedPrimitive", "DrawPrimitiveVB", "DrawIndexedPrimitiveVB"
  int device = 0;              // IDirect3DDevice7 number
  int buffer = 0;              // IDirect3DVertexBuffer7 number; 0 for vertices in the program's memory
  D3DPRIMITIVETYPE type{};
  DWORD fvf = 0;
  DWORD stride = 0;            // VertexStride(fvf)
  DWORD startVertex = 0;       // first vertex of the buffer drawn from; 0 without a buffer
  DWORD vertexCount = 0;
  DWORD indexCount = 0;        // 0 for draws without indices
  // Whole primitives the vertex or index count makes; what is left over
  // draws nothing, as with Direct3D 7 (8 indices of a list: 2 triangles).
  DWORD primitiveCount = 0;
  DWORD flags = 0;             // D3DDP_*
  std::vector<BYTE> vertices;  // vertexCount * stride bytes, from startVertex on
  std::vector<WORD> indices;   // as given: relative to startVertex
};
// Draws since the last ClearDrawRecords, oldest first. Tests clear them
// first. The store is bounded: draws beyond it are counted, not kept.
const std::vector<DrawRecord>& DrawRecords();
void ClearDrawRecords();
std::size_t DroppedDrawRecords();

// ---- Rendering ------------------------------------------------------------

// Rasterization on (the start) or off: with it off, draws are validated and
// recorded and no pixel is written.
void SetRasterization(bool enabled);
bool RasterizationEnabled();
// Threads the rasterizer, clears and blits use; 0 means one per core the
// process may run on (the start). The pixels do not depend on it.
void SetRenderThreads(unsigned count);
unsigned RenderThreads();

// ---- Strict mode ----------------------------------------------------------

// Off (the start), the platform answers as Windows' DirectDraw 7 and
// Direct3D 7 do. On, it also refuses calls Windows accepts but a careful
// program never makes, so that the library's tests catch them: draws outside
// BeginScene/EndScene, draws of no vertices or from a null pointer,
// ProcessVertices into a buffer without D3DFVF_XYZRHW, and SetDisplayMode
// without exclusive mode. The library's own
// test fixtures switch it on; the conformance program leaves it off.
void SetStrictMode(bool strict);
bool StrictMode();

// ---- Trace --------------------------------------------------------------

// Every platform call appends one line:
//   Interface#id.Method(argument=value, ...) -> RESULT
// e.g. "IDirectDraw7#1.SetCooperativeLevel(window=HWND#1, flags=DDSCL_NORMAL|DDSCL_ALLOWREBOOT) -> DD_OK".
// Free functions appear without an id: "DirectDrawCreateEx(guid=null, ...) -> DD_OK".
// Heap and critical-section calls are counted, not traced.
// What a call hands back is listed after its arguments once it returns
// ("object=IDirectDraw7#1", "rect={0,0,640,480}", "reported=18" for the
// items an enumeration reported); a result a fault rule injected reads
// "-> DDERR_GENERIC (injected)"; calls without a result have no arrow.
// Objects read Interface#id, windows HWND#id, GUIDs by their IID_ name.
const std::vector<std::string>& TraceLines();
// Recording of the lines and of CallCount on (the start) or off. Off, calls
// format nothing and keep nothing (a host that never reads the trace, a
// benchmark): draws keep no DrawRecords and copy nothing; fault rules still
// fire. Lines of calls under way when it is
// switched are written as the calls began: recorded or not.
void SetTraceRecording(bool recorded);
bool TraceRecording();
// Traced platform calls made since the start, recorded or not.
std::uint64_t PlatformCallsMade();
void ClearTrace();
// Lines that contain the given text, in order.
std::vector<std::string> TraceLinesContaining(const std::string& text);

// ---- Faults -------------------------------------------------------------

// Make the n-th call (1-based, counted from the time the rule is set) of one
// method fail with a result code; n = 0 fails every call. The method is named
// "Interface::Method" ("IDirectDraw7::GetCaps") or by its bare name for free
// functions ("DirectDrawCreateEx"). A function answering BOOL answers FALSE
// when a rule fires; AddRef, Release and void functions are counted only.
void FailCall(const std::string& method, int nth, HRESULT result);
// Make the n-th heap allocation (HeapAlloc or HeapReAlloc, 1-based, counted
// from now) return null; n = 0 fails every one.
void FailAllocation(int nth);
// Make the n-th block of resource memory (the pixels of a surface, the
// vertices of a vertex buffer; 1-based, counted from now) fail to be made,
// as when the system has no memory left; n = 0 fails every one. The call
// that needed it answers DDERR_OUTOFMEMORY. The screen's memory is not
// counted.
void FailResourceMemory(int nth);
void ClearFaults();
// Faults of every kind that fired since the process started, so that a
// caller can tell whether an operation met one.
std::size_t InjectedFaultCount();
// Platform calls that answered a failing result, injected or not, since the
// process started.
std::size_t FailedCallCount();
// Calls of a method made since the last ClearTrace.
int CallCount(const std::string& method);

// ---- Accounting ---------------------------------------------------------

// Platform objects (DirectDraw, surfaces, clippers, ...) still alive.
int LiveObjectCount();
int LiveObjectCount(const std::string& kind);  // "IDirectDrawSurface7", ...
std::string LiveObjectReport();                // one line per live object
ULONG ReferenceCount(IUnknown* object);        // without changing it
// Heap blocks handed out and not yet freed.
std::size_t LiveHeapBlocks();

// ---- What a 3D device holds, read without a platform call ---------------------
// Nothing is traced and no fault rule is consulted, so a test can compare
// the device's state with what the library believes at any point.
class DeviceState;
// The state of the 3D device behind an interface the platform handed out;
// null for any other pointer.
const DeviceState* DeviceStateOf(IDirect3DDevice7* device);
// Whether a stage's texture is the surface behind texture (null: none).
bool StageTextureIs(IDirect3DDevice7* device, DWORD stage, IDirectDrawSurface7* texture);

}  // namespace soft
