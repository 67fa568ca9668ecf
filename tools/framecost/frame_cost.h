// What a frame of an intro costs in DOSBox's cycles (normal core, where one
// instruction or one step of a string instruction is one cycle), phase by
// phase, from the picture's codes and the caption, and the lowest
// `cycles=fixed` setting that shows a new frame at every retrace. Calibrated
// against bench/dos/framerate.sh: the steps' instruction counts, the whole
// frames' measured cycles and the settings at which they held.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace framecost {

enum class Phase { full_picture, fade_in, full_picture_again, blob_spiral };
inline constexpr int PHASE_COUNT = 4;
const char* phase_name(Phase phase);

// Foreground cycles of one frame of each phase, the two ways the intro can
// build it: from the decoded picture kept in memory (where the machine has
// room for the copies), or by decoding the picture's codes every frame.
struct FrameCost {
  std::array<std::uint32_t, PHASE_COUNT> with_copies;
  std::array<std::uint32_t, PHASE_COUNT> decoding;
  std::uint32_t worst_with_copies;
  std::uint32_t worst_decoding;
  int cycles_with_copies;  // lowest setting (in steps of 500) holding every retrace in every phase
  int cycles_decoding;
};

// The memory the copies take besides the buffers every intro needs.
std::uint32_t copies_bytes();

// The cycles decode_picture spends on `codes` (a BackgroundPicture: pixel
// codes first), or with the blob layer composed in (`over_layer`).
std::uint32_t decode_cycles(const std::vector<std::uint8_t>& codes, bool over_layer);

// The frame cost of a picture with a caption whose letters are
// `caption_columns` glyph columns wide in all (the widest caption where
// there are several), in boxes or (`letters`) in the letters style.
FrameCost frame_cost(const std::vector<std::uint8_t>& picture, int caption_columns, bool letters = false);

// The lowest cycles=fixed setting, in steps of 500, at which a frame of
// `frame_cycles` foreground cycles leaves room before every retrace.
int lowest_cycles(std::uint32_t frame_cycles);

// One line for a summary: the setting the content needs, with the copies
// and without them.
std::string summary(const FrameCost& cost);

}  // namespace framecost
