// The picture path of the dice view: the rasteriser's depth and facing rules, and PNG files
// that read back as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "diceroll/PngFile.h"
#include "diceroll/Raster.h"
#include "platform/png/PngCodec.h"

namespace quorvana::diceroll {
namespace {

// Gives every fragment one fixed colour and ignores its data, so a pixel read back tells which
// square, if any, was drawn there.
class Flat : public Surface {
 public:
  explicit Flat(Rgb c) : c_(c) {}
  Rgb shade(const Fragment&) const override { return c_; }

 private:
  Rgb c_;
};

// In a 32 by 32 raster this is index 16 * 32 + 16 = 528, a pixel the squares around the z axis
// cover when drawn.
std::uint32_t centre(const Raster& raster) {
  const auto pixels = raster.pixels();
  return pixels[static_cast<std::size_t>(raster.height() / 2 * raster.width() + raster.width() / 2)];
}

// A square facing +z (towards a camera on the z axis) at depth `z`.
void square(Raster& raster, float z, const Surface& s, bool facingAway = false) {
  // Counterclockwise as seen from +z; the a, d, c, b order below keeps the corners and only
  // reverses the winding.
  const Vertex a{{-1, -1, z}}, b{{1, -1, z}}, c{{1, 1, z}}, d{{-1, 1, z}};
  if (facingAway)
    raster.quad(a, d, c, b, s);
  else
    raster.quad(a, b, c, d, s);
}

TEST(Picture, TheNearerSurfaceWinsWhateverTheOrderAndBackFacesAreNotDrawn) {
  const Flat red({1, 0, 0}), blue({0, 0, 1});
  for (bool nearFirst : {true, false}) {
    Raster raster(32, 32);
    // From z = 10 the square at z = 1 is 9 away and the one at z = -1 is 11 away, so red must win
    // in both orders.
    raster.setCamera(Camera{{0, 0, 10}, {0, 0, 0}, 0.8f});
    raster.clear({0, 0, 0}, {0, 0, 0});
    if (nearFirst) square(raster, 1.0f, red);
    square(raster, -1.0f, blue);
    if (!nearFirst) square(raster, 1.0f, red);
    // Red sits in the lowest byte and alpha in the highest.
    EXPECT_EQ(centre(raster), 0xFF0000FFu) << "red is nearer (nearFirst " << nearFirst << ")";
  }
  Raster raster(32, 32);
  raster.setCamera(Camera{{0, 0, 10}, {0, 0, 0}, 0.8f});
  raster.clear({0, 1, 0}, {0, 1, 0});
  square(raster, 0.0f, red, true);
  EXPECT_EQ(centre(raster), 0xFF00FF00u) << "a square seen from behind leaves the background";
  // There is no clear in between, so this check also relies on the previous square having left the
  // green untouched.
  square(raster, 20.0f, red);
  EXPECT_EQ(centre(raster), 0xFF00FF00u) << "behind the camera: nothing drawn";
}

TEST(Picture, SupersampledPixelsAreTheMeanOfTheirBlock) {
  Raster raster(4, 2);
  raster.clear({1, 1, 1}, {0, 0, 0});  // rows 0 and 1: white, then half grey
  // Blocks of 2 by 2 turn the 4 by 2 raster into 2 by 1.
  const auto pixels = raster.pixels(2);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(pixels[0] & 0xFF, 191u);  // (255 + 127.5) / 2
}

TEST(Picture, APngFileReadsBackAsWritten) {
  // Opaque, half and fully transparent pixels; the last kind must keep its colour too.
  const std::vector<std::uint32_t> pixels{0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u, 0x00FFFFFFu, 0xFF123456u, 0xFF654321u};
  const auto path = std::filesystem::temp_directory_path() / ("diceroll_png_" + std::to_string(::getpid()) + ".png");
  ASSERT_EQ(writePng(path.string(), 3, 2, pixels), "");
  std::ifstream in(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(in), {}};
  // The bytes are already in memory, so removing the file before the assertions leaves nothing
  // behind if one fails.
  std::filesystem::remove(path);
  std::string error;
  const auto read = decodePng(file, 16, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->width, 3);
  EXPECT_EQ(read->height, 2);
  EXPECT_EQ(read->rgba, pixels);
  // 4 * 2 needs 8 pixels and there are 6.
  EXPECT_NE(writePng(path.string(), 4, 2, pixels), "") << "a size that does not match the pixels is refused";
  EXPECT_NE(writePng("/nonexistent-folder/x.png", 3, 2, pixels), "");
}

}  // namespace
}  // namespace quorvana::diceroll
