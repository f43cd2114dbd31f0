#include "frame_pixels.h"

#include "host_window.h"
#include "texture_pixels.h"

namespace {

constexpr float kEdgeMargin = 1.5f;
constexpr uint32 kMaxTriangles = 8;

struct Rgb {
  uint32 red;
  uint32 green;
  uint32 blue;
};

// The channel's value scaled to 0..255.
uint32 channel_byte(uint32 pixel, uint32 mask) {
  // A format without this channel reads as 0, and the division below never sees a zero divisor.
  if (mask == 0) return 0;
  const uint32 value = (pixel & mask) >> channel_shift(mask);
  const uint32 largest = mask >> channel_shift(mask);
  // Adding half the divisor rounds to nearest: 16 in a 5-bit channel gives (4080 + 15) / 31 = 132.
  return (value * 255 + largest / 2) / largest;
}

Rgb pixel_rgb(const TextureDesc& locked, uint32 pixel) {
  return Rgb{channel_byte(pixel, locked.redMask), channel_byte(pixel, locked.greenMask),
             channel_byte(pixel, locked.blueMask)};
}

Rgb colour_rgb(uint32 colour) { return Rgb{(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}; }

// Subtracts the smaller from the larger, because an unsigned difference below 0 would wrap.
uint32 distance(uint32 a, uint32 b) { return a > b ? a - b : b - a; }

bool within_tolerance(const Rgb& got, const Rgb& expected) {
  return distance(got.red, expected.red) <= kDrawnColourTolerance &&
         distance(got.green, expected.green) <= kDrawnColourTolerance &&
         distance(got.blue, expected.blue) <= kDrawnColourTolerance;
}

Line& describe(Line& line, const Rgb& rgb) {
  return line.text("(")
      .unsigned_number(rgb.red)
      .text(",")
      .unsigned_number(rgb.green)
      .text(",")
      .unsigned_number(rgb.blue)
      .text(")");
}

// Twice the signed area of (a, b, p): positive on one side of the line ab.
float edge_function(const ScreenPoint& a, const ScreenPoint& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

enum class Place { Inside, Edge, Outside };

// Where the pixel centre lies, and its barycentric weights when inside.
// Distances are compared squared: e is the edge function, |ab| the edge's
// length, and e / |ab| the distance from the edge's line.
Place place_of(const DrawnTriangle& t, float x, float y, float weights[3]) {
  const ScreenPoint* c = t.corners;
  // The weights are divided by this, so the three corners must not lie on one line.
  const float area = edge_function(c[0], c[1], c[2].x, c[2].y);
  // Makes e positive on the inner side for either winding.
  const float side = area > 0 ? 1.0f : -1.0f;
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    // Edge i is the one opposite corner i, which makes its edge function over the area the weight
    // of corner i.
    const ScreenPoint& a = c[(i + 1) % 3];
    const ScreenPoint& b = c[(i + 2) % 3];
    const float e = side * edge_function(a, b, x, y);
    const float length2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
    // Squaring avoids a root but loses the sign, so e is tested separately. For an edge 160 long,
    // e must reach 1.5 * 160 = 240.
    const bool beyondMargin = e * e >= kEdgeMargin * kEdgeMargin * length2;
    // Leaves the remaining weights unset; callers may read them only for Inside.
    if (e < 0 && beyondMargin) return Place::Outside;
    if (e < 0 || !beyondMargin) inside = false;
    // Uses the unflipped edge function: it and the area change sign together, so the weight is
    // positive inside for both windings.
    weights[i] = edge_function(a, b, x, y) / area;
  }
  return inside ? Place::Inside : Place::Edge;
}

Rgb interpolated(const DrawnTriangle& t, const float weights[3]) {
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const Rgb corner = colour_rgb(t.colours[i]);
    sum[0] += weights[i] * static_cast<float>(corner.red);
    sum[1] += weights[i] * static_cast<float>(corner.green);
    sum[2] += weights[i] * static_cast<float>(corner.blue);
  }
  // Adding 0.5 makes the cast round to nearest; with weights from an Inside pixel no sum is
  // negative.
  return Rgb{static_cast<uint32>(sum[0] + 0.5f), static_cast<uint32>(sum[1] + 0.5f),
             static_cast<uint32>(sum[2] + 0.5f)};
}

struct Tally {
  uint32 checked = 0;
  uint32 differing = 0;
  uint32 firstX = 0;
  uint32 firstY = 0;
  Rgb firstGot{};
  Rgb firstExpected{};

  uint32 largest = 0;

  void count(uint32 x, uint32 y, const Rgb& got, const Rgb& expected) {
    ++checked;
    const uint32 channels[] = {distance(got.red, expected.red), distance(got.green, expected.green),
                               distance(got.blue, expected.blue)};
    // Taken before the tolerance test, so the report also shows how near a passing frame came to
    // the limit.
    for (uint32 difference : channels) largest = difference > largest ? difference : largest;
    if (within_tolerance(got, expected)) return;
    // Only the first differing pixel is kept, in row order from the top.
    if (differing++ == 0) {
      firstX = x;
      firstY = y;
      firstGot = got;
      firstExpected = expected;
    }
  }

  Line& describe_into(Line& line) const {
    line.unsigned_number(checked)
        .text(" pixels checked, ")
        .unsigned_number(differing)
        .text(" differ by more than 16 (largest channel difference ")
        .unsigned_number(largest)
        .text(")");
    if (differing == 0) return line;
    line.text(", first (").unsigned_number(firstX).text(",").unsigned_number(firstY).text(") ");
    describe(line, firstGot).text(", expected ");
    return describe(line, firstExpected);
  }
};

}  // namespace

void screen_vertices(const DrawnTriangle& t, ScreenVertex (&out)[3]) {
  for (int i = 0; i < 3; ++i) out[i] = ScreenVertex{t.corners[i].x, t.corners[i].y, 0.5f, 1.0f, t.colours[i], 0};
}

void check_drawn_frame(Report& report, const TextureDesc& locked, const DrawnTriangle* triangles, uint32 count,
                       const char* file, uint32 line) {
  // The tallies below are a fixed array, so a larger count has to be turned away before the loop.
  if (count > kMaxTriangles) {
    report.check(false, Line().text("at most 8 triangles can be checked, not ").unsigned_number(count), file, line);
    return;
  }
  Tally inside[kMaxTriangles];
  Tally background;
  const Rgb black{0, 0, 0};
  for (uint32 y = 0; y < locked.height; ++y) {
    for (uint32 x = 0; x < locked.width; ++x) {
      // Direct3D puts a pixel's centre at its integer coordinates.
      const float centreX = static_cast<float>(x);
      const float centreY = static_cast<float>(y);
      const Rgb got = pixel_rgb(locked, read_pixel(locked, x, y));
      bool outsideAll = true;
      for (uint32 i = 0; i < count; ++i) {
        float weights[3];
        const Place place = place_of(triangles[i], centreX, centreY, weights);
        if (place == Place::Inside) inside[i].count(x, y, got, interpolated(triangles[i], weights));
        // An Edge pixel clears this without being counted, so it is checked neither for the
        // triangle's colour nor for black.
        if (place != Place::Outside) outsideAll = false;
      }
      if (outsideAll) background.count(x, y, got, black);
    }
  }

  for (uint32 i = 0; i < count; ++i) {
    const DrawnTriangle& t = triangles[i];
    const float centreX = (t.corners[0].x + t.corners[1].x + t.corners[2].x) / 3;
    const float centreY = (t.corners[0].y + t.corners[1].y + t.corners[2].y) / 3;
    // The pixel at the centroid is shown for the reader and does not affect the result. Corners
    // (40,40), (200,40), (40,200) give pixel (93,93).
    const uint32 sampleX = static_cast<uint32>(centreX);
    const uint32 sampleY = static_cast<uint32>(centreY);
    Line what = Line().text(t.name).text(": ");
    inside[i].describe_into(what).text("; pixel (").unsigned_number(sampleX).text(",").unsigned_number(sampleY);
    describe(what.text(") "), pixel_rgb(locked, read_pixel(locked, sampleX, sampleY)));
    // Requiring a checked pixel keeps a triangle too thin to have an inside from passing unseen.
    report.check(inside[i].checked > 0 && inside[i].differing == 0, what, file, line);
  }
  Line rest = Line().text("outside the triangles, black: ");
  report.check(background.checked > 0 && background.differing == 0, background.describe_into(rest), file, line);
}

bool copy_frame(const TextureDesc& locked, FrameCopy& out) {
  if (locked.width * locked.height > kMaxFramePixels) return false;
  out.width = locked.width;
  out.height = locked.height;
  for (uint32 y = 0; y < locked.height; ++y) {
    for (uint32 x = 0; x < locked.width; ++x) {
      const Rgb rgb = pixel_rgb(locked, read_pixel(locked, x, y));
      out.rgb[y * locked.width + x] = (rgb.red << 16) | (rgb.green << 8) | rgb.blue;
    }
  }
  return true;
}

uint32 largest_difference(const FrameCopy& a, const FrameCopy& b, const FrameRegion* region) {
  const uint32 width = a.width < b.width ? a.width : b.width;
  const uint32 height = a.height < b.height ? a.height : b.height;
  const FrameRegion whole{"", 0, 0, width, height};
  const FrameRegion& r = region != nullptr ? *region : whole;
  uint32 largest = 0;
  for (uint32 y = r.top; y < r.bottom && y < height; ++y) {
    for (uint32 x = r.left; x < r.right && x < width; ++x) {
      const uint32 pa = a.rgb[y * a.width + x], pb = b.rgb[y * b.width + x];
      for (uint32 shift = 0; shift <= 16; shift += 8) {
        const uint32 difference = distance((pa >> shift) & 0xFF, (pb >> shift) & 0xFF);
        largest = difference > largest ? difference : largest;
      }
    }
  }
  return largest;
}

bool draw_triangle_list(CGFXDevice* device, uint32 vertexFormat, const void* vertices, uint32 count) {
  constexpr uint32 kMostVertices = sizeof kListIndices / sizeof kListIndices[0];
  if (count > kMostVertices) return false;
  return device->DrawIndexedVertices(kTriangleList, vertexFormat, vertices, count, kListIndices, count, 0);
}

void world_point(const FrameCamera& camera, float screenX, float screenY, float distance, float (&out)[3]) {
  const float halfWidth = camera.width / 2;
  const float halfHeight = camera.height / 2;
  const float scaleX = 2 * camera.zoom;
  const float scaleY = 2 * camera.zoom * camera.width / camera.height;
  const float right = (screenX - halfWidth) / halfWidth * distance / scaleX;
  const float up = (halfHeight - screenY) / halfHeight * distance / scaleY;
  out[0] = distance;
  out[1] = -right;
  out[2] = up;
}

LockedBackBuffer::LockedBackBuffer(Report& report, CGFXDevice* device, const char* file, uint32 line)
    : device_(device), record_(device->GetBackBufferTexture()) {
  locked_ = record_ != nullptr && device_->LockTexture(record_);
  if (locked_) frame_ = device_->GetTextureDesc(record_);
  report.check(locked_, Line().text("GetBackBufferTexture ").pointer(record_).text(" locked to read the frame"), file,
               line);
}

LockedBackBuffer::~LockedBackBuffer() {
  if (locked_) device_->UnlockTexture(record_);
}

void present_frame(Report& report, CGFXDevice* device, const char* file, uint32 line) {
  report.check(device->Present(), Line().text("Present answers true"), file, line);
  pump_messages();
}
