#include "platform/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = 3.14159265f;

SDL_Color toSdl(Color c) {
  auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

SDL_Color shade(SDL_Color c, float k) {
  return {static_cast<Uint8>(c.r * k), static_cast<Uint8>(c.g * k), static_cast<Uint8>(c.b * k), c.a};
}

bool has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }

// The trailing number of a picture name ("pawn-top-2" → 2), or -1.
int trailingNumber(const std::string& name) {
  const auto dash = name.find_last_of('-');
  if (dash == std::string::npos || dash + 1 >= name.size()) return -1;
  const char c = name[dash + 1];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

void mixIn(std::uint64_t& hash, std::uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
}
std::uint64_t bitsOf(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlPainter::~SdlPainter() {
  for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture.texture);
  for (auto& [key, texture] : pictures_) SDL_DestroyTexture(texture.texture);
  for (auto& [size, font] : fonts_)
    if (font) TTF_CloseFont(font);
}

std::uint64_t SdlPainter::fingerprint(const World& world) const {
  std::uint64_t hash = 1469598103934665603ull;
  forEachPlaced(world, [&](const GameObject& object, const UiRect& r, float) {
    mixIn(hash, reinterpret_cast<std::uintptr_t>(&object));
    for (float v : {r.x, r.y, r.w, r.h, object.rotation}) mixIn(hash, bitsOf(v));
    if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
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

void SdlPainter::draw(const World& world, const CanvasView& view) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 38, 44, 56, 255);  // letterbox
  SDL_RenderClear(renderer_);
  const SDL_FRect canvas{view.originX, view.originY, kReferenceWidth * view.scale, kReferenceHeight * view.scale};
  SDL_SetRenderDrawColor(renderer_, 236, 241, 247, 255);
  SDL_RenderFillRectF(renderer_, &canvas);
  World& live = const_cast<World&>(world);
  const TextField* field = focusedField(live);
  forEachPlaced(world, [&](const GameObject& object, const UiRect& r, float scale) {
    const SDL_FRect rect{view.originX + r.x * view.scale, view.originY + r.y * view.scale, r.w * view.scale, r.h * view.scale};
    if (const auto* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
      // A button that cannot be tapped shows at half opacity.
      const auto* button = object.GetComponent<Button>();
      rotation_ = object.rotation;
      drawImage(*image, rect, button && !button->interactable && image->sprite.name == "button" ? 0.45f : 1.0f);
    }
    if (const auto* text = object.GetComponent<Text>(); text && text->isActiveAndEnabled()) {
      const SDL_FRect drawn = drawText(*text, rect, scale * view.scale);
      if (field && object.GetComponent<TextField>() == field) drawCaret(*text, rect, drawn, scale * view.scale);
    }
  });
  if (const auto outline = focusOutline(live)) {
    const SDL_FRect box{view.originX + outline->x * view.scale, view.originY + outline->y * view.scale, outline->w * view.scale,
                        outline->h * view.scale};
    drawFocus(box, view.scale);
  }
  noticeDrawn_ = now_ < noticeUntil_;
  if (noticeDrawn_) {
    const SDL_FRect box{view.originX + 110 * view.scale, view.originY + 1110 * view.scale, 500 * view.scale, 70 * view.scale};
    roundedBox(box, {20, 24, 34, 225}, 16 * view.scale);
    Text line;
    line.text = notice_;
    line.fontSize = 26;
    line.color = {1, 1, 1, 1};
    drawText(line, box, view.scale);
  }
  dropStaleTexts();
}

void SdlPainter::drawImage(const Image& image, const SDL_FRect& r, float opacity) {
  Color color = image.color;
  color.a *= opacity;
  const SDL_Color c = toSdl(color);
  if (c.a == 0 || r.w <= 0 || r.h <= 0) return;
  if (image.sprite.pixels) {
    drawPixels(image.sprite, c, r);
    return;
  }
  const float fill = image.fillMethod == FillMethod::None ? 1.0f : std::clamp(image.fillAmount, 0.0f, 1.0f);
  drawShape(image.sprite.name, c, r, fill, image.fillMethod == FillMethod::Radial);
}

// Pictures without pixels are drawn from their name, so the game needs no art files.
void SdlPainter::drawShape(const std::string& name, SDL_Color c, const SDL_FRect& r, float fill, bool radial) {
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2, R = std::min(r.w, r.h) / 2;
  const SDL_Color ink{40, 40, 48, c.a};
  const SDL_Color white{255, 255, 255, c.a};
  if (name == "cell") return;  // the board picture shows its cells
  if (has(name, "tap-ring")) {
    // A pawn that can move: a dark band with a bright one inside, seen on every cell colour;
    // the keyboard's pick adds its own colour around it.
    if (has(name, "picked")) {
      disc(r, c, 1, 0.78f);
      return;
    }
    disc(r, {20, 24, 34, c.a}, 1, 0.7f);
    const float inset = R * 0.08f;
    disc({r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset}, {255, 214, 10, c.a}, 1, 0.74f);
    return;
  }
  if (has(name, "key-badge")) {  // a pawn's key number sits on a dark disc with a white edge
    disc(r, white, 1, 0);
    disc({r.x + R * 0.14f, r.y + R * 0.14f, r.w - R * 0.28f, r.h - R * 0.28f}, c, 1, 0);
    return;
  }
  if (radial || has(name, "timer")) {
    disc(r, c, fill, 0.84f);
    return;
  }
  if (name == "pawn") {  // the token's base: a shadowed disc
    disc({r.x + R * 0.08f, r.y + R * 0.16f, r.w, r.h}, {0, 0, 0, static_cast<Uint8>(c.a / 3)}, 1, 0);
    disc(r, shade(c, 0.7f), 1, 0);
    return;
  }
  if (has(name, "pawn-top")) {
    const bool pair = has(name, "double");
    const int mark = trailingNumber(name);
    auto token = [&](SDL_FRect t) {
      const float tr = std::min(t.w, t.h) / 2;
      disc(t, ink, 1, 0);
      disc({t.x + tr * 0.1f, t.y + tr * 0.1f, t.w - tr * 0.2f, t.h - tr * 0.2f}, c, 1, 0);
      const float mx = t.x + t.w / 2, my = t.y + t.h / 2, m = tr * 0.38f;
      // A mark per colour, so the seats differ by shape as well.
      switch (mark) {
        case 0: disc({mx - m, my - m, 2 * m, 2 * m}, white, 1, 0); break;
        case 1: disc({mx - m, my - m, 2 * m, 2 * m}, white, 1, 0.55f); break;
        case 2: polygon({{mx, my - m * 1.2f}, {mx + m * 1.1f, my + m * 0.8f}, {mx - m * 1.1f, my + m * 0.8f}}, white); break;
        case 3: {
          const SDL_FRect box{mx - m * 0.85f, my - m * 0.85f, m * 1.7f, m * 1.7f};
          SDL_SetRenderDrawColor(renderer_, white.r, white.g, white.b, white.a);
          SDL_RenderFillRectF(renderer_, &box);
          break;
        }
        default: break;
      }
    };
    if (!pair) {
      token({r.x + r.w * 0.12f, r.y + r.h * 0.05f, r.w * 0.76f, r.h * 0.76f});
    } else {  // a joint: two tokens side by side, one a little higher
      token({r.x - r.w * 0.05f, r.y + r.h * 0.12f, r.w * 0.68f, r.h * 0.68f});
      token({r.x + r.w * 0.37f, r.y - r.h * 0.05f, r.w * 0.68f, r.h * 0.68f});
    }
    return;
  }
  if (has(name, "board-arrow")) {  // an arrow along the ring, turned to the walking direction
    const float turn = rotation_ * kPi / 180.0f, cosT = std::cos(turn), sinT = std::sin(turn);
    auto turned = [&](std::initializer_list<SDL_FPoint> shape, float grow) {
      std::vector<SDL_FPoint> points;
      for (const SDL_FPoint& p : shape)
        points.push_back({cx + (p.x * cosT + p.y * sinT) * r.w * grow, cy + (-p.x * sinT + p.y * cosT) * r.h * grow});
      return points;
    };
    // A shaft and a head, each convex (a fan over the whole outline would fill it wrongly),
    // drawn first larger in the outline's colour.
    const SDL_Color body = c.r == 255 && c.g == 255 && c.b == 255 ? SDL_Color{40, 44, 60, 235} : c;
    const SDL_Color edge{255, 255, 255, c.a};
    for (const auto& [colour, grow] : {std::pair{edge, 1.22f}, std::pair{body, 1.0f}}) {
      polygon(turned({{-0.42f, -0.13f}, {0.08f, -0.13f}, {0.08f, 0.13f}, {-0.42f, 0.13f}}, grow), colour);
      polygon(turned({{0.02f, -0.36f}, {0.45f, 0.0f}, {0.02f, 0.36f}}, grow), colour);
    }
    return;
  }
  if (has(name, "home-lock")) {  // a padlock
    const SDL_Color lock{60, 60, 70, 230};
    disc({cx - R * 0.45f, cy - R * 0.75f, R * 0.9f, R * 0.9f}, lock, 1, 0.6f);
    roundedBox({cx - R * 0.65f, cy - R * 0.2f, R * 1.3f, R * 0.95f}, lock, R * 0.15f);
    return;
  }
  if (has(name, "avatar") || has(name, "crown") || has(name, "dot") || has(name, "circle") || has(name, "left-room")) {
    disc(r, c, fill, has(name, "frame") ? 0.88f : 0.0f);
    return;
  }
  if (has(name, "prize") || has(name, "place-")) {  // a medal
    disc(r, {250, 196, 40, c.a}, 1, 0);
    disc({r.x + R * 0.2f, r.y + R * 0.2f, r.w - R * 0.4f, r.h - R * 0.4f}, {255, 224, 110, c.a}, 1, 0);
    return;
  }
  if (has(name, "dice-pointer")) {
    polygon({{cx - R, r.y}, {cx + R, r.y}, {cx, r.y + r.h}}, {230, 60, 60, c.a});
    return;
  }
  if (has(name, "bubble") || has(name, "window") || has(name, "button") || has(name, "panel") || has(name, "field") ||
      has(name, "toggle") || has(name, "dice")) {
    const float radius = std::min(r.h * 0.25f, 18.0f);
    roundedBox({r.x, r.y + 2, r.w, r.h}, {0, 0, 0, static_cast<Uint8>(c.a / 5)}, radius);
    roundedBox({r.x, r.y, r.w * (fill < 1.0f ? fill : 1.0f), r.h}, c, radius);
    if (has(name, "bubble")) polygon({{r.x + r.w * 0.2f, r.y + r.h - 1}, {r.x + r.w * 0.35f, r.y + r.h - 1}, {r.x + r.w * 0.2f, r.y + r.h + r.h * 0.25f}}, c);
    return;
  }
  SDL_FRect box{r.x, r.y, r.w * fill, r.h};
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &box);
}

// A disc, or a band when `innerShare` > 0, covering `fill` of the turn clockwise from the top.
void SdlPainter::disc(const SDL_FRect& r, SDL_Color c, float fill, float innerShare) {
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const float outer = std::min(r.w, r.h) / 2, inner = outer * innerShare;
  const int steps = 48;
  const int used = std::max(1, static_cast<int>(std::ceil(steps * fill)));
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(static_cast<std::size_t>(used) * 6);
  auto point = [&](float radius, float turn) {
    const float angle = -kPi / 2 + turn * 2 * kPi;
    return SDL_Vertex{{cx + radius * std::cos(angle), cy + radius * std::sin(angle)}, c, {0, 0}};
  };
  for (int i = 0; i < used; ++i) {
    const float a = fill * static_cast<float>(i) / used, b = fill * static_cast<float>(i + 1) / used;
    if (inner <= 0) {
      vertices.push_back({{cx, cy}, c, {0, 0}});
      vertices.push_back(point(outer, a));
      vertices.push_back(point(outer, b));
    } else {
      vertices.push_back(point(inner, a));
      vertices.push_back(point(outer, a));
      vertices.push_back(point(outer, b));
      vertices.push_back(point(inner, a));
      vertices.push_back(point(outer, b));
      vertices.push_back(point(inner, b));
    }
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void SdlPainter::polygon(const std::vector<SDL_FPoint>& points, SDL_Color c) {
  if (points.size() < 3) return;
  std::vector<SDL_Vertex> vertices;
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    for (const SDL_FPoint& p : {points[0], points[i], points[i + 1]}) vertices.push_back({p, c, {0, 0}});
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void SdlPainter::roundedBox(const SDL_FRect& r, SDL_Color c, float radius) {
  radius = std::min({radius, r.w / 2, r.h / 2});
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const SDL_FRect middle{r.x + radius, r.y, r.w - 2 * radius, r.h};
  const SDL_FRect left{r.x, r.y + radius, radius, r.h - 2 * radius};
  const SDL_FRect right{r.x + r.w - radius, r.y + radius, radius, r.h - 2 * radius};
  SDL_RenderFillRectF(renderer_, &middle);
  SDL_RenderFillRectF(renderer_, &left);
  SDL_RenderFillRectF(renderer_, &right);
  if (radius < 1) return;
  // Quarter discs in the corners (whole discs clipped by the boxes would double the alpha).
  for (int q = 0; q < 4; ++q) {
    const float ox = q % 2 == 0 ? r.x + radius : r.x + r.w - radius;
    const float oy = q < 2 ? r.y + radius : r.y + r.h - radius;
    const float start = q == 0 ? 0.75f : q == 1 ? 0.0f : q == 2 ? 0.5f : 0.25f;
    std::vector<SDL_Vertex> vertices;
    for (int i = 0; i < 8; ++i) {
      auto at = [&](int k) {
        const float angle = -kPi / 2 + (start + 0.25f * static_cast<float>(k) / 8) * 2 * kPi;
        return SDL_Vertex{{ox + radius * std::cos(angle), oy + radius * std::sin(angle)}, c, {0, 0}};
      };
      vertices.push_back({{ox, oy}, c, {0, 0}});
      vertices.push_back(at(i));
      vertices.push_back(at(i + 1));
    }
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
  }
}

void SdlPainter::drawPixels(const Picture& picture, SDL_Color tint, const SDL_FRect& r) {
  const auto* key = picture.pixels.get();
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels->size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
      return;
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, picture.pixels->data(), picture.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    it = pictures_.emplace(key, PictureTexture{texture, picture.pixels}).first;
  }
  it->second.lastUsed = frame_;
  SDL_SetTextureColorMod(it->second.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(it->second.texture, tint.a);
  if (rotation_ != 0.0f)
    SDL_RenderCopyExF(renderer_, it->second.texture, nullptr, &r, -rotation_, nullptr, SDL_FLIP_NONE);  // SDL turns clockwise
  else
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &r);
}

SDL_FRect SdlPainter::drawText(const Text& text, const SDL_FRect& r, float scale) {
  const SDL_FRect none{text.align == TextAlign::Left ? r.x + 8.0f * scale : r.x + r.w / 2, r.y + r.h * 0.25f, 0, r.h * 0.5f};
  if ((text.text.empty() && text.placeholder.empty()) || r.w < 1) return none;
  const int pixelSize = std::max(8, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale)));
  TTF_Font* font = fontFor(pixelSize, text.bold);
  if (!font) return none;
  SDL_Color c = toSdl(text.color);
  std::string shown = text.text;
  if (shown.empty()) {
    shown = text.placeholder;
    c.a = static_cast<Uint8>(c.a * 0.45f);
  } else if (text.masked) {
    std::size_t characters = 0;
    for (char ch : text.text) characters += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    shown.clear();
    for (std::size_t i = 0; i < characters; ++i) shown += "\u2022";
  }
  const std::string key = shown + '\x1f' + std::to_string(pixelSize) + (text.bold ? "b" : "") + '\x1f' + std::to_string(c.r) +
                          "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + '\x1f' +
                          std::to_string(static_cast<int>(r.w));
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), c, static_cast<Uint32>(std::max(8.0f, r.w)));
    if (!surface) return none;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    it = texts_.emplace(key, TextTexture{texture, surface->w, surface->h, frame_}).first;
    SDL_FreeSurface(surface);
  }
  it->second.lastUsed = frame_;
  float x = r.x;
  x += text.align == TextAlign::Left ? 8.0f * scale : 0.0f;  // fields keep their text off the edge
  if (text.align == TextAlign::Center) x = r.x + (r.w - static_cast<float>(it->second.w)) / 2;
  if (text.align == TextAlign::Right) x = r.x + r.w - static_cast<float>(it->second.w);
  const SDL_FRect target{x, r.y + (r.h - static_cast<float>(it->second.h)) / 2, static_cast<float>(it->second.w),
                         static_cast<float>(it->second.h)};
  SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &target);
  if (text.text.empty()) return none;  // the placeholder: the caret stands before it
  return target;
}

// A bar after the typed text of the field that takes the typing.
void SdlPainter::drawCaret(const Text& text, const SDL_FRect&, const SDL_FRect& drawn, float scale) {
  const float height = std::max(drawn.h, static_cast<float>(text.fontSize) * scale);
  const SDL_FRect bar{drawn.x + drawn.w + 1.5f * scale, drawn.y + drawn.h / 2 - height / 2, std::max(2.0f, 2.5f * scale), height};
  const SDL_Color c = toSdl(text.color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
  SDL_RenderFillRectF(renderer_, &bar);
}

// The keyboard focus: a dark band with a bright one inside, around the focused button.
void SdlPainter::drawFocus(const SDL_FRect& r, float scale) {
  auto frame = [&](float grow, float width, SDL_Color c) {
    const SDL_FRect o{r.x - grow, r.y - grow, r.w + 2 * grow, r.h + 2 * grow};
    const SDL_FRect sides[] = {{o.x, o.y, o.w, width}, {o.x, o.y + o.h - width, o.w, width}, {o.x, o.y, width, o.h},
                               {o.x + o.w - width, o.y, width, o.h}};
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    for (const SDL_FRect& side : sides) SDL_RenderFillRectF(renderer_, &side);
  };
  frame(9 * scale, 4 * scale, {20, 24, 34, 255});
  frame(5 * scale, 4 * scale, {255, 200, 0, 255});
}

TTF_Font* SdlPainter::fontFor(int size, bool bold) {
  const int key = size * 2 + (bold ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(bold ? kBoldFontPath : kFontPath, size);
  if (!font && !fontWarned_) {
    fontWarned_ = true;
    std::fprintf(stderr, "window: font not found (install fonts-dejavu-core): %s\n", TTF_GetError());
  }
  fonts_[key] = font;
  return font;
}

// Drops text textures not drawn for a while, so changing texts do not grow memory.
void SdlPainter::dropStaleTexts() {
  // A picture painted anew for every frame (the dice table) leaves its old textures here.
  std::erase_if(pictures_, [this](auto& entry) {
    if (frame_ - entry.second.lastUsed < 1) return false;
    SDL_DestroyTexture(entry.second.texture);
    return true;
  });
  ++frame_;
  if (frame_ % 120 != 0) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_ - it->second.lastUsed > 120) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace quorvana
