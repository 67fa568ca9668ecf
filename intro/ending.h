// A release's ending: the intro runs to its settings' end_tick (ours: today's
// timeline), then the picture and the music fade out together over
// fade_out_ticks (palette to black, card volume to silence) and the frame
// loop ends. With no fade-out it ends at end_tick itself.
#pragma once

#include <cstdint>

#include "intro/content_block.h"

namespace intro {

// 255 before end_tick, then falling evenly to 0 at end_tick + fade_out_ticks.
std::uint8_t ending_level(std::uint32_t tick, const block::Settings& settings);

// Whether the frame loop ends after a frame that finishes at `tick`.
bool ending_over(std::uint32_t tick, const block::Settings& settings);

}  // namespace intro
