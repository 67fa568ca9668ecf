// The frame steps that work four bytes at a time or in a changed order (for
// the DOS processor's sake) against plain byte-by-byte versions written here:
// the blob sums, the glyph copy, the picture decoded with the layer behind
// it, and whole frames of build_frame against decode, caption, blobs and
// compose done one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/frame_loop.h"
#include "intro/picture.h"
#include "intro/timeline.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/tick_count.h"

namespace intro {
namespace {

constexpr int LAYER_BYTES = SCREEN_PIXELS + BLOB_LAYER_SPARE_ROWS * SCREEN_WIDTH;

// The layer as the blob rule defines it: 40h everywhere, then each blob's
// sprite added byte by byte modulo 256.
std::vector<std::uint8_t> reference_layer(const std::uint8_t* sprite, std::uint32_t tick) {
  std::vector<std::uint8_t> layer(LAYER_BYTES, BLOB_LAYER_BASE);
  for (int i = BLOB_COUNT; i >= 1; --i) {
    const BlobCorner corner = blob_corner(tick, i);
    for (int r = 0; r < BLOB_SIZE; ++r) {
      for (int c = 0; c < BLOB_SIZE; ++c) {
        std::uint8_t& p = layer[(corner.row + r) * SCREEN_WIDTH + corner.column + c];
        p = static_cast<std::uint8_t>(p + sprite[r * BLOB_SIZE + c]);
      }
    }
  }
  return layer;
}

std::vector<std::uint8_t> sprite_of(std::uint8_t value, std::uint8_t centre) {
  std::vector<std::uint8_t> sprite(BLOB_SIZE * BLOB_SIZE, value);
  sprite[16 * BLOB_SIZE + 16] = centre;
  return sprite;
}

TEST(intro_wide_blobs, LayerEqualsTheByteSums) {
  const std::vector<std::uint8_t> embedded(assets::blob_sprite, assets::blob_sprite + BLOB_SIZE * BLOB_SIZE);
  const struct {
    const char* what;
    std::vector<std::uint8_t> sprite;
    std::uint32_t tick;
  } cases[] = {
      {"embedded sprite at the blob start", embedded, BLOB_START_TICK},
      {"embedded sprite mid-phase", embedded, 0x9A40},
      {"embedded sprite at the end", embedded, END_TICK - 1},
      // Sums reach 80h and more: the byte-by-byte way must take over.
      {"sums past 7Fh without wrapping", sprite_of(0x08, 0x08), 0x8000},
      {"sums that wrap past FFh", sprite_of(0x30, 0x30), 0x6000},
      {"a sprite byte of 80h or more", sprite_of(0x00, 0x90), 0x7000},
      {"a sprite byte of FFh", sprite_of(0x01, 0xFF), 0xB000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    player::tick_count = c.tick;
    std::memset(blob_layer, 0xA5, sizeof blob_layer);  // whatever the last frame left
    draw_blobs_with(c.sprite.data());
    const std::vector<std::uint8_t> want = reference_layer(c.sprite.data(), c.tick);
    for (int k = 0; k < LAYER_BYTES; ++k) ASSERT_EQ(blob_layer[k], want[k]) << "byte " << k;
  }
}

// A glyph sheet whose strips hold every byte value, so the glyphs' pixels
// include 00h, 7Fh, 80h, DFh, E0h and FFh.
std::vector<std::uint8_t> sheet_with_every_value() {
  std::vector<std::uint8_t> sheet(GLYPH_SHEET_PIXELS_OFFSET + 60 * GLYPH_SHEET_WIDTH, 0);
  for (const int strip : {GLYPH_STRIP_1_ROW, GLYPH_STRIP_2_ROW}) {
    std::uint8_t* rows = sheet.data() + GLYPH_SHEET_PIXELS_OFFSET + strip * GLYPH_SHEET_WIDTH;
    for (int k = 0; k < GLYPH_ROWS * GLYPH_SHEET_WIDTH; ++k) rows[k] = static_cast<std::uint8_t>(k * 7 + 3);
    // Markers in the first row: glyphs 13, 6, 1 and 9 columns wide.
    for (int column = 0; column < GLYPH_SHEET_WIDTH; ++column) rows[column] = 0x11;
    int column = 0;
    for (int g = 0; g < 18; ++g) {
      rows[column] = GLYPH_MARKER;
      column += 1 + (13 * (g + 1)) % 14 + 1;
    }
  }
  return sheet;
}

TEST(intro_wide_caption, GlyphPixelsAreDrawnAs20hPlusTheirValueModulo256) {
  const std::vector<std::uint8_t> sheet = sheet_with_every_value();
  const char* texts[] = {"tasmir gunec", "a", "abcdefghijklmnopq", "rstuvwxyz", "q z"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    player::tick_count = 0x1234;
    std::memset(frame_buffer, 0, sizeof frame_buffer);
    draw_caption_with(sheet.data(), text);
    // The same caption drawn byte by byte.
    std::vector<std::uint8_t> want(SCREEN_PIXELS, 0);
    std::int32_t letter_phase = 0;
    int pen = CAPTION_ROW * SCREEN_WIDTH + CAPTION_COLUMN;
    for (const char* t = text; *t != '\0'; ++t) {
      if (*t == ' ') {
        pen += CAPTION_SPACE_WIDTH;
        continue;
      }
      const GlyphBox glyph = find_glyph(sheet.data(), *t);
      ASSERT_GT(glyph.width, 0);
      for (int r = 0; r < GLYPH_ROWS; ++r) {
        for (int j = 0; j < glyph.width; ++j) {
          want[pen + r * SCREEN_WIDTH + j] =
              static_cast<std::uint8_t>(glyph.first_pixel[r * GLYPH_SHEET_WIDTH + j] + CAPTION_COLOUR_BASE);
        }
      }
      pen += glyph.width + caption_spacing(0x1234, letter_phase);
      letter_phase += CAPTION_PHASE_STEP;
    }
    for (int k = 0; k < SCREEN_PIXELS; ++k) ASSERT_EQ(frame_buffer[k], want[k]) << "pixel " << k;
  }
}

TEST(intro_wide_caption, ColourZeroOnlyFromE0hInsideTheStrips) {
  std::vector<std::uint8_t> plain(assets::glyph_sheet, assets::glyph_sheet + assets::glyph_sheet_size);
  const auto at = [](int row, int column) { return GLYPH_SHEET_PIXELS_OFFSET + row * GLYPH_SHEET_WIDTH + column; };
  const struct {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
    bool may_draw_0;
  } cases[] = {
      {"the embedded sheet as it is", 0, plain[0], false},
      {"E0h in strip 1's last row", at(GLYPH_STRIP_1_ROW + GLYPH_ROWS - 1, 319), 0xE0, true},
      {"E0h in strip 2's first row", at(GLYPH_STRIP_2_ROW, 0), 0xE0, true},
      {"E0h in row 0, above the strips", at(0, 5), 0xE0, false},
      {"E0h in row 29, between the strips", at(29, 100), 0xE0, false},
      {"DFh in a strip", at(GLYPH_STRIP_1_ROW + 3, 40), 0xDF, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> sheet = plain;
    sheet[c.offset] = c.value;
    EXPECT_EQ(caption_may_draw_colour_0(sheet.data()), c.may_draw_0) << c.what;
  }
}

TEST(intro_wide_picture, DecodingOverTheLayerEqualsDecodeThenCompose) {
  std::vector<std::uint8_t> layer(SCREEN_PIXELS);
  for (int k = 0; k < SCREEN_PIXELS; ++k) layer[k] = static_cast<std::uint8_t>(0x40 + (k * 37) % 64);
  const std::vector<std::uint8_t> embedded(assets::background_picture,
                                           assets::background_picture + assets::background_picture_size);
  // Zero runs and singles of every length, next to other values.
  std::vector<std::uint8_t> mixed;
  for (int k = 0; mixed.size() < 12000; ++k) {
    mixed.insert(mixed.end(), {static_cast<std::uint8_t>(0xC0 | (k % 64)), static_cast<std::uint8_t>(k % 3 == 0 ? 0 : k % 5)});
    mixed.insert(mixed.end(), {0x00, static_cast<std::uint8_t>(k % 7), 0x00});
  }
  const struct {
    const char* what;
    std::vector<std::uint8_t> codes;
  } cases[] = {
      {"the embedded picture", embedded},
      {"zero runs of every length", mixed},
      {"codes that end before the frame does", std::vector<std::uint8_t>(mixed.begin(), mixed.begin() + 301)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = static_cast<std::uint32_t>(c.codes.size());
    std::vector<std::uint8_t> want(SCREEN_PIXELS, 0x99);
    const std::uint32_t used = decode_picture_codes(c.codes.data(), size, want.data());
    for (int k = 0; k < SCREEN_PIXELS; ++k) {
      if (want[k] == 0) want[k] = layer[k];
    }
    std::vector<std::uint8_t> got(SCREEN_PIXELS, 0x99);
    EXPECT_EQ(decode_picture_codes_over(c.codes.data(), size, got.data(), layer.data()), used);
    // Past the last code both leave what their run fills left: compare the decoded part.
    std::size_t decoded = SCREEN_PIXELS;
    if (used == size) {
      decoded = 0;
      for (std::uint32_t i = 0; i < size;) {
        if (c.codes[i] < PICTURE_RUN_CODE) {
          ++decoded, ++i;
        } else {
          decoded += c.codes[i] & PICTURE_RUN_LENGTH_MASK, i += 2;
        }
      }
      if (decoded > SCREEN_PIXELS) decoded = SCREEN_PIXELS;
    }
    for (std::size_t k = 0; k < decoded; ++k) ASSERT_EQ(got[k], want[k]) << "pixel " << k;
  }
}

// build_frame against the steps one after another in their defined order.
TEST(intro_wide_frame, BuildFrameEqualsDecodeCaptionBlobsCompose) {
  const std::uint32_t ticks[] = {0x0000, 0x1000, 0x4000, 0x4800, 0x5FFF, BLOB_START_TICK, 0x8000, 0xA321, END_TICK - 1};
  for (const std::uint32_t tick : ticks) {
    SCOPED_TRACE(testing::Message() << std::hex << "tick " << tick);
    std::vector<std::uint8_t> want(SCREEN_PIXELS);
    {
      pc::Machine machine;
      platform::host::MachineBinding binding(machine);
      player::tick_count = tick;
      decode_picture();
      draw_caption_with(assets::glyph_sheet, CAPTION_TEXT);
      if (tick >= BLOB_START_TICK) {
        const std::vector<std::uint8_t> layer = reference_layer(assets::blob_sprite, tick);
        for (int k = 0; k < SCREEN_PIXELS; ++k) {
          if (frame_buffer[k] == 0) frame_buffer[k] = layer[k];
        }
      }
      want.assign(frame_buffer, frame_buffer + SCREEN_PIXELS);
    }
    pc::Machine machine;
    platform::host::MachineBinding binding(machine);
    player::tick_count = tick;
    std::memset(frame_buffer, 0x5A, sizeof frame_buffer);
    build_frame();
    for (int k = 0; k < SCREEN_PIXELS; ++k) ASSERT_EQ(frame_buffer[k], want[k]) << "pixel " << k;
  }
}

}  // namespace
}  // namespace intro
