#include "png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "file_io.h"
#include "picture_error.h"

namespace picture {

namespace {

// libpng reports errors by longjmp. The jumps stay inside the two functions
// below, which touch their results only through a pointer set before setjmp,
// so no C++ object is skipped or left in an indeterminate state.
struct LibpngMessage {
  char text[200] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<LibpngMessage*>(png_get_error_ptr(png));
  std::snprintf(out->text, sizeof out->text, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct ReadResult {
  PngImage image;
  std::vector<std::uint8_t> rows;  // raw decoded rows
  std::vector<png_bytep> row_pointers;
  bool has_transparency = false;
  std::vector<std::uint8_t> palette_alpha;
};

bool read_png_into(std::FILE* file, ReadResult* result, LibpngMessage* message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  PngImage& image = result->image;
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  const int colour_type = png_get_color_type(png, info);
  image.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
  if (image.indexed) {
    png_set_packing(png);  // 1, 2 and 4-bit indices to one byte each
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i) image.palette.push_back(Rgb{entries[i].red, entries[i].green, entries[i].blue});
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != 0 && alpha != nullptr) {
      result->palette_alpha.assign(alpha, alpha + alpha_count);
    }
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  result->rows.resize(row_bytes * static_cast<std::size_t>(image.height));
  result->row_pointers.resize(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < result->row_pointers.size(); ++y) result->row_pointers[y] = &result->rows[y * row_bytes];
  png_read_image(png, result->row_pointers.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool write_png_from(std::FILE* file, int width, int height, const std::uint8_t* indices, const png_color* palette,
                    int palette_count, LibpngMessage* message) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, on_png_error, on_png_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, palette_count);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngImage read_png(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw PictureError(std::string("cannot open: ") + std::strerror(errno));
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
      png_sig_cmp(signature, 0, sizeof signature) != 0) {
    throw PictureError("not a PNG file (bad signature)");
  }
  std::rewind(file.get());
  ReadResult result;
  LibpngMessage message;
  if (!read_png_into(file.get(), &result, &message)) throw PictureError(std::string("bad PNG: ") + message.text);
  PngImage& image = result.image;
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  if (image.indexed) {
    image.indices = std::move(result.rows);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t i = image.indices[k];
      if (i < result.palette_alpha.size() && result.palette_alpha[i] != 0xFF) {
        throw PictureError("pixel (" + std::to_string(k % image.width) + ", " + std::to_string(k / image.width) +
                           ") is transparent; the picture must be opaque");
      }
    }
  } else {
    image.rgb.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t* p = &result.rows[k * 4];
      if (p[3] != 0xFF) {
        throw PictureError("pixel (" + std::to_string(k % image.width) + ", " + std::to_string(k / image.width) +
                           ") is transparent; the picture must be opaque");
      }
      image.rgb[k] = Rgb{p[0], p[1], p[2]};
    }
  }
  return image;
}

void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const Rgb> palette) {
  if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) || palette.empty() ||
      palette.size() > 256) {
    throw PictureError("internal: image of " + std::to_string(indices.size()) + " indices does not match " +
                       std::to_string(width) + " x " + std::to_string(height));
  }
  std::vector<png_color> entries;
  for (const Rgb& c : palette) entries.push_back(png_color{c.r, c.g, c.b});
  replace_file(path, [&](const std::string& tmp) {
    File file(std::fopen(tmp.c_str(), "wb"));
    if (!file) throw PictureError("cannot create " + tmp + ": " + std::strerror(errno));
    LibpngMessage message;
    if (!write_png_from(file.get(), width, height, indices.data(), entries.data(), static_cast<int>(entries.size()),
                        &message)) {
      throw PictureError("cannot write PNG " + tmp + ": " + message.text);
    }
    if (std::fclose(file.release()) != 0) throw PictureError("cannot write " + tmp);
  });
}

}  // namespace picture
