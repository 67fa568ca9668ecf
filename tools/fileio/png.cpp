/*
 * Reads PNG files into indices, RGBA or RGB and writes 8-bit RGB or palette PNGs, all through
 * libpng. The readers share read_into, which checks the signature, has read_header set the
 * transformations, lets the caller's check refuse the header, and only then sizes the pixel memory
 * for read_rows. The writers share write_png, which runs write_rows on an OutputFile and commits
 * it at the end. A libpng error jumps back into one of the three functions that call setjmp; these
 * return false, and their caller throws a FileError from the stored message.
 */
#include "tools/fileio/png.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/fileio/files.h"

namespace fileio {

namespace {

// libpng reports errors by longjmp. The jumps stay inside the functions
// below that call setjmp, which hold no C++ objects of their own: what they
// fill is reached through pointers set up before, so nothing is skipped.
struct LibpngMessage {
  char text[200] = "";
  int system_error = 0;  // errno when libpng gave up, the reason of a failed write
};

void on_error(png_structp png, png_const_charp message) {
  auto* out = static_cast<LibpngMessage*>(png_get_error_ptr(png));
  // Saved first, before formatting or later cleanup can change errno.
  out->system_error = errno;
  std::snprintf(out->text, sizeof out->text, "%s", message);
  // Goes back to the latest setjmp. libpng requires that an error handler does not return.
  png_longjmp(png, 1);
}

// Without a handler of its own, libpng would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

enum class Layout { as_stored, rgb };

// Beyond any picture of ours, and what a forged header could ask for.
constexpr std::uint64_t MAX_PIXEL_BYTES = std::uint64_t{1} << 30;

struct ReadState {
  Layout layout;
  png_structp png = nullptr;
  png_infop info = nullptr;
};

// Reads the header and sets up the transformations; false on a libpng error.
// The bytes of a file read whole, handed to libpng from memory.
struct MemorySource {
  // Borrowed from the caller, who must keep the bytes alive until the read is over.
  std::span<const std::uint8_t> bytes;
  // The next byte to hand out; never beyond bytes.size(), which keeps the subtraction in
  // read_from_memory from wrapping.
  std::size_t at = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // Compares with what is left: at offset 96 of 100 bytes, a request for 8 exceeds the remaining
  // 4. png_error does not return, so the copy below runs only for a request that can be met in
  // full.
  if (count > source->bytes.size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data() + source->at, count);
  source->at += count;
}

// The signature was read already: an input read once (a FIFO, a pipe)
// cannot go back to it.
bool read_header(std::FILE* file, MemorySource* memory, ReadState* s, PngHeader* header) {
  // Each function that calls into libpng this way sets its own jump point, since one is void once
  // the function that set it has returned.
  if (setjmp(png_jmpbuf(s->png))) return false;
  if (memory)
    png_set_read_fn(s->png, memory, read_from_memory);
  else
    png_init_io(s->png, file);
  // Tells libpng that the eight signature bytes are consumed, so it goes on with the first chunk.
  // That holds for both sources: the FILE has been read that far and the memory source starts at
  // offset 8.
  png_set_sig_bytes(s->png, 8);
  png_read_info(s->png, s->info);
  header->width = png_get_image_width(s->png, s->info);
  header->height = png_get_image_height(s->png, s->info);
  // Asked before any transformation is set, so it describes the image as stored, also when it is
  // then read as RGB.
  header->indexed = png_get_color_type(s->png, s->info) == PNG_COLOR_TYPE_PALETTE;
  // Palettes and low-bit greys are expanded, 16-bit components cut to 8, alpha dropped and grey
  // tripled, which leaves three bytes per pixel whatever the file holds.
  if (s->layout == Layout::rgb) {
    png_set_expand(s->png);
    png_set_strip_16(s->png);
    png_set_strip_alpha(s->png);
    png_set_gray_to_rgb(s->png);
  } else if (header->indexed) {
    png_set_packing(s->png);  // 1, 2 and 4-bit indices to one byte each
  } else {
    png_set_expand(s->png);
    png_set_strip_16(s->png);
    png_set_gray_to_rgb(s->png);
    // Adds an opaque alpha byte only where the image has none; transparency given by tRNS has
    // become alpha through png_set_expand. Each pixel is four bytes either way.
    png_set_add_alpha(s->png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(s->png);
  // Has to follow the transformations: from here png_get_rowbytes counts the converted row. A
  // 1-bit palette image 10 pixels wide takes 2 bytes per stored row and 10 after packing.
  png_read_update_info(s->png, s->info);
  return true;
}

bool read_rows(ReadState* s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_image(s->png, rows);
  // Reads on to the closing chunk, so a file cut off after its pixel data is refused as well.
  png_read_end(s->png, nullptr);
  return true;
}

// The whole read: `pixels` receives the rows, `image` the palette of an
// indexed image when read as stored.
// `bytes`, when given, hold the whole file (read once by the caller); else
// the file is read from `path`.
void read_into(const std::string& path, const std::span<const std::uint8_t>* bytes, Layout layout,
               const PngHeaderCheck& check, PngHeader& header, std::vector<std::uint8_t>& pixels, PngImage* image) {
  std::unique_ptr<std::FILE, Closer> file;
  MemorySource memory;
  png_byte signature[8] = {};
  if (bytes) {
    memory.bytes = *bytes;
    // Input shorter than a signature is copied only as far as it goes; 5 bytes leave `at` at 5 and
    // are refused below.
    memory.at = std::min(memory.bytes.size(), sizeof signature);
    std::memcpy(signature, memory.bytes.data(), memory.at);
    if (memory.at != sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
      throw FileError(path, "not a PNG file (bad signature)");
    }
  } else {
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) throw FileError(path, system_reason());
    if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
      // A read error also gives a short count and must not be reported as a bad signature.
      if (std::ferror(file.get())) throw FileError(path, system_reason());
      throw FileError(path, "not a PNG file (bad signature)");
    }
  }
  // libpng keeps a pointer to this, so it is declared ahead of `release` and outlives the read
  // structure.
  LibpngMessage message;
  ReadState s{layout};
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
  if (s.png) s.info = png_create_info_struct(s.png);
  // Frees libpng's structures on every way out, the throws below included.
  struct Release {
    ReadState& s;
    ~Release() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
  } release{s};
  // Covers both allocations, as info is created only when png was.
  if (!s.info) throw FileError(path, "out of memory");
  if (!read_header(file.get(), bytes ? &memory : nullptr, &s, &header)) throw FileError(path, std::string("bad PNG: ") + message.text);
  // The check words its refusal without the file name; rethrowing as FileError adds it.
  if (check) {
    try {
      check(header);
    } catch (const std::exception& e) {
      throw FileError(path, e.what());
    }
  }
  const std::size_t row_bytes = png_get_rowbytes(s.png, s.info);
  if (layout == Layout::rgb && row_bytes != std::size_t{header.width} * 3) {
    throw FileError(path, "unexpected pixel layout");
  }
  // Tested before the resize, so a small file with a huge header cannot claim the memory. 16384 x
  // 16384 RGBA is exactly 1 GiB and still passes.
  if (row_bytes * header.height > MAX_PIXEL_BYTES) {
    throw FileError(path, std::to_string(header.width) + " x " + std::to_string(header.height) +
                              " pixels, more than a picture this project reads");
  }
  pixels.resize(row_bytes * header.height);
  std::vector<png_bytep> rows(header.height);
  // These pointers lead into `pixels`, which must not be resized until read_rows is done.
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = &pixels[y * row_bytes];
  if (image && header.indexed && layout == Layout::as_stored) {
    png_colorp entries = nullptr;
    int count = 0;
    // The entries lie in libpng's memory, which `release` frees, so they are copied out here.
    png_get_PLTE(s.png, s.info, &entries, &count);
    for (int i = 0; i < count; ++i) {
      image->palette.insert(image->palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
    }
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    // tRNS is optional and may be shorter than the palette: 3 values for 16 colours leave
    // palette_alpha with 3 entries.
    if (png_get_tRNS(s.png, s.info, &alpha, &alpha_count, nullptr) != 0 && alpha != nullptr) {
      image->palette_alpha.assign(alpha, alpha + alpha_count);
    }
  }
  if (!read_rows(&s, rows.data())) throw FileError(path, std::string("bad PNG: ") + message.text);
}

struct WriteState {
  png_structp png = nullptr;
  png_infop info = nullptr;
};

bool write_rows(std::FILE* file, WriteState* s, int width, int height, int colour_type, const png_color* palette,
                int palette_count, const std::uint8_t* pixels, std::size_t row_bytes, int level) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, file);
  // A negative level leaves libpng's default in place.
  if (level >= 0) png_set_compression_level(s->png, level);
  // The depth is always 8 bits, so even a two-colour palette image takes one byte per index,
  // matching the rows passed in.
  png_set_IHDR(s->png, s->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, colour_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(s->png, s->info, palette, palette_count);
  png_write_info(s->png, s->info);
  for (int y = 0; y < height; ++y) png_write_row(s->png, pixels + static_cast<std::size_t>(y) * row_bytes);
  png_write_end(s->png, nullptr);
  return true;
}

void write_png(const std::string& path, int width, int height, int colour_type, const std::vector<png_color>& palette,
               const std::uint8_t* pixels, std::size_t row_bytes, const PngWriteOptions& options) {
  // Declared first and so destroyed last: any throw below removes the temporary file after
  // libpng's structures are gone.
  OutputFile file(path);
  LibpngMessage message;
  WriteState s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, on_error, on_warning);
  if (s.png) s.info = png_create_info_struct(s.png);
  struct Release {
    WriteState& s;
    ~Release() { png_destroy_write_struct(&s.png, s.info ? &s.info : nullptr); }
  } release{s};
  if (!s.info) throw FileError(path, "out of memory");
  if (!write_rows(file.stream(), &s, width, height, colour_type, palette.empty() ? nullptr : palette.data(),
                  static_cast<int>(palette.size()), pixels, row_bytes, options.compression_level)) {
    // A failed write is worded by the system ("No space left on device").
    if (std::ferror(file.stream()) && message.system_error != 0) throw FileError(path, std::strerror(message.system_error));
    throw FileError(path, message.text);
  }
  // Reached only after png_write_end. Data still buffered is flushed here, so a full disk can show
  // up as late as this.
  file.commit();
}

}  // namespace

PngImage read_png(const std::string& path, const PngHeaderCheck& check) {
  PngImage image;
  PngHeader header;
  // Held apart at first, as only the header tells whether the bytes are indices or RGBA.
  std::vector<std::uint8_t> pixels;
  read_into(path, nullptr, Layout::as_stored, check, header, pixels, &image);
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  image.indexed = header.indexed;
  (header.indexed ? image.indices : image.rgba) = std::move(pixels);
  return image;
}

RgbImage read_png_rgb(const std::string& path, const PngHeaderCheck& check) {
  PngHeader header;
  RgbImage image;
  read_into(path, nullptr, Layout::rgb, check, header, image.rgb, nullptr);
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  return image;
}

RgbImage read_png_rgb(const std::string& path, std::span<const std::uint8_t> bytes, const PngHeaderCheck& check) {
  PngHeader header;
  RgbImage image;
  read_into(path, &bytes, Layout::rgb, check, header, image.rgb, nullptr);
  image.width = static_cast<int>(header.width);
  image.height = static_cast<int>(header.height);
  return image;
}

// image.rgb must hold width x height x 3 bytes, as RgbImage's sizing constructor makes it; rows
// follow each other without padding.
void write_rgb_png(const std::string& path, const RgbImage& image, const PngWriteOptions& options) {
  write_png(path, image.width, image.height, PNG_COLOR_TYPE_RGB, {}, image.rgb.data(),
            static_cast<std::size_t>(image.width) * 3, options);
}

void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const std::uint8_t> palette, const PngWriteOptions& options) {
  // A 4 x 2 image needs exactly 8 indices, and the palette 1 to 256 whole entries, at most 768
  // bytes. Checked before write_png creates any file.
  if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) || palette.empty() ||
      palette.size() % 3 != 0 || palette.size() > 3 * 256) {
    throw FileError(path, "internal: " + std::to_string(indices.size()) + " indices and " +
                              std::to_string(palette.size()) + " palette bytes for " + std::to_string(width) + " x " +
                              std::to_string(height));
  }
  std::vector<png_color> entries;
  for (std::size_t i = 0; i < palette.size(); i += 3) {
    entries.push_back(png_color{palette[i], palette[i + 1], palette[i + 2]});
  }
  write_png(path, width, height, PNG_COLOR_TYPE_PALETTE, entries, indices.data(), static_cast<std::size_t>(width),
            options);
}

}  // namespace fileio
