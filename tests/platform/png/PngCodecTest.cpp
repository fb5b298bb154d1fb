// The PNG reader and writer: a table of small PNGs of every standard kind (made here with
// libpng itself, sample by sample) read back as the RGBA the game draws, damaged files
// refused with a reason, and what the writer makes read back unchanged.
#include <png.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/png/PngCodec.h"

namespace quorvana {
namespace {

// Makes PNG files in memory with libpng, reads them with the decoder under test and compares the
// result pixel by pixel with values worked out separately. A Kind gives both sides of that
// comparison: the samples makePng writes into the file and the colour the decoder should return
// for the same pixel. The other tests damage such a file or send pixels through the encoder and
// back. Pixels are packed with red in the lowest byte and alpha in the highest, so rgba(12, 200,
// 34) is 0xFF22C80C.
std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) { return r | g << 8 | b << 16 | a << 24; }

// A PNG of `colourType` at `depth` bits, width × height, whose pixel (x, y) has the samples
// `samples(x, y)` (in the file's range: 0..2^depth-1), with an optional palette and tRNS.
struct Kind {
  const char* name;
  int colourType;
  int depth;
  bool interlaced;
  // Must return as many values as the colour type has channels: three for RGB, a single index for
  // a palette. makePng builds the rows from them, and with too few libpng would read past the end
  // of a row.
  std::function<std::vector<unsigned>(int x, int y)> samples;
  // Not used by makePng, so it may be null where only the file is needed.
  std::function<std::uint32_t(int x, int y)> expected;
  std::vector<png_color> palette = {};
  // May be shorter than the palette; entries without a value of their own are opaque.
  std::vector<png_byte> paletteAlpha = {};
  // Given in the file's own samples; pixels that match it exactly read as fully transparent.
  std::optional<png_color_16> transparentColour = std::nullopt;
};

// libpng calls this for each piece it writes. The io pointer is the string passed to
// png_set_write_fn, so the pieces add up to the file.
void append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Packs samples into the file's rows: below 8 bits several to a byte, first in the high bits;
// 16 bits big-endian.
std::string makePng(const Kind& kind, int width, int height) {
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    auto& row = rows[static_cast<std::size_t>(y)];
    // Counts the bits used in this row, for depths below 8. It restarts with each row because a
    // PNG row begins on a whole byte.
    int bits = 0;
    for (int x = 0; x < width; ++x) {
      for (unsigned sample : kind.samples(x, y)) {
        if (kind.depth == 16) {
          row.push_back(static_cast<png_byte>(sample >> 8));
          row.push_back(static_cast<png_byte>(sample & 0xFF));
        } else if (kind.depth == 8) {
          row.push_back(static_cast<png_byte>(sample));
        } else {
          if (bits % 8 == 0) row.push_back(0);
          // At depth 2 the shifts are 6, 4, 2 and 0, so the samples 1, 2, 3, 0 make the byte 0x6C.
          // This works because 1, 2 and 4 divide 8, so no sample crosses into the next byte.
          row.back() = static_cast<png_byte>(row.back() | sample << (8 - kind.depth - bits % 8));
          bits += kind.depth;
        }
      }
    }
  }
  // Taken only after all rows are filled, since a row that grows may move its data.
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  std::string file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. The rows, pointers and file string are
  // made before it, so the jump skips none of their destructors, and callers see the failure as an
  // empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "";
  }
  png_set_write_fn(png, &file, append, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.depth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!kind.palette.empty()) png_set_PLTE(png, info, kind.palette.data(), static_cast<int>(kind.palette.size()));
  if (!kind.paletteAlpha.empty())
    png_set_tRNS(png, info, kind.paletteAlpha.data(), static_cast<int>(kind.paletteAlpha.size()), nullptr);
  // tRNS has two forms: a list of alphas for a palette, as above, or one colour for files without
  // a palette.
  if (kind.transparentColour) png_set_tRNS(png, info, nullptr, 0, &*kind.transparentColour);
  png_set_rows(png, info, pointers.data());
  // The identity transform writes the rows as they are, which is why they had to be packed and put
  // in big-endian order above. For interlaced kinds libpng splits the full rows into passes
  // itself.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// Channel values that differ per pixel and per channel, and their 16-bit forms (v × 257,
// which scales back to exactly v).
unsigned red(int x, int y) { return static_cast<unsigned>(10 + 23 * x + 7 * y); }
// Needs no wrap: at the far corner of the 9 × 7 picture, (8, 6), it is still 200 - 88 - 78 = 34.
unsigned green(int x, int y) { return static_cast<unsigned>(200 - 11 * x - 13 * y); }
// Wraps at 256 to stay a valid sample: at (8, 6) the sum is 876, which gives 108.
unsigned blue(int x, int y) { return static_cast<unsigned>(60 + 17 * x * y) % 256; }
unsigned alpha(int x, int y) { return static_cast<unsigned>(255 - 29 * x - 3 * y); }
unsigned grey(int x, int y) { return static_cast<unsigned>(5 + 19 * x + 31 * y) % 256; }
// Puts the same byte in both halves, for example 200 becomes 0xC8C8, so keeping just the high byte
// gives 200 as well.
unsigned wide(unsigned v) { return v * 257; }

// The third colour differs in all its channels, so swapped channels would show.
const std::vector<png_color> kPalette{{0, 0, 0}, {255, 0, 0}, {12, 200, 34}, {250, 250, 250}};

TEST(PngCodec, EveryStandardKindOfPngReadsAsRgba) {
  // Low depths are stretched to the full range: a 1-bit 1 becomes 255, and a 4-bit sample is
  // multiplied by 17, so 15 becomes 255.
  const Kind kinds[] = {
      {"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, false, [](int x, int y) { return std::vector{red(x, y), green(x, y), blue(x, y)}; },
       [](int x, int y) { return rgba(red(x, y), green(x, y), blue(x, y)); }},
      {"8-bit RGBA", PNG_COLOR_TYPE_RGBA, 8, false,
       [](int x, int y) { return std::vector{red(x, y), green(x, y), blue(x, y), alpha(x, y)}; },
       [](int x, int y) { return rgba(red(x, y), green(x, y), blue(x, y), alpha(x, y)); }},
      {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, false,
       [](int x, int y) { return std::vector{wide(red(x, y)), wide(green(x, y)), wide(blue(x, y))}; },
       [](int x, int y) { return rgba(red(x, y), green(x, y), blue(x, y)); }},
      {"16-bit RGBA", PNG_COLOR_TYPE_RGBA, 16, false,
       [](int x, int y) { return std::vector{wide(red(x, y)), wide(green(x, y)), wide(blue(x, y)), wide(alpha(x, y))}; },
       [](int x, int y) { return rgba(red(x, y), green(x, y), blue(x, y), alpha(x, y)); }},
      {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8, false, [](int x, int y) { return std::vector{grey(x, y)}; },
       [](int x, int y) { return rgba(grey(x, y), grey(x, y), grey(x, y)); }},
      {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, false, [](int x, int y) { return std::vector{wide(grey(x, y))}; },
       [](int x, int y) { return rgba(grey(x, y), grey(x, y), grey(x, y)); }},
      {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, false, [](int x, int y) { return std::vector{unsigned((x + y) % 2)}; },
       [](int x, int y) { const unsigned g = (x + y) % 2 ? 255 : 0; return rgba(g, g, g); }},
      {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, false, [](int x, int y) { return std::vector{unsigned(x + 4 * y) % 16}; },
       [](int x, int y) { const unsigned g = unsigned(x + 4 * y) % 16 * 17; return rgba(g, g, g); }},
      {"8-bit grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false,
       [](int x, int y) { return std::vector{grey(x, y), alpha(x, y)}; },
       [](int x, int y) { return rgba(grey(x, y), grey(x, y), grey(x, y), alpha(x, y)); }},
      {"16-bit grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false,
       [](int x, int y) { return std::vector{wide(grey(x, y)), wide(alpha(x, y))}; },
       [](int x, int y) { return rgba(grey(x, y), grey(x, y), grey(x, y), alpha(x, y)); }},
      {"8-bit palette with transparent entries", PNG_COLOR_TYPE_PALETTE, 8, false,
       [](int x, int y) { return std::vector{unsigned(x + y) % 4}; },
       [](int x, int y) {
         // The file stores alphas only for the first two entries, 0 and 128; the other two are
         // expected as 255. Pixel (1, 0) has index 1 and so reads as red with alpha 128.
         const unsigned i = unsigned(x + y) % 4, a[] = {0, 128, 255, 255};
         return rgba(kPalette[i].red, kPalette[i].green, kPalette[i].blue, a[i]);
       },
       kPalette, {0, 128}},
      {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, false, [](int x, int y) { return std::vector{unsigned(x * y) % 4}; },
       [](int x, int y) {
         const unsigned i = unsigned(x * y) % 4;
         return rgba(kPalette[i].red, kPalette[i].green, kPalette[i].blue);
       },
       kPalette},
      {"interlaced 8-bit RGB", PNG_COLOR_TYPE_RGB, 8, true,
       [](int x, int y) { return std::vector{red(x, y), green(x, y), blue(x, y)}; },
       [](int x, int y) { return rgba(red(x, y), green(x, y), blue(x, y)); }},
      {"interlaced 4-bit palette", PNG_COLOR_TYPE_PALETTE, 4, true, [](int x, int y) { return std::vector{unsigned(x + 2 * y) % 4}; },
       [](int x, int y) {
         const unsigned i = unsigned(x + 2 * y) % 4;
         return rgba(kPalette[i].red, kPalette[i].green, kPalette[i].blue);
       },
       kPalette},
      {"8-bit RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, false,
       [](int x, int y) { return x == 1 ? std::vector{7u, 8u, 9u} : std::vector{red(x, y), green(x, y), blue(x, y)}; },
       [](int x, int y) { return x == 1 ? rgba(7, 8, 9, 0) : rgba(red(x, y), green(x, y), blue(x, y)); },
       {}, {}, png_color_16{0, 7, 8, 9, 0}},
  };
  // A width of 9 also leaves a partly filled byte at the end of the packed rows: nine 1-bit
  // samples take two bytes, with seven bits unused.
  constexpr int kWidth = 9, kHeight = 7;  // odd sizes, so every pass of an interlaced file holds pixels
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string file = makePng(kind, kWidth, kHeight);
    ASSERT_FALSE(file.empty());
    std::string error;
    const auto read = decodePng(file, 64, &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->width, kWidth);
    ASSERT_EQ(read->height, kHeight);
    // The decoded pixels lie row by row from the top, so pixel (2, 1) is at index 1 × 9 + 2 = 11.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        ASSERT_EQ(read->rgba[static_cast<std::size_t>(y * kWidth + x)], kind.expected(x, y)) << "pixel " << x << "," << y;
  }
}

TEST(PngCodec, ADamagedOrOversizedFileIsRefusedWithAReason) {
  const Kind rgb{"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, false, [](int x, int y) { return std::vector{red(x, y), green(x, y), blue(x, y)}; },
                 nullptr};
  const std::string good = makePng(rgb, 9, 7);
  std::string flipped = good;
  // The signature takes 8 bytes, the chunk's length and type 8 and the width 4, so offset 20 is
  // the highest byte of the height.
  flipped[20] = static_cast<char>(flipped[20] ^ 1);  // inside IHDR: its CRC no longer fits
  // The signature and IHDR take 33 bytes, so a cut at 40 falls inside the head of the next chunk.
  // Cutting 20 bytes off the end removes IEND, the CRC of the last data chunk and 4 bytes of its
  // data.
  const struct {
    const char* name;
    std::string bytes;
    int maxSide;
  } cases[] = {
      {"empty", "", 64},
      {"not a PNG", "GIF89a and more bytes", 64},
      {"cut after the header", good.substr(0, 40), 64},
      {"cut inside the picture data", good.substr(0, good.size() - 20), 64},
      {"a header that fails its CRC", flipped, 64},
      {"wider than allowed", good, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(decodePng(c.bytes, c.maxSide, &error));
    EXPECT_FALSE(error.empty());
  }
  // The limit includes its own value: a width of 9 passes with 9 and fails with 8 above. It also
  // shows that the undamaged file reads, and that the error argument can be left out.
  EXPECT_TRUE(decodePng(good, 9));
}

TEST(PngCodec, WhatTheWriterMakesReadsBackUnchanged) {
  // Includes a half transparent green and a white with alpha 0; its colour has to survive although
  // it would not be seen.
  const std::vector<std::uint32_t> pixels{0xFF0000FFu, 0x8000FF00u, 0xFFFF0000u, 0x00FFFFFFu, 0xFF123456u, 0xFF654321u};
  std::string error;
  const std::string withAlpha = encodePng(3, 2, pixels, true, error);
  ASSERT_FALSE(withAlpha.empty()) << error;
  const auto back = decodePng(withAlpha, 16);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, pixels);

  const std::string opaque = encodePng(3, 2, pixels, false, error);
  ASSERT_FALSE(opaque.empty()) << error;
  const auto backOpaque = decodePng(opaque, 16);
  ASSERT_TRUE(backOpaque);
  // Without alpha the colours are kept and not blended: 0x8000FF00 comes back as 0xFF00FF00.
  for (std::size_t i = 0; i < pixels.size(); ++i) EXPECT_EQ(backOpaque->rgba[i], pixels[i] | 0xFF000000u) << i;

  // 4 × 2 needs eight pixels and there are six, so the writer must refuse and give a reason.
  EXPECT_TRUE(encodePng(4, 2, pixels, true, error).empty()) << "a size that does not match the pixels";
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvana
