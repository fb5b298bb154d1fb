#pragma once
// PNG bytes to pixels and back, on libpng. Pixels are packed RGBA with red in the low byte
// (R, G, B, A in memory order), row by row, the layout of every picture of the game.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgba;
};

// Reads any standard PNG: palette (with or without transparency), grey of 1 to 16 bits, grey
// with alpha, RGB and RGBA of 8 or 16 bits, interlaced or not. 16-bit samples keep their top 8
// bits' worth (scaled, not truncated); no gamma is applied, as the game draws sRGB. nullopt
// with the reason in `error` (when given) for a damaged file or one wider or taller than
// `maxSide`.
std::optional<PngPixels> decodePng(std::string_view bytes, int maxSide, std::string* error = nullptr);

// The PNG bytes of `width` × `height` pixels, RGBA, or RGB when `alpha` is false (the alpha
// bytes are then dropped). Empty with the reason in `error` when the size does not match the
// pixels or libpng fails.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& rgba, bool alpha, std::string& error);

}  // namespace quorvana
