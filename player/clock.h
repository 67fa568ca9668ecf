// The player's clock: the timer interrupt that runs tracker ticks and voice
// updates, and the programming of timer channel 0 for a tempo.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace player {

inline constexpr std::uint8_t TIMER_VECTOR = platform::MASTER_IRQ_VECTOR;  // IRQ 0

// Interrupts per tracker tick after a voice update (31 + the tick's own one)
// and after a voice update that reprogrammed the timer.
inline constexpr std::uint8_t SUBTICKS_AFTER_UPDATE = 31;
inline constexpr std::uint8_t SUBTICKS_AFTER_REPROGRAM = 32;

// The 16-bit count for a tempo: TIMER_DIVIDEND / tempo, with 0 (65,536) for
// counts that do not fit 16 bits (tempo 1).
std::uint16_t timer_count(std::uint8_t tempo);
// Control word 36h to port 43h, then the count's low and high byte to port 40h.
void program_timer(std::uint16_t count);

// Installed on vector F0h: one subtick of the schedule, the TimerHook, the EOI.
void timer_interrupt();

// The tracker tick: row decoding when a row is due, the effect pass, and the
// quick fade of every voice that restarts on this tick.
void tracker_tick();

}  // namespace player
