// The background picture decoder and the faded palette.
#include "intro/picture.h"

#include <cstddef>

#include "hardware/vga.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/timeline.h"
#include "intro/unaligned.h"
#include "platform/platform.h"

namespace intro {

std::uint8_t compute_fade_level(std::uint32_t tick) {
  if (tick < FADE_START_TICK || tick >= FADE_END_TICK) return 255;
  return static_cast<std::uint8_t>((tick - FADE_START_TICK) >> 4);
}

namespace {
// Every run fits in this many bytes (its length is at most 3Fh).
constexpr std::uint32_t MAX_RUN_FILL = PICTURE_RUN_LENGTH_MASK + 1;

// A run's length rounded up to 32-bit units (at most 16 of them, 64 bytes),
// stored through a jump into a row of stores: the bytes past the run are
// overwritten by the codes that follow. A DOS processor pays for every
// instruction, so no loop and no call.
#define RUN_UNITS(STORE)                                   \
  switch ((length + 3) >> 2) {                             \
    case 16: STORE(60); [[fallthrough]];                   \
    case 15: STORE(56); [[fallthrough]];                   \
    case 14: STORE(52); [[fallthrough]];                   \
    case 13: STORE(48); [[fallthrough]];                   \
    case 12: STORE(44); [[fallthrough]];                   \
    case 11: STORE(40); [[fallthrough]];                   \
    case 10: STORE(36); [[fallthrough]];                   \
    case 9: STORE(32); [[fallthrough]];                    \
    case 8: STORE(28); [[fallthrough]];                    \
    case 7: STORE(24); [[fallthrough]];                    \
    case 6: STORE(20); [[fallthrough]];                    \
    case 5: STORE(16); [[fallthrough]];                    \
    case 4: STORE(12); [[fallthrough]];                    \
    case 3: STORE(8); [[fallthrough]];                     \
    case 2: STORE(4); [[fallthrough]];                     \
    case 1: STORE(0); [[fallthrough]];                     \
    default: break;                                        \
  }

inline void fill_run(std::uint8_t* out, std::uint8_t value, std::uint32_t length) {
  const std::uint32_t v = value * 0x01010101u;
#define FILL_UNIT(k) store32(out + (k), v)
  RUN_UNITS(FILL_UNIT)
#undef FILL_UNIT
}

// As fill_run, the layer's bytes at the same places instead of one value.
inline void copy_run(std::uint8_t* out, const std::uint8_t* layer, std::uint32_t length) {
#define COPY_UNIT(k) store32(out + (k), load32(layer + (k)))
  RUN_UNITS(COPY_UNIT)
#undef COPY_UNIT
}
#undef RUN_UNITS

// The decoder; with a layer, every pixel of colour 0 takes the layer's byte
// at the same offset (the composition of the blob phase, done while decoding).
template <bool WITH_LAYER>
std::uint32_t decode_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, std::uint8_t* frame,
                           const std::uint8_t* layer) {
  const std::uint8_t* in = picture;
  const std::uint8_t* const in_end = picture + picture_bytes;
  std::uint8_t* out = frame;
  std::uint8_t* const out_end = frame + SCREEN_PIXELS;
  const auto layer_at = [&](const std::uint8_t* o) { return layer + (o - frame); };
  // While the largest code fits (two code bytes, a run of 63 pixels) no code
  // needs a bounds check. A run is a fill of a few wide stores; the bytes
  // past the run are overwritten by the codes that follow.
  // The bounds as two limits: below in_limit two code bytes remain, up to
  // out_limit 64 bytes of room.
  const std::uint8_t* const in_limit = picture_bytes >= 2 ? in_end - 1 : in;
  std::uint8_t* const out_limit = out_end - MAX_RUN_FILL;
  while (in < in_limit && out <= out_limit) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out = (WITH_LAYER && code == 0) ? *layer_at(out) : code;
      ++out;
      continue;
    }
    const std::uint8_t value = *in++;
    const std::uint32_t length = code & PICTURE_RUN_LENGTH_MASK;
    if (WITH_LAYER && value == 0) {
      copy_run(out, layer_at(out), length);
    } else {
      fill_run(out, value, length);
    }
    out += length;
  }
  // The last codes, exactly: a run that would cross the end of the frame is cut.
  while (out < out_end && in < in_end) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out = (WITH_LAYER && code == 0) ? *layer_at(out) : code;
      ++out;
      continue;
    }
    if (in == in_end) break;  // a run code without its value byte
    const std::uint8_t value = *in++;
    std::uint32_t length = code & PICTURE_RUN_LENGTH_MASK;
    const auto room = static_cast<std::uint32_t>(out_end - out);
    if (length > room) length = room;
    for (std::uint32_t k = 0; k < length; ++k) out[k] = (WITH_LAYER && value == 0) ? *layer_at(out + k) : value;
    out += length;
  }
  return static_cast<std::uint32_t>(in - picture);
}

}  // namespace

std::uint32_t decode_picture_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, std::uint8_t* frame) {
  return decode_codes<false>(picture, picture_bytes, frame, nullptr);
}

std::uint32_t decode_picture_codes_over(const std::uint8_t* picture, std::uint32_t picture_bytes,
                                        std::uint8_t* frame, const std::uint8_t* layer) {
  return decode_codes<true>(picture, picture_bytes, frame, layer);
}

void decode_picture() {
  decode_picture_codes(assets::background_picture, assets::background_picture_size, frame_buffer);
}

void decode_picture_over_blobs() {
  decode_picture_codes_over(assets::background_picture, assets::background_picture_size, frame_buffer, blob_layer);
}

namespace {

// (c x f) / 256: the product fits 16 bits, the result is its high byte.
std::uint8_t scaled(unsigned component, unsigned fade_level) {
  return static_cast<std::uint8_t>((component * fade_level) >> 8);
}

}  // namespace

void load_palette_from(const std::uint8_t* stored_palette, std::uint8_t fade_level) {
  platform::out8(hardware::PORT_DAC_WRITE_INDEX, 0);
  for (std::uint32_t i = 0; i < PICTURE_PALETTE_BYTES; ++i) {
    platform::out8(hardware::PORT_DAC_DATA, scaled(stored_palette[i] >> 2, fade_level));
  }
  // Caption ramp: pale yellow (63, 63, 40) to dark blue (1, 1, 40).
  for (unsigned k = 0; k < CAPTION_RAMP_ENTRIES; ++k) {
    const std::uint8_t level = scaled(63 - 2 * k, fade_level);
    platform::out8(hardware::PORT_DAC_DATA, level);
    platform::out8(hardware::PORT_DAC_DATA, level);
    platform::out8(hardware::PORT_DAC_DATA, scaled(40, fade_level));
  }
  // Blob ramp: white (63, 63, 63) to pure blue (0, 0, 63).
  for (unsigned k = 0; k < BLOB_RAMP_ENTRIES; ++k) {
    const std::uint8_t level = scaled(63 - k, fade_level);
    platform::out8(hardware::PORT_DAC_DATA, level);
    platform::out8(hardware::PORT_DAC_DATA, level);
    platform::out8(hardware::PORT_DAC_DATA, scaled(63, fade_level));
  }
}

void load_palette(std::uint8_t fade_level) {
  // The palette is the last piece of the picture, right after the marker.
  load_palette_from(assets::background_picture + assets::background_picture_size - PICTURE_PALETTE_BYTES, fade_level);
}

}  // namespace intro
