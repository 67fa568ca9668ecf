// Flow and global effects: A, B, C, T, V, S8, SD, SE. None has a parameter memory.
#include "player/effects.h"
#include "player/module_format.h"
#include "player/row_decoder.h"
#include "player/tables.h"

namespace player {

void set_speed(ChannelState&, std::uint8_t p) {
  // The countdown was loaded with the old speed at the row's start: the new one already sets this row's length.
  if (state.tick != 0) return;
  state.speed = p;
  state.speed_countdown = p;
}

void order_jump(ChannelState&, std::uint8_t p) {
  PlayerState& s = state;
  if (s.jump_taken) return;
  s.jump_taken = 1;
  s.row = ROWS_PER_PATTERN - 1;
  // Entries at or past order_count were never filled: the song goes on at entry 0.
  s.order_pos = p < s.order_count ? p - 1 : -1;
}

void pattern_break(ChannelState&, std::uint8_t p) {
  PlayerState& s = state;
  if (s.jump_taken) return;
  s.jump_taken = 1;
  // The parameter reads as two decimal digits; a digit above 9 counts with its value.
  const int target = (p >> 4) * 10 + (p & 0x0F);
  // Row 0, and targets past the pattern's 64 rows, go on with row 0 of the next entry.
  if (target == 0 || target >= ROWS_PER_PATTERN) {
    s.row = ROWS_PER_PATTERN - 1;
    return;
  }
  const int entry = next_order_entry(s.order_pos);
  if (entry == NO_ORDER_ENTRY) {
    s.row = ROWS_PER_PATTERN - 1;
    return;
  }
  s.order_pos = entry;
  s.row = static_cast<std::uint8_t>(target - 1);
  const std::uint8_t* pos = s.pattern_area + s.order_table[s.order_pos];
  for (int r = 0; r < target; ++r) pos = skip_row(pos);
  s.pattern_pos = pos;
}

void set_tempo(ChannelState&, std::uint8_t p) {
  state.tempo = p != 0 ? p : 1;
  state.tempo_changed = 1;
}

void set_global_volume(ChannelState&, std::uint8_t p) {
  PlayerState& s = state;
  // Above 64 the volume rule would reach past the VolumeTable.
  s.global_volume = p > MAX_VOLUME ? MAX_VOLUME : p;
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    if (s.channels[r].volume != NOT_IN_USE) refresh_gus_volume(s.channels[r]);
  }
}

void set_pan(ChannelState& channel, std::uint8_t y) {
  if (state.pan_enabled == 1) channel.pan = y;
}

void note_delay(ChannelState& channel, std::uint8_t y) {
  if (state.tick == 0) channel.trigger_tick = y;
}

void start_pattern_delay(ChannelState&, std::uint8_t y) {
  // The first SE of a row, in the pass's order, wins; the clock clears it when a row is decoded.
  if (state.pattern_delay == NO_PATTERN_DELAY) state.pattern_delay = y;
}

}  // namespace player
