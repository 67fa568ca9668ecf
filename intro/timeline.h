// The intro's timeline in timer interrupts (tick_count), compared unsigned.
#pragma once

#include <cstdint>

namespace intro {

inline constexpr std::uint32_t FADE_START_TICK = 0x4000;  // palette drops to black, fades in
inline constexpr std::uint32_t FADE_END_TICK = 0x5000;    // full brightness again
inline constexpr std::uint32_t BLOB_START_TICK = 0x6000;  // blob spiral behind colour 0
inline constexpr std::uint32_t END_TICK = 0xCA80;         // the last frame starts before this

}  // namespace intro
