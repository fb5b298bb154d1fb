/*
 * Decodes a PNG held in memory. It walks the chunks to gather the header and the compressed data,
 * inflates all rows at once, undoes each row's filter and packs the pixels into 32-bit values.
 * Later stages index without checks because the sizes were verified before them.
 */
#include "platform/net/PngPicture.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorvana {
namespace {

// Bounds the memory a header can demand: at most (2048 * 4 + 1) * 2048 = 16,779,264 bytes of
// inflated rows.
constexpr int kMaxSide = 2048;

// The caller must ensure four bytes from `at`. Going through unsigned char keeps bytes above 127
// from being sign-extended into the higher ones.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// Picks the neighbour nearest to a + b - c, ties going to a, then b. With a=10, b=20, c=12 the
// estimate is 18, the distances are 8, 2 and 6, and b is returned.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

std::optional<Picture> readPngPicture(std::string_view bytes, std::string name) {
  if (bytes.size() < 8 || bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
  std::uint32_t width = 0, height = 0;
  int channels = 0;
  std::string compressed;
  // 12 is a chunk's size without its data: length, type and checksum, four bytes each.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = bigEndian(bytes, at);
    // The loop condition keeps this subtraction from wrapping. With 100 bytes and `at` 33, a
    // length up to 55 fits.
    if (length > bytes.size() - at - 12) return std::nullopt;
    const std::string_view type = bytes.substr(at + 4, 4);
    const std::string_view data = bytes.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) return std::nullopt;
      width = bigEndian(data, 0);
      height = bigEndian(data, 4);
      const int depth = static_cast<unsigned char>(data[8]), colour = static_cast<unsigned char>(data[9]);
      if (depth != 8 || (colour != 2 && colour != 6) || data[12] != 0) return std::nullopt;
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The image data may be split over several chunks that form one zlib stream, so they are
      // joined before inflating.
      compressed.append(data);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || channels == 0) return std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  // Each row is preceded by its filter byte: two RGB pixels take 7 bytes, not 6.
  std::vector<unsigned char> raw((stride + 1) * height);
  uLongf size = static_cast<uLongf>(raw.size());
  // A stream that is too long fails in uncompress; one that is too short succeeds with a smaller
  // `size`, hence the second test.
  if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), static_cast<uLong>(compressed.size())) != Z_OK ||
      size != raw.size())
    return std::nullopt;
  std::vector<unsigned char> rows(stride * height);
  // Rows go top to bottom because the filters refer to the already restored row above.
  for (std::size_t y = 0; y < height; ++y) {
    const unsigned char filter = raw[y * (stride + 1)];
    const unsigned char* in = &raw[y * (stride + 1) + 1];
    unsigned char* out = &rows[y * stride];
    const unsigned char* up = y > 0 ? &rows[(y - 1) * stride] : nullptr;
    for (std::size_t x = 0; x < stride; ++x) {
      // Neighbours are one pixel back, not one byte, so like channels are compared. Outside the
      // image they count as 0.
      const int a = x >= static_cast<std::size_t>(channels) ? out[x - static_cast<std::size_t>(channels)] : 0;
      const int b = up ? up[x] : 0;
      const int c = up && x >= static_cast<std::size_t>(channels) ? up[x - static_cast<std::size_t>(channels)] : 0;
      int value = in[x];
      switch (filter) {
        case 0: break;
        case 1: value += a; break;
        case 2: value += b; break;
        case 3: value += (a + b) / 2; break;
        case 4: value += paeth(a, b, c); break;
        default: return std::nullopt;
      }
      // The filters work modulo 256: 200 + 100 is stored as 44.
      out[x] = static_cast<unsigned char>(value);
    }
  }
  auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels->size(); ++i) {
    const unsigned char* p = &rows[i * static_cast<std::size_t>(channels)];
    const std::uint32_t alpha = channels == 4 ? p[3] : 255;
    // R, G, B, A in memory order (the pictures' layout everywhere in the game).
    (*pixels)[i] = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                   (static_cast<std::uint32_t>(p[2]) << 16) | (alpha << 24);
  }
  Picture picture;
  picture.name = std::move(name);
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels = std::move(pixels);
  return picture;
}

}  // namespace quorvana
