/*
 * Turns the pixels of a PNG into picture values and fills the palette to match. map_png_colours
 * checks the size, then takes one of two routes: indexed images keep their numbers, others are
 * numbered as colours turn up. Both routes stop at the first broken rule with a PictureError, and
 * the result still passes through check_picture, which is where an indexed image with a wrong
 * colour 0 is caught.
 */
#include "colour_mapping.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "picture_error.h"

namespace picture {

namespace {

std::string where(std::size_t k) {
  return "pixel (" + std::to_string(k % WIDTH) + ", " + std::to_string(k / WIDTH) + ")";
}

std::string too_many(std::size_t count) {
  return "uses " + std::to_string(count) + " colours, at most 13 are allowed";
}

IndexedPicture map_indexed(const PngImage& image) {
  std::array<bool, 256> used{};
  for (std::uint8_t i : image.indices) used[i] = true;
  // Counted before any single index is judged, so an image using 0..13 is reported as having 14
  // colours, not as having a bad pixel.
  const auto count = static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
  if (count > PICTURE_COLOURS) throw PictureError(too_many(count));
  IndexedPicture out;
  out.pixels = image.indices;
  for (std::size_t k = 0; k < out.pixels.size(); ++k) {
    const std::uint8_t i = out.pixels[k];
    if (i >= image.palette.size()) {
      throw PictureError(where(k) + " uses index " + std::to_string(i) + " beyond the " +
                         std::to_string(image.palette.size()) + "-entry palette");
    }
    if (i >= PICTURE_COLOURS) {
      throw PictureError(where(k) + " uses palette index " + std::to_string(i) +
                         "; a palette PNG keeps its indices, which must be 0..12");
    }
  }
  // A palette of fewer than 13 entries is accepted; the rest stay black from the default.
  for (std::size_t i = 0; i < PICTURE_COLOURS && i < image.palette.size(); ++i) out.palette[i] = image.palette[i];
  return out;
}

std::size_t count_rgb_colours(const PngImage& image) {
  std::set<std::uint32_t> distinct;
  for (const Rgb& c : image.rgb) distinct.insert(std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
  return distinct.size();
}

IndexedPicture map_rgb(const PngImage& image) {
  // White holds slot 0 from the start, so a colour met before the first white pixel still gets 1.
  std::vector<Rgb> colours{WHITE};
  IndexedPicture out;
  out.pixels.resize(image.rgb.size());
  bool white_seen = false;
  for (std::size_t k = 0; k < image.rgb.size(); ++k) {
    const Rgb c = image.rgb[k];
    auto found = std::find(colours.begin(), colours.end(), c);
    if (found == colours.end()) {
      // The list may reach 14 entries, as white's slot may turn out unused. One more colour is too
      // many in either case, and the whole image is then counted for the message.
      if (colours.size() > PICTURE_COLOURS) throw PictureError(too_many(count_rgb_colours(image)));
      colours.push_back(c);
      // push_back may move the storage, which invalidates the old iterator.
      found = colours.end() - 1;
    }
    white_seen = white_seen || c == WHITE;
    out.pixels[k] = static_cast<std::uint8_t>(std::min<std::size_t>(found - colours.begin(), 255));
  }
  // Unseen white is not counted: 13 other colours without white give 14 - 1 = 13, so the missing
  // white is reported instead; with white they give 14 and are refused here.
  const std::size_t count = colours.size() - (white_seen ? 0 : 1);
  if (count > PICTURE_COLOURS) throw PictureError(too_many(count));
  if (!white_seen) throw PictureError("has no white (255, 255, 255) pixel; colour 0 must be white");
  std::copy(colours.begin(), colours.end(), out.palette.begin());
  return out;
}

}  // namespace

IndexedPicture map_png_colours(const PngImage& image) {
  if (image.width != WIDTH || image.height != HEIGHT) {
    throw PictureError("is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                       " pixels, expected 320 x 200");
  }
  IndexedPicture out = image.indexed ? map_indexed(image) : map_rgb(image);
  if (const std::string problem = check_picture(out); !problem.empty()) throw PictureError(problem);
  return out;
}

}  // namespace picture
