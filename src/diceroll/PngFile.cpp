/*
 * Encodes the whole picture in memory before opening the file, so a failed encoding leaves an
 * existing file untouched.
 */
#include "diceroll/PngFile.h"

#include <fstream>

#include "platform/png/PngCodec.h"

namespace quorvana::diceroll {

std::string writePng(const std::string& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
  std::string error;
  const std::string file = encodePng(width, height, pixels, true, error);
  if (file.empty()) return error;
  // Binary mode keeps Windows from expanding newline bytes inside the compressed data.
  std::ofstream out(path, std::ios::binary);
  if (!out) return "cannot open " + path;
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return out ? std::string() : "cannot write " + path;
}

}  // namespace quorvana::diceroll
