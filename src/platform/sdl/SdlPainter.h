#pragma once
// Draws a world's object tree with an SDL renderer: pictures with pixels as textures (made
// once), pictures without pixels as shapes chosen by their name, texts with SDL_ttf. Also
// says, by a fingerprint of what would be drawn, whether anything changed since last time.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace quorvana {

class World;
class Image;
class Text;
struct Picture;
struct UiRect;

struct CanvasView {
  float scale = 1.0f;  // window pixels per canvas unit
  float originX = 0.0f, originY = 0.0f;
};

class SdlPainter {
 public:
  explicit SdlPainter(SDL_Renderer* renderer);
  ~SdlPainter();
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  // Clears the window (letterbox), fills the canvas and draws the tree.
  void draw(const World& world, const CanvasView& view);
  // Changes whenever something drawn changes (placement, picture, colour, fill, text).
  std::uint64_t fingerprint(const World& world) const;
  // A short notice drawn over the bottom of the canvas until `until` (window seconds).
  void notify(std::string text, double until) {
    notice_ = std::move(text);
    noticeUntil_ = until;
  }
  void setTime(double seconds) { now_ = seconds; }
  // True when the notice appeared or went since the last drawing.
  bool noticeChanged() const { return (now_ < noticeUntil_) != noticeDrawn_; }

 private:
  struct PictureTexture {
    SDL_Texture* texture;
    std::shared_ptr<const std::vector<std::uint32_t>> keepAlive;  // the key stays valid while cached
    int lastUsed = 0;
  };
  struct TextTexture {
    SDL_Texture* texture;
    int w, h;
    int lastUsed;
  };

  void drawImage(const Image& image, const SDL_FRect& r, float opacity);
  void drawShape(const std::string& name, SDL_Color c, const SDL_FRect& r, float fill, bool radial);
  void disc(const SDL_FRect& r, SDL_Color c, float fill, float innerShare);
  void polygon(const std::vector<SDL_FPoint>& points, SDL_Color c);
  void roundedBox(const SDL_FRect& r, SDL_Color c, float radius);
  void drawPixels(const Picture& picture, SDL_Color tint, const SDL_FRect& r);
  // Draws a text in `r`; where its typed text was drawn (an empty box where it starts when none).
  SDL_FRect drawText(const Text& text, const SDL_FRect& r, float scale);
  void drawCaret(const Text& text, const SDL_FRect& r, const SDL_FRect& drawn, float scale);
  void drawFocus(const SDL_FRect& r, float scale);
  TTF_Font* fontFor(int size, bool bold);
  void dropStaleTexts();

  SDL_Renderer* renderer_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::string, TextTexture> texts_;
  std::map<const void*, PictureTexture> pictures_;
  int frame_ = 0;
  float rotation_ = 0.0f;
  std::string notice_;
  double noticeUntil_ = -1.0, now_ = 0.0;
  bool noticeDrawn_ = false;  // of the object being drawn (degrees, counter-clockwise)
  bool fontWarned_ = false;
};

}  // namespace quorvana
