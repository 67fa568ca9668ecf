#include "player/loader.h"

#include "gus/gus.h"
#include "player/auto_vibrato.h"
#include "player/module_format.h"
#include "player/state.h"
#include "player/tables.h"

namespace player {

namespace {

constexpr InstrumentSlot SILENT_SLOT = {0x4000, 0x4000, 0x41FF, 0, 0, 0, 0, 0, 0, 0};  // DRAM 32, loop end fraction 15

void load_header(const std::uint8_t* b) {
  PlayerState& s = state;
  std::uint8_t channels = b[body::CHANNEL_COUNT];
  if (channels > MAX_CHANNELS) channels = MAX_CHANNELS;
  s.channel_count = channels;
  s.order_count = b[body::ORDER_COUNT];
  s.tempo = b[body::INITIAL_TEMPO];
  s.speed = b[body::INITIAL_SPEED];
  // A global volume above 64 would reach past the VolumeTable: taken as 64.
  const std::uint8_t global = b[body::INITIAL_GLOBAL_VOLUME];
  s.global_volume = global > MAX_VOLUME ? MAX_VOLUME : global;
  const std::uint8_t flags = b[body::FLAGS];
  s.pan_enabled = (flags & flag::PAN_LOCK) ? 0 : 1;
  s.mod_effects = (flags & flag::MOD_EFFECTS) ? 1 : 0;
  const bool xm = s.mod_effects && (flags & flag::XM_EFFECTS);
  s.arpeggio_from_speed = xm ? 1 : 0;
  s.oscillation_shift = s.mod_effects;
  s.oscillation_first_tick = xm ? FIRST_TICK_HOLDS : s.mod_effects ? FIRST_TICK_PLAIN : FIRST_TICK_SWINGS_ON;
}

void map_channels(const std::uint8_t* b) {
  PlayerState& s = state;
  for (int r = 0; r < MAX_CHANNELS; ++r) {
    s.channels[r].volume = NOT_IN_USE;
    s.channels[r].pan = NOT_IN_USE;
  }
  // The index is the module's channel number, the high byte the record that plays it. A setting of
  // 0x0503 sends the channel to record 5 with pan 3; if two channels name one record, the later
  // pan stays.
  for (int i = 0; i < MAX_CHANNELS; ++i) {
    const std::uint16_t setting = read_u16(b + body::CHANNEL_SETTINGS + 2 * i);
    const std::uint8_t record = static_cast<std::uint8_t>(setting >> 8);
    // A record at or past channel_count is never visited by the per-channel
    // loops, so what is decoded into it is never heard either.
    if (record == NOT_PLAYED || record >= MAX_CHANNELS) {
      s.channel_map[i] = &s.channels[DISCARD_RECORD];
    } else {
      s.channel_map[i] = &s.channels[record];
      s.channels[record].pan = static_cast<std::uint8_t>(setting & 0xFF);
    }
  }
}

void load_instruments(const std::uint8_t* b) {
  PlayerState& s = state;
  // Slots beyond the module's own instruments keep this silent content.
  for (InstrumentSlot& slot : s.instruments) slot = SILENT_SLOT;
  std::uint8_t count = b[body::INSTRUMENT_COUNT];
  if (count > INSTRUMENT_SLOTS) count = INSTRUMENT_SLOTS;
  for (int k = 0; k < count; ++k) {
    const std::uint8_t* record = b + body::INSTRUMENTS + instrument::RECORD_BYTES * k;
    InstrumentSlot& slot = s.instruments[k];
    slot.rate_constant = read_u32(record + instrument::RATE_CONSTANT);
    slot.sample_start = read_u32(record + instrument::SAMPLE_START);
    slot.loop_start = read_u32(record + instrument::LOOP_START);
    slot.loop_end = read_u32(record + instrument::LOOP_END);
    const std::uint8_t volume_and_loop = record[instrument::VOLUME_AND_LOOP];
    slot.default_volume = volume_and_loop & instrument::VOLUME_MASK;
    slot.loop_enabled = (volume_and_loop & instrument::LOOP_BIT) ? 1 : 0;
    // In silent mode the slots are still filled and just the upload is skipped.
    if (!s.silent_mode) {
      // The fraction bits of sample_start play no part in where the bytes go.
      gus::gus_upload_sample(b + read_u32(record + instrument::SAMPLE_OFFSET), slot.sample_start >> 9,
                             read_u16(record + instrument::SAMPLE_LENGTH));
    }
  }
}

// Copies every distinct pattern once, in order of first reference; repeats share the copy.
void load_orders(const std::uint8_t* b, std::uint8_t* pattern_area) {
  PlayerState& s = state;
  // Uses the full instrument count, not the one limited to the slots, because the list follows
  // every stored record: 3 instruments put it at 72 + 3 * 23 = 141.
  const std::uint8_t* list = b + body::INSTRUMENTS + instrument::RECORD_BYTES * b[body::INSTRUMENT_COUNT];
  std::uint32_t next_free = 0;
  s.pattern_area = pattern_area;
  for (int i = 0; i < s.order_count; ++i) {
    const std::uint32_t entry = read_u32(list + 4 * i);
    if (entry == ORDER_SKIP || entry == ORDER_END) {
      s.order_table[i] = entry;
      continue;
    }
    // The search stops at i at the latest, since an entry equals itself; a smaller result means
    // the pattern is already copied.
    int first = 0;
    while (read_u32(list + 4 * first) != entry) ++first;
    if (first < i) {
      s.order_table[i] = s.order_table[first];
      continue;
    }
    const std::uint16_t length = read_u16(b + entry);
    __builtin_memcpy(pattern_area + next_free, b + entry + 2, length);
    // Table values are offsets into pattern_area, not body offsets. Patterns of 200 and 300 bytes
    // ordered as first, second, first give 0, 200, 0. The length word is left out, and
    // pattern_area must hold the sum of the lengths.
    s.order_table[i] = next_free;
    next_free += length;
  }
}

void reset_channels_and_globals() {
  PlayerState& s = state;
  for (std::uint32_t r = 0; r < s.channel_count; ++r) {
    ChannelState& channel = s.channels[r];
    channel.semitone_slides = 0;
    channel.vibrato_pos = 0;
    channel.tremolo_pos = 0;
    channel.arpeggio_step = 0;
    channel.volslide_memory = 0;
  }
  s.vibrato_waveform = s.waveform_tables[WAVE_SINE];
  s.tremolo_waveform = s.waveform_tables[WAVE_SINE];
  // The MOD and XM rules cost a test or two per tick of an effect, two per note, one per channel and row.
  s.arpeggio_first_step = s.mod_effects ? 0 : 1;
  s.vibrato_restart = s.mod_effects;
  s.tremolo_restart = s.mod_effects;
  s.timer_hook = nullptr;
  s.order_pos = -1;  // one before entry 0: the first row decoded is row 0 of the first pattern
  s.speed_countdown = 1;
  s.row = ROWS_PER_PATTERN - 1;
  s.subtick_countdown = 1;
  s.tempo_changed = 0;
  s.pattern_delay = NO_PATTERN_DELAY;
}

}  // namespace

void load_module(const std::uint8_t* b, std::uint8_t* pattern_area) {
  PlayerState& s = state;
  s.silent_mode = gus::card.gus_dram_banks < b[body::DRAM_NEEDED] ? 1 : 0;
  if (!s.silent_mode) {
    for (std::uint32_t address = REST_AREA_FIRST; address < REST_AREA_END; ++address) {
      gus::gus_set_dram_address(address);
      gus::gus_write_dram(0);
    }
  }
  load_header(b);
  map_channels(b);
  load_instruments(b);
  load_orders(b, pattern_area);
  load_auto_vibrato(b);
  build_period_table();
  reset_channels_and_globals();
  build_waveform_tables();
  gus::gus_init_voices();
}

}  // namespace player
