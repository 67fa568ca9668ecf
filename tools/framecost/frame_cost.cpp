#include "frame_cost.h"

#include <algorithm>

namespace framecost {

namespace {

// Foreground cycles at cycles=fixed 10000, tick 8000h (bench/dos/framerate.sh
// on our content): whole frames built from the copies, and their steps.
constexpr std::array<std::uint32_t, PHASE_COUNT> OUR_FRAME_WITH_COPIES = {39'345, 41'327, 39'345, 63'936};
constexpr std::uint32_t COPY = 15'984;             // copy_picture, copy_blob_base
constexpr std::uint32_t ADD_BLOBS_BEHIND = 24'850;  // through the colour-0 mask
constexpr std::uint32_t DRAW_BLOBS = 33'618;        // the layer, for decoding frames
// The over mode (framerate.sh -e of over releases of a detailed photo):
// with the copies, the frames before the blobs copy the picture as decoded,
// with the palette's 768 entries instead of 384 (computed anew at each fade
// level: 58,230 cycles a fade-in frame, 39,546 a full picture's), and a
// blob-phase frame copies the base and shades the sprites' sums
// (add_blobs_over) in place of the behind mode's additions: 98,526 cycles.
// Decoding, the blob phase's layer is drawn and composed over the spiral's
// whole reach (framerate.sh -e on a release of a landscape photo: 274,725
// cycles a blob-phase frame).
constexpr std::uint32_t OVER_PALETTE = 200;
constexpr std::uint32_t OVER_FADE_PALETTE = 16'900;
constexpr std::uint32_t ADD_BLOBS_OVER = 59'400;
constexpr std::uint32_t OVER_COMPOSE = 179'376;
constexpr std::uint32_t OUR_CAPTION = 5'384;        // draw_caption of "tasmir gunec"
constexpr int OUR_CAPTION_COLUMNS = 154;            // its glyphs' columns together
// The letters style per glyph column: from its images (with the copies;
// 28,042 for our caption) and glyph pixel by glyph pixel (70,565).
constexpr std::uint32_t LETTERS_FROM_IMAGES = 182, LETTERS_BY_PIXEL = 458;

// decode_picture's steps (intro/picture_runs_i386.asm): a literal is a
// store, a fetch and a jump; a run of L pixels fetches its value, stores
// (L + 3) / 4 units and tests for the end; over the layer a colour-0
// literal reads the layer first and a colour-0 run copies units.
constexpr std::uint32_t LITERAL = 3, LITERAL_0_OVER = 4, RUN = 7;
constexpr std::uint32_t CALL = 60;  // entry, stop lookup, the exact tail

// A retrace at cycles=fixed N lasts N x 1000 / 70.086 cycles (the mode's
// 70.086 Hz refresh), of which the timer interrupts leave 98.2 % to the
// foreground (5,994 of 6,103 per tick at 10000). Frames hold where they take
// at most 92 % of that: the retrace wait, and the interrupts bunching up at a
// tracker tick (our blob frame of 104,295 cycles held at 10000, not at 7500;
// 72,000 at 7500).
constexpr double REFRESH_HZ = 70.086;
constexpr double FOREGROUND_SHARE = 0.982;
constexpr double USABLE_SHARE = 0.92;

// intro/frame_buffers.h: the picture, its colour-0 mask (to 16 bytes) and
// the letters style's glyph images.
constexpr std::uint32_t PICTURE_COPY_BYTES = 64'000;
constexpr std::uint32_t COLOUR_0_MASK_BYTES = (182 * 175 + 15) / 16 * 16;
constexpr std::uint32_t LETTER_IMAGES_BYTES = 40 * 1024;

}  // namespace

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::full_picture: return "full picture";
    case Phase::fade_in: return "fade-in";
    case Phase::full_picture_again: return "full picture again";
    case Phase::blob_spiral: return "blob spiral";
  }
  return "?";
}

std::uint32_t copies_bytes() { return PICTURE_COPY_BYTES + COLOUR_0_MASK_BYTES + LETTER_IMAGES_BYTES; }

std::uint32_t decode_cycles(const std::vector<std::uint8_t>& codes, bool over_layer) {
  std::uint64_t cycles = CALL;
  std::uint32_t pixels = 0;
  for (std::size_t k = 0; k < codes.size() && pixels < 64'000; ++k) {
    const std::uint8_t code = codes[k];
    if (code < 0xC0) {
      cycles += over_layer && code == 0 ? LITERAL_0_OVER : LITERAL;
      ++pixels;
      continue;
    }
    if (++k == codes.size()) break;
    const std::uint32_t length = code & 0x3F;
    const std::uint32_t units = (length + 3) / 4;
    if (!over_layer) {
      cycles += RUN + units;
    } else if (codes[k] == 0) {
      // Unrolled moves while short, then REP MOVSD and its set-up.
      cycles += 1 + RUN + (units < 6 ? 2 * units : units + 5);
    } else {
      cycles += 2 + RUN + units;  // the test for colour 0 first
    }
    pixels += length;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(cycles, UINT32_MAX));
}

int lowest_cycles(std::uint32_t frame_cycles) {
  const double per_setting = 1000.0 / REFRESH_HZ * FOREGROUND_SHARE * USABLE_SHARE;  // usable cycles per unit of N
  const int needed = static_cast<int>(static_cast<double>(frame_cycles) / per_setting) + 1;
  return (needed + 499) / 500 * 500;
}

FrameCost frame_cost(const std::vector<std::uint8_t>& picture, int caption_columns, bool letters, bool blobs_over) {
  FrameCost cost{};
  // The caption's glyph copies grow with its columns.
  const auto boxes = static_cast<std::int64_t>(OUR_CAPTION) * caption_columns / OUR_CAPTION_COLUMNS;
  const std::int64_t caption_change = (letters ? LETTERS_FROM_IMAGES * caption_columns : boxes) - OUR_CAPTION;
  // Decoding every frame means no room for the copies, nor for the images.
  const std::int64_t decoding_caption_change = (letters ? LETTERS_BY_PIXEL * caption_columns : boxes) - OUR_CAPTION;
  const std::uint32_t decode = decode_cycles(picture, false);
  const std::uint32_t decode_over = decode_cycles(picture, true);
  for (int p = 0; p < PHASE_COUNT; ++p) {
    std::int64_t copies = OUR_FRAME_WITH_COPIES[p] + caption_change;
    const bool blobs = static_cast<Phase>(p) == Phase::blob_spiral;
    std::int64_t decoding = (blobs ? copies - COPY - ADD_BLOBS_BEHIND + DRAW_BLOBS + decode_over
                                   : copies - COPY + decode) -
                            caption_change + decoding_caption_change;
    if (blobs_over) {
      const bool fade = static_cast<Phase>(p) == Phase::fade_in;
      const std::int64_t palette = OVER_PALETTE + (fade ? OVER_FADE_PALETTE : 0);
      copies += palette + (blobs ? ADD_BLOBS_OVER - ADD_BLOBS_BEHIND : 0);
      // Decoded without the layer composed in, then composed.
      decoding += palette + (blobs ? OVER_COMPOSE + decode - decode_over : 0);
    }
    cost.with_copies[p] = static_cast<std::uint32_t>(std::max<std::int64_t>(copies, 0));
    cost.decoding[p] = static_cast<std::uint32_t>(std::max<std::int64_t>(decoding, 0));
  }
  cost.worst_with_copies = *std::max_element(cost.with_copies.begin(), cost.with_copies.end());
  cost.worst_decoding = *std::max_element(cost.decoding.begin(), cost.decoding.end());
  cost.cycles_with_copies = lowest_cycles(cost.worst_with_copies);
  cost.cycles_decoding = lowest_cycles(cost.worst_decoding);
  return cost;
}

namespace {

std::string grouped(std::uint32_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k != 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

}  // namespace

std::string summary(const FrameCost& cost) {
  return "frame: " + grouped(cost.worst_with_copies) +
         " DOSBox cycles at most, a new frame at every retrace from cycles=fixed " +
         std::to_string(cost.cycles_with_copies) + " (the decoded picture kept in " +
         std::to_string((copies_bytes() + 1023) / 1024) + " KB more of extended memory); decoded every frame " +
         grouped(cost.worst_decoding) + ", from cycles=fixed " + std::to_string(cost.cycles_decoding);
}

}  // namespace framecost
