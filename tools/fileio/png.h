// PNG files through libpng, for the tools and the front ends. Written files
// carry no timestamps or other variable chunks, so equal images give equal
// files; they appear whole or not at all. Errors are FileErrors naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tools/fileio/rgb_image.h"

namespace fileio {

struct PngHeader {
  std::uint32_t width = 0, height = 0;
  bool indexed = false;
};

// A palette PNG as its indices, palette and tRNS alpha; any other as 8-bit RGBA.
struct PngImage {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<std::uint8_t> indices;        // indexed: one palette index per pixel
  std::vector<std::uint8_t> palette;        // indexed: red, green, blue per entry
  std::vector<std::uint8_t> palette_alpha;  // indexed: tRNS alpha, entries beyond it opaque
  std::vector<std::uint8_t> rgba;           // otherwise: four bytes per pixel
};

// Runs on the header before any pixel memory is taken; it throws to refuse
// the file (a message without the file name: read_png adds it).
using PngHeaderCheck = std::function<void(const PngHeader&)>;

PngImage read_png(const std::string& path, const PngHeaderCheck& check = {});
// Any PNG as 8-bit RGB: palettes expanded, 16-bit components reduced, alpha dropped.
RgbImage read_png_rgb(const std::string& path, const PngHeaderCheck& check = {});
// The same from the file's bytes, read whole by the caller (`path` names it
// in errors), for an input that can be read only once.
RgbImage read_png_rgb(const std::string& path, std::span<const std::uint8_t> bytes, const PngHeaderCheck& check = {});

struct PngWriteOptions {
  int compression_level = -1;  // zlib's 0 (none) .. 9 (smallest); -1 its default
};

void write_rgb_png(const std::string& path, const RgbImage& image, const PngWriteOptions& options = {});
// 8-bit palette PNG: `indices` holds width x height entries of `palette` (red, green, blue each).
void write_indexed_png(const std::string& path, int width, int height, std::span<const std::uint8_t> indices,
                       std::span<const std::uint8_t> palette, const PngWriteOptions& options = {});

}  // namespace fileio
