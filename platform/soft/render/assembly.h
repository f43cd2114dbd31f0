// Primitive assembly: the table of primitive types (how many whole
// primitives a count of elements makes, which vertices primitive i takes)
// and clip-then-set-up of each primitive from the front end's vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/render/clip.h"
#include "platform/soft/render/setup.h"

namespace soft::render {

// What the front end made of a draw's vertices: each one in clip space,
// the planes it is outside of (those the draw refuses), and its place on
// the screen where it has one.
struct FrontEndVertices {
  const ClipVertex* clip = nullptr;
  const uint32_t* outside = nullptr;
  const ScreenVertex* screen = nullptr;
  DWORD count = 0;
};

// Everything one draw's primitives are assembled, clipped and set up with.
struct AssemblyInput {
  const SetupState* setup = nullptr;
  Scissor scissor;
  ClipSpace space;
  bool clipping = true;  // primitives crossing a plane are clipped; otherwise dropped
  FrontEndVertices vertices;
  const WORD* indices = nullptr;  // null takes the vertices in order
};

// Whole primitives `elements` vertices or indices make of a type; what is
// left over draws nothing. 0 for a type Direct3D 7 does not have.
DWORD WholePrimitives(D3DPRIMITIVETYPE type, DWORD elements);

// Primitives [first, last) of the draw, clipped and set up, appended to out
// in order.
void AssemblePrimitives(D3DPRIMITIVETYPE type, const AssemblyInput& input, DWORD first, DWORD last,
                        std::vector<Primitive>& out);

}  // namespace soft::render
