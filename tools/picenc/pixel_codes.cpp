/*
 * Packs pixels into run codes and unpacks them again. The encoder takes the longest stretch of
 * equal pixels it can, up to MAX_RUN, and picks the form for each stretch by itself. The decoder
 * is driven by the number of pixels wanted, not by the end of its input, so it can be given bytes
 * with other data behind the codes and reports where it stopped.
 */
#include "pixel_codes.h"

#include <algorithm>
#include <string>

#include "picture_error.h"

namespace picture {

std::vector<std::uint8_t> encode_pixels(std::span<const std::uint8_t> pixels) {
  std::vector<std::uint8_t> codes;
  std::size_t k = 0;
  while (k < pixels.size()) {
    const std::uint8_t value = pixels[k];
    std::size_t length = 1;
    while (k + length < pixels.size() && length < MAX_RUN && pixels[k + length] == value) ++length;
    // A pair costs two bytes either way; single bytes keep it a plain copy.
    if (value < RUN_FLAG && length <= 2) {
      codes.insert(codes.end(), length, value);
    } else {
      // length is 1..63 and fits the six bits below the flag: 3 gives C3h, 63 gives FFh.
      codes.push_back(static_cast<std::uint8_t>(RUN_FLAG | length));
      codes.push_back(value);
    }
    k += length;
  }
  return codes;
}

DecodedPixels decode_pixels(std::span<const std::uint8_t> codes, std::size_t pixel_count) {
  DecodedPixels out;
  out.pixels.reserve(pixel_count);
  std::size_t pos = 0;
  while (out.pixels.size() < pixel_count) {
    if (pos >= codes.size()) {
      throw PictureError("pixel codes end after " + std::to_string(out.pixels.size()) + " of " +
                         std::to_string(pixel_count) + " pixels");
    }
    const std::uint8_t code = codes[pos++];
    if (code < RUN_FLAG) {
      out.pixels.push_back(code);
      continue;
    }
    if (pos >= codes.size()) {
      throw PictureError("run code at byte " + std::to_string(pos - 1) + " has no value byte");
    }
    // The mask removes the flag bits: C5h AND 3Fh = 5.
    const std::size_t length = code & MAX_RUN;
    const std::uint8_t value = codes[pos++];
    ++out.runs;
    if (length == 0) ++out.empty_runs;
    out.longest_run = std::max(out.longest_run, length);
    // Tested before inserting, so the output never exceeds pixel_count. Both bytes of the run are
    // consumed by now, hence pos - 2 for its position.
    if (out.pixels.size() + length > pixel_count) {
      throw PictureError("run of " + std::to_string(length) + " at byte " + std::to_string(pos - 2) +
                         " crosses the end of the " + std::to_string(pixel_count) + " pixels");
    }
    out.pixels.insert(out.pixels.end(), length, value);
  }
  // Decoding stops at the last pixel, so an empty run after it is not consumed. With pixel_count 0
  // nothing is read and this is 0.
  out.code_bytes = pos;
  return out;
}

}  // namespace picture
