/*
 * Converts an indexed picture to its stored bytes and back. Storing runs the rule check before it
 * encodes, and the check returns text rather than throwing, so the same test serves a caller that
 * only wants the reason. Loading lets the pixel decoder find where the codes end and expects the
 * marker there. It applies no store rules, so a picture with more colours or another colour 0
 * still loads.
 */
#include "background_picture.h"

#include <cstdio>

#include "picture_error.h"
#include "pixel_codes.h"

namespace picture {

namespace {

std::string describe(const Rgb& c) {
  char text[20];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
  return text;
}

}  // namespace

std::string check_picture(const IndexedPicture& picture, const StoreRules& rules) {
  // This must come first: the loop below indexes PIXEL_COUNT entries.
  if (picture.pixels.size() != PIXEL_COUNT) {
    return "has " + std::to_string(picture.pixels.size()) + " pixels, expected 320 x 200 = 64000";
  }
  for (std::size_t k = 0; k < PIXEL_COUNT; ++k) {
    if (picture.pixels[k] >= rules.colours) {
      // Pixels run row by row, so k = 645 is named as pixel (5, 2).
      return "pixel (" + std::to_string(k % WIDTH) + ", " + std::to_string(k / WIDTH) + ") has value " +
             std::to_string(picture.pixels[k]) + "; the picture may use values 0.." +
             std::to_string(rules.colours - 1) + " only";
    }
  }
  if (rules.white_colour_0 && picture.palette[0] != WHITE) {
    return "colour 0 is " + describe(picture.palette[0]) + ", it must be white (255, 255, 255)";
  }
  return {};
}

std::vector<std::uint8_t> store_picture(const IndexedPicture& picture, const StoreRules& rules) {
  if (const std::string problem = check_picture(picture, rules); !problem.empty()) throw PictureError(problem);
  std::vector<std::uint8_t> bytes = encode_pixels(picture.pixels);
  bytes.push_back(MARKER);
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    const Rgb c = i < rules.colours ? picture.palette[i] : BLACK;
    bytes.insert(bytes.end(), {c.r, c.g, c.b});
  }
  return bytes;
}

StoredPicture load_stored_picture(std::span<const std::uint8_t> bytes) {
  DecodedPixels decoded = decode_pixels(bytes, PIXEL_COUNT);
  const std::size_t marker_at = decoded.code_bytes;
  // 0Ch is also the code for one pixel of value 12, so only its position makes it the marker.
  if (marker_at >= bytes.size() || bytes[marker_at] != MARKER) {
    throw PictureError("byte " + std::to_string(marker_at) + " after the pixel codes is not the marker 0Ch");
  }
  const std::size_t palette_bytes = bytes.size() - marker_at - 1;
  if (palette_bytes != PALETTE_BYTES) {
    throw PictureError(std::to_string(palette_bytes) + " bytes follow the marker, expected a 96-byte palette");
  }
  StoredPicture out;
  out.picture.pixels = std::move(decoded.pixels);
  // The size check above keeps the 32 steps of 3 bytes inside the input.
  const std::uint8_t* p = bytes.data() + marker_at + 1;
  for (Rgb& c : out.picture.palette) {
    c = Rgb{p[0], p[1], p[2]};
    p += 3;
  }
  out.code_bytes = decoded.code_bytes;
  out.runs = decoded.runs;
  out.empty_runs = decoded.empty_runs;
  out.longest_run = decoded.longest_run;
  return out;
}

}  // namespace picture
