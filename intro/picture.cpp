// The background picture decoder and the faded palette.
#include "intro/picture.h"

#include "intro/display.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/timeline.h"
#include "platform/platform.h"

namespace intro {

std::uint8_t compute_fade_level(std::uint32_t tick) {
  if (tick < FADE_START_TICK || tick >= FADE_END_TICK) return 255;
  return static_cast<std::uint8_t>((tick - FADE_START_TICK) >> 4);
}

namespace {
// Every run fits in this many bytes (its length is at most 3Fh).
constexpr std::uint32_t MAX_RUN_FILL = PICTURE_RUN_LENGTH_MASK + 1;
}  // namespace

std::uint32_t decode_picture_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, std::uint8_t* frame) {
  const std::uint8_t* in = picture;
  const std::uint8_t* const in_end = picture + picture_bytes;
  std::uint8_t* out = frame;
  std::uint8_t* const out_end = frame + SCREEN_PIXELS;
  // While the largest code fits (two code bytes, a run of 63 pixels) no code
  // needs a bounds check. A run is a fixed-size fill of a few wide stores; the
  // bytes past the run are overwritten by the codes that follow.
  while (in_end - in >= 2 && out_end - out >= MAX_RUN_FILL) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out++ = code;
      continue;
    }
    __builtin_memset(out, *in++, MAX_RUN_FILL);
    out += code & PICTURE_RUN_LENGTH_MASK;
  }
  // The last codes, exactly: a run that would cross the end of the frame is cut.
  while (out < out_end && in < in_end) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out++ = code;
      continue;
    }
    if (in == in_end) break;  // a run code without its value byte
    const std::uint8_t value = *in++;
    std::uint32_t length = code & PICTURE_RUN_LENGTH_MASK;
    const auto room = static_cast<std::uint32_t>(out_end - out);
    if (length > room) length = room;
    __builtin_memset(out, value, length);
    out += length;
  }
  return static_cast<std::uint32_t>(in - picture);
}

void decode_picture() {
  decode_picture_codes(assets::background_picture, assets::background_picture_size, frame_buffer);
}

namespace {

// (c x f) / 256: the product fits 16 bits, the result is its high byte.
std::uint8_t scaled(unsigned component, unsigned fade_level) {
  return static_cast<std::uint8_t>((component * fade_level) >> 8);
}

}  // namespace

void load_palette_from(const std::uint8_t* stored_palette, std::uint8_t fade_level) {
  platform::out8(PORT_DAC_WRITE_INDEX, 0);
  for (std::uint32_t i = 0; i < PICTURE_PALETTE_BYTES; ++i) {
    platform::out8(PORT_DAC_DATA, scaled(stored_palette[i] >> 2, fade_level));
  }
  // Caption ramp: pale yellow (63, 63, 40) to dark blue (1, 1, 40).
  for (unsigned k = 0; k < CAPTION_RAMP_ENTRIES; ++k) {
    const std::uint8_t level = scaled(63 - 2 * k, fade_level);
    platform::out8(PORT_DAC_DATA, level);
    platform::out8(PORT_DAC_DATA, level);
    platform::out8(PORT_DAC_DATA, scaled(40, fade_level));
  }
  // Blob ramp: white (63, 63, 63) to pure blue (0, 0, 63).
  for (unsigned k = 0; k < BLOB_RAMP_ENTRIES; ++k) {
    const std::uint8_t level = scaled(63 - k, fade_level);
    platform::out8(PORT_DAC_DATA, level);
    platform::out8(PORT_DAC_DATA, level);
    platform::out8(PORT_DAC_DATA, scaled(63, fade_level));
  }
}

void load_palette(std::uint8_t fade_level) {
  // The palette is the last piece of the picture, right after the marker.
  load_palette_from(assets::background_picture + assets::background_picture_size - PICTURE_PALETTE_BYTES, fade_level);
}

}  // namespace intro
