// Simulated time of the emulated PC: whole periods of the 8253 input clock.
#pragma once

#include <cstdint>

#include "hardware/pit.h"

namespace pc {

using Clocks = std::uint64_t;
inline constexpr std::uint32_t INPUT_CLOCK_HZ = hardware::PIT_INPUT_CLOCK_HZ;

// What one port access costs: about one ISA bus cycle (0.84 µs).
inline constexpr Clocks PORT_ACCESS_CLOCKS = 1;

}  // namespace pc
