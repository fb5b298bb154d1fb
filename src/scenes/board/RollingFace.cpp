/*
 * Sets the rolling picture's face and tilt from the world time passed since the first Update after
 * it was enabled.
 */
#include "scenes/board/RollingFace.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"

namespace quorvana {

void RollingFace::Update() {
  auto* image = gameObject().GetComponent<Image>();
  if (!image || faces.empty()) return;
  if (shownSince_ < 0) shownSince_ = world().time();
  const double shown = world().time() - shownSince_;
  // Example: at 0.15 s and 0.07 s per face, step is 2 and kOrder[2] is 2, the third picture.
  const auto step = static_cast<std::size_t>(shown / secondsPerFace);
  // 1, 5, 3, 6, 2, 4, ...: neighbouring pictures never repeat a face.
  static constexpr std::size_t kOrder[] = {0, 4, 2, 5, 1, 3};
  image->sprite = faces[kOrder[step % 6] % faces.size()];
  gameObject().rotation = static_cast<float>(std::sin(shown * 40.0) * 12.0);
}

}  // namespace quorvana
