#pragma once
// The few primitives a driver's canvas draws for the tree painter, in window pixels. Shapes
// are filled, colours are 8-bit RGBA blended over what is there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvana {

struct Picture;

struct PaintColor {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
};
struct PaintRect {
  float x = 0, y = 0, w = 0, h = 0;
};
struct PaintPoint {
  float x = 0, y = 0;
};
struct PaintSize {
  float w = 0, h = 0;
};
struct TextStyle {
  int pixelSize = 16;
  bool bold = false;
  float wrapWidth = 0;  // lines break at words to stay within this width
};

class PaintTarget {
 public:
  virtual ~PaintTarget() = default;
  // Fills the whole output (the letterbox around the canvas).
  virtual void clear(PaintColor c) = 0;
  virtual void rect(const PaintRect& r, PaintColor c) = 0;
  // A disc in `r`, or a band when `innerShare` > 0 (the inner radius over the outer), covering
  // `fill` of the turn clockwise from the top.
  virtual void disc(const PaintRect& r, PaintColor c, float fill, float innerShare) = 0;
  // A convex polygon.
  virtual void polygon(const std::vector<PaintPoint>& points, PaintColor c) = 0;
  virtual void roundedBox(const PaintRect& r, PaintColor c, float radius) = 0;
  // A picture with pixels, tinted (multiplied) by `tint`, turned `degrees` counter-clockwise
  // about its centre.
  virtual void picture(const Picture& picture, PaintColor tint, const PaintRect& r, float degrees) = 0;
  // The size a text (UTF-8) takes in `style`; nullopt when it cannot be drawn (no font).
  virtual std::optional<PaintSize> measure(const std::string& text, const TextStyle& style) = 0;
  // Draws a text measured in the same style with its top-left corner at (x, y).
  virtual void text(const std::string& text, const TextStyle& style, PaintColor c, float x, float y) = 0;
};

}  // namespace quorvana
