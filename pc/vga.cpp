/*
 * Keeps the DAC's 256 entries behind two independent cursors, one for writing and one for reading,
 * each an index plus a component counter from 0 to 2. Selecting an index restarts its counter, and
 * every third data access moves on to the next entry. Retrace status is not stored but computed
 * from the clock passed in. A mode set works directly on the emulated memory and, for the
 * 256-colour mode, reloads the default palette.
 */
#include "vga.h"

#include <cstring>

namespace pc {

using namespace hardware;

Palette default_vga_palette() {
  Palette p{};
  static constexpr std::uint8_t colours[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static constexpr std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Five levels per block, from the hue's low to its high component.
  static constexpr std::uint8_t levels[9][5] = {
      {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue circle blue -> magenta -> red -> yellow -> green -> cyan in 24 steps,
  // as level indices for red, green, blue.
  static constexpr std::uint8_t hues[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int i = 0; i < 16; ++i) p[i] = {colours[i][0], colours[i][1], colours[i][2]};
  for (int i = 0; i < 16; ++i) p[16 + i] = {greys[i], greys[i], greys[i]};
  for (int block = 0; block < 9; ++block) {
    for (int h = 0; h < 24; ++h) {
      const auto* l = levels[block];
      // Block 0, hue 1 has level indices 1, 0, 4, so entry 33 becomes 16, 0, 63. The last block
      // ends at entry 247.
      p[32 + block * 24 + h] = {l[hues[h][0]], l[hues[h][1]], l[hues[h][2]]};
    }
  }
  // 248..255 stay black.
  return p;
}

bool Vga::in_vertical_retrace(Clocks now) {
  // Position within the refresh in units of 1/(70 * 449) s, scaled to stay integral.
  const Clocks phase = (now * REFRESH_HZ) % INPUT_CLOCK_HZ;
  // The phase divided by INPUT_CLOCK_HZ is the elapsed fraction of the refresh, and the pulse
  // fills its first 2/449. Multiplying across avoids a division that would round.
  return phase * LINES_PER_REFRESH < Clocks{RETRACE_LINES} * INPUT_CLOCK_HZ;
}

std::uint8_t Vga::read8(std::uint16_t port, Clocks now) {
  switch (port) {
    case PORT_INPUT_STATUS_1:
      return input_status(in_vertical_retrace(now));
    case PORT_DAC_DATA: {
      const DacEntry& e = dac_[read_index_];
      const std::uint8_t c = read_component_ == 0 ? e.red : read_component_ == 1 ? e.green : e.blue;
      if (++read_component_ == 3) {
        read_component_ = 0;
        // The 8-bit index wraps from 255 to 0.
        ++read_index_;
      }
      return c;
    }
    case PORT_DAC_WRITE_INDEX: return write_index_;
    default: return 0xFF;
  }
}

void Vga::write8(std::uint16_t port, std::uint8_t value, Clocks now) {
  switch (port) {
    case PORT_DAC_WRITE_INDEX:
      write_index_ = value;
      write_component_ = 0;
      // The hook may be empty, hence the test. It fires only on an explicit write of 0, not when
      // the index wraps to 0 by itself, and it runs before any component arrives.
      if (value == 0 && on_palette_start) on_palette_start(now);
      break;
    case PORT_DAC_READ_INDEX:
      read_index_ = value;
      read_component_ = 0;
      break;
    case PORT_DAC_DATA: {
      DacEntry& e = dac_[write_index_];
      const std::uint8_t c = value & DAC_COMPONENT_MASK;
      (write_component_ == 0 ? e.red : write_component_ == 1 ? e.green : e.blue) = c;
      if (++write_component_ == 3) {
        write_component_ = 0;
        ++write_index_;
      }
      break;
    }
    default: break;
  }
}

void Vga::set_mode(std::uint8_t mode) {
  const bool clear = (mode & VIDEO_MODE_KEEP_MEMORY) == 0;
  mode_ = mode & static_cast<std::uint8_t>(~VIDEO_MODE_KEEP_MEMORY);
  // A half-finished colour triple is dropped; the indices themselves stay.
  write_component_ = read_component_ = 0;
  if (mode_ == VIDEO_MODE_320X200X256) {
    if (clear) std::memset(memory_ + VIDEO_MEMORY, 0, 0x10000);
    // The palette is reloaded even when the caller asked to keep the video memory.
    dac_ = default_vga_palette();
  } else if (mode_ == VIDEO_MODE_TEXT_80X25 && clear) {
    for (std::uint32_t i = 0; i < 80 * 25; ++i) {
      memory_[TEXT_MEMORY + 2 * i] = ' ';
      memory_[TEXT_MEMORY + 2 * i + 1] = 0x07;
    }
  }
}

}  // namespace pc
