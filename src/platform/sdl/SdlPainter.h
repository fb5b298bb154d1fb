#pragma once
// The SDL renderer as the tree painter's canvas: shapes as triangles, pictures with pixels as
// textures (made once), texts with SDL_ttf (rendered once per text and size, tinted when drawn).
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/paint/PaintTarget.h"

namespace quorvana {

class SdlPainter final : public PaintTarget {
 public:
  explicit SdlPainter(SDL_Renderer* renderer);
  ~SdlPainter() override;
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  void clear(PaintColor c) override;
  void rect(const PaintRect& r, PaintColor c) override;
  void disc(const PaintRect& r, PaintColor c, float fill, float innerShare) override;
  void polygon(const std::vector<PaintPoint>& points, PaintColor c) override;
  void roundedBox(const PaintRect& r, PaintColor c, float radius) override;
  void picture(const Picture& picture, PaintColor tint, const PaintRect& r, float degrees) override;
  std::optional<PaintSize> measure(const std::string& text, const TextStyle& style) override;
  void text(const std::string& text, const TextStyle& style, PaintColor c, float x, float y) override;
  // After each drawing: drops textures not drawn for a while, so changing texts do not grow memory.
  void endFrame();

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

  TextTexture* textTexture(const std::string& text, const TextStyle& style);
  TTF_Font* fontFor(int size, bool bold);

  SDL_Renderer* renderer_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::string, TextTexture> texts_;
  std::map<const void*, PictureTexture> pictures_;
  int frame_ = 0;
  bool fontWarned_ = false;
};

}  // namespace quorvana
