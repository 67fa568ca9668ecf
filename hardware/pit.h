// The 8253/8254 programmable interval timer: channel 0 drives IRQ 0. Shared by
// the program and the emulated timer (pc/pit.*).
//
//   control word (43h):  7-6 channel | 5-4 access | 3-1 mode | 0 BCD
//     access: 00 latch the count, 01 low byte, 10 high byte, 11 low then high
//   channel 0 data (40h): the count (0 = 65,536), or the latched/current value
#pragma once

#include <cstdint>

namespace hardware {

inline constexpr std::uint32_t PIT_INPUT_CLOCK_HZ = 1'193'182;

inline constexpr std::uint16_t PORT_PIT_CHANNEL0 = 0x40;
inline constexpr std::uint16_t PORT_PIT_CONTROL = 0x43;

inline constexpr int PIT_CHANNEL_SHIFT = 6;
inline constexpr int PIT_ACCESS_SHIFT = 4;
inline constexpr int PIT_MODE_SHIFT = 1;
inline constexpr std::uint8_t PIT_ACCESS_LATCH = 0, PIT_ACCESS_LOW = 1, PIT_ACCESS_HIGH = 2, PIT_ACCESS_BOTH = 3;
inline constexpr std::uint8_t PIT_MODE_SQUARE_WAVE = 3;

// Channel 0, low then high byte, mode 3, binary: the BIOS's setting and the player's.
inline constexpr std::uint8_t PIT_CHANNEL0_SQUARE_WAVE = 0x36;
static_assert(PIT_CHANNEL0_SQUARE_WAVE ==
              (PIT_ACCESS_BOTH << PIT_ACCESS_SHIFT | PIT_MODE_SQUARE_WAVE << PIT_MODE_SHIFT));

}  // namespace hardware
