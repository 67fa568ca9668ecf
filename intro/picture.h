// The background picture and the palette fade: run-length codes decoded into
// the FrameBuffer every frame, and DAC entries 0 to 127 (the picture's 32
// colours, the caption ramp, the blob ramp) scaled by one brightness.
#pragma once

#include <cstdint>

namespace intro {

// BackgroundPicture: pixel codes, the 0Ch marker, then 32 colours as 8-bit
// red, green, blue.
inline constexpr std::uint8_t PICTURE_MARKER = 0x0C;
inline constexpr int PICTURE_COLOURS = 32;
inline constexpr std::uint32_t PICTURE_PALETTE_BYTES = PICTURE_COLOURS * 3;

// Pixel codes: below C0h one pixel of that value; C0h to FFh a run of
// (code AND 3Fh) pixels of the next byte's value.
inline constexpr std::uint8_t PICTURE_RUN_CODE = 0xC0;
inline constexpr std::uint8_t PICTURE_RUN_LENGTH_MASK = 0x3F;

// DAC entries the intro writes: the picture, the caption ramp, the blob ramp.
inline constexpr int CAPTION_RAMP_ENTRIES = 32;
inline constexpr int BLOB_RAMP_ENTRIES = 64;
inline constexpr int PALETTE_ENTRIES = PICTURE_COLOURS + CAPTION_RAMP_ENTRIES + BLOB_RAMP_ENTRIES;  // 128

// 255 outside the fade; from FADE_START_TICK black, rising by one every 16
// ticks to 255 at 4FF0h.
std::uint8_t compute_fade_level(std::uint32_t tick);

// Decodes pixel codes from `picture` (at most `picture_bytes` are read) into
// the 64,000 bytes at `frame`, stopping after the code that completes the
// last pixel. A run that would cross pixel 64,000 is cut there; nothing is
// written beyond `frame` + 64,000. Returns the number of code bytes consumed.
std::uint32_t decode_picture_codes(const std::uint8_t* picture, std::uint32_t picture_bytes, std::uint8_t* frame);

// As decode_picture_codes, with every pixel of colour 0 taking the byte of
// `layer` at the same offset: the picture decoded and the blob layer
// composed behind it in one pass (`layer` holds at least 64,000 bytes).
std::uint32_t decode_picture_codes_over(const std::uint8_t* picture, std::uint32_t picture_bytes,
                                        std::uint8_t* frame, const std::uint8_t* layer);

// decode_picture_codes of the run's BackgroundPicture into frame_buffer.
void decode_picture();

// decode_picture_codes_over of the run's BackgroundPicture into
// frame_buffer with blob_layer behind it.
void decode_picture_over_blobs();

// The colours a release sets besides its picture's: colour 0 in place of
// the stored one (when given), and the blob ramp's far end. The blob ramp
// runs from colour 0 to it, so the blob phase starts where no blob lies with
// no change of colour. Ours: the stored colour 0 (white), pure blue.
struct PaletteColours {
  bool colour_0_given;
  std::uint8_t colour_0[3];     // 8-bit red, green, blue
  std::uint8_t blob_colour[3];  // 8-bit red, green, blue
};
inline constexpr PaletteColours OUR_PALETTE_COLOURS = {false, {0, 0, 0}, {0, 0, 255}};

// Writes DAC entries 0 to 127 from index 0: the 32 stored colours (8-bit
// components taken to 6 bits; colour 0 the given one where there is one),
// the caption ramp and the blob ramp (entry 64 + k: colour 0 + (far end -
// colour 0) x k / 63 per 6-bit component, the division truncated), every
// component c written as c x fade_level / 256.
void load_palette_from(const std::uint8_t* stored_palette, std::uint8_t fade_level,
                       const PaletteColours& colours = OUR_PALETTE_COLOURS);

// load_palette_from the palette that ends the run's BackgroundPicture, with
// the colours of the run's settings.
void load_palette(std::uint8_t fade_level);

}  // namespace intro
