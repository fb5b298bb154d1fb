// The picture path of the dice view: the rasteriser's depth and facing rules, and PNG files
// that read back as written.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "diceroll/PngFile.h"
#include "diceroll/Raster.h"

namespace quorvana::diceroll {
namespace {

// Returns its colour whatever the fragment, so a drawn pixel has an exactly known value and
// shading cannot blur the comparison.
class Flat : public Surface {
 public:
  explicit Flat(Rgb c) : c_(c) {}
  Rgb shade(const Fragment&) const override { return c_; }

 private:
  Rgb c_;
};

std::uint32_t centre(const Raster& raster) {
  const auto pixels = raster.pixels();
  // Pixels are stored row by row: in a 32 by 32 picture the centre is 16 * 32 + 16 = 528.
  return pixels[static_cast<std::size_t>(raster.height() / 2 * raster.width() + raster.width() / 2)];
}

// A square facing +z (towards a camera on the z axis) at depth `z`.
void square(Raster& raster, float z, const Surface& s, bool facingAway = false) {
  // The corners a, b, c, d run counter-clockwise as seen from +z. Passing them as a, d, c, b
  // reverses the winding, which is what turns the face away.
  const Vertex a{{-1, -1, z}}, b{{1, -1, z}}, c{{1, 1, z}}, d{{-1, 1, z}};
  if (facingAway)
    raster.quad(a, d, c, b, s);
  else
    raster.quad(a, b, c, d, s);
}

TEST(Picture, TheNearerSurfaceWinsWhateverTheOrderAndBackFacesAreNotDrawn) {
  const Flat red({1, 0, 0}), blue({0, 0, 1});
  // The camera sits at z = 10, so red at z = 1 is nearer than blue at z = -1. Drawing red first
  // and then last shows that depth decides and not the drawing order.
  for (bool nearFirst : {true, false}) {
    Raster raster(32, 32);
    raster.setCamera(Camera{{0, 0, 10}, {0, 0, 0}, 0.8f});
    raster.clear({0, 0, 0}, {0, 0, 0});
    if (nearFirst) square(raster, 1.0f, red);
    square(raster, -1.0f, blue);
    if (!nearFirst) square(raster, 1.0f, red);
    EXPECT_EQ(centre(raster), 0xFF0000FFu) << "red is nearer (nearFirst " << nearFirst << ")";
  }
  Raster raster(32, 32);
  raster.setCamera(Camera{{0, 0, 10}, {0, 0, 0}, 0.8f});
  // A green background tells an untouched pixel from both the red square and black.
  raster.clear({0, 1, 0}, {0, 1, 0});
  square(raster, 0.0f, red, true);
  EXPECT_EQ(centre(raster), 0xFF00FF00u) << "a square seen from behind leaves the background";
  // The camera at z = 10 looks towards the origin, so z = 20 lies behind it.
  square(raster, 20.0f, red);
  EXPECT_EQ(centre(raster), 0xFF00FF00u) << "behind the camera: nothing drawn";
}

TEST(Picture, SupersampledPixelsAreTheMeanOfTheirBlock) {
  Raster raster(4, 2);
  // The clear colour fades from the first colour at the top row towards the second: row 0 is 1.0
  // and row 1 of 2 is 0.5. Blocks of 2 by 2 turn the 4 by 2 raster into two pixels, each mixing
  // both rows.
  raster.clear({1, 1, 1}, {0, 0, 0});  // rows 0 and 1: white, then half grey
  const auto pixels = raster.pixels(2);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0] & 0xFF, 191u);  // (255 + 127.5) / 2
}

std::uint32_t big32(const std::string& s, std::size_t at) {
  // PNG stores its numbers with the highest byte first. The cast to unsigned char comes first
  // because plain char may be signed, and a byte such as 0x89 would otherwise widen with its upper
  // bits set.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

TEST(Picture, APngFileReadsBackAsWrittenWithSoundChunks) {
  const std::vector<std::uint32_t> pixels{0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u, 0x00FFFFFFu, 0xFF123456u, 0xFF654321u};
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("diceroll_png_" + std::to_string(::getpid()) + ".png");
  ASSERT_EQ(writePng(path.string(), 3, 2, pixels), "");
  std::ifstream in(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  ASSERT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::string idat;
  // Starts after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data and
  // a 4-byte checksum, so 12 bytes must remain for even an empty one.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t size = big32(file, at);
    const std::string type = file.substr(at + 4, 4);
    // The checksum covers the type and the data but not the length, so the body starts at the type
    // and is 4 bytes longer than the data.
    const std::string body = file.substr(at + 4, 4 + size);
    EXPECT_EQ(big32(file, at + 8 + size), crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())))
        << type;
    if (type == "IHDR") {
      EXPECT_EQ(big32(file, at + 8), 3u);
      EXPECT_EQ(big32(file, at + 12), 2u);
    }
    // Image data may be split over several IDAT chunks that form one zlib stream, so they are
    // joined before unpacking.
    if (type == "IDAT") idat += file.substr(at + 8, size);
    at += 12 + size;
  }
  // Each row is one filter byte plus 3 pixels of 4 bytes, 13 in all, so two rows make 26.
  std::vector<unsigned char> raw(2 * (1 + 3 * 4));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), static_cast<uLong>(idat.size())), Z_OK);
  // uncompress sets rawSize to the length it really unpacked; a short stream would show here.
  ASSERT_EQ(rawSize, raw.size());
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(raw[static_cast<std::size_t>(y * 13)], 0) << "row filter";
    // The lowest byte of a pixel comes first in the file: 0x8000FF00 is stored as 00 FF 00 80.
    for (int x = 0; x < 3; ++x)
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(raw[static_cast<std::size_t>(y * 13 + 1 + x * 4 + ch)],
                  (pixels[static_cast<std::size_t>(y * 3 + x)] >> (8 * ch)) & 0xFF);
  }
  // A size of 4 by 2 needs 8 pixels and only 6 are given.
  EXPECT_NE(writePng(path.string(), 4, 2, pixels), "") << "a size that does not match the pixels is refused";
  EXPECT_NE(writePng("/nonexistent-folder/x.png", 3, 2, pixels), "");
}

}  // namespace
}  // namespace quorvana::diceroll
