// The engine's vertex-format bits and the Direct3D flexible vertex format
// they stand for. The vertex size is derived from the Direct3D code, so the
// bytes the device copies and uploads are always the stride Direct3D gives
// that code.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "resources/vertex_buffer_types.h"

// Position (or transformed position, or position with blend weights),
// normal, diffuse, specular, the extra value and 1 to 4 texture sets.
DWORD MapVertexFormat(uint32_t vertexFormat);
// Bytes per vertex of MapVertexFormat(vertexFormat).
uint32_t VertexSize(uint32_t vertexFormat);
// Bytes per vertex of a Direct3D code made of the components above.
uint32_t StrideOfCode(DWORD code);

inline bool HasNormals(uint32_t vertexFormat) { return (vertexFormat & VertexFormat::kNormal) != 0; }
