#pragma once
// Writes a picture as a PNG file (8-bit RGBA).
#include <cstdint>
#include <string>
#include <vector>

namespace quorvana::diceroll {

// `pixels` are packed RGBA with red in the low byte, `width` × `height` of them. Returns an
// empty string on success, else what went wrong.
std::string writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels);

}  // namespace quorvana::diceroll
