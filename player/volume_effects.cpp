// Volume effects: D (with fine forms), I, Q, R, S4, SC. A channel not in use
// (volume NOT_IN_USE) is left alone by all of them.
#include "player/effects.h"
#include "player/tables.h"

namespace player {

namespace {

// Retrigger volume change by the parameter's high digit: add a step, or
// multiply by sixteenths (0 = no multiplication).
constexpr std::int8_t RETRIG_ADD_TABLE[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
constexpr std::uint8_t RETRIG_MUL_TABLE[16] = {0, 0, 0, 0, 0, 0, 10, 8, 0, 0, 0, 0, 0, 0, 24, 32};

bool first_tick() { return state.tick == 0; }

// I and Q restart their counters only on a row that gave a fresh parameter.
bool fresh_start(const ChannelState& channel) { return channel.param_recalled != 1 && first_tick(); }

}  // namespace

void volume_slide(ChannelState& channel, std::uint8_t p) {
  if (channel.volume == NOT_IN_USE) return;
  const int x = p >> 4, y = p & 0x0F, volume = channel.volume;
  if (p == 0xFF) {
    set_volume(channel, MAX_VOLUME);
  } else if (x == 0) {
    if (!first_tick()) set_volume(channel, volume - y);
  } else if (x == 0x0F) {
    if (first_tick()) set_volume(channel, volume - y);  // fine slide down
  } else if (y == 0) {
    if (!first_tick()) set_volume(channel, volume + x);
  } else if (y == 0x0F) {
    if (first_tick()) set_volume(channel, volume + x);  // fine slide up
  }
}

void tremor(ChannelState& channel, std::uint8_t p) {
  if (channel.volume == NOT_IN_USE) return;
  const std::uint8_t on_ticks = p >> 4, off_ticks = p & 0x0F;
  if (fresh_start(channel)) {
    channel.tremor_phase = 0;
    channel.tremor_count = static_cast<std::int8_t>(on_ticks);
    return;
  }
  channel.tremor_count = static_cast<std::int8_t>(channel.tremor_count - 1);
  if (channel.tremor_count >= 0) return;
  channel.tremor_phase ^= 1;
  if (channel.tremor_phase == 1) {
    channel.volume = 0;
    channel.tremor_count = static_cast<std::int8_t>(off_ticks);
  } else {
    channel.volume = channel.base_volume;
    channel.tremor_count = static_cast<std::int8_t>(on_ticks);
  }
  refresh_gus_volume(channel);
}

void retrigger(ChannelState& channel, std::uint8_t p) {
  if (channel.volume == NOT_IN_USE) return;
  const int x = p >> 4;
  const std::uint8_t interval = p & 0x0F;
  if (fresh_start(channel)) {
    channel.retrig_count = interval;
    return;
  }
  if (--channel.retrig_count != 0) return;  // from 0 it runs through all 256 values
  channel.trigger_tick = state.tick;
  channel.retrig_count = interval;
  int volume = channel.volume;
  if (RETRIG_MUL_TABLE[x] != 0) volume = (volume * RETRIG_MUL_TABLE[x]) >> 4;
  set_volume(channel, volume + RETRIG_ADD_TABLE[x]);
}

void tremolo(ChannelState& channel, std::uint8_t p) {
  if (channel.volume == NOT_IN_USE) return;
  const std::uint8_t first = first_tick() ? state.oscillation_first_tick : std::uint8_t{FIRST_TICK_SWINGS_ON};
  if (first == FIRST_TICK_PLAIN) {
    channel.volume = channel.base_volume;
    refresh_gus_volume(channel);
    return;
  }
  const int k = (channel.tremolo_pos >> 1) & 63;
  const int offset = ((p & 0x0F) * state.tremolo_waveform[k]) >> 7;
  int volume = channel.base_volume + offset;
  if (volume < 0) volume = 0;
  if (volume > MAX_VOLUME) volume = MAX_VOLUME;
  channel.volume = static_cast<std::uint8_t>(volume);
  refresh_gus_volume(channel);
  if (first != FIRST_TICK_HOLDS) {
    channel.tremolo_pos = static_cast<std::uint8_t>(channel.tremolo_pos + ((p >> 4) << state.oscillation_shift));
  }
}

void select_tremolo_waveform(ChannelState&, std::uint8_t y) {
  if (state.mod_effects) {
    state.tremolo_restart = (y & WAVE_KEEPS_POSITION) ? 0 : 1;
    y &= WAVEFORM_COUNT - 1;
  }
  // Numbers above 3 name no table: the current waveform stays.
  if (y < WAVEFORM_COUNT) state.tremolo_waveform = state.waveform_tables[y];
}

void note_cut(ChannelState& channel, std::uint8_t y) {
  if (channel.volume == NOT_IN_USE) return;
  if (state.tick == y) set_volume(channel, 0);
}

}  // namespace player
