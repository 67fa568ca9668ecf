// What a front end shows: the mode-13h screen of one refresh with its colours
// and the name the program gave the frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hardware/vga.h"
#include "pc/machine.h"

namespace core {

inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
inline constexpr std::size_t SCREEN_PIXELS = hardware::MODE13_BYTES;  // rows of 320 palette indices

// A 6-bit DAC component as 8 bits, so that 0 stays 0 and 63 becomes 255.
constexpr std::uint8_t eight_bits(std::uint8_t v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// The 256 DAC entries as 8-bit red, green, blue triples.
using PaletteRgb = std::array<std::uint8_t, 3 * 256>;
PaletteRgb palette_rgb(const pc::Palette& palette);

struct Frame {
  std::uint64_t retrace;         // the retrace it is shown from: 0 at the program's start
  pc::Clocks time;               // that retrace's start in input clocks
  const std::uint8_t* pixels;    // SCREEN_PIXELS palette indices; valid during the call only
  const pc::Palette* palette;    // its colours; valid during the call only
  std::uint32_t tick;            // its tick_count, read at the frame's start; 0 before the first frame
};

}  // namespace core
