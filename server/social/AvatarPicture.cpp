#include "server/social/AvatarPicture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorvana::server {
namespace {

std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (const unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void putBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void putChunk(std::string& png, std::string_view type, std::string_view data) {
  putBigEndian(png, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body.append(data);
  png += body;
  putBigEndian(png, crc32(body));
}

// A zlib stream of stored (uncompressed) deflate blocks: pictures are small and this keeps the
// encoder a few lines long.
std::string zlibStored(std::string_view raw) {
  std::string out = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  for (const unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t offset = 0;
  do {
    const std::size_t chunk = std::min<std::size_t>(65535, raw.size() - offset);
    const bool last = offset + chunk == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(chunk & 0xFF);
    out += static_cast<char>(chunk >> 8);
    out += static_cast<char>(~chunk & 0xFF);
    out += static_cast<char>((~chunk >> 8) & 0xFF);
    out.append(raw.substr(offset, chunk));
    offset += chunk;
  } while (offset < raw.size());
  putBigEndian(out, (b << 16) | a);
  return out;
}

}  // namespace

std::string makeAvatarPng(std::string_view seed, int width, int height) {
  width = std::clamp(width, 16, 512);
  height = std::clamp(height, 16, 512);
  const std::uint32_t hash = crc32(seed);
  const unsigned char background[3] = {static_cast<unsigned char>(64 + (hash & 0x7F)),
                                       static_cast<unsigned char>(64 + ((hash >> 8) & 0x7F)),
                                       static_cast<unsigned char>(64 + ((hash >> 16) & 0x7F))};
  const unsigned char figure[3] = {235, 235, 240};

  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      // Unit coordinates with the origin at the centre.
      const double u = (x + 0.5) / width - 0.5;
      const double v = (y + 0.5) / height - 0.5;
      const bool head = u * u + (v + 0.1) * (v + 0.1) < 0.04;
      const bool shoulders = v > 0.22 && u * u / 0.12 + (v - 0.5) * (v - 0.5) / 0.09 < 1.0;
      const unsigned char* colour = head || shoulders ? figure : background;
      raw.append(reinterpret_cast<const char*>(colour), 3);
    }
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits per channel, RGB, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlibStored(raw));
  putChunk(png, "IEND", "");
  return png;
}

}  // namespace quorvana::server
