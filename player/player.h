// The player's outside: what the host calls to start and stop the music.
#pragma once

#include <cstdint>

#include "hardware/pit.h"
#include "player/state.h"
#include "player/tick_count.h"

namespace player {

// Timer input clock x 5 / 64: the timer count for tempo t is TIMER_DIVIDEND / t.
inline constexpr std::uint32_t TIMER_DIVIDEND = hardware::PIT_INPUT_CLOCK_HZ * 5 / 64;  // 93,217

// image: ModuleImage with its 28-byte prefix; image_length: the whole image.
// scratch: receives the module body while starting (nullptr: read it in place).
// pattern_area: PATTERN_AREA_BYTES that stay reserved while the music plays.
void player_start(const std::uint8_t* image, std::uint32_t image_length, std::uint8_t* scratch,
                  std::uint8_t* pattern_area);
void player_stop();
void set_master_volume(std::uint16_t volume);
void set_timer_hook(TimerHook hook);

}  // namespace player
