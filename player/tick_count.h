// The counter of timer interrupts that the whole intro times itself by.
#pragma once

#include <cstdint>

namespace player {

// Incremented once per timer interrupt by the tick-counting TimerHook; the
// foreground reads it with single aligned 32-bit loads.
extern volatile std::uint32_t tick_count;

}  // namespace player
