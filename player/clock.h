// The player's clock: the timer interrupt that runs tracker ticks and voice
// updates, and the programming of timer channel 0 for a tempo.
#pragma once

#include <cstdint>

namespace player {

// Ports and commands of the 8253 timer and the master 8259.
inline constexpr std::uint16_t PORT_TIMER_CHANNEL0 = 0x40;
inline constexpr std::uint16_t PORT_TIMER_CONTROL = 0x43;
inline constexpr std::uint8_t TIMER_CHANNEL0_SQUARE_WAVE = 0x36;  // channel 0, low then high, mode 3, binary
inline constexpr std::uint16_t PORT_PIC1_COMMAND = 0x20;
inline constexpr std::uint8_t PIC_NONSPECIFIC_EOI = 0x20;
inline constexpr std::uint8_t TIMER_VECTOR = 0xF0;  // IRQ 0 as the runtime maps it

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
