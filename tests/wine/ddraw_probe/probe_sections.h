// The probe's sections, run in this order by main.
#pragma once

#include "probe_objects.h"

// What the module sees at load: the 3D devices offered, and the library's choice.
bool probe_enumeration(ProbeContext& probe);
// The library's windowed single-buffer 3D start-up, frame and shutdown, call
// by call with raw DirectDraw and Direct3D calls.
bool probe_startup_sequence(ProbeContext& probe);
// CreateDevice on the primary surface: with and without DDSCAPS_3DDEVICE,
// for each offered device.
bool probe_primary_devices(ProbeContext& probe);
// AddAttachedSurface of depth buffers smaller, equal and larger than the
// target and of a surface that is no depth buffer, and what a 3D device
// does on each attached target.
bool probe_attachments(ProbeContext& probe);
// The chosen device's texture formats, which of them the library keeps, and
// CreateSurface of a palette-indexed texture when none is offered.
bool probe_texture_formats(ProbeContext& probe);
// A stencil clear on depth buffers with and without stencil bits, scenes
// opened and closed twice, and a draw outside any scene.
bool probe_clears_and_scenes(ProbeContext& probe);
