// Pitch effects: E, F (fine, extra-fine and semitone forms), G, H, U, J, O, S1, S3.
// A period is larger for a lower pitch; every period written lies in 113..27392.
#include "player/effects.h"
#include "player/tables.h"

namespace player {

namespace {

constexpr std::uint8_t FINE = 0xF0, EXTRA_FINE = 0xE0;

bool first_tick() { return state.tick == 0; }

std::uint32_t clamp_period(std::int32_t v) {
  if (v < static_cast<std::int32_t>(PERIOD_MIN)) return PERIOD_MIN;
  if (v > static_cast<std::int32_t>(PERIOD_MAX)) return PERIOD_MAX;
  return static_cast<std::uint32_t>(v);
}

void set_slid_period(ChannelState& channel, std::uint32_t period) {
  channel.period = period;
  channel.base_period = period;
  channel.pitch_dirty = 1;
}

// The step of a portamento on this tick: fine (4 x y) and extra fine (y) on
// the first tick only, a normal slide (p itself) on every other tick.
std::int32_t period_step(std::uint8_t p) {
  if (p >= FINE) return first_tick() ? 4 * (p & 0x0F) : 0;
  if (p >= EXTRA_FINE) return first_tick() ? (p & 0x0F) : 0;
  return first_tick() ? 0 : p;
}

// Semitone form: fine (y) on the first tick, normal (p) on the others.
int semitone_step(std::uint8_t p) {
  if (p >= FINE) return first_tick() ? (p & 0x0F) : 0;
  return first_tick() ? 0 : p;
}

bool semitone_form(const ChannelState& channel, std::uint8_t p) {
  return channel.semitone_slides == 1 && !(p >= EXTRA_FINE && p < FINE);
}

// Moves by whole notes; on a tick without movement the period still snaps to the note.
void slide_note(ChannelState& channel, int n) {
  if (n < 0) n = 0;
  if (n > NOTE_MAX) n = NOTE_MAX;
  channel.note = static_cast<std::uint8_t>(n);
  set_slid_period(channel, state.period_table[n]);
}

// H and U: base_period plus the waveform scaled by the depth; base_period stays.
void vibrate(ChannelState& channel, std::uint8_t p, int shift) {
  const std::uint8_t first = first_tick() ? state.oscillation_first_tick : std::uint8_t{FIRST_TICK_SWINGS_ON};
  if (first == FIRST_TICK_PLAIN) {
    channel.period = channel.base_period;
    channel.pitch_dirty = 1;
    return;
  }
  const int k = (channel.vibrato_pos >> 1) & 63;
  const std::int32_t m = (p & 0x0F) * state.vibrato_waveform[k];
  channel.period = clamp_period(static_cast<std::int32_t>(channel.base_period) + (m >> shift));
  channel.pitch_dirty = 1;
  if (first != FIRST_TICK_HOLDS) {
    channel.vibrato_pos = static_cast<std::uint8_t>(channel.vibrato_pos + ((p >> 4) << state.oscillation_shift));
  }
}

}  // namespace

void portamento_down(ChannelState& channel, std::uint8_t p) {
  if (semitone_form(channel, p)) return slide_note(channel, channel.note - semitone_step(p));
  set_slid_period(channel, clamp_period(static_cast<std::int32_t>(channel.period) + period_step(p)));
}

void portamento_up(ChannelState& channel, std::uint8_t p) {
  if (semitone_form(channel, p)) return slide_note(channel, channel.note + semitone_step(p));
  set_slid_period(channel, clamp_period(static_cast<std::int32_t>(channel.period) - period_step(p)));
}

void tone_portamento(ChannelState& channel, std::uint8_t p) {
  if (first_tick()) return;
  const std::int32_t step = 4 * p, period = static_cast<std::int32_t>(channel.period);
  const auto target = static_cast<std::int32_t>(channel.porta_target);
  std::int32_t v;
  if (channel.porta_down == 1) {
    v = period - step;
    if (v < target) v = target;
  } else {
    v = period + step;
    if (v > target) v = target;
  }
  // Targets come from the PeriodTable; a channel never given one (target 0)
  // is still held inside the table's span, since the voice divides by it.
  set_slid_period(channel, clamp_period(v));
}

void vibrato(ChannelState& channel, std::uint8_t p) { vibrate(channel, p, 5); }
void fine_vibrato(ChannelState& channel, std::uint8_t p) { vibrate(channel, p, 7); }

void arpeggio(ChannelState& channel, std::uint8_t p) {
  if (first_tick()) {
    channel.arpeggio_step = state.arpeggio_first_step;
  } else if (state.arpeggio_from_speed) {
    const int speed = state.speed != 0 ? state.speed : 256;
    channel.arpeggio_step = static_cast<std::uint8_t>((speed - state.tick) % 3);
  }
  const int offsets[3] = {0, p >> 4, p & 0x0F};
  int n = channel.note + offsets[channel.arpeggio_step > 2 ? 0 : channel.arpeggio_step];
  if (n > NOTE_MAX) n = NOTE_MAX;  // the table ends at octave 7, semitone 11
  channel.period = state.period_table[n];
  channel.pitch_dirty = 1;
  channel.arpeggio_step = channel.arpeggio_step >= 2 ? 0 : static_cast<std::uint8_t>(channel.arpeggio_step + 1);
}

void sample_offset(ChannelState& channel, std::uint8_t p) {
  // 256 bytes of card memory per unit: p x 256 x 512 in voice-address form.
  if (first_tick()) channel.sample_start += std::uint32_t{p} << 17;
}

void semitone_slide_mode(ChannelState& channel, std::uint8_t y) { channel.semitone_slides = y; }

void select_vibrato_waveform(ChannelState&, std::uint8_t y) {
  if (state.mod_effects) {
    state.vibrato_restart = (y & WAVE_KEEPS_POSITION) ? 0 : 1;
    y &= WAVEFORM_COUNT - 1;
  }
  // Numbers above 3 name no table: the current waveform stays.
  if (y < WAVEFORM_COUNT) state.vibrato_waveform = state.waveform_tables[y];
}

}  // namespace player
