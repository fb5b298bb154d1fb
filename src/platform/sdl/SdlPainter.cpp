/*
 * Carries out the painter's drawing calls on an SDL renderer, building shapes from triangles and
 * keeping textures for pictures and texts between frames. Pictures are cached by the address of
 * their pixels and texts by content and style; both are tinted as they are drawn, so a colour
 * change costs no new texture. A frame starts with clear, which sets the blending the shapes rely
 * on, and ends with endFrame, which advances the frame count and drops textures no longer in use.
 * The renderer is borrowed and must outlive this object.
 */
#include "platform/sdl/SdlPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Picture.h"

namespace quorvana {
namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = 3.14159265f;

SDL_Color toSdl(PaintColor c) { return {c.r, c.g, c.b, c.a}; }
SDL_FRect toSdl(const PaintRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer) : renderer_(renderer) {}

// Has to run while the renderer and SDL_ttf are still up. fonts_ may hold null for a font that
// failed to open, hence the check.
SdlPainter::~SdlPainter() {
  for (auto& [key, texture] : texts_) SDL_DestroyTexture(texture.texture);
  for (auto& [key, texture] : pictures_) SDL_DestroyTexture(texture.texture);
  for (auto& [size, font] : fonts_)
    if (font) TTF_CloseFont(font);
}

void SdlPainter::clear(PaintColor c) {
  // SDL_RenderClear ignores the blend mode; it is set here for the fills and untextured triangles
  // that follow, which would otherwise overwrite what lies beneath instead of mixing by alpha.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

void SdlPainter::rect(const PaintRect& r, PaintColor c) {
  const SDL_FRect box = toSdl(r);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderFillRectF(renderer_, &box);
}

// A disc, or a band when `innerShare` > 0, covering `fill` of the turn clockwise from the top.
void SdlPainter::disc(const PaintRect& r, PaintColor paint, float fill, float innerShare) {
  const SDL_Color c = toSdl(paint);
  const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  const float outer = std::min(r.w, r.h) / 2, inner = outer * innerShare;
  const int steps = 48;
  // A full turn has 48 slices and a part gets its share rounded up: a fill of 0.3 gives 14.4, so
  // 15. At least one slice keeps the divisions below valid; at a fill of 0 it has no area.
  const int used = std::max(1, static_cast<int>(std::ceil(steps * fill)));
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(static_cast<std::size_t>(used) * 6);
  auto point = [&](float radius, float turn) {
    // Turn 0 points straight up, and since y grows downwards a growing angle runs clockwise.
    const float angle = -kPi / 2 + turn * 2 * kPi;
    return SDL_Vertex{{cx + radius * std::cos(angle), cy + radius * std::sin(angle)}, c, {0, 0}};
  };
  for (int i = 0; i < used; ++i) {
    // The slices divide the fill itself, not the whole turn, so the last edge lands exactly on
    // `fill`.
    const float a = fill * static_cast<float>(i) / used, b = fill * static_cast<float>(i + 1) / used;
    if (inner <= 0) {
      vertices.push_back({{cx, cy}, c, {0, 0}});
      vertices.push_back(point(outer, a));
      vertices.push_back(point(outer, b));
    } else {
      // Each slice of a band is a four-sided piece cut into two triangles along one diagonal.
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

void SdlPainter::polygon(const std::vector<PaintPoint>& points, PaintColor paint) {
  if (points.size() < 3) return;
  const SDL_Color c = toSdl(paint);
  std::vector<SDL_Vertex> vertices;
  // A fan from the first point: five points give three triangles. It fills the outline correctly
  // when the shape is convex, or at least when every part can be seen from points[0].
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    for (const PaintPoint& p : {points[0], points[i], points[i + 1]}) vertices.push_back({{p.x, p.y}, c, {0, 0}});
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
}

void SdlPainter::roundedBox(const PaintRect& r, PaintColor paint, float radius) {
  const SDL_Color c = toSdl(paint);
  // Keeps opposite corners from overlapping: a 100 x 40 box asked for a radius of 30 gets 20, and
  // its side strips shrink to no height.
  radius = std::min({radius, r.w / 2, r.h / 2});
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  // The middle takes the full height and the strips only the part between the corners. The three
  // boxes touch without overlapping, so translucent paint is not laid twice.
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
    // Where each quarter begins, in turns clockwise from the top. The top left (q = 0) runs from
    // 0.75, pointing left, to 1, pointing up; the bottom right (q = 3) runs from 0.25 to 0.5.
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

void SdlPainter::picture(const Picture& picture, PaintColor tint, const PaintRect& area, float degrees) {
  const SDL_FRect r = toSdl(area);
  // The address stands for the content: pixels changed in place would keep showing the old texture
  // while its entry lives, so a new picture needs a new pixel buffer.
  const auto* key = picture.pixels.get();
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width, picture.height);
    // A failure is not cached, so the next drawing tries again.
    if (!texture) return;
    // The row length is width * 4 bytes: four per pixel, with no padding between rows.
    SDL_UpdateTexture(texture, nullptr, picture.pixels->data(), picture.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    it = pictures_.emplace(key, PictureTexture{texture, picture.pixels}).first;
  }
  it->second.lastUsed = frame_;
  // Set on every drawing, because the same texture may be drawn elsewhere in another tint and SDL
  // keeps the last one.
  SDL_SetTextureColorMod(it->second.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(it->second.texture, tint.a);
  if (degrees != 0.0f)
    SDL_RenderCopyExF(renderer_, it->second.texture, nullptr, &r, -degrees, nullptr, SDL_FLIP_NONE);  // SDL turns clockwise
  else
    SDL_RenderCopyF(renderer_, it->second.texture, nullptr, &r);
}

// Shared by measure and text, so measuring a text and then drawing it in the same style renders it
// once. The result belongs to the cache and must not be kept past endFrame, which may destroy it.
SdlPainter::TextTexture* SdlPainter::textTexture(const std::string& text, const TextStyle& style) {
  // Rendered white once and tinted when drawn, so a text changing colour is not rendered again.
  const std::string key = text + '\x1f' + std::to_string(style.pixelSize) + (style.bold ? "b" : "") + '\x1f' +
                          std::to_string(static_cast<int>(style.wrapWidth));
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TTF_Font* font = fontFor(style.pixelSize, style.bold);
    if (!font) return nullptr;
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(style.wrapWidth));
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    it = texts_.emplace(key, TextTexture{texture, surface->w, surface->h, frame_}).first;
    SDL_FreeSurface(surface);
  }
  it->second.lastUsed = frame_;
  return &it->second;
}

std::optional<PaintSize> SdlPainter::measure(const std::string& text, const TextStyle& style) {
  const TextTexture* texture = textTexture(text, style);
  if (!texture) return std::nullopt;
  return PaintSize{static_cast<float>(texture->w), static_cast<float>(texture->h)};
}

void SdlPainter::text(const std::string& text, const TextStyle& style, PaintColor c, float x, float y) {
  const TextTexture* texture = textTexture(text, style);
  if (!texture) return;
  SDL_SetTextureColorMod(texture->texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture->texture, c.a);
  const SDL_FRect target{x, y, static_cast<float>(texture->w), static_cast<float>(texture->h)};
  SDL_RenderCopyF(renderer_, texture->texture, nullptr, &target);
}

TTF_Font* SdlPainter::fontFor(int size, bool bold) {
  // Two keys per size: regular 24 is 48 and bold 24 is 49.
  const int key = size * 2 + (bold ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(bold ? kBoldFontPath : kFontPath, size);
  if (!font && !fontWarned_) {
    fontWarned_ = true;
    std::fprintf(stderr, "window: font not found (install fonts-dejavu-core): %s\n", TTF_GetError());
  }
  // A null font is stored as well, so a missing file is not looked for again at every text.
  fonts_[key] = font;
  return font;
}

// Call once after each drawing. Frames count drawings, not time, so nothing ages while the screen
// stands still.
void SdlPainter::endFrame() {
  // A picture painted anew for every frame (the dice table) leaves its old textures here.
  std::erase_if(pictures_, [this](auto& entry) {
    // Only pictures drawn in the frame just ending are kept; one left out for a single frame is
    // uploaded again when it returns.
    if (frame_ - entry.second.lastUsed < 1) return false;
    SDL_DestroyTexture(entry.second.texture);
    return true;
  });
  ++frame_;
  // Texts are swept once in 120 frames, and go when unused for more than 120: one last used at
  // frame 100 survives the sweep at 120 and goes at 240.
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
