/*
 * Turns PNG bytes into a named Picture, or nullopt when decoding fails; the decoded pixels are
 * moved, not copied, into a buffer the Picture holds by shared pointer.
 */
#include "platform/net/PngPicture.h"

#include <memory>

#include "platform/png/PngCodec.h"

namespace quorvana {

std::optional<Picture> readPngPicture(std::string_view bytes, std::string name) {
  constexpr int kMaxSide = 2048;
  auto decoded = decodePng(bytes, kMaxSide);
  if (!decoded) return std::nullopt;
  Picture picture;
  picture.name = std::move(name);
  picture.width = decoded->width;
  picture.height = decoded->height;
  picture.pixels = std::make_shared<std::vector<std::uint32_t>>(std::move(decoded->rgba));
  return picture;
}

}  // namespace quorvana
