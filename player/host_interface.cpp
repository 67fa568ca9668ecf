// What the host calls: start and stop the music, master volume, TimerHook.
#include "gus/gus.h"
#include "platform/platform.h"
#include "player/clock.h"
#include "player/loader.h"
#include "player/player.h"
#include "player/tables.h"

namespace player {

namespace {

void count_tick() { tick_count = tick_count + 1; }

// A processor exception while the music plays ends the program without
// player_stop: DOS's clock would run at the player's rate and the card
// would go on sounding until the machine is reset. A way out on which this
// cannot run (the switch back from a real-mode call refused) gets the card's
// stop writes instead; the runtime puts DOS's timer rate back itself there.
void give_back_on_fault() {
  program_timer(0);
  gus::gus_reset_card();
}

}  // namespace

void player_start(const std::uint8_t* image, std::uint32_t image_length, std::uint8_t* scratch,
                  std::uint8_t* pattern_area) {
  // The voice update divides by the period: never by 0, not even in unused records.
  for (ChannelState& channel : state.channels) channel.period = 1;
  gus::gus_detect();
  gus::gus_reset_card();

  const std::uint8_t* body = image + MODULE_PREFIX_BYTES;
  if (scratch) {
    __builtin_memcpy(scratch, body, image_length - MODULE_PREFIX_BYTES);
    body = scratch;
  }
  load_module(body, pattern_area);
  set_master_volume(255);
  set_timer_hook(count_tick);

  const bool was_enabled = platform::interrupts_enabled();
  platform::disable_interrupts();
  platform::set_fault_cleanup(give_back_on_fault, gus::gus_stop_writes());
  state.saved_timer_vector = platform::get_vector(TIMER_VECTOR);
  platform::set_vector(TIMER_VECTOR, platform::interrupt_entry(timer_interrupt));
  program_timer(timer_count(state.tempo));
  if (was_enabled) platform::enable_interrupts();

  platform::enable_interrupts();
}

void player_stop() {
  platform::disable_interrupts();
  platform::set_vector(TIMER_VECTOR, state.saved_timer_vector);
  program_timer(0);  // 65,536: the standard rate of about 18.2 interrupts per second
  gus::gus_reset_card();
  platform::set_fault_cleanup(nullptr);
  platform::enable_interrupts();
}

void set_master_volume(std::uint16_t volume) {
  state.master_volume = volume;
  for (int r = 0; r < MAX_CHANNELS; ++r) {
    if (state.channels[r].volume != NOT_IN_USE) refresh_gus_volume(state.channels[r]);
  }
}

void set_timer_hook(TimerHook hook) {
  const bool was_enabled = platform::interrupts_enabled();
  platform::disable_interrupts();
  state.timer_hook = hook;
  if (was_enabled) platform::enable_interrupts();
}

}  // namespace player
