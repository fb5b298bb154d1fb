#pragma once
// Reads a PNG file's bytes into a Picture: 8 bits per channel, RGB or RGBA, not interlaced
// (what picture services send for avatars). Anything else, or a damaged file, is nullopt.
#include <optional>
#include <string_view>

#include "platform/core/Picture.h"

namespace quorvana {

std::optional<Picture> readPngPicture(std::string_view bytes, std::string name);

}  // namespace quorvana
