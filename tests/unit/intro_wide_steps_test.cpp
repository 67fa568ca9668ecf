// The frame steps that work four bytes at a time or in a changed order (for
// the DOS processor's sake) against plain byte-by-byte versions written here:
// the blob sums (and the proof that the embedded sprite's never carry), the
// glyph copy, the picture decoders with and without the layer behind, the
// palette sent from its cache, and whole frames of build_frame against
// decode, caption, blobs and compose done one after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "intro/blobs.h"
#include "intro/caption.h"
#include "intro/embedded_assets.h"
#include "intro/frame_buffers.h"
#include "intro/frame_loop.h"
#include "intro/picture.h"
#include "intro/timeline.h"
#include "intro_test_support.h"
#include "picture_code_cases.h"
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
    std::memset(blob_layer, 0xA5, BLOB_LAYER_BYTES);  // whatever the last frame left
    draw_blobs_with(c.sprite.data());
    const std::vector<std::uint8_t> want = reference_layer(c.sprite.data(), c.tick);
    for (int k = 0; k < LAYER_BYTES; ++k) ASSERT_EQ(blob_layer[k], want[k]) << "byte " << k;
  }
}

// draw_blobs adds the embedded sprite four bytes at a time with no check
// within the proven steps, and as draw_blobs_with outside them.
TEST(intro_wide_blobs, EmbeddedSpriteLayerEqualsTheByteSums) {
  const std::uint32_t ticks[] = {BLOB_START_TICK, 0x6040, 0x8000, 0x9A40, END_TICK - 1, END_TICK + 0x40,
                                 BLOB_PROVEN_FIRST_STEP << BLOB_TICK_SHIFT,
                                 (BLOB_PROVEN_LAST_STEP << BLOB_TICK_SHIFT) | 0x3F,
                                 (BLOB_PROVEN_LAST_STEP + 1) << BLOB_TICK_SHIFT, 0xFFFFFFC0};
  for (const std::uint32_t tick : ticks) {
    SCOPED_TRACE(testing::Message() << std::hex << "tick " << tick);
    player::tick_count = tick;
    std::memset(blob_layer, 0xA5, BLOB_LAYER_BYTES);
    draw_blobs();
    const std::vector<std::uint8_t> want = reference_layer(assets::blob_sprite, tick);
    for (int k = 0; k < LAYER_BYTES; ++k) ASSERT_EQ(blob_layer[k], want[k]) << "byte " << k;
  }
}

// The proof behind those unchecked additions (draw_blobs, add_blobs_behind): at every spiral step s of the
// proven range, whichever of s and s + 1 each of the 25 blobs reads (tick_count
// is read once per blob, so one frame may mix two neighbouring steps), no
// layer byte reaches 100h. Bounded from above at every pixel by each blob's
// larger amount of the two positions.
TEST(intro_wide_blobs, EmbeddedSpriteSumsNeverReach100hAtAnyStepOrMix) {
  const std::uint8_t* sprite = assets::blob_sprite;
  const auto inside = [](BlobCorner corner, int row, int column) {
    return row >= corner.row && row < corner.row + BLOB_SIZE && column >= corner.column &&
           column < corner.column + BLOB_SIZE;
  };
  const auto sprite_at = [sprite, inside](BlobCorner corner, int row, int column) {
    return inside(corner, row, column) ? int{sprite[(row - corner.row) * BLOB_SIZE + column - corner.column]} : 0;
  };
  std::vector<int> bound(LAYER_BYTES);
  for (std::uint32_t step = BLOB_PROVEN_FIRST_STEP; step < BLOB_PROVEN_LAST_STEP; ++step) {
    std::fill(bound.begin(), bound.end(), BLOB_LAYER_BASE);
    for (int i = 1; i <= BLOB_COUNT; ++i) {
      const BlobCorner a = blob_corner(step << BLOB_TICK_SHIFT, i);
      const BlobCorner b = blob_corner((step + 1) << BLOB_TICK_SHIFT, i);
      for (int r = 0; r < BLOB_SIZE; ++r) {
        for (int c = 0; c < BLOB_SIZE; ++c) {
          const int amount = sprite[r * BLOB_SIZE + c];
          bound[(a.row + r) * SCREEN_WIDTH + a.column + c] += std::max(amount, sprite_at(b, a.row + r, a.column + c));
          // Pixels of b's square outside a's: b's amount alone.
          if (!inside(a, b.row + r, b.column + c)) bound[(b.row + r) * SCREEN_WIDTH + b.column + c] += amount;
        }
      }
    }
    ASSERT_LT(*std::max_element(bound.begin(), bound.end()), 0x100) << "step " << std::hex << step;
  }
}

// The layer's highest value over the blob phase is 81h, reached only where a
// frame's blobs read two steps: blobs 25 down to j + 1 the one, j to 1 the next.
TEST(intro_wide_blobs, HighestLayerValueOverTheBlobPhaseIs81h) {
  const std::uint32_t first_step = BLOB_START_TICK >> BLOB_TICK_SHIFT;
  const std::uint32_t last_step = END_TICK >> BLOB_TICK_SHIFT;
  std::vector<int> layer(LAYER_BYTES);
  int highest = 0;
  int highest_unmixed = 0;
  for (std::uint32_t step = first_step; step <= last_step; ++step) {
    for (int j = 0; j <= BLOB_COUNT; ++j) {
      std::fill(layer.begin(), layer.end(), BLOB_LAYER_BASE);
      for (int i = BLOB_COUNT; i >= 1; --i) {
        const BlobCorner corner = blob_corner((step + (i <= j ? 1 : 0)) << BLOB_TICK_SHIFT, i);
        for (int r = 0; r < BLOB_SIZE; ++r) {
          for (int c = 0; c < BLOB_SIZE; ++c) {
            layer[(corner.row + r) * SCREEN_WIDTH + corner.column + c] += assets::blob_sprite[r * BLOB_SIZE + c];
          }
        }
      }
      const int value = *std::max_element(layer.begin(), layer.end());
      highest = std::max(highest, value);
      if (j == 0) highest_unmixed = std::max(highest_unmixed, value);
    }
  }
  EXPECT_EQ(highest, 0x81);
  EXPECT_EQ(highest_unmixed, 0x7A);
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
    std::memset(frame_buffer, 0, SCREEN_PIXELS);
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

std::vector<std::uint8_t> test_layer() {
  std::vector<std::uint8_t> layer(LAYER_BYTES);
  for (int k = 0; k < LAYER_BYTES; ++k) layer[k] = static_cast<std::uint8_t>(0x40 + (k * 37) % 64 + k / 997);
  return layer;
}

// Both decoders against the byte-by-byte one, on every case of the table.
TEST(intro_wide_picture, FastDecodersEqualTheByteByByteDecoder) {
  const std::vector<std::uint8_t> layer = test_layer();
  for (const picture_cases::Case& c : picture_cases::table()) {
    SCOPED_TRACE(c.what);
    const auto size = static_cast<std::uint32_t>(c.codes.size());
    const std::uint32_t pixels = picture_cases::decoded_pixels(c.codes);
    for (const bool over : {false, true}) {
      SCOPED_TRACE(over ? "over the layer" : "plain");
      std::vector<std::uint8_t> want(SCREEN_PIXELS, 0x99);
      const std::uint32_t used = picture_cases::decode(c.codes, want.data(), over ? layer.data() : nullptr);
      std::vector<std::uint8_t> got(SCREEN_PIXELS, 0x99);
      EXPECT_EQ(over ? decode_picture_codes_over(c.codes.data(), size, got.data(), layer.data())
                     : decode_picture_codes(c.codes.data(), size, got.data()),
                used);
      for (std::uint32_t k = 0; k < pixels; ++k) ASSERT_EQ(got[k], want[k]) << "pixel " << k;
    }
  }
}

std::vector<std::uint8_t> stored_codes() {
  return {assets::background_picture, assets::background_picture + assets::background_picture_size};
}

// The frame steps on the stored picture, over the layers of several ticks.
TEST(intro_wide_picture, StoredPictureDecodesAsByteByByte) {
  const std::vector<std::uint8_t> codes = stored_codes();
  std::vector<std::uint8_t> want(SCREEN_PIXELS);
  picture_cases::decode(codes, want.data());
  std::memset(frame_buffer, 0x77, SCREEN_PIXELS);
  decode_picture();
  for (int k = 0; k < SCREEN_PIXELS; ++k) ASSERT_EQ(frame_buffer[k], want[k]) << "pixel " << k;

  for (const std::uint32_t tick : {BLOB_START_TICK, 0x7777u, 0x9A40u, END_TICK - 1}) {
    SCOPED_TRACE(testing::Message() << std::hex << "layer of tick " << tick);
    const std::vector<std::uint8_t> layer = reference_layer(assets::blob_sprite, tick);
    std::memcpy(blob_layer, layer.data(), BLOB_LAYER_BYTES);
    picture_cases::decode(codes, want.data(), layer.data());
    std::memset(frame_buffer, 0x77, SCREEN_PIXELS);
    decode_picture_over_blobs();
    for (int k = 0; k < SCREEN_PIXELS; ++k) ASSERT_EQ(frame_buffer[k], want[k]) << "pixel " << k;
  }
}

// load_palette sends the embedded palette from a cache of its last fade
// level: every call still makes all 385 writes, the same as computed afresh.
TEST(intro_wide_palette, CachedPaletteWritesEqualFreshOnes) {
  const std::uint8_t* stored = assets::background_picture + assets::background_picture_size - PICTURE_PALETTE_BYTES;
  const auto writes = [](auto send) {
    pc::Machine machine;
    std::ostringstream trace;
    machine.set_trace(&trace);
    {
      platform::host::MachineBinding binding(machine);
      send();
    }
    machine.set_trace(nullptr);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> out;
    for (const intro_test::PortAccess& a : intro_test::parse_trace(trace.str())) {
      EXPECT_TRUE(a.out);
      out.emplace_back(a.port, a.value);
    }
    return out;
  };
  for (const int level : {255, 255, 0, 0, 1, 128, 255, 17}) {
    SCOPED_TRACE(testing::Message() << "fade level " << level);
    const auto fade_level = static_cast<std::uint8_t>(level);
    const auto got = writes([fade_level] { load_palette(fade_level); });
    ASSERT_EQ(got.size(), 1u + 3 * PALETTE_ENTRIES);
    EXPECT_EQ(got, writes([stored, fade_level] { load_palette_from(stored, fade_level); }));
  }
}

// build_frame against the steps one after another in their defined order.
TEST(intro_wide_frame, BuildFrameEqualsDecodeCaptionBlobsCompose) {
  // Several ticks of every phase: full picture, fade-in, full picture again, blob spiral.
  const std::uint32_t ticks[] = {0x0000, 0x1000, 0x3FFF, 0x4000, 0x4010, 0x4800, 0x4FFF, 0x5000, 0x5800, 0x5FFF,
                                 BLOB_START_TICK, 0x6040, 0x8000, 0xA321, 0xC000, END_TICK - 1};
  for (const std::uint32_t tick : ticks) {
    SCOPED_TRACE(testing::Message() << std::hex << "tick " << tick);
    std::vector<std::uint8_t> want(SCREEN_PIXELS);
    {
      pc::Machine machine;
      platform::host::MachineBinding binding(machine);
      player::tick_count = tick;
      picture_cases::decode(stored_codes(), frame_buffer);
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
    std::memset(frame_buffer, 0x5A, SCREEN_PIXELS);
    build_frame();
    for (int k = 0; k < SCREEN_PIXELS; ++k) ASSERT_EQ(frame_buffer[k], want[k]) << "pixel " << k;
  }
}

}  // namespace
}  // namespace intro
