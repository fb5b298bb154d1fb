#include "server/social/AvatarPicture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/png/PngCodec.h"

namespace quorvana::server {

std::string makeAvatarPng(std::string_view seed, int width, int height) {
  width = std::clamp(width, 16, 512);
  height = std::clamp(height, 16, 512);
  // Any stable hash of the id does; the CRC-32 keeps the colours every test user had before.
  const auto hash = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(seed.data()), static_cast<uInt>(seed.size())));
  const unsigned char background[3] = {static_cast<unsigned char>(64 + (hash & 0x7F)),
                                       static_cast<unsigned char>(64 + ((hash >> 8) & 0x7F)),
                                       static_cast<unsigned char>(64 + ((hash >> 16) & 0x7F))};
  const unsigned char figure[3] = {235, 235, 240};

  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unit coordinates with the origin at the centre.
      const double u = (x + 0.5) / width - 0.5;
      const double v = (y + 0.5) / height - 0.5;
      const bool head = u * u + (v + 0.1) * (v + 0.1) < 0.04;
      const bool shoulders = v > 0.22 && u * u / 0.12 + (v - 0.5) * (v - 0.5) / 0.09 < 1.0;
      const unsigned char* colour = head || shoulders ? figure : background;
      pixels.push_back(colour[0] | (colour[1] << 8) | (colour[2] << 16) | 0xFF000000u);
    }
  }
  std::string error;
  return encodePng(width, height, pixels, false, error);  // cannot fail: the size matches
}

}  // namespace quorvana::server
