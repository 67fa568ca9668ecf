// The ModuleImage: what s3mconv writes and the player reads. All multi-byte
// fields are little-endian and unaligned.
//
//   image:      0 title (24 bytes)  24 body_length (u32)  28 the module body
//   body:       0 dram_needed  1 channel_count  2 instrument_count  3 order_count
//               4 initial_tempo  5 initial_speed  6 initial_global_volume  7 flags
//               8 channel_settings[32] (u16: low byte pan 0..15, high byte record or FFh)
//              72 instrument records (23 bytes each), then order_count u32 entries
//                 (a pattern's body offset, ORDER_SKIP or ORDER_END), then with the
//                 auto-vibrato flag one auto-vibrato entry (4 bytes) per instrument record
//   instrument: 0 sample_offset  4 rate_constant  8 sample_start  12 loop_start
//              16 loop_end  20 sample_length (u16)  22 volume_and_loop (bit 7 loop)
//   auto-vibrato: 0 waveform (bits 0..1: 0 sine, 1 square, 2 ramp down, 3 ramp up;
//                 bit 7: depth in periods, else in 1/64 semitones)  1 sweep (ticks to full
//                 depth, 0 at once)  2 depth (at the waveform's peak)  3 rate (position step
//                 a tick, 256 a cycle); depth 0 or rate 0: none. Every note the instrument
//                 starts runs it from position 0 on each tick, on top of the period the
//                 effects leave.
//   pattern:    u16 length L, then L bytes of packed rows (64 rows, each ended by 0)
//   entry flag: bits 0..4 module channel, 20h note+instrument, 40h volume, 80h effect+parameter
//   flags:      bit 0 pan lock (S8 ignored)
//               bit 1 MOD effect meaning: J plays the note itself on a row's first
//                     tick, then note+x, note+y; every row starts from the note's own
//                     period (base_period); H, U and R step their position by twice the
//                     speed digit and hold it on the first tick, where the note plays
//                     its own period and volume; a note that restarts the voice
//                     restarts the vibrato and tremolo positions; S3y/S4y take
//                     waveform y&3, and y&4 set keeps the position running across notes
//               bit 2 with bit 1, XM's variant: J's step on a later tick is
//                     (speed - tick) mod 3 (0 the note, 1 note+x, 2 note+y); on the
//                     first tick H, U and R swing at the position they hold
//               bit 3 the auto-vibrato entries follow the order list
// Offsets in `body` and `instrument` count from the body's and the record's first byte.
#pragma once

#include <cstdint>

namespace player {

namespace prefix {
inline constexpr int TITLE = 0, BODY_LENGTH = 24;
inline constexpr int TITLE_BYTES = 24;
}  // namespace prefix
inline constexpr std::uint32_t MODULE_PREFIX_BYTES = 28;

namespace body {
inline constexpr int DRAM_NEEDED = 0, CHANNEL_COUNT = 1, INSTRUMENT_COUNT = 2, ORDER_COUNT = 3;
inline constexpr int INITIAL_TEMPO = 4, INITIAL_SPEED = 5, INITIAL_GLOBAL_VOLUME = 6, FLAGS = 7;
inline constexpr int CHANNEL_SETTINGS = 8;
inline constexpr int INSTRUMENTS = 72;
}  // namespace body

namespace flag {
inline constexpr std::uint8_t PAN_LOCK = 0x01;
inline constexpr std::uint8_t MOD_EFFECTS = 0x02;
inline constexpr std::uint8_t XM_EFFECTS = 0x04;
inline constexpr std::uint8_t AUTO_VIBRATO = 0x08;
}  // namespace flag

namespace auto_vibrato {
inline constexpr int WAVEFORM = 0, SWEEP = 1, DEPTH = 2, RATE = 3;
inline constexpr int ENTRY_BYTES = 4;
inline constexpr std::uint8_t WAVEFORM_MASK = 0x03;
inline constexpr std::uint8_t IN_PERIODS = 0x80;
enum Waveform : std::uint8_t { SINE = 0, SQUARE = 1, RAMP_DOWN = 2, RAMP_UP = 3 };
}  // namespace auto_vibrato

namespace instrument {
inline constexpr int SAMPLE_OFFSET = 0, RATE_CONSTANT = 4, SAMPLE_START = 8, LOOP_START = 12;
inline constexpr int LOOP_END = 16, SAMPLE_LENGTH = 20, VOLUME_AND_LOOP = 22;
inline constexpr int RECORD_BYTES = 23;
inline constexpr std::uint8_t LOOP_BIT = 0x80;
inline constexpr std::uint8_t VOLUME_MASK = 0x7F;
}  // namespace instrument

// Card memory the loader clears before the uploads: the zero bytes that note
// cut and the silent instrument slots play (DRAM 32..63).
inline constexpr std::uint32_t REST_AREA_FIRST = 32, REST_AREA_END = 64;

inline constexpr int CHANNEL_SETTING_COUNT = 32;
inline constexpr std::uint8_t NOT_PLAYED = 0xFF;  // channel setting high byte
inline constexpr std::uint32_t ORDER_SKIP = 0xFFFFFFFE;
inline constexpr std::uint32_t ORDER_END = 0xFFFFFFFF;

inline constexpr std::uint8_t ENTRY_CHANNEL_MASK = 0x1F;
inline constexpr std::uint8_t ENTRY_NOTE = 0x20;
inline constexpr std::uint8_t ENTRY_VOLUME = 0x40;
inline constexpr std::uint8_t ENTRY_EFFECT = 0x80;
inline constexpr int ROWS_PER_PATTERN = 64;

// Note bytes with a meaning of their own, and the silent slot note cut plays.
inline constexpr std::uint8_t NOTE_NONE = 0xFF;
inline constexpr std::uint8_t NOTE_CUT = 0xFE;
inline constexpr std::uint8_t NOTE_CUT_INSTRUMENT = 100;

// What the player can carry.
inline constexpr int MAX_CHANNELS = 32;       // channel records
inline constexpr int INSTRUMENT_SLOTS = 128;
inline constexpr int MAX_ORDERS = 255;        // order_count is one byte
inline constexpr std::uint8_t MAX_VOLUME = 64;  // volumes and the global volume
inline constexpr int EFFECT_COUNT = 23;       // 0 = none, 1..22 = A..V
inline constexpr std::uint32_t MAX_SAMPLE_LENGTH = 0xFFFF;  // sample_length is a u16
inline constexpr std::uint32_t PATTERN_AREA_BYTES = 65'536;  // every distinct pattern together

inline std::uint16_t read_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t read_u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Steps over one packed row (its entries and the closing 0); returns the next row's first byte.
inline const std::uint8_t* skip_row(const std::uint8_t* p) {
  while (const std::uint8_t flag = *p++) {
    if (flag & ENTRY_NOTE) p += 2;
    if (flag & ENTRY_VOLUME) p += 1;
    if (flag & ENTRY_EFFECT) p += 2;
  }
  return p;
}

}  // namespace player
