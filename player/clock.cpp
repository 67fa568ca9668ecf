/*
 * Divides the timer interrupt into subticks: one runs the tracker tick, the next sends the results
 * to the voices, and the rest only count down. A tempo change is just flagged during the tick and
 * reaches the timer in the voice update that follows.
 */
#include "player/clock.h"

#include "gus/gus.h"
#include "hardware/pic.h"
#include "hardware/pit.h"
#include "platform/platform.h"
#include "player/auto_vibrato.h"
#include "player/effects.h"
#include "player/player.h"
#include "player/row_decoder.h"

namespace player {

// The tempo must not be 0; set_tempo turns 0 into 1.
std::uint16_t timer_count(std::uint8_t tempo) {
  const std::uint32_t count = TIMER_DIVIDEND / tempo;
  return count > 0xFFFF ? 0 : static_cast<std::uint16_t>(count);
}

void program_timer(std::uint16_t count) {
  platform::out8(hardware::PORT_PIT_CONTROL, hardware::PIT_CHANNEL0_SQUARE_WAVE);
  platform::out8(hardware::PORT_PIT_CHANNEL0, static_cast<std::uint8_t>(count & 0xFF));
  platform::out8(hardware::PORT_PIT_CHANNEL0, static_cast<std::uint8_t>(count >> 8));
}

void tracker_tick() {
  PlayerState& s = state;
  ++s.tick;
  if (--s.speed_countdown == 0) {
    s.speed_countdown = s.speed;
    s.tick = 0;
    // A pattern delay holds the row while its count stays 0..127.
    if (static_cast<std::int8_t>(--s.pattern_delay) < 0) {
      // A delay count of 2 steps to 1, 0 and -1, so the row is held for two more passes before
      // this point.
      s.pattern_delay = NO_PATTERN_DELAY;
      s.jump_taken = 0;
      decode_row();
    }
  }
  run_effects();
  run_auto_vibrato();
  // Tested after the effects, because a note delay sets trigger_tick during the pass on tick 0.
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    if (s.channels[r].trigger_tick == s.tick) gus::gus_fade_voice(static_cast<std::uint8_t>(r));
  }
}

namespace {

void voice_update() {
  PlayerState& s = state;
  s.subtick_countdown = SUBTICKS_AFTER_UPDATE;
  if (s.tempo_changed == 1) {
    program_timer(timer_count(s.tempo));
    s.tempo_changed = 0;
    s.subtick_countdown = SUBTICKS_AFTER_REPROGRAM;
  }
  gus::gus_update_voices();
}

}  // namespace

void timer_interrupt() {
  PlayerState& s = state;
  // 0: tracker tick; 1..127: idle; wrapped below 0: the voice update that follows a tick.
  const auto left = static_cast<std::int8_t>(--s.subtick_countdown);
  if (left == 0) {
    tracker_tick();
  } else if (left < 0) {
    voice_update();
  }
  if (s.timer_hook) s.timer_hook();
  // Sent last, after the hook; without it the controller would deliver no further timer
  // interrupts.
  platform::out8(hardware::PORT_PIC1_CMD, hardware::OCW2_EOI);
}

}  // namespace player
