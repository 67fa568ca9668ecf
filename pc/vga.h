// VGA as the intro uses it: the DAC (write index 3C8h, read index 3C7h, data
// 3C9h; three 6-bit components per entry, the index advancing by itself),
// input status register 1 (3DAh, bit 3 = vertical retrace) at 70 Hz, and the
// BIOS mode sets 13h (320 x 200 x 256 at A0000h) and 03h (80 x 25 text).
// Ports and bits: hardware/vga.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "hardware/vga.h"
#include "io_device.h"

namespace pc {

inline constexpr std::uint32_t REFRESH_HZ = 70;
inline constexpr std::uint32_t LINES_PER_REFRESH = 449;  // 400 visible lines doubled from 200
inline constexpr std::uint32_t RETRACE_LINES = 2;        // the vertical sync pulse

struct DacEntry {
  std::uint8_t red, green, blue;  // 6 bits each
  friend bool operator==(const DacEntry&, const DacEntry&) = default;
};
using Palette = std::array<DacEntry, 256>;

// The palette the video BIOS loads with mode 13h: 16 colours, 16 greys,
// 9 blocks of 24 hues (3 intensities x 3 saturations), 8 black.
Palette default_vga_palette();

class Vga : public IoDevice {
 public:
  explicit Vga(std::uint8_t* memory) : memory_(memory) {}

  std::uint8_t read8(std::uint16_t port, Clocks now) override;
  void write8(std::uint16_t port, std::uint8_t value, Clocks now) override;

  static bool in_vertical_retrace(Clocks now);
  // Retrace k, counted from 0 at time 0, starts at the first input clock at
  // or past k / 70 s: the refresh is exactly 70 Hz, its period no whole
  // number of clocks.
  static constexpr Clocks retrace_start(std::uint64_t k) {
    return (k * INPUT_CLOCK_HZ + REFRESH_HZ - 1) / REFRESH_HZ;
  }
  // The first clock after retrace k's pulse: in_vertical_retrace(t) holds
  // exactly for retrace_start(k) <= t < retrace_end(k).
  static constexpr Clocks retrace_end(std::uint64_t k) {
    return (k * INPUT_CLOCK_HZ + (Clocks{RETRACE_LINES} * INPUT_CLOCK_HZ - 1) / LINES_PER_REFRESH) / REFRESH_HZ + 1;
  }
  // Input status 1 as read at `now`.
  static constexpr std::uint8_t input_status(bool in_retrace) {
    return in_retrace ? hardware::STATUS_VERTICAL_RETRACE | hardware::STATUS_DISPLAY_DISABLED : 0x00;
  }

  void set_mode(std::uint8_t mode);  // INT 10h AH = 00h
  std::uint8_t mode() const { return mode_; }
  const Palette& palette() const { return dac_; }
  const std::uint8_t* screen() const { return memory_ + hardware::VIDEO_MEMORY; }

  // Called when the DAC write index is set to 0: the program starts a palette.
  std::function<void(Clocks)> on_palette_start;

 private:
  std::uint8_t* memory_;
  Palette dac_ = default_vga_palette();
  std::uint8_t write_index_ = 0, read_index_ = 0;
  int write_component_ = 0, read_component_ = 0;
  std::uint8_t mode_ = 0x03;
};

}  // namespace pc
