/*
 * Converts between RgbImage and PNG files through libpng, with rows passed as pointers straight
 * into the image. Both directions share the same error path: on_error() stores the message and
 * jumps back to the setjmp in the calling function, which frees libpng's structures and throws.
 * Writing goes through OutputFile, so a failure before commit() leaves no partial file under the
 * final name.
 */
#include "png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "output_file.h"

namespace {

// libpng reports errors through longjmp; the message is kept for the exception.
struct ErrorState {
  std::string message;
};

// libpng requires that an error handler does not return. The text is copied into the ErrorState
// before the jump, so that it can be used after the libpng structures are destroyed.
void on_error(png_structp png, png_const_charp message) {
  static_cast<ErrorState*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// Warnings do not stop the work and are dropped, where libpng's default handler would print them.
void on_warning(png_structp, png_const_charp) {}

}  // namespace

void write_png(const std::string& path, const RgbImage& image) {
  OutputFile file(path);
  ErrorState error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers both failures, as it also stays null when png could not be created.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot write " + path + ": out of memory");
  }
  // Built before setjmp, because a longjmp out of libpng runs no destructors on its way.
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) rows[y] = image.pixel(0, y);
  // setjmp returns 0 when first called and non-zero when on_error() jumps back. The exception is
  // thrown from here so that it does not have to unwind through libpng's C code.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path + ": " + error.message);
  }
  png_init_io(png, file.stream());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Reached only when the whole PNG was written; until then the destructor would remove the file.
  file.commit();
}

RgbImage read_png(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw std::runtime_error("cannot read " + path);
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    throw std::runtime_error(path + " is not a PNG file");
  }
  ErrorState error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::runtime_error("cannot read " + path + ": out of memory");
  }
  RgbImage image;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("cannot read " + path + ": " + error.message);
  }
  png_init_io(png, file.get());
  // The signature check has already consumed these 8 bytes, so libpng must not look for them
  // again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  // Together these bring the colour types to three 8-bit components: expand turns palettes,
  // low-bit grey and transparency into full bytes, and the later calls cut 16-bit values, alpha
  // and grey down or up to RGB.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  image = RgbImage(static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)));
  // Rows are read directly into the image, so a longer row would overrun it. A width of 320 must
  // give 960 bytes.
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(image.width) * 3) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("cannot read " + path + ": unexpected pixel layout");
  }
  rows.resize(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) rows[y] = image.pixel(0, y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}
