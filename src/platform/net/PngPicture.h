#pragma once
// Reads a PNG file's bytes into a Picture: any standard kind (palette, grey, 16-bit,
// interlaced...), at most 2048 pixels on a side. A damaged file is nullopt.
#include <optional>
#include <string_view>

#include "platform/core/Picture.h"

namespace quorvana {

std::optional<Picture> readPngPicture(std::string_view bytes, std::string name);

}  // namespace quorvana
