#include "platform/soft/render/assembly.h"

#include <iterator>

namespace soft::render {
namespace {

// Clips a primitive where one of its vertices is outside a plane, then sets
// up what is left; one entirely outside one plane is dropped.
class PrimitiveBuilder {
 public:
  PrimitiveBuilder(const AssemblyInput& input, std::vector<Primitive>& out)
      : in_(input), v_(input.vertices), out_(out) {}

  void Point(DWORD a) {
    if (Valid(a) && v_.outside[a] == 0) SetupPoint(*in_.setup, in_.scissor, v_.screen[a], out_);
  }

  void Line(DWORD a, DWORD b) {
    if (!Valid(a) || !Valid(b)) return;
    const uint32_t oa = v_.outside[a], ob = v_.outside[b];
    if ((oa & ob) != 0) return;
    if ((oa | ob) == 0) {
      SetupLine(*in_.setup, in_.scissor, v_.screen[a], v_.screen[b], v_.screen[a], in_.setup->lastPixel, out_);
      return;
    }
    if (!in_.clipping) return;
    ClipVertex ca = v_.clip[a], cb = v_.clip[b];
    if (!ClipLine(ca, cb, oa | ob, in_.space)) return;
    const ScreenVertex flat = FlatColorsOf(a);
    SetupLine(*in_.setup, in_.scissor, Project(ca, in_.space), Project(cb, in_.space), flat, in_.setup->lastPixel,
              out_);
  }

  void Triangle(DWORD a, DWORD b, DWORD c, DWORD provoking) {
    if (!Valid(a) || !Valid(b) || !Valid(c)) return;
    const uint32_t oa = v_.outside[a], ob = v_.outside[b], oc = v_.outside[c];
    if ((oa & ob & oc) != 0) return;
    if ((oa | ob | oc) == 0) {
      SetupTriangle(*in_.setup, in_.scissor, v_.screen[a], v_.screen[b], v_.screen[c], v_.screen[provoking], out_);
      return;
    }
    if (!in_.clipping) return;
    const ClipVertex polygon[3] = {v_.clip[a], v_.clip[b], v_.clip[c]};
    ClipVertex clipped[kMaxClippedVertices];
    const int n = ClipPolygon(polygon, 3, oa | ob | oc, in_.space, clipped);
    const ScreenVertex flat = FlatColorsOf(provoking);
    ScreenVertex projected[kMaxClippedVertices];
    for (int i = 0; i < n; ++i) projected[i] = Project(clipped[i], in_.space);
    for (int i = 1; i + 1 < n; ++i)
      SetupTriangle(*in_.setup, in_.scissor, projected[0], projected[i], projected[i + 1], flat, out_);
  }

 private:
  bool Valid(DWORD vertex) const { return vertex < v_.count; }

  // The provoking vertex may be cut away by clipping: flat colours come
  // from the original.
  ScreenVertex FlatColorsOf(DWORD vertex) const {
    ScreenVertex flat{};
    for (int i = 0; i < kVaryingCount; ++i) flat.v[i] = v_.clip[vertex].v[i];
    return flat;
  }

  const AssemblyInput& in_;
  const FrontEndVertices& v_;
  std::vector<Primitive>& out_;
};

// The vertex of element i: through the indices, or in order.
template <bool kIndexed>
struct Elements {
  const WORD* indices;
  DWORD operator()(DWORD i) const {
    if constexpr (kIndexed) return indices[i];
    return i;
  }
};

template <bool kIndexed>
void PointList(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) build.Point(at(i));
}

template <bool kIndexed>
void LineList(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) build.Line(at(2 * i), at(2 * i + 1));
}

template <bool kIndexed>
void LineStrip(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) build.Line(at(i), at(i + 1));
}

template <bool kIndexed>
void TriangleList(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) build.Triangle(at(3 * i), at(3 * i + 1), at(3 * i + 2), at(3 * i));
}

// Odd triangles swap their first two vertices to keep the winding; the flat
// colour stays with the oldest vertex.
template <bool kIndexed>
void TriangleStrip(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) {
    if (i % 2 == 0)
      build.Triangle(at(i), at(i + 1), at(i + 2), at(i));
    else
      build.Triangle(at(i + 1), at(i), at(i + 2), at(i));
  }
}

template <bool kIndexed>
void TriangleFan(PrimitiveBuilder& build, Elements<kIndexed> at, DWORD first, DWORD last) {
  for (DWORD i = first; i < last; ++i) build.Triangle(at(0), at(i + 1), at(i + 2), at(i + 1));
}

struct PrimitiveTypeRow {
  D3DPRIMITIVETYPE type;
  DWORD vertices;  // of one primitive
  bool strip;      // each primitive after the first takes one new vertex
  void (*indexed)(PrimitiveBuilder&, Elements<true>, DWORD, DWORD);
  void (*inOrder)(PrimitiveBuilder&, Elements<false>, DWORD, DWORD);
};


#define SOFT_PRIMITIVE_TYPE(type, vertices, strip, assemble) \
  { type, vertices, strip, &assemble<true>, &assemble<false> }

// One row per primitive type, in the order of their numbers from 1.
constexpr PrimitiveTypeRow kPrimitiveTypes[] = {
    SOFT_PRIMITIVE_TYPE(D3DPT_POINTLIST, 1, false, PointList),
    SOFT_PRIMITIVE_TYPE(D3DPT_LINELIST, 2, false, LineList),
    SOFT_PRIMITIVE_TYPE(D3DPT_LINESTRIP, 2, true, LineStrip),
    SOFT_PRIMITIVE_TYPE(D3DPT_TRIANGLELIST, 3, false, TriangleList),
    SOFT_PRIMITIVE_TYPE(D3DPT_TRIANGLESTRIP, 3, true, TriangleStrip),
    SOFT_PRIMITIVE_TYPE(D3DPT_TRIANGLEFAN, 3, true, TriangleFan),
};

#undef SOFT_PRIMITIVE_TYPE

constexpr bool RowsFollowTheTypes() {
  for (std::size_t i = 0; i < std::size(kPrimitiveTypes); ++i)
    if (kPrimitiveTypes[i].type != static_cast<D3DPRIMITIVETYPE>(i + 1)) return false;
  return true;
}
static_assert(std::size(kPrimitiveTypes) == 6 && RowsFollowTheTypes());

const PrimitiveTypeRow* FindType(D3DPRIMITIVETYPE type) {
  const auto number = static_cast<std::size_t>(type);
  if (number < 1 || number > std::size(kPrimitiveTypes)) return nullptr;
  return &kPrimitiveTypes[number - 1];
}

}  // namespace

DWORD WholePrimitives(D3DPRIMITIVETYPE type, DWORD elements) {
  const PrimitiveTypeRow* row = FindType(type);
  if (row == nullptr) return 0;
  if (!row->strip) return elements / row->vertices;
  return elements >= row->vertices ? elements - (row->vertices - 1) : 0;
}

void AssemblePrimitives(D3DPRIMITIVETYPE type, const AssemblyInput& input, DWORD first, DWORD last,
                        std::vector<Primitive>& out) {
  const PrimitiveTypeRow* row = FindType(type);
  if (row == nullptr) return;
  PrimitiveBuilder build(input, out);
  if (input.indices != nullptr)
    row->indexed(build, Elements<true>{input.indices}, first, last);
  else
    row->inOrder(build, Elements<false>{nullptr}, first, last);
}

}  // namespace soft::render
