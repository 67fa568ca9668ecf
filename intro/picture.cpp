// The background picture decoder and the faded palette.
#include "intro/picture.h"

#include <cstddef>

#include "hardware/vga.h"
#include "intro/content.h"
#include "intro/frame_buffers.h"
#include "intro/picture_runs.h"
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

// The codes from `in` onwards, exactly: a run that would cross the end of
// the frame is cut, a run code without its value byte ends the codes.
template <bool WITH_LAYER>
const std::uint8_t* decode_exactly(const std::uint8_t* in, const std::uint8_t* in_end, std::uint8_t* out,
                                   std::uint8_t* frame, const std::uint8_t* layer) {
  std::uint8_t* const out_end = frame + SCREEN_PIXELS;
  const auto layer_at = [&](const std::uint8_t* o) { return layer[o - frame]; };
  while (out < out_end && in < in_end) {
    const std::uint8_t code = *in++;
    if (code < PICTURE_RUN_CODE) {
      *out = (WITH_LAYER && code == 0) ? layer_at(out) : code;
      ++out;
      continue;
    }
    if (in == in_end) break;
    const std::uint8_t value = *in++;
    std::uint32_t length = code & PICTURE_RUN_LENGTH_MASK;
    const auto room = static_cast<std::uint32_t>(out_end - out);
    if (length > room) length = room;
    for (std::uint32_t k = 0; k < length; ++k) out[k] = (WITH_LAYER && value == 0) ? layer_at(out + k) : value;
    out += length;
  }
  return in;
}

// Where decode_runs may stop: after the last run that ends at or before
// 64 bytes short of the frame's end, so every run it fills starts with room
// for its widest fill. `found` false when no run ends there.
struct RunStop {
  bool found;
  std::uint32_t pixel;  // the output position at the end of that run
};

RunStop find_run_stop(const std::uint8_t* picture, std::uint32_t picture_bytes) {
  constexpr std::uint32_t last_stop = SCREEN_PIXELS - MAX_RUN_FILL;
  RunStop stop{false, 0};
  std::uint32_t in = 0;
  std::uint32_t out = 0;
  while (out < SCREEN_PIXELS && in < picture_bytes) {
    const std::uint8_t code = picture[in++];
    if (code < PICTURE_RUN_CODE) {
      ++out;
      continue;
    }
    if (in == picture_bytes) break;
    ++in;
    out += code & PICTURE_RUN_LENGTH_MASK;
    if (out > last_stop) break;
    stop = {true, out};
  }
  return stop;
}

// The fast steps up to the stop, then the rest exactly.
template <bool WITH_LAYER>
std::uint32_t decode_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, RunStop stop,
                           std::uint8_t* frame, const std::uint8_t* layer) {
  const std::uint8_t* in = picture;
  std::uint8_t* out = frame;
  if (stop.found) {
    out = frame + stop.pixel;
    in = WITH_LAYER ? decode_runs_over(picture, frame, out, layer) : decode_runs(picture, frame, out);
  }
  in = decode_exactly<WITH_LAYER>(in, picture + picture_bytes, out, frame, layer);
  return static_cast<std::uint32_t>(in - picture);
}

// The stop of the run's picture, which never changes while it runs: found at
// its first frame.
RunStop content_stop;
std::uint32_t content_stop_of = 0;  // content_serial() it was found for

RunStop content_picture_stop() {
  if (content_stop_of != content_serial()) {
    content_stop = find_run_stop(content().picture, content().picture_bytes);
    content_stop_of = content_serial();
  }
  return content_stop;
}

}  // namespace

std::uint32_t decode_picture_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, std::uint8_t* frame) {
  return decode_codes<false>(picture, picture_bytes, find_run_stop(picture, picture_bytes), frame, nullptr);
}

std::uint32_t decode_picture_codes_over(const std::uint8_t* picture, std::uint32_t picture_bytes,
                                        std::uint8_t* frame, const std::uint8_t* layer) {
  return decode_codes<true>(picture, picture_bytes, find_run_stop(picture, picture_bytes), frame, layer);
}

void decode_picture() {
  decode_codes<false>(content().picture, content().picture_bytes, content_picture_stop(), frame_buffer, nullptr);
}

void decode_picture_over_blobs() {
  decode_codes<true>(content().picture, content().picture_bytes, content_picture_stop(), frame_buffer, blob_layer);
}

namespace {

// (c x f) / 256: the product fits 16 bits, the result is its high byte.
std::uint8_t scaled(unsigned component, unsigned fade_level) {
  return static_cast<std::uint8_t>((component * fade_level) >> 8);
}

}  // namespace

namespace {

// The 384 data writes of the palette at one brightness, in the order the DAC
// takes them.
constexpr std::uint32_t PALETTE_DATA_BYTES = PALETTE_ENTRIES * 3;

void compute_palette(const std::uint8_t* stored_palette, std::uint8_t fade_level, const PaletteColours& colours,
                     std::uint8_t* data) {
  std::uint8_t colour_0[3];  // 6-bit, before scaling
  for (int c = 0; c < 3; ++c) {
    colour_0[c] = static_cast<std::uint8_t>((colours.colour_0_given ? colours.colour_0[c] : stored_palette[c]) >> 2);
  }
  for (std::uint32_t i = 0; i < PICTURE_PALETTE_BYTES; ++i) {
    data[i] = scaled(i < 3 ? colour_0[i] : stored_palette[i] >> 2, fade_level);
  }
  data += PICTURE_PALETTE_BYTES;
  // Caption ramp: pale yellow (63, 63, 40) to dark blue (1, 1, 40).
  const std::uint8_t caption_blue = scaled(40, fade_level);
  for (unsigned k = 0; k < CAPTION_RAMP_ENTRIES; ++k, data += 3) {
    const std::uint8_t level = scaled(63 - 2 * k, fade_level);
    data[0] = level;
    data[1] = level;
    data[2] = caption_blue;
  }
  // Blob ramp: colour 0 to the far end (ours: white to pure blue).
  for (int k = 0; k < BLOB_RAMP_ENTRIES; ++k, data += 3) {
    for (int c = 0; c < 3; ++c) {
      const int from = colour_0[c];
      const int to = colours.blob_colour[c] >> 2;
      data[c] = scaled(static_cast<unsigned>(from + (to - from) * k / (BLOB_RAMP_ENTRIES - 1)), fade_level);
    }
  }
}

// The DAC's index from 0, then every component in one block to the data port.
void send_palette(const std::uint8_t* data) {
  platform::out8(hardware::PORT_DAC_WRITE_INDEX, 0);
  platform::out8_string(hardware::PORT_DAC_DATA, data, PALETTE_DATA_BYTES);
}

// The run's palette data writes at the last brightness asked for: the fade
// level changes at most once every 16 ticks, the writes go out every frame.
std::uint8_t content_palette_data[PALETTE_DATA_BYTES];
int content_palette_level = -1;  // none computed yet
std::uint32_t content_palette_of = 0;  // content_serial() it was computed for

}  // namespace

void load_palette_from(const std::uint8_t* stored_palette, std::uint8_t fade_level, const PaletteColours& colours) {
  std::uint8_t data[PALETTE_DATA_BYTES];
  compute_palette(stored_palette, fade_level, colours, data);
  send_palette(data);
}

void load_palette(std::uint8_t fade_level) {
  if (content_palette_level != fade_level || content_palette_of != content_serial()) {
    // The palette is the last piece of the picture, right after the marker.
    const block::Settings& settings = content().settings;
    const PaletteColours colours = {settings.colour_0_given,
                                    {settings.colour_0.red, settings.colour_0.green, settings.colour_0.blue},
                                    {settings.blob_colour.red, settings.blob_colour.green, settings.blob_colour.blue}};
    compute_palette(content().picture + content().picture_bytes - PICTURE_PALETTE_BYTES, fade_level, colours,
                    content_palette_data);
    content_palette_level = fade_level;
    content_palette_of = content_serial();
  }
  send_palette(content_palette_data);
}

}  // namespace intro
