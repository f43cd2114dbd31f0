// Layouts the binary contract depends on, checked against the toolchain's
// Windows headers and the 32-bit ABI: the DirectDraw and Direct3D structures
// whose dwSize the library fills in, and the records the engine shares.
#ifdef _WIN32

#include "device/gfx_device.h"
#include "device/surface_info.h"
#include "module/adapter_table.h"
#include "pipeline/light_types.h"
#include "pipeline/material_types.h"
#include "pipeline/state_types.h"
#include "pipeline/transform_types.h"
#include "platform/platform.h"
#include "resources/texture_types.h"
#include "resources/vertex_buffer_types.h"

static_assert(sizeof(void*) == 4, "the engine is a 32-bit program");

static_assert(sizeof(DDSURFACEDESC2) == 124);
static_assert(sizeof(DDCAPS) == 380);
static_assert(sizeof(DDPIXELFORMAT) == 32);
static_assert(sizeof(DDBLTFX) == 100);
static_assert(sizeof(D3DVERTEXBUFFERDESC) == 16);
static_assert(sizeof(D3DDEVICEDESC7) == 236);

static_assert(sizeof(DisplayMode) == 32);
static_assert(sizeof(DisplayModeList) == 8);
static_assert(sizeof(SurfaceInfo) == 20);
static_assert(sizeof(TextureDesc) == 44);
static_assert(sizeof(VertexBufferDesc) == 20);
static_assert(sizeof(Matrix43) == 48);
static_assert(sizeof(ViewportDesc) == 48);
static_assert(sizeof(FogParameters) == 20);
static_assert(sizeof(StencilParameters) == 24);
static_assert(sizeof(LightDesc) == 84);
static_assert(sizeof(MaterialDesc) == 52);
static_assert(sizeof(TextureFormat) == 20);
static_assert(sizeof(MatrixTarget) == 4);

// The engine calls through the table alone: no data of the interface may
// sit before or after the table pointer.
static_assert(sizeof(CGFXDevice) == sizeof(void*));

#endif
