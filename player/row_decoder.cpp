#include "player/row_decoder.h"

#include "player/module_format.h"
#include "player/state.h"
#include "player/tables.h"

namespace player {

int next_order_entry(int entry) {
  const PlayerState& s = state;
  int i = entry + 1;
  // One pass: on to the end marker, then once more from entry 0 (which may
  // itself be a skip marker). A list with no pattern before its first end
  // marker has nothing to find, and this runs inside the timer interrupt.
  bool wrapped = false;
  for (;;) {
    if (i >= s.order_count || s.order_table[i] == ORDER_END) {
      if (wrapped) return NO_ORDER_ENTRY;
      wrapped = true;
      i = 0;
      continue;
    }
    if (s.order_table[i] != ORDER_SKIP) return i;
    ++i;
  }
}

namespace {

// False when the order list holds no pattern to go on with: the position
// stays after the last row and nothing is decoded.
bool advance_position() {
  PlayerState& s = state;
  const auto next = static_cast<std::uint8_t>(s.row + 1);
  if (next != ROWS_PER_PATTERN) {
    s.row = next;
    return true;
  }
  const int entry = next_order_entry(s.order_pos);
  if (entry == NO_ORDER_ENTRY) return false;
  s.order_pos = entry;
  s.pattern_pos = s.pattern_area + s.order_table[s.order_pos];
  s.row = 0;
  return true;
}

void start_row() {
  PlayerState& s = state;
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    ChannelState& channel = s.channels[r];
    channel.trigger_tick = NO_TRIGGER;
    channel.pitch_dirty = 0;
    // The MOD and XM trackers play each row from the note's own period: an
    // arpeggio or a vibrato that has ended leaves no pitch behind.
    if (s.mod_effects && channel.period != channel.base_period) {
      channel.period = channel.base_period;
      channel.pitch_dirty = 1;
    }
    if (channel.volslide_param != 0) channel.volslide_memory = channel.volslide_param;
    channel.volslide_param = 0;
    channel.effect = 0;
  }
}

bool is_upper(char letter) { return letter >= 'A' && letter <= 'Z'; }

// What one channel entry leaves for the end of its decoding.
struct EntryWork {
  std::uint32_t new_period;  // 0 = no new period
  bool volume_dirty;
};

void apply_note(ChannelState& channel, std::uint8_t note, std::uint8_t instrument, EntryWork& work) {
  const PlayerState& s = state;
  if (note == NOTE_CUT) {
    note = 0;
    instrument = NOTE_CUT_INSTRUMENT;
    channel.note = 0;
  } else if (note != NOTE_NONE) {
    const int octave = note >> 4, semitone = note & 0x0F;
    // An octave above 7 or a semitone above 11 names no PeriodTable entry: no new note.
    if (octave <= 7 && semitone <= 11) channel.note = static_cast<std::uint8_t>(octave * 12 + semitone);
  }
  work.new_period = s.period_table[channel.note];
  // Instrument numbers above the 128 slots are taken as none.
  if (instrument != 0 && instrument <= INSTRUMENT_SLOTS) {
    const InstrumentSlot& slot = s.instruments[instrument - 1];
    channel.sample_start = slot.sample_start;
    channel.loop_start = slot.loop_start;
    channel.loop_end = slot.loop_end;
    channel.rate_constant = slot.rate_constant;
    channel.loop_enabled = slot.loop_enabled;
    channel.volume = slot.default_volume;
    channel.base_volume = slot.default_volume;
    channel.instrument = instrument;
  }
  channel.trigger_tick = 0;
  work.volume_dirty = true;
}

void apply_volume(ChannelState& channel, std::uint8_t volume, EntryWork& work) {
  if (channel.volume == NOT_IN_USE) return;  // never had an instrument
  if (volume > MAX_VOLUME) volume = MAX_VOLUME;
  channel.volume = volume;
  channel.base_volume = volume;
  work.volume_dirty = true;
}

// G and L: no restart on this row; a note becomes the slide's target instead of the period.
void start_tone_portamento(ChannelState& channel, EntryWork& work) {
  channel.trigger_tick = NO_TRIGGER;
  if (work.new_period != 0) {
    channel.porta_target = work.new_period;
    channel.porta_down = work.new_period < channel.period ? 1 : 0;
    work.new_period = 0;
  }
}

void recall(ChannelState& channel, std::uint8_t effect) {
  channel.effect_param = channel.param_memory[effect];
  channel.param_recalled = 1;
}

void apply_effect(ChannelState& channel, std::uint8_t effect, std::uint8_t param, EntryWork& work) {
  // Effect bytes past V have no handler: taken as no effect.
  if (effect >= EFFECT_COUNT) effect = 0;
  channel.param_recalled = 0;
  channel.effect = effect;
  switch (effect) {
    case EFFECT_TONE_PORTAMENTO:
      if (param != 0) {
        channel.effect_param = param;
        channel.param_memory[effect] = param;
      } else {
        recall(channel, effect);
      }
      start_tone_portamento(channel, work);
      return;
    case EFFECT_VIBRATO_VOLSLIDE:
      channel.effect = EFFECT_VIBRATO;
      recall(channel, EFFECT_VIBRATO);
      channel.volslide_param = param != 0 ? param : channel.volslide_memory;
      return;
    case EFFECT_PORTAMENTO_VOLSLIDE:
      channel.effect = EFFECT_TONE_PORTAMENTO;
      recall(channel, EFFECT_TONE_PORTAMENTO);
      start_tone_portamento(channel, work);
      channel.volslide_param = param != 0 ? param : channel.volslide_memory;
      return;
    default:
      if (!is_upper(LETTER_TABLE[effect]) || param != 0) {
        channel.effect_param = param;
        channel.param_memory[effect] = param;
      } else {
        recall(channel, effect);
      }
  }
}

}  // namespace

void decode_row() {
  PlayerState& s = state;
  const bool row_found = advance_position();
  start_row();
  if (!row_found) return;
  const std::uint8_t* p = s.pattern_pos;
  while (const std::uint8_t flag = *p++) {
    ChannelState& channel = *s.channel_map[flag & ENTRY_CHANNEL_MASK];
    EntryWork work{0, false};
    if (flag & ENTRY_NOTE) {
      apply_note(channel, p[0], p[1], work);
      p += 2;
    }
    if (flag & ENTRY_VOLUME) apply_volume(channel, *p++, work);
    if (flag & ENTRY_EFFECT) {
      apply_effect(channel, p[0], p[1], work);
      p += 2;
    }
    if (work.new_period != 0) {
      channel.period = work.new_period;
      channel.base_period = work.new_period;
      if (s.vibrato_restart) channel.vibrato_pos = 0;
      if (s.tremolo_restart) channel.tremolo_pos = 0;
    }
    if (work.volume_dirty && channel.volume != NOT_IN_USE) refresh_gus_volume(channel);
  }
  s.pattern_pos = p;
}

}  // namespace player
