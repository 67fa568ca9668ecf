#include "intro/ending.h"

namespace intro {

std::uint8_t ending_level(std::uint32_t tick, const block::Settings& settings) {
  if (tick < settings.end_tick || settings.fade_out_ticks == 0) return 255;
  const std::uint32_t into = tick - settings.end_tick;
  if (into >= settings.fade_out_ticks) return 0;
  const std::uint32_t left = settings.fade_out_ticks - into;
  // floor(left * 255 / fade_out_ticks), found bit by bit with 64-bit products:
  // a 64-bit division would call the compiler's helper, whose instructions a
  // 386 does not have.
  const std::uint64_t scaled = std::uint64_t{left} * 255;
  std::uint32_t level = 0;
  for (std::uint32_t bit = 0x80; bit != 0; bit >>= 1) {
    if (std::uint64_t{level | bit} * settings.fade_out_ticks <= scaled) level |= bit;
  }
  return static_cast<std::uint8_t>(level);
}

bool ending_over(std::uint32_t tick, const block::Settings& settings) {
  // Compared without a sum that could pass 2^32.
  return tick >= settings.end_tick && tick - settings.end_tick >= settings.fade_out_ticks;
}

}  // namespace intro
