/*
 * Paints a world's placed objects through a PaintTarget and hashes what they show, so that two
 * moments can be compared without drawing. Both draw and fingerprint visit the objects with
 * forEachPlaced; draw also turns canvas units into window pixels with the CanvasView from
 * fitCanvas. For each object the image comes first, then the text and the caret, while the focus
 * frame and the notice go over everything at the end. The drawing helpers reach the canvas through
 * target_, which is set only while draw runs, so they must be called from inside it.
 */
#include "platform/paint/TreePainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

namespace quorvana {
namespace {

constexpr float kPi = 3.14159265f;

// Clamping first keeps the cast within a byte: 1.2 gives 255, and 0.5 gives 127.5, rounded to 128.
PaintColor toPaint(Color c) {
  auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Needs `k` between 0 and 1, since the products are cast without a clamp; fractions are cut off,
// so 255 at 0.7 becomes 178. Alpha is kept.
PaintColor shade(PaintColor c, float k) {
  return {static_cast<std::uint8_t>(c.r * k), static_cast<std::uint8_t>(c.g * k), static_cast<std::uint8_t>(c.b * k), c.a};
}

bool has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// The trailing number of a picture name ("pawn-top-2" → 2), or -1.
int trailingNumber(const std::string& name) {
  // Only the one character after the last dash is read, so marks are limited to 0 to 9; a name
  // ending in a dash gives -1.
  const auto dash = name.find_last_of('-');
  if (dash == std::string::npos || dash + 1 >= name.size()) return -1;
  const char c = name[dash + 1];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// The old hash is shifted into the new one, so the order of the values counts as well as the
// values themselves.
void mixIn(std::uint64_t& hash, std::uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}
std::uint64_t bitsOf(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

// The smaller ratio wins so the whole canvas fits, and the spare room is halved. A window of the
// reference height but twice its width gets scale 1, originY 0 and an originX of half the
// reference width.
CanvasView fitCanvas(float width, float height) {
  CanvasView view;
  view.scale = std::min(width / kReferenceWidth, height / kReferenceHeight);
  view.originX = (width - kReferenceWidth * view.scale) / 2;
  view.originY = (height - kReferenceHeight * view.scale) / 2;
  return view;
}

// Addresses are mixed in, so a result is meaningful only within one run of the program. Anything
// new that draw takes from an object has to be mixed in here too, or its change goes unnoticed.
std::uint64_t TreePainter::fingerprint(const World& world) const {
  std::uint64_t hash = 1469598103934665603ull;
  forEachPlaced(world, [&](const GameObject& object, const UiRect& r, float) {
    mixIn(hash, reinterpret_cast<std::uintptr_t>(&object));
    for (float v : {r.x, r.y, r.w, r.h, object.rotation}) mixIn(hash, bitsOf(v));
    if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
      // The buffer's address stands for its pixels: a replaced buffer changes the hash, an edit
      // inside the same buffer does not.
      mixIn(hash, reinterpret_cast<std::uintptr_t>(image->sprite.pixels.get()));
      mixIn(hash, std::hash<std::string>{}(image->sprite.name));
      for (float v : {image->color.r, image->color.g, image->color.b, image->color.a, image->fillAmount}) mixIn(hash, bitsOf(v));
    }
    if (const auto* text = object.GetComponent<Text>(); text && text->isActiveAndEnabled()) {
      mixIn(hash, std::hash<std::string>{}(text->text));
      for (float v : {text->color.r, text->color.g, text->color.b, text->color.a}) mixIn(hash, bitsOf(v));
    }
  });
  // The keyboard's focus and the field that takes the typing are drawn too.
  World& live = const_cast<World&>(world);
  if (const auto outline = focusOutline(live))
    for (float v : {outline->x, outline->y, outline->w, outline->h}) mixIn(hash, bitsOf(v));
  mixIn(hash, reinterpret_cast<std::uintptr_t>(focusedField(live)));
  return hash;
}

void TreePainter::draw(const World& world, const CanvasView& view, PaintTarget& target) {
  // Borrowed for this call only; it is set back to null at the end so no pointer to the caller's
  // target stays behind.
  target_ = &target;
  target.clear({38, 44, 56, 255});  // letterbox
  target.rect({view.originX, view.originY, kReferenceWidth * view.scale, kReferenceHeight * view.scale}, {236, 241, 247, 255});
  World& live = const_cast<World&>(world);
  const TextField* field = focusedField(live);
  forEachPlaced(world, [&](const GameObject& object, const UiRect& r, float scale) {
    // With a view scale of 0.5 and originX 100, an x of 40 and width of 80 become 120 and 40. The
    // object's own `scale` is not applied here; it only sizes text.
    const PaintRect rect{view.originX + r.x * view.scale, view.originY + r.y * view.scale, r.w * view.scale, r.h * view.scale};
    if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
      // A button that cannot be tapped shows at half opacity.
      const auto* button = object.GetComponent<Button>();
      // Only a sprite named exactly "button" fades; a full alpha of 1 then ends as 115 of 255.
      drawImage(*image, rect, button && !button->interactable && image->sprite.name == "button" ? 0.45f : 1.0f, object.rotation);
    }
    if (const auto* text = object.GetComponent<Text>(); text && text->isActiveAndEnabled()) {
      const PaintRect drawn = drawText(*text, rect, scale * view.scale);
      // drawText returns a rectangle of zero width when no typed text was drawn, so an empty field
      // still gets its caret.
      if (field && object.GetComponent<TextField>() == field) drawCaret(*text, drawn, scale * view.scale);
    }
  });
  if (const auto outline = focusOutline(live))
    drawFocus({view.originX + outline->x * view.scale, view.originY + outline->y * view.scale, outline->w * view.scale,
               outline->h * view.scale},
              view.scale);
  noticeDrawn_ = now_ < noticeUntil_;
  if (noticeDrawn_) {
    const PaintRect box{view.originX + 110 * view.scale, view.originY + 1110 * view.scale, 500 * view.scale, 70 * view.scale};
    target.roundedBox(box, {20, 24, 34, 225}, 16 * view.scale);
    // A temporary Text outside the world lets the notice go through drawText like any other text.
    Text line;
    line.text = notice_;
    line.fontSize = 26;
    line.color = {1, 1, 1, 1};
    drawText(line, box, view.scale);
  }
  target_ = nullptr;
}

void TreePainter::drawImage(const Image& image, const PaintRect& r, float opacity, float rotation) {
  Color color = image.color;
  color.a *= opacity;
  const PaintColor c = toPaint(color);
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  if (image.sprite.pixels) {
    const Picture& picture = image.sprite;
    // The buffer must hold exactly width times height pixels, multiplied as size_t so large sides
    // do not overflow int. A picture that fails this is skipped, not drawn from its name.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels->size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
      return;
    target_->picture(picture, c, r, rotation);
    return;
  }
  const float fill = image.fillMethod == FillMethod::None ? 1.0f : std::clamp(image.fillAmount, 0.0f, 1.0f);
  drawShape(image.sprite.name, c, r, fill, image.fillMethod == FillMethod::Radial, rotation);
}

// Pictures without pixels are drawn from their name, so the game needs no art files.
void TreePainter::drawShape(const std::string& name, PaintColor c, const PaintRect& r, float fill, bool radial, float rotation) {
  // The first matching test wins, and most look for a word anywhere in the name, so order matters:
  // "dice-pointer" must come before "dice", or the pointer would become a rounded box. "pawn" is
  // compared whole so that "pawn-top-2" reaches its own branch.
  PaintTarget& t = *target_;
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, R = std::min(r.w, r.h) / 2;
  const PaintColor ink{40, 40, 48, c.a};
  const PaintColor white{255, 255, 255, c.a};
  if (name == "cell") return;  // the board picture shows its cells
  if (has(name, "tap-ring")) {
    // A pawn that can move: a dark band with a bright one inside, seen on every cell colour;
    // the keyboard's pick adds its own colour around it.
    if (has(name, "picked")) {
      t.disc(r, c, 1, 0.78f);
      return;
    }
    t.disc(r, {20, 24, 34, c.a}, 1, 0.7f);
    // With R = 50 the bright band is inset by 4 and spans radii of about 34 to 46, leaving the
    // dark one visible from 46 to 50.
    const float inset = R * 0.08f;
    t.disc({r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset}, {255, 214, 10, c.a}, 1, 0.74f);
    return;
  }
  if (has(name, "key-badge")) {  // a pawn's key number sits on a dark disc with a white edge
    t.disc(r, white, 1, 0);
    t.disc({r.x + R * 0.14f, r.y + R * 0.14f, r.w - R * 0.28f, r.h - R * 0.28f}, c, 1, 0);
    return;
  }
  // A radial fill outranks every name tested below, so a radial image named "button" is drawn as a
  // ring.
  if (radial || has(name, "timer")) {
    t.disc(r, c, fill, 0.84f);
    return;
  }
  if (name == "pawn") {  // the token's base: a shadowed disc
    t.disc({r.x + R * 0.08f, r.y + R * 0.16f, r.w, r.h}, {0, 0, 0, static_cast<std::uint8_t>(c.a / 3)}, 1, 0);
    t.disc(r, shade(c, 0.7f), 1, 0);
    return;
  }
  if (has(name, "pawn-top")) {
    const bool pair = has(name, "double");
    const int mark = trailingNumber(name);
    auto token = [&](PaintRect k) {
      // For a radius of 40 the ink rim is 4 wide and the mark reaches 15.2 from the centre.
      const float kr = std::min(k.w, k.h) / 2;
      t.disc(k, ink, 1, 0);
      t.disc({k.x + kr * 0.1f, k.y + kr * 0.1f, k.w - kr * 0.2f, k.h - kr * 0.2f}, c, 1, 0);
      const float mx = k.x + k.w / 2, my = k.y + k.h / 2, m = kr * 0.38f;
      // A mark per colour, so the seats differ by shape as well.
      switch (mark) {
        case 0: t.disc({mx - m, my - m, 2 * m, 2 * m}, white, 1, 0); break;
        case 1: t.disc({mx - m, my - m, 2 * m, 2 * m}, white, 1, 0.55f); break;
        case 2: t.polygon({{mx, my - m * 1.2f}, {mx + m * 1.1f, my + m * 0.8f}, {mx - m * 1.1f, my + m * 0.8f}}, white); break;
        case 3: t.rect({mx - m * 0.85f, my - m * 0.85f, m * 1.7f, m * 1.7f}, white); break;
        default: break;
      }
    };
    if (!pair) {
      token({r.x + r.w * 0.12f, r.y + r.h * 0.05f, r.w * 0.76f, r.h * 0.76f});
    } else {  // a joint: two tokens side by side, one a little higher
      // At a width of 100 the tokens span -5 to 63 and 37 to 105, so they stick out of `r`
      // slightly and the second overlaps the first by 26.
      token({r.x - r.w * 0.05f, r.y + r.h * 0.12f, r.w * 0.68f, r.h * 0.68f});
      token({r.x + r.w * 0.37f, r.y - r.h * 0.05f, r.w * 0.68f, r.h * 0.68f});
    }
    return;
  }
  if (has(name, "board-arrow")) {  // an arrow along the ring, turned to the walking direction
    // The shape points right at 0 degrees; at 90 its tip moves straight up, which is
    // counter-clockwise with y growing downwards.
    const float turn = rotation * kPi / 180.0f, cosT = std::cos(turn), sinT = std::sin(turn);
    auto turned = [&](std::initializer_list<PaintPoint> shape, float grow) {
      std::vector<PaintPoint> points;
      for (const PaintPoint& p : shape)
        points.push_back({cx + (p.x * cosT + p.y * sinT) * r.w * grow, cy + (-p.x * sinT + p.y * cosT) * r.h * grow});
      return points;
    };
    // A shaft and a head, each convex (a fan over the whole outline would fill it wrongly),
    // drawn first larger in the outline's colour.
    const PaintColor body = c.r == 255 && c.g == 255 && c.b == 255 ? PaintColor{40, 44, 60, 235} : c;
    const PaintColor edge{255, 255, 255, c.a};
    // Both parts of the edge are drawn before the body, or the head's edge would cut across the
    // shaft. Growing by 1.22 moves the tip from 0.45 to 0.549 of the width.
    for (const auto& [colour, grow] : {std::pair{edge, 1.22f}, std::pair{body, 1.0f}}) {
      t.polygon(turned({{-0.42f, -0.13f}, {0.08f, -0.13f}, {0.08f, 0.13f}, {-0.42f, 0.13f}}, grow), colour);
      t.polygon(turned({{0.02f, -0.36f}, {0.45f, 0.0f}, {0.02f, 0.36f}}, grow), colour);
    }
    return;
  }
  if (has(name, "home-lock")) {  // a padlock
    const PaintColor lock{60, 60, 70, 230};
    // The body overlaps the ring's lower part: with R = 100 the ring ends 15 below the centre and
    // the body starts 20 above it.
    t.disc({cx - R * 0.45f, cy - R * 0.75f, R * 0.9f, R * 0.9f}, lock, 1, 0.6f);
    t.roundedBox({cx - R * 0.65f, cy - R * 0.2f, R * 1.3f, R * 0.95f}, lock, R * 0.15f);
    return;
  }
  if (has(name, "avatar") || has(name, "crown") || has(name, "dot") || has(name, "circle") || has(name, "left-room")) {
    t.disc(r, c, fill, has(name, "frame") ? 0.88f : 0.0f);
    return;
  }
  if (has(name, "prize") || has(name, "place-")) {  // a medal
    t.disc(r, {250, 196, 40, c.a}, 1, 0);
    t.disc({r.x + R * 0.2f, r.y + R * 0.2f, r.w - R * 0.4f, r.h - R * 0.4f}, {255, 224, 110, c.a}, 1, 0);
    return;
  }
  if (has(name, "dice-pointer")) {
    t.polygon({{cx - R, r.y}, {cx + R, r.y}, {cx, r.y + r.h}}, {230, 60, 60, c.a});
    return;
  }
  if (has(name, "bubble") || has(name, "window") || has(name, "button") || has(name, "panel") || has(name, "field") ||
      has(name, "toggle") || has(name, "dice")) {
    // A quarter of the height, at most 18 window pixels: a height of 40 gives 10, a height of 100
    // gives 18.
    const float radius = std::min(r.h * 0.25f, 18.0f);
    t.roundedBox({r.x, r.y + 2, r.w, r.h}, {0, 0, 0, static_cast<std::uint8_t>(c.a / 5)}, radius);
    // A partial fill shortens the box from the right, while the shadow keeps the full width.
    t.roundedBox({r.x, r.y, r.w * (fill < 1.0f ? fill : 1.0f), r.h}, c, radius);
    if (has(name, "bubble"))
      t.polygon({{r.x + r.w * 0.2f, r.y + r.h - 1}, {r.x + r.w * 0.35f, r.y + r.h - 1}, {r.x + r.w * 0.2f, r.y + r.h + r.h * 0.25f}}, c);
    return;
  }
  t.rect({r.x, r.y, r.w * fill, r.h}, c);
}

PaintRect TreePainter::drawText(const Text& text, const PaintRect& r, float scale) {
  // Where the caret goes when there is no typed text: at the left padding, or in the middle for
  // the other alignments.
  const PaintRect none{text.align == TextAlign::Left ? r.x + 8.0f * scale : r.x + r.w / 2, r.y + r.h * 0.25f, 0, r.h * 0.5f};
  if ((text.text.empty() && text.placeholder.empty()) || r.w < 1) return none;
  TextStyle style;
  style.pixelSize = std::max(minTextPixels_, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale)));
  style.bold = text.bold;
  style.wrapWidth = std::max(8.0f, r.w);
  PaintColor c = toPaint(text.color);
  std::string shown = text.text;
  if (shown.empty()) {
    shown = text.placeholder;
    c.a = static_cast<std::uint8_t>(c.a * 0.45f);
  } else if (text.masked) {
    std::size_t characters = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "né", three bytes
    // long, shows two bullets.
    for (char ch : text.text) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    shown.clear();
    for (std::size_t i = 0; i < characters; ++i) shown += "\u2022";
  }
  const std::optional<PaintSize> size = target_->measure(shown, style);
  if (!size) return none;
  float x = r.x;
  x += text.align == TextAlign::Left ? 8.0f * scale : 0.0f;  // fields keep their text off the edge
  // In a box 200 wide, a text of 120 starts 40 in; a text wider than the box sticks out equally on
  // both sides.
  if (text.align == TextAlign::Center) x = r.x + (r.w - size->w) / 2;
  if (text.align == TextAlign::Right) x = r.x + r.w - size->w;
  const PaintRect drawn{x, r.y + (r.h - size->h) / 2, size->w, size->h};
  target_->text(shown, style, c, drawn.x, drawn.y);
  if (text.text.empty()) return none;  // the placeholder: the caret stands before it
  return drawn;
}

// A bar after the typed text of the field that takes the typing.
void TreePainter::drawCaret(const Text& text, const PaintRect& drawn, float scale) {
  // At least the font's height, centred on the text, so the caret has a usable size in an empty
  // field too.
  const float height = std::max(drawn.h, static_cast<float>(text.fontSize) * scale);
  PaintColor c = toPaint(text.color);
  c.a = 255;
  target_->rect({drawn.x + drawn.w + 1.5f * scale, drawn.y + drawn.h / 2 - height / 2, std::max(2.0f, 2.5f * scale), height}, c);
}

// The keyboard focus: a dark band with a bright one inside, around the focused button.
void TreePainter::drawFocus(const PaintRect& r, float scale) {
  auto frame = [&](float grow, float width, PaintColor c) {
    // The bands overlap at the corners, which stays invisible only because both colours are
    // opaque.
    const PaintRect o{r.x - grow, r.y - grow, r.w + 2 * grow, r.h + 2 * grow};
    for (const PaintRect& side : {PaintRect{o.x, o.y, o.w, width}, PaintRect{o.x, o.y + o.h - width, o.w, width},
                                  PaintRect{o.x, o.y, width, o.h}, PaintRect{o.x + o.w - width, o.y, width, o.h}})
      target_->rect(side, c);
  };
  // At scale 1 the dark band lies 9 to 5 pixels outside the button and the bright one 5 to 1,
  // leaving a gap of one pixel.
  frame(9 * scale, 4 * scale, {20, 24, 34, 255});
  frame(5 * scale, 4 * scale, {255, 200, 0, 255});
}

}  // namespace quorvana
