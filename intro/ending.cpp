#include "intro/ending.h"

namespace intro {

std::uint8_t ending_level(std::uint32_t tick, const block::Settings& settings) {
  if (tick < settings.end_tick || settings.fade_out_ticks == 0) return 255;
  const std::uint32_t into = tick - settings.end_tick;
  if (into >= settings.fade_out_ticks) return 0;
  const std::uint32_t left = settings.fade_out_ticks - into;
  // In 32 bits: a 64-bit division would call libgcc's helper, whose first
  // instruction (endbr32) a 386 or 486 does not know.
  if (settings.fade_out_ticks <= 0xFFFFFFFFu / 255) return static_cast<std::uint8_t>(left * 255 / settings.fade_out_ticks);
  const std::uint32_t level = left / (settings.fade_out_ticks / 255);
  return static_cast<std::uint8_t>(level > 255 ? 255 : level);
}

bool ending_over(std::uint32_t tick, const block::Settings& settings) {
  // Compared without a sum that could pass 2^32.
  return tick >= settings.end_tick && tick - settings.end_tick >= settings.fade_out_ticks;
}

}  // namespace intro
