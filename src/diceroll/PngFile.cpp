/*
 * Builds a complete PNG in memory and then writes it in one call. Pixels become rows of bytes,
 * zlib packs them, and chunk wraps the header, the packed data and the end mark. The file is
 * opened after the size check and the compression, so a failure in either leaves an existing file
 * untouched.
 */
#include "diceroll/PngFile.h"

#include <zlib.h>

#include <fstream>

namespace quorvana::diceroll {
namespace {

void putBig32(std::string& out, std::uint32_t v) {
  // PNG stores numbers with the high byte first: 540 becomes 00 00 02 1C.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::string& out, const char* type, const std::string& data) {
  putBig32(out, static_cast<std::uint32_t>(data.size()));
  // Type and data are joined so that one crc32 call covers both, while the length written before
  // counts the data alone.
  const std::string body = std::string(type, 4) + data;
  out += body;
  putBig32(out, static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return "the picture's size does not match its pixels";
  // Every row starts with filter type 0 (none).
  std::string raw;
  // Each row takes four bytes per pixel plus its filter byte: a 2 by 3 picture needs 3 * (2 * 4 +
  // 1) = 27.
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 4 + 1));
  for (int y = 0; y < height; ++y) {
    raw.push_back('\0');
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      // Shifting from the low byte up gives red, green, blue, alpha on a machine of either byte
      // order.
      for (int shift = 0; shift < 32; shift += 8) raw.push_back(static_cast<char>((p >> shift) & 0xFF));
    }
  }
  // This is the worst-case size; compress2 replaces it with the size really used.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return "compression failed";
  // Cuts off the unused tail, which would otherwise end up in the IDAT chunk.
  packed.resize(packedSize);

  std::string header;
  putBig32(header, static_cast<std::uint32_t>(width));
  putBig32(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes; without it the string would end after the first two.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter set, no interlace
  std::string file("\x89PNG\r\n\x1a\n", 8);
  chunk(file, "IHDR", header);
  chunk(file, "IDAT", packed);
  chunk(file, "IEND", {});

  std::ofstream out(path, std::ios::binary);
  if (!out) return "cannot open " + path;
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return out ? std::string() : "cannot write " + path;
}

}  // namespace quorvana::diceroll
