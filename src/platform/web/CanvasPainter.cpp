/*
 * Forwards each paint call to the page's canvas functions, with colours packed into one integer
 * and rectangles passed as plain floats. Between calls it keeps state just for pictures: the first
 * draw of a pixel buffer hands it to the page under a new id, and later draws reuse that id.
 * endFrame must run once after each drawing, as it ages the pictures and drops the unused ones.
 */
#include "platform/web/CanvasPainter.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/core/Picture.h"

// The page's side of each primitive is in web/quorvana_web.js (QuorvanaCanvas).
extern "C" {
void quorvana_canvas_clear(unsigned rgba);
void quorvana_canvas_rect(float x, float y, float w, float h, unsigned rgba);
void quorvana_canvas_disc(float x, float y, float w, float h, unsigned rgba, float fill, float innerShare);
void quorvana_canvas_polygon(const float* xy, int points, unsigned rgba);
void quorvana_canvas_rounded_box(float x, float y, float w, float h, unsigned rgba, float radius);
void quorvana_canvas_make_picture(int id, const std::uint32_t* pixels, int width, int height);
void quorvana_canvas_drop_picture(int id);
void quorvana_canvas_picture(int id, unsigned rgba, float x, float y, float w, float h, float degrees);
int quorvana_canvas_measure(const char* text, int pixelSize, int bold, float wrapWidth, float* size);
void quorvana_canvas_text(const char* text, int pixelSize, int bold, float wrapWidth, unsigned rgba, float x, float y);
}

namespace quorvana {
namespace {

// Red sits in the top byte and alpha in the lowest: (255, 128, 0, 255) becomes 0xFF8000FF.
// Shifting as unsigned keeps a red of 128 or more out of an int's sign bit.
unsigned packed(PaintColor c) {
  return (static_cast<unsigned>(c.r) << 24) | (static_cast<unsigned>(c.g) << 16) | (static_cast<unsigned>(c.b) << 8) | c.a;
}

}  // namespace

void CanvasPainter::clear(PaintColor c) { quorvana_canvas_clear(packed(c)); }

void CanvasPainter::rect(const PaintRect& r, PaintColor c) { quorvana_canvas_rect(r.x, r.y, r.w, r.h, packed(c)); }

void CanvasPainter::disc(const PaintRect& r, PaintColor c, float fill, float innerShare) {
  quorvana_canvas_disc(r.x, r.y, r.w, r.h, packed(c), fill, innerShare);
}

void CanvasPainter::polygon(const std::vector<PaintPoint>& points, PaintColor c) {
  // Fewer than three points enclose no area, and front() below needs a point to exist.
  if (points.size() < 3) return;
  // The page reads the points as one run of x, y floats, so PaintPoint may hold nothing else.
  static_assert(sizeof(PaintPoint) == 2 * sizeof(float));
  quorvana_canvas_polygon(&points.front().x, static_cast<int>(points.size()), packed(c));
}

void CanvasPainter::roundedBox(const PaintRect& r, PaintColor c, float radius) {
  // Caps the radius at half the shorter side: a 100 by 20 box asked for 16 gets 10.
  quorvana_canvas_rounded_box(r.x, r.y, r.w, r.h, packed(c), std::min({radius, r.w / 2, r.h / 2}));
}

void CanvasPainter::picture(const Picture& picture, PaintColor tint, const PaintRect& r, float degrees) {
  // Keyed by the pixel buffer's address, so pictures sharing pixels share one image. The entry
  // holds the buffer too, or a new one could reuse the address and show the old image. The pixels
  // must not be null.
  const void* key = picture.pixels.get();
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    const int id = nextPictureId_++;
    quorvana_canvas_make_picture(id, picture.pixels->data(), picture.width, picture.height);
    it = pictures_.emplace(key, PictureImage{id, picture.pixels, frame_}).first;
  }
  it->second.lastUsed = frame_;
  quorvana_canvas_picture(it->second.id, packed(tint), r.x, r.y, r.w, r.h, degrees);
}

std::optional<PaintSize> CanvasPainter::measure(const std::string& text, const TextStyle& style) {
  float size[2] = {0, 0};
  if (!quorvana_canvas_measure(text.c_str(), style.pixelSize, style.bold ? 1 : 0, style.wrapWidth, size)) return std::nullopt;
  return PaintSize{size[0], size[1]};
}

void CanvasPainter::text(const std::string& text, const TextStyle& style, PaintColor c, float x, float y) {
  quorvana_canvas_text(text.c_str(), style.pixelSize, style.bold ? 1 : 0, style.wrapWidth, packed(c), x, y);
}

void CanvasPainter::endFrame() {
  // A picture painted anew for every frame leaves its old image here.
  std::erase_if(pictures_, [this](const auto& entry) {
    // A picture drawn in this frame has a difference of 0 and stays. One last drawn in frame 7 is
    // dropped at the end of frame 8.
    if (frame_ - entry.second.lastUsed < 1) return false;
    quorvana_canvas_drop_picture(entry.second.id);
    return true;
  });
  // Counted up after the sweep; before it, the pictures just drawn would look unused.
  ++frame_;
}

}  // namespace quorvana
