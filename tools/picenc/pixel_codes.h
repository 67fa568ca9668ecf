// Run-length pixel codes of the stored background picture:
//
//   code byte b < C0h   one pixel of value b
//   code byte b >= C0h  a run: length b AND 3Fh (0..63), value in the next byte
//
// The encoder never writes a run of length 0 and never lets a run cross the
// end of the pixels; values C0h and above are always written as runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace picture {

constexpr std::uint8_t RUN_FLAG = 0xC0;
constexpr std::size_t MAX_RUN = 63;

std::vector<std::uint8_t> encode_pixels(std::span<const std::uint8_t> pixels);

struct DecodedPixels {
  std::vector<std::uint8_t> pixels;
  std::size_t code_bytes = 0;     // bytes consumed, up to and including the last code
  std::size_t runs = 0;           // run codes, including any of length 0
  std::size_t empty_runs = 0;     // run codes of length 0
  std::size_t longest_run = 0;
};

// Decodes codes until exactly pixel_count pixels are written. Throws
// PictureError when the codes run out first or a run crosses the end.
DecodedPixels decode_pixels(std::span<const std::uint8_t> codes, std::size_t pixel_count);

}  // namespace picture
