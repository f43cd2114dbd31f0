#include "geometry_steps.h"

#include "frame_pixels.h"
#include "raw_call.h"
#include "result_by_value.h"

namespace {

// Its low byte fills results before a call, so a field the library leaves unwritten shows up as A5
// bytes instead of passing for a plausible zero.
constexpr uint32 kFillPattern = 0xA5A5A5A5;
// The triangles' corners and the inverse projection in world_vertex are laid out for this size;
// scene_window checks that the window has it.
constexpr uint32 kSceneWidth = 640;
constexpr uint32 kSceneHeight = 480;

// Engine vertex format 0x009: position and diffuse. Without normals the
// library draws it unlit, in its vertex colour.
constexpr uint32 kWorldVertexFormat = 0x009;
struct WorldVertex {
  float x;
  float y;
  float z;
  uint32 diffuse;
};
static_assert(sizeof(WorldVertex) == 16);

constexpr uint32 kNoSpecialUse = 0;
constexpr uint32 kWriteOnlyUse = 1;
constexpr int kDrawTestQuadSlot = 172;

// The camera at the origin looks along the engine's x axis (y to the left,
// z up); the transformed triangles lie at this distance.
constexpr float kCameraPosition[3] = {0, 0, 0};
constexpr float kZoom = 0.5f;
constexpr float kSceneDistance = 10;
constexpr float kNearPlane = 1;
constexpr float kFarPlane = 400;
constexpr FrameCamera kCamera{kSceneWidth, kSceneHeight, kZoom};

// Flat-coloured triangles, clockwise on the screen (the library culls
// counter-clockwise ones), clear of each other and of the test quad.
constexpr DrawnTriangle kScreenFromMemory{"pre-transformed triangle, DrawIndexedVertices",
                                          {{40, 40}, {200, 40}, {40, 200}},
                                          {0xFFFF4000, 0xFFFF4000, 0xFFFF4000}};
constexpr DrawnTriangle kScreenFromBuffer{"pre-transformed triangle, DrawIndexedVertexBuffer",
                                          {{240, 40}, {400, 40}, {240, 200}},
                                          {0xFF00C060, 0xFF00C060, 0xFF00C060}};
// The corners are screen positions here too; world_vertices turns them into world points, and
// check_drawn_frame compares against these same corners.
constexpr DrawnTriangle kWorldFromMemory{"transformed triangle, DrawIndexedVertices",
                                         {{40, 260}, {200, 260}, {40, 420}},
                                         {0xFF4060FF, 0xFF4060FF, 0xFF4060FF}};
constexpr DrawnTriangle kWorldFromBuffer{"transformed triangle, DrawIndexedVertexBuffer",
                                         {{240, 260}, {400, 260}, {240, 420}},
                                         {0xFFFFE020, 0xFFFFE020, 0xFFFFE020}};
// The library's test quad: corners white, red, green and blue, drawn as
// the triangles (0, 1, 2) and (2, 1, 3).
constexpr DrawnTriangle kTestQuadUpperLeft{
    "DrawTestQuad, upper-left half", {{0, 0}, {20, 0}, {0, 20}}, {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}};
// Shares the diagonal from (0, 20) to (20, 0) with the other half. Pixels within 1.5 of it are
// edge pixels for both, so neither half judges them.
constexpr DrawnTriangle kTestQuadLowerRight{
    "DrawTestQuad, lower-right half", {{0, 20}, {20, 0}, {20, 20}}, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF}};

float absolute(float value) { return value < 0 ? -value : value; }

// The projection the library builds: x scaled by 2 zoom, y by 2 zoom times
// the viewport's aspect, depth in [0, 1] between the near and far planes.
// Engine axes become the camera's: x right = -y, y up = z, z forward = x.
struct Projected {
  // ProjectPoints receives the address of x and writes the record from there, so the order of
  // these four floats matters.
  float x;
  float y;
  float z;
  float rhw;
};

// For the point (10, -5, 2.5) and a 320x240 viewport at x 100, y 50: right 5, up 2.5, forward 10.
// x is 100 + 160 * 1.5 = 340, and y is 50 + 120 * (1 - 2.5 * 1.333 / 10) = 130. The point must lie
// in front of the camera, as forward is a divisor.
Projected expected_projection(const float (&point)[3], const ViewportDesc& viewport) {
  const float right = -point[1];
  const float up = point[2];
  const float forward = point[0];
  const float width = static_cast<float>(viewport.width);
  const float height = static_cast<float>(viewport.height);
  const float scaleX = 2 * kZoom;
  const float scaleY = 2 * kZoom * width / height;
  // Stretches the depth so that the near plane gives 0 and the far plane 1: at forward 400, 400 /
  // 399 * (1 - 1 / 400) = 1.
  const float depthScale = viewport.farPlane / (viewport.farPlane - kNearPlane);
  return Projected{static_cast<float>(viewport.x) + width / 2 * (1 + right * scaleX / forward),
                   static_cast<float>(viewport.y) + height / 2 * (1 - up * scaleY / forward),
                   depthScale * (1 - kNearPlane / forward), 1 / forward};
}

// The triangle's corners as world points at kSceneDistance that the camera
// of the frame shows where the triangle lies on the screen.
void world_vertices(const DrawnTriangle& t, WorldVertex (&out)[3]) {
  for (int i = 0; i < 3; ++i) {
    float point[3];
    world_point(kCamera, t.corners[i].x, t.corners[i].y, kSceneDistance, point);
    out[i] = WorldVertex{point[0], point[1], point[2], t.colours[i]};
  }
}

Line& describe(Line& line, const VertexBufferDesc& desc) {
  return line.text("user ")
      .hex(desc.userData)
      .text(" usage ")
      .unsigned_number(desc.usage)
      .text(" count ")
      .unsigned_number(desc.vertexCount)
      .text(" vertices ")
      .pointer(desc.vertices)
      .text(" format ")
      .hex(desc.vertexFormat);
}

// The vertices' address is compared too, so for a locked buffer the caller first copies the
// address it got into the expected description.
bool same_desc(const VertexBufferDesc& a, const VertexBufferDesc& b) {
  return a.userData == b.userData && a.usage == b.usage && a.vertexCount == b.vertexCount && a.vertices == b.vertices &&
         a.vertexFormat == b.vertexFormat;
}

// The default arguments are evaluated where the function is called, so a check is reported at the
// caller's line and not at one in here.
void check_desc(Report& report, const char* what, const VertexBufferDesc& got, const VertexBufferDesc& expected,
                const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  Line text = Line().text(what).text(": ");
  describe(text, got);
  // The expected values are added only on a mismatch, which keeps passing lines short.
  if (!same_desc(got, expected)) describe(text.text(", expected "), expected);
  report.check(same_desc(got, expected), text, file, line);
}

bool vertex_buffer_desc_contract(Report& report, CGFXDevice* device, const VertexBufferRecord* record,
                                 const VertexBufferDesc& expected) {
  return check_result_by_value(report, device, {75, "GetVertexBufferDesc", same_desc, describe}, record, expected);
}

uint32 bytes_equal(const void* a, const void* b, uint32 size) {
  const byte* x = static_cast<const byte*>(a);
  const byte* y = static_cast<const byte*>(b);
  uint32 equal = 0;
  // Each comparison adds 0 or 1. A count, unlike a plain yes or no, lets the report show how much
  // of the buffer was right.
  for (uint32 i = 0; i < size; ++i) equal += x[i] == y[i];
  return equal;
}

// One check that the locked vertices hold the bytes, with how many do.
void check_bytes(Report& report, const char* what, const void* vertices, const void* expected, uint32 size,
                 const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  const uint32 equal = bytes_equal(vertices, expected, size);
  report.check(equal == size,
               Line().text(what).text(": ").unsigned_number(equal).text(" of ").unsigned_number(size).text(" bytes"),
               file, line);
}

uint32 zero_bytes(const void* data, uint32 size) {
  const byte* bytes = static_cast<const byte*>(data);
  uint32 zeros = 0;
  for (uint32 i = 0; i < size; ++i) zeros += bytes[i] == 0;
  return zeros;
}

// An ordinary lock of a buffer: the description with the vertices'
// address, the same in the record while locked; after the unlock the
// address is gone again. Answers the locked vertices, or null.
void* lock_and_describe(Report& report, CGFXDevice* device, VertexBufferRecord* record, const VertexBufferDesc& created,
                        const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  VertexBufferDesc out;
  __builtin_memset(&out, kFillPattern & 0xFF, sizeof out);
  const bool locked = device->LockVertexBuffer(record, &out);
  // Read while the lock is still held, because the unlock clears the address again.
  const VertexBufferDesc inRecord = device->GetVertexBufferDesc(record);
  VertexBufferDesc expected = created;
  // The address cannot be known beforehand, so the one returned is taken as expected. That alone
  // would let null pass, which is why the check tests for null separately.
  expected.vertices = out.vertices;
  Line what = Line().text("LockVertexBuffer answers ").text(locked ? "true" : "false").text(": ");
  describe(what, out).text("; the record's description alike");
  report.check(locked && out.vertices != nullptr && same_desc(out, expected) && same_desc(inRecord, expected), what,
               file, line);
  // Can be null even after a successful lock, so callers test the pointer before they touch the
  // vertices.
  return locked ? out.vertices : nullptr;
}

void unlock_and_describe(Report& report, CGFXDevice* device, VertexBufferRecord* record,
                         const VertexBufferDesc& created, const char* file = __builtin_FILE(),
                         uint32 line = __builtin_LINE()) {
  const bool unlocked = device->UnlockVertexBuffer(record);
  const VertexBufferDesc after = device->GetVertexBufferDesc(record);
  Line what = Line().text("UnlockVertexBuffer answers ").text(unlocked ? "true" : "false").text(": ");
  describe(what, after);
  // The created description has null vertices, so this one comparison also shows that the address
  // was cleared.
  report.check(unlocked && same_desc(after, created), what, file, line);
}

void destroy_buffer(Report& report, CGFXDevice* device, VertexBufferRecord* record, const char* name) {
  report.check(device->DestroyVertexBuffer(record),
               Line().text("DestroyVertexBuffer(").text(name).text(") answers true"));
}

Line& describe(Line& line, const ViewportDesc& v) {
  line.text("y ")
      .unsigned_number(v.y)
      .text(" x ")
      .unsigned_number(v.x)
      .text(" ")
      .unsigned_number(v.width)
      .text("x")
      .unsigned_number(v.height)
      .text(" carried");
  for (float value : v.carried) line.text(" ").decimal(value, 2);
  return line.text(" z ")
      .decimal(v.minZ, 2)
      .text("..")
      .decimal(v.maxZ, 2)
      .text(" near ")
      .decimal(v.nearPlane, 2)
      .text(" far ")
      .decimal(v.farPlane, 2);
}

bool same_viewport(const ViewportDesc& a, const ViewportDesc& b) {
  for (int i = 0; i < 4; ++i) {
    // Exact comparison is meant: the device hands these floats back as they were stored, with no
    // arithmetic that could round them.
    if (a.carried[i] != b.carried[i]) return false;
  }
  return a.y == b.y && a.x == b.x && a.width == b.width && a.height == b.height && a.minZ == b.minZ &&
         a.maxZ == b.maxZ && a.nearPlane == b.nearPlane && a.farPlane == b.farPlane;
}

// Sets the viewport and reads it back: answers whether both went as expected.
bool set_viewport(Report& report, CGFXDevice* device, const char* what, const ViewportDesc& asked,
                  const ViewportDesc& expected, const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  const bool set = device->SetViewport(&asked);
  ViewportDesc got;
  __builtin_memset(&got, kFillPattern & 0xFF, sizeof got);
  // Read back even when the set failed, so the report shows which viewport is in force.
  const bool read = device->GetViewport(&got);
  Line text = Line().text("SetViewport(").text(what).text(") answers ").text(set ? "true" : "false");
  describe(text.text("; GetViewport: "), got);
  if (!same_viewport(got, expected)) describe(text.text(", expected "), expected);
  return report.check(set && read && same_viewport(got, expected), text, file, line);
}

// The first two values are y and x, in that order.
constexpr ViewportDesc kFullViewport{0, 0, kSceneWidth, kSceneHeight, {0, 0, 0, 0}, 0, 1, kNearPlane, kFarPlane};

// Engine forward becomes Direct3D z, engine left Direct3D -x, engine up
// Direct3D y.
bool view_at_origin(const D3DMATRIX& view) {
  // Each row is where one engine axis goes: forward to z, left to -x, up to y. The last row is the
  // translation, zero for a camera at the origin.
  const float expected[16] = {0, 0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    // The tolerance leaves room for rounding in a matrix computed from rotation angles.
    if (absolute(view.m[i] - expected[i]) > 1e-6f) return false;
  }
  return true;
}

// 16 bytes, of which 12 are the position. A library that stepped by 12 would read the padding mark
// as the second point's first coordinate.
struct SourcePoint {
  float position[3];
  float padding;
};

// 20 bytes, of which 16 are the result; writing past the result would destroy the mark in the
// padding.
struct ProjectedRecord {
  Projected point;
  float padding;
};

// A whole number this small is exact in a float, so the mark can be compared with ==.
constexpr float kPaddingMark = -12345.0f;
// Differs from every expected value by more than the tolerances, so a record the library skips
// fails its check.
constexpr float kUnwritten = -1.0f;
// The report text in check_projected states both tolerances in words and has to change with them.
constexpr float kPixelTolerance = 0.5f;
constexpr float kDepthTolerance = 1e-3f;

void check_projected(Report& report, const char* what, const ProjectedRecord& got, const Projected& expected,
                     const char* file = __builtin_FILE(), uint32 line = __builtin_LINE()) {
  const Projected& p = got.point;
  const bool close = absolute(p.x - expected.x) <= kPixelTolerance && absolute(p.y - expected.y) <= kPixelTolerance &&
                     absolute(p.z - expected.z) <= kDepthTolerance && absolute(p.rhw - expected.rhw) <= kDepthTolerance;
  report.check(close && got.padding == kPaddingMark,
               Line()
                   .text(what)
                   .text(": (")
                   .decimal(p.x, 3)
                   .text(", ")
                   .decimal(p.y, 3)
                   .text(") z ")
                   .decimal(p.z, 5)
                   .text(" rhw ")
                   .decimal(p.rhw, 5)
                   .text(", expected (")
                   .decimal(expected.x, 3)
                   .text(", ")
                   .decimal(expected.y, 3)
                   .text(") z ")
                   .decimal(expected.z, 5)
                   .text(" rhw ")
                   .decimal(expected.rhw, 5)
                   .text(" within 0.5 pixel and 0.001; the padding after it ")
                   .text(got.padding == kPaddingMark ? "untouched" : "written"),
               file, line);
}

bool scene_window(Session& session) {
  // Taken as differences, since the rectangle is in screen coordinates and its corner depends on
  // where the window stands.
  const RECT client = client_area_on_screen(session.window);
  return session.report.check(client.right - client.left == static_cast<int32>(kSceneWidth) &&
                                  client.bottom - client.top == static_cast<int32>(kSceneHeight),
                              Line().text("the window's client area is the scene's 640x480"));
}

}  // namespace

bool vertex_buffers(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;

  ScreenVertex data[3];
  screen_vertices(kScreenFromBuffer, data);
  const VertexBufferDesc withData{0x600DF00D, kNoSpecialUse, 3, nullptr, kScreenVertexFormat};
  VertexBufferRecord* filled = device->CreateVertexBufferWithData(&withData, data);
  Line created = Line().text("CreateVertexBufferWithData(");
  describe(created, withData).text(") = ").pointer(filled);
  if (report.check(filled != nullptr, created)) {
    if (!vertex_buffer_desc_contract(report, device, filled, withData)) return false;
    check_desc(report, "GetVertexBufferDesc by value gives the description as given",
               device->GetVertexBufferDesc(filled), withData);
    const void* vertices = lock_and_describe(report, device, filled, withData);
    if (vertices != nullptr) {
      check_bytes(report, "the locked buffer holds the data it was made with", vertices, data, sizeof data);
    }
    unlock_and_describe(report, device, filled, withData);
    destroy_buffer(report, device, filled, "with data");
  }

  WorldVertex written[3];
  world_vertices(kWorldFromBuffer, written);
  const VertexBufferDesc empty{7, kWriteOnlyUse, 3, nullptr, kWorldVertexFormat};
  VertexBufferRecord* buffer = device->CreateEmptyVertexBuffer(&empty, 0);
  Line made = Line().text("CreateEmptyVertexBuffer(");
  describe(made, empty).text(", not in system memory) = ").pointer(buffer);
  if (!report.check(buffer != nullptr, made)) return true;
  check_desc(report, "GetVertexBufferDesc of the empty buffer", device->GetVertexBufferDesc(buffer), empty);

  // On the transform-and-lighting device the engine's locks reach a zeroed
  // copy that the unlock uploads.
  void* vertices = lock_and_describe(report, device, buffer, empty);
  if (vertices != nullptr) {
    const uint32 zeros = zero_bytes(vertices, sizeof written);
    report.check(zeros == sizeof written, Line()
                                              .text("the empty buffer reads as zeros: ")
                                              .unsigned_number(zeros)
                                              .text(" of ")
                                              .unsigned_number(sizeof written)
                                              .text(" bytes"));
    __builtin_memcpy(vertices, written, sizeof written);
  }
  unlock_and_describe(report, device, buffer, empty);
  vertices = lock_and_describe(report, device, buffer, empty);
  if (vertices != nullptr) {
    check_bytes(report, "locked again it holds what was written", vertices, written, sizeof written);
  }
  unlock_and_describe(report, device, buffer, empty);

  VertexBufferDesc direct;
  __builtin_memset(&direct, kFillPattern & 0xFF, sizeof direct);
  const bool lockedDirect = device->LockVertexBufferWriteOnly(buffer, &direct, 1, 0);
  VertexBufferDesc expected = empty;
  expected.vertices = direct.vertices;
  Line what = Line().text("LockVertexBufferWriteOnly(no overwrite) answers ").text(lockedDirect ? "true" : "false");
  describe(what.text(": "), direct);
  report.check(lockedDirect && direct.vertices != nullptr && same_desc(direct, expected) &&
                   same_desc(device->GetVertexBufferDesc(buffer), expected),
               what);
  WorldVertex rewritten[3];
  world_vertices(kWorldFromMemory, rewritten);
  if (lockedDirect && direct.vertices != nullptr) __builtin_memcpy(direct.vertices, rewritten, sizeof rewritten);
  unlock_and_describe(report, device, buffer, empty);
  // The buffer's copy takes what the write-only lock wrote before an
  // ordinary lock hands it out.
  vertices = lock_and_describe(report, device, buffer, empty);
  if (vertices != nullptr) {
    check_bytes(report, "locked again it holds what the write-only lock wrote", vertices, rewritten, sizeof rewritten);
  }
  unlock_and_describe(report, device, buffer, empty);
  destroy_buffer(report, device, buffer, "empty");
  return true;
}

bool viewport_camera_and_projection(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  if (!scene_window(session)) return true;

  // Must come before the first SetViewport of this step, or it would no longer show the viewport
  // left by start-up.
  ViewportDesc atStart;
  __builtin_memset(&atStart, kFillPattern & 0xFF, sizeof atStart);
  const bool read = device->GetViewport(&atStart);
  Line start = Line().text("GetViewport after start-up answers ").text(read ? "true" : "false").text(": ");
  describe(start, atStart);
  report.check(read && same_viewport(atStart, kFullViewport), start);

  ViewportDesc outside = kFullViewport;
  outside.x = 1000;
  outside.width = 100;
  ViewportDesc clamped = outside;
  // x 1000 lies beyond the 640 columns, and the expected answer is the last two of them: x 638,
  // width 2. y and height are already in range and stay.
  clamped.x = kSceneWidth - 2;
  clamped.width = 2;
  set_viewport(report, device, "x 1000, width 100: clamped to the render rectangle", outside, clamped);

  // y is 50 and x is 100. An unequal pair, and four different carried values, would reveal fields
  // that were swapped.
  const ViewportDesc part{50, 100, 320, 240, {0.25f, 0.5f, 0.75f, 1.0f}, 0, 1, kNearPlane, kFarPlane};
  // The projections below are computed for this viewport, so without it they would fail for the
  // wrong reason. The full window is restored before leaving.
  if (!set_viewport(report, device, "320x240 at (100, 50)", part, part)) {
    set_viewport(report, device, "the full window again", kFullViewport, kFullViewport);
    return true;
  }

  report.check(device->SetCamera(kCameraPosition, 0, 0, 0, kZoom),
               Line().text("SetCamera(origin, no rotation, zoom 0.5) answers true"));
  // Checked ahead of the projections, so a wrong camera can be told from a wrong projection.
  report.check(view_at_origin(*device->GetViewTransform()),
               Line().text("the view transform maps engine forward, left, up to Direct3D z, -x, y"));

  // Strides wider than the records, with a mark in the gap the library
  // must step over.
  const SourcePoint points[] = {{{kSceneDistance, 0, 0}, kPaddingMark}, {{kSceneDistance, -5, 2.5f}, kPaddingMark}};
  ProjectedRecord projected[2];
  for (ProjectedRecord& record : projected) {
    // Both records are prepared before the call, so the check can tell a written result from an
    // untouched one and see whether the padding was kept.
    record.point = Projected{kUnwritten, kUnwritten, kUnwritten, kUnwritten};
    record.padding = kPaddingMark;
  }
  const bool answered =
      device->ProjectPoints(points[0].position, sizeof(SourcePoint), &projected[0].point.x, sizeof(ProjectedRecord), 2);
  // The answer says nothing about success here, so the records themselves are checked next.
  report.check(!answered, Line().text("ProjectPoints answers false, as it always does"));
  // The centre is 100 + 320 / 2 = 260 across and 50 + 240 / 2 = 170 down.
  check_projected(report, "a point straight ahead lands at the viewport's centre (260, 170)", projected[0],
                  expected_projection(points[0].position, part));
  check_projected(report, "a point 5 to the right and 2.5 up", projected[1],
                  expected_projection(points[1].position, part));

  // Restored on this path too: a frame drawn later expects its corners in the full 640x480.
  set_viewport(report, device, "the full window again", kFullViewport, kFullViewport);
  return true;
}

bool drawn_frame_read_back(Session& session) {
  Report& report = session.report;
  CGFXDevice* device = session.device;
  if (!scene_window(session)) return true;
  report.check(device->SetCamera(kCameraPosition, 0, 0, 0, kZoom),
               Line().text("SetCamera(origin, no rotation, zoom 0.5) answers true"));

  ScreenVertex screenData[3];
  screen_vertices(kScreenFromBuffer, screenData);
  const VertexBufferDesc screenDesc{0, kNoSpecialUse, 3, nullptr, kScreenVertexFormat};
  VertexBufferRecord* screenBuffer = device->CreateVertexBufferWithData(&screenDesc, screenData);
  const VertexBufferDesc worldDesc{0, kWriteOnlyUse, 3, nullptr, kWorldVertexFormat};
  VertexBufferRecord* worldBuffer = device->CreateEmptyVertexBuffer(&worldDesc, 0);
  if (!report.check(
          screenBuffer != nullptr && worldBuffer != nullptr,
          Line().text("vertex buffers for the frame: ").pointer(screenBuffer).text(", ").pointer(worldBuffer))) {
    if (screenBuffer != nullptr) destroy_buffer(report, device, screenBuffer, "pre-transformed");
    if (worldBuffer != nullptr) destroy_buffer(report, device, worldBuffer, "transformed");
    return true;
  }
  // Written past the buffer's copy, straight into the Direct3D buffer: the
  // frame shows whether it got there.
  WorldVertex worldData[3];
  world_vertices(kWorldFromBuffer, worldData);
  VertexBufferDesc direct;
  const bool lockedDirect = device->LockVertexBufferWriteOnly(worldBuffer, &direct, 0, 1);
  if (lockedDirect) __builtin_memcpy(direct.vertices, worldData, sizeof worldData);
  const bool unlocked = device->UnlockVertexBuffer(worldBuffer);
  report.check(lockedDirect && unlocked,
               Line().text("the transformed buffer written through LockVertexBufferWriteOnly(discard)"));

  ScreenVertex screenVertices[3];
  screen_vertices(kScreenFromMemory, screenVertices);
  WorldVertex worldVertices[3];
  world_vertices(kWorldFromMemory, worldVertices);

  report.check(device->BeginFrame(), Line().text("BeginFrame answers true"));
  report.check(device->ClearFrame(), Line().text("ClearFrame answers true"));
  report.check(draw_triangle_list(device, kScreenVertexFormat, screenVertices, 3),
               Line().text("DrawIndexedVertices(triangle list, 0x01A, 3 vertices, 3 indices) answers true"));
  report.check(
      device->DrawIndexedVertexBuffer(kTriangleList, screenBuffer, kListIndices, 3, -1, -1, 0),
      Line().text("DrawIndexedVertexBuffer(triangle list, start -1, count -1: the whole buffer) answers true"));
  report.check(draw_triangle_list(device, kWorldVertexFormat, worldVertices, 3),
               Line().text("DrawIndexedVertices(triangle list, 0x009, 3 vertices, 3 indices) answers true"));
  report.check(device->DrawIndexedVertexBuffer(kTriangleList, worldBuffer, kListIndices, 3, 0, 3, 0),
               Line().text("DrawIndexedVertexBuffer(triangle list, start 0, count 3) answers true"));
  report.check(device->EndFrame(), Line().text("EndFrame answers true"));

  // The engine's table ends at 171; the library's own slot after it draws
  // the quad in a scene of its own, so it comes after EndFrame.
  RawCall quad{virtual_slot(device, kDrawTestQuadSlot), device, nullptr, 0, 0, 0};
  raw_call(&quad);
  report.check(quad.bytesPopped == 0, Line()
                                          .text("DrawTestQuad (slot 172) returned; callee removed ")
                                          .unsigned_number(quad.bytesPopped)
                                          .text(" bytes"));

  {
    const LockedBackBuffer backBuffer(report, device);
    const DrawnTriangle drawn[] = {kScreenFromMemory, kScreenFromBuffer,  kWorldFromMemory,
                                   kWorldFromBuffer,  kTestQuadUpperLeft, kTestQuadLowerRight};
    if (backBuffer.locked()) check_drawn_frame(report, backBuffer.frame(), drawn, sizeof drawn / sizeof drawn[0]);
  }
  present_frame(report, device);

  destroy_buffer(report, device, screenBuffer, "pre-transformed");
  destroy_buffer(report, device, worldBuffer, "transformed");
  return true;
}
