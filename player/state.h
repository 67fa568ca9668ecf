// The player's records and globals. All of it is static and starts zero-filled;
// after player_start it belongs to the timer interrupt.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "player/module_format.h"

namespace player {

inline constexpr int DISCARD_RECORD = MAX_CHANNELS;  // module channels that are not played land here
inline constexpr int CHANNEL_RECORDS = MAX_CHANNELS + 1;
inline constexpr int ORDER_ENTRIES = 256;
inline constexpr int NOTE_COUNT = 96;    // octaves 0..7 x semitones 0..11
inline constexpr int WAVEFORM_LENGTH = 64;

inline constexpr std::uint8_t NOT_IN_USE = 0xFF;        // `volume`, `pan`
inline constexpr std::uint8_t NO_TRIGGER = 0xFF;        // `trigger_tick`
inline constexpr std::uint8_t NO_PATTERN_DELAY = 0xFF;  // `pattern_delay`

// H, U and R on a row's first tick, by the image's effect meaning.
enum OscillationFirstTick : std::uint8_t {
  FIRST_TICK_SWINGS_ON = 0,  // S3M: swing and move on, as on every tick
  FIRST_TICK_PLAIN = 1,      // MOD: the base period and volume; the position holds
  FIRST_TICK_HOLDS = 2,      // XM: swing at the position, which holds
};

// Card memory positions are kept in voice-address form: byte address x 512
// plus a 4-bit fraction x 32 (bits 9..28 address, 5..8 fraction).
struct ChannelState {
  std::uint8_t pan;              // 0..15 for the card; NOT_IN_USE when no module channel names it
  std::uint8_t pitch_dirty;      // 1 = period changed this tick
  std::uint8_t semitone_slides;  // 1 = E and F slide by semitones
  std::uint32_t sample_start;    // voice-address form
  std::uint32_t loop_start;      // voice-address form
  std::uint32_t loop_end;        // voice-address form
  std::uint32_t rate_constant;   // frequency control = rate_constant / period
  std::uint8_t loop_enabled;     // 1 = the voice loops
  std::uint8_t volume;           // 0..64; NOT_IN_USE = never had an instrument
  std::uint8_t gus_volume;       // volume byte the voice ramps to (VolumeTable entry)
  std::uint8_t base_volume;      // volume without tremolo and tremor
  std::uint32_t base_period;     // period without vibrato and arpeggio
  std::uint8_t note;             // PeriodTable index 0..95
  std::uint32_t period;          // PeriodTable units; never 0
  std::uint8_t effect;           // 0..22
  std::uint8_t effect_param;     // parameter in force for this row
  std::uint8_t volslide_param;   // K/L slide of this row, 0 = none
  std::uint8_t volslide_memory;  // last non-zero volslide_param
  std::uint8_t param_memory[EFFECT_COUNT];
  std::uint8_t arpeggio_step;    // 0 the note, 1 note + x, 2 note + y
  std::uint8_t vibrato_pos;      // wraps at 256
  std::uint8_t tremolo_pos;      // wraps at 256
  std::uint8_t param_recalled;   // 1 = this row's effect continues from memory
  std::uint32_t porta_target;    // period tone portamento slides to
  std::uint8_t porta_down;       // 1 = the slide lowers the period
  std::uint8_t tremor_phase;     // 0 on, 1 off
  std::int8_t tremor_count;      // ticks left in the tremor phase
  std::uint8_t retrig_count;     // ticks left to the next retrigger
  std::uint8_t trigger_tick;     // tick of this row that restarts the voice; NO_TRIGGER
  std::uint8_t instrument;       // the last instrument number given, 1-based; 0 none
  std::uint8_t auto_vibrato_pos;     // the instrument's own vibrato: wraps at 256
  std::uint16_t auto_vibrato_depth;  // x 256, rising by auto_vibrato_step a tick to its full depth
  std::uint16_t auto_vibrato_step;
  std::int16_t auto_vibrato_offset;  // added to `period` where the frequency is written
};

struct InstrumentSlot {
  std::uint32_t sample_start;  // voice-address form
  std::uint32_t loop_start;
  std::uint32_t loop_end;
  std::uint32_t rate_constant;
  std::uint8_t loop_enabled;
  std::uint8_t default_volume;  // 0..64
  std::uint8_t vibrato_waveform;  // its own vibrato (module_format.h, auto-vibrato)
  std::uint8_t vibrato_sweep;
  std::uint8_t vibrato_depth;
  std::uint8_t vibrato_rate;
};

using TimerHook = void (*)();

// Everything the player keeps, in one record.
struct PlayerState {
  ChannelState channels[CHANNEL_RECORDS];
  InstrumentSlot instruments[INSTRUMENT_SLOTS];
  ChannelState* channel_map[MAX_CHANNELS];  // module channel -> record
  // Offsets of pattern copies in the pattern area, or ORDER_SKIP / ORDER_END.
  std::uint32_t order_table[ORDER_ENTRIES];
  std::uint32_t period_table[NOTE_COUNT];
  std::int16_t waveform_tables[4][WAVEFORM_LENGTH];  // sine, ramp, square, random

  std::uint32_t channel_count;  // 1..32
  std::uint8_t order_count;     // OrderTable entries filled by the loader, end marker included
  std::uint8_t silent_mode;     // 1 = nothing was written to the card's memory
  std::uint8_t speed;           // ticks per row (0 acts as 256)
  std::uint8_t tempo;           // beats per minute
  std::uint8_t tempo_changed;   // 1 = reprogram the timer at the next voice update
  std::uint8_t jump_taken;      // 1 = an order jump or pattern break acted on this row
  std::uint8_t speed_countdown; // ticks left in the row
  std::uint8_t tick;            // tick within the row, 0 = first
  std::uint8_t pan_enabled;     // 1 = S8 takes effect
  std::uint8_t auto_vibrato;    // 1 = some instrument has a vibrato of its own
  std::uint8_t mod_effects;     // 1 = the image's MOD or XM effect meaning (module_format.h, flags)
  std::uint8_t arpeggio_first_step;  // arpeggio_step on a row's first tick: 1 note+x (S3M), 0 the note itself
  std::uint8_t arpeggio_from_speed;  // 1 = a later tick's step is (speed - tick) mod 3 (XM)
  std::uint8_t oscillation_first_tick;  // what H, U and R do on a row's first tick: an OscillationFirstTick
  std::uint8_t oscillation_shift;  // H, U and R move their position by speed << this: 1 = the trackers' 64-step cycle
  std::uint8_t vibrato_restart;  // 1 = a note that restarts the voice sets vibrato_pos to 0
  std::uint8_t tremolo_restart;  // 1 = likewise tremolo_pos
  std::uint8_t global_volume;   // 0..64
  std::uint16_t master_volume;  // 0..255
  std::uint8_t subtick_countdown;  // timer interrupts left until the next tick
  std::uint8_t row;             // 0..63
  std::uint8_t pattern_delay;   // rows still to hold; NO_PATTERN_DELAY
  int order_pos;                // current OrderTable entry (-1 before the first)
  const std::uint8_t* pattern_area;  // base of the pattern copies
  const std::uint8_t* pattern_pos;   // next packed byte to decode
  const std::int16_t* vibrato_waveform;
  const std::int16_t* tremolo_waveform;

  TimerHook timer_hook;
  platform::FarPointer saved_timer_vector;
};

extern PlayerState state;

}  // namespace player
