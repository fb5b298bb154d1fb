#pragma once
// The page's canvas (Canvas 2D) as the tree painter's target: shapes as paths, texts in the
// browser's fonts, pictures with pixels as images kept in the page (made once per picture).
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/paint/PaintTarget.h"

namespace quorvana {

class CanvasPainter final : public PaintTarget {
 public:
  void clear(PaintColor c) override;
  void rect(const PaintRect& r, PaintColor c) override;
  void disc(const PaintRect& r, PaintColor c, float fill, float innerShare) override;
  void polygon(const std::vector<PaintPoint>& points, PaintColor c) override;
  void roundedBox(const PaintRect& r, PaintColor c, float radius) override;
  void picture(const Picture& picture, PaintColor tint, const PaintRect& r, float degrees) override;
  std::optional<PaintSize> measure(const std::string& text, const TextStyle& style) override;
  void text(const std::string& text, const TextStyle& style, PaintColor c, float x, float y) override;
  // After each drawing: lets the page drop the images of pictures no longer drawn.
  void endFrame();

 private:
  struct PictureImage {
    int id;
    std::shared_ptr<const std::vector<std::uint32_t>> keepAlive;  // the key stays valid while kept
    int lastUsed;
  };
  std::map<const void*, PictureImage> pictures_;
  int nextPictureId_ = 1;
  int frame_ = 0;
};

}  // namespace quorvana
