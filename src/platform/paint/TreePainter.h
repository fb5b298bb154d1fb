#pragma once
// Draws a world's object tree on a driver's canvas (PaintTarget): pictures with pixels as
// they are, pictures without pixels as shapes chosen by their name (so the game needs no art
// files), texts, the caret of the field that takes the typing, the keyboard's focus and a
// short notice. Also says, by a fingerprint of what would be drawn, whether anything changed
// since the last drawing, so drivers draw only then. Every driver that shows the game draws
// through here, so the window and the browser show the same picture.
#include <cstdint>
#include <string>

#include "platform/paint/PaintTarget.h"

namespace quorvana {

class World;
class Image;
class Text;

struct CanvasView {
  float scale = 1.0f;  // output pixels per canvas unit
  float originX = 0.0f, originY = 0.0f;
};

// The view that fits the portrait reference canvas into `width` × `height` pixels, centred.
CanvasView fitCanvas(float width, float height);

class TreePainter {
 public:
  // Clears the output (letterbox), fills the canvas and draws the tree.
  void draw(const World& world, const CanvasView& view, PaintTarget& target);
  // Changes whenever something drawn changes (placement, picture, colour, fill, text, focus).
  std::uint64_t fingerprint(const World& world) const;
  // A short notice drawn over the bottom of the canvas until `until` (driver seconds).
  void notify(std::string text, double until) {
    notice_ = std::move(text);
    noticeUntil_ = until;
  }
  void setTime(double seconds) { now_ = seconds; }
  // True when the notice appeared or went since the last drawing.
  bool noticeChanged() const { return (now_ < noticeUntil_) != noticeDrawn_; }
  // No text is drawn smaller than this many output pixels (a phone's screen may scale the
  // canvas below what an eye reads).
  void setMinimumTextPixels(int pixels) { minTextPixels_ = pixels; }

 private:
  void drawImage(const Image& image, const PaintRect& r, float opacity, float rotation);
  void drawShape(const std::string& name, PaintColor c, const PaintRect& r, float fill, bool radial, float rotation);
  // Draws a text in `r`; where its typed text was drawn (an empty box where it starts when none).
  PaintRect drawText(const Text& text, const PaintRect& r, float scale);
  void drawCaret(const Text& text, const PaintRect& drawn, float scale);
  void drawFocus(const PaintRect& r, float scale);

  PaintTarget* target_ = nullptr;  // while drawing
  std::string notice_;
  double noticeUntil_ = -1.0, now_ = 0.0;
  bool noticeDrawn_ = false;
  int minTextPixels_ = 8;
};

}  // namespace quorvana
