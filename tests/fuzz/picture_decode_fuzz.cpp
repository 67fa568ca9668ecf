// Any bytes as picture codes: the intro's decoders (plain and over the blob
// layer) and picenc's agree on every pixel and on the bytes consumed wherever
// picenc accepts the codes, the intro's never write past the frame, and
// picenc's reader of the whole stored form agrees with both.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "background_picture.h"
#include "fuzz_check.h"
#include "intro/picture.h"
#include "picture_error.h"
#include "pixel_codes.h"

namespace {

constexpr std::size_t FRAME_BYTES = picture::PIXEL_COUNT;
constexpr std::uint8_t UNWRITTEN = 0xEE;

std::uint8_t layer_byte(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + 3); }

// Allocated once, each exactly a frame long, so AddressSanitizer sees any
// write past one.
struct Buffers {
  std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(FRAME_BYTES);
  std::vector<std::uint8_t> over = std::vector<std::uint8_t>(FRAME_BYTES);
  std::vector<std::uint8_t> layer = std::vector<std::uint8_t>(FRAME_BYTES);
  Buffers() {
    for (std::size_t i = 0; i < FRAME_BYTES; ++i) layer[i] = layer_byte(i);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Buffers b;
  const auto length = static_cast<std::uint32_t>(size);
  std::fill(b.frame.begin(), b.frame.end(), UNWRITTEN);
  std::fill(b.over.begin(), b.over.end(), UNWRITTEN);
  const std::uint32_t consumed = intro::decode_picture_codes(data, length, b.frame.data());
  const std::uint32_t consumed_over = intro::decode_picture_codes_over(data, length, b.over.data(), b.layer.data());
  fuzz::require(consumed <= length, "the intro's decoder consumed more bytes than it was given");
  fuzz::require(consumed_over == consumed, "the decoder over the blob layer consumed a different number of bytes");
  for (std::size_t i = 0; i < FRAME_BYTES; ++i) {
    if (b.frame[i] == UNWRITTEN) continue;  // the codes ran out before this pixel
    const std::uint8_t expected = b.frame[i] == 0 ? layer_byte(i) : b.frame[i];
    if (b.over[i] != expected) fuzz::broken("pixel " + std::to_string(i) + " over the blob layer differs");
  }

  picture::DecodedPixels reference;
  try {
    reference = picture::decode_pixels(std::span(data, size), FRAME_BYTES);
  } catch (const picture::PictureError&) {
    return 0;
  }
  if (reference.code_bytes != consumed) {
    fuzz::broken("the intro consumed " + std::to_string(consumed) + " bytes, picenc " +
                 std::to_string(reference.code_bytes));
  }
  if (b.frame != reference.pixels) {
    const auto at = std::mismatch(b.frame.begin(), b.frame.end(), reference.pixels.begin()).first - b.frame.begin();
    fuzz::broken("pixel " + std::to_string(at) + " differs from picenc's");
  }
  try {
    const picture::StoredPicture stored = picture::load_stored_picture(std::span(data, size));
    fuzz::require(stored.code_bytes == consumed && stored.picture.pixels == reference.pixels,
                  "picenc's stored-picture reader disagrees with its pixel decoder");
  } catch (const picture::PictureError&) {
  }
  return 0;
}
