#include "platform/png/PngCodec.h"

#include <png.h>

#include <bit>
#include <cstring>

namespace quorvana {
namespace {

// libpng reports errors through longjmp; the handlers keep its message for our caller.
struct Failure {
  std::string message;
};

void onError(png_structp png, png_const_charp message) {
  static_cast<Failure*>(png_get_error_ptr(png))->message = message ? message : "libpng failed";
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}  // a warning (an unknown chunk, say) changes nothing read

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (length > source->bytes.size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data() + source->at, length);
  source->at += length;
}

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// Runs `body`, which calls libpng on `png`: false when libpng gave up inside it. The jump lands
// in this small frame, so no local of the callers is left clobbered; `body` itself holds no
// object with a destructor across a libpng call.
template <class Body>
bool guarded(png_structp png, Body&& body) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  body();
  return true;
}

void setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
}

}  // namespace

std::optional<PngPixels> decodePng(std::string_view bytes, int maxSide, std::string* error) {
  if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
    setError(error, "not a PNG file");
    return std::nullopt;
  }
  Failure failure;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    setError(error, "out of memory");
    return std::nullopt;
  }
  Source source{bytes};
  png_uint_32 width = 0, height = 0;
  const bool header = guarded(png, [&] {
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    // Every kind to 8-bit RGBA: palette and small grey expanded, transparency to alpha, 16
    // bits scaled, grey copied into the three colours, a missing alpha filled opaque.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
  });
  if (!header) {
    png_destroy_read_struct(&png, &info, nullptr);
    setError(error, failure.message);
    return std::nullopt;
  }
  if (width == 0 || height == 0 || width > static_cast<png_uint_32>(maxSide) || height > static_cast<png_uint_32>(maxSide) ||
      png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    setError(error, "the picture is " + std::to_string(width) + " x " + std::to_string(height) + ", more than " +
                        std::to_string(maxSide) + " on a side");
    return std::nullopt;
  }
  PngPixels out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.rgba.resize(static_cast<std::size_t>(width) * height);
  std::vector<png_bytep> rows(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(&out.rgba[static_cast<std::size_t>(y) * width]);
  const bool image = guarded(png, [&] {
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  });
  png_destroy_read_struct(&png, &info, nullptr);
  if (!image) {
    setError(error, failure.message);
    return std::nullopt;
  }
  // The bytes are R, G, B, A in memory: on a big-endian machine the words need turning round.
  if constexpr (std::endian::native == std::endian::big) {
    for (auto& p : out.rgba) p = __builtin_bswap32(p);
  }
  return out;
}

std::string encodePng(int width, int height, const std::vector<std::uint32_t>& rgba, bool alpha, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    error = "the picture's size does not match its pixels";
    return {};
  }
  // Rows in the file's byte order: R, G, B (, A).
  const std::size_t channels = alpha ? 4 : 3;
  std::vector<png_byte> raw(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
  for (std::size_t i = 0; i < rgba.size(); ++i)
    for (std::size_t c = 0; c < channels; ++c) raw[i * channels + c] = static_cast<png_byte>((rgba[i] >> (8 * c)) & 0xFF);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &raw[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels];

  Failure failure;
  std::string file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    error = "out of memory";
    return {};
  }
  const bool written = guarded(png, [&] {
    png_set_write_fn(png, &file, appendToString, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  });
  png_destroy_write_struct(&png, &info);
  if (!written) {
    error = failure.message;
    return {};
  }
  return file;
}

}  // namespace quorvana
