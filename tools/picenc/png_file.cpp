/*
 * Converts between the byte arrays of the PNG library and the picture's own types. read_png has
 * the size checked by a callback, then copies either the palette and indices or the RGB values,
 * refusing pixels that are not fully opaque. write_indexed_png does the reverse for a palette
 * image and leaves the file work to the library.
 */
#include "png_file.h"

#include "picture_error.h"
#include "tools/fileio/png.h"

namespace picture {

namespace {

std::string transparent(std::size_t k, int width) {
  return "pixel (" + std::to_string(k % width) + ", " + std::to_string(k / width) +
         ") is transparent; the picture must be opaque";
}

}  // namespace

PngImage read_png(const std::string& path) {
  // The size comes from the header, before the pixels take any memory.
  const auto only_picture_size = [](const fileio::PngHeader& h) {
    if (h.width != WIDTH || h.height != HEIGHT) {
      throw PictureError("is " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                         " pixels, expected 320 x 200");
    }
  };
  fileio::PngImage png = fileio::read_png(path, only_picture_size);
  PngImage image;
  image.width = png.width;
  image.height = png.height;
  image.indexed = png.indexed;
  const std::size_t count = static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height);
  if (png.indexed) {
    // Three bytes make one colour; an incomplete group at the end would be skipped.
    for (std::size_t i = 0; i + 2 < png.palette.size(); i += 3) {
      image.palette.push_back(Rgb{png.palette[i], png.palette[i + 1], png.palette[i + 2]});
    }
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t i = png.indices[k];
      // The alpha list may be shorter than the palette, and entries past its end count as opaque.
      // Only entries that a pixel uses are tested, so an unused transparent colour does no harm.
      if (i < png.palette_alpha.size() && png.palette_alpha[i] != 0xFF) throw PictureError(transparent(k, png.width));
    }
    // Moved only after the loop above has read them.
    image.indices = std::move(png.indices);
  } else {
    image.rgb.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      // Four bytes per pixel, red, green, blue and alpha; alpha is dropped once it is known to be
      // FFh.
      const std::uint8_t* p = &png.rgba[k * 4];
      if (p[3] != 0xFF) throw PictureError(transparent(k, png.width));
      image.rgb[k] = Rgb{p[0], p[1], p[2]};
    }
  }
  return image;
}

void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const Rgb> palette) {
  std::vector<std::uint8_t> entries;
  // Flattened to three bytes per colour, so 32 colours become 96 bytes.
  for (const Rgb& c : palette) entries.insert(entries.end(), {c.r, c.g, c.b});
  fileio::write_indexed_png(path, width, height, indices, entries);
}

}  // namespace picture
