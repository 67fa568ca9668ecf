// An S3M module in memory: what the reader produces and the writer takes.
// Samples are held as 8-bit unsigned mono (the usual S3M sample form).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace s3m {

inline constexpr int ROWS_PER_PATTERN = 64;
inline constexpr int CHANNEL_SLOTS = 32;

inline constexpr std::uint8_t NOTE_NONE = 0xFF;
inline constexpr std::uint8_t NOTE_CUT = 0xFE;
inline constexpr std::uint8_t ORDER_END = 0xFF;
inline constexpr std::uint8_t ORDER_SKIP = 0xFE;

// Channel setting byte (header 40h..5Fh): 255 unused, bit 7 disabled,
// 0..7 left sample channels, 8..15 right sample channels, 16..31 AdLib.
inline constexpr std::uint8_t CHANNEL_UNUSED = 0xFF;
inline constexpr std::uint8_t CHANNEL_DISABLED_BIT = 0x80;

// Packed-row flag bits (both in S3M patterns and in the module image).
inline constexpr std::uint8_t ENTRY_CHANNEL_MASK = 0x1F;
inline constexpr std::uint8_t ENTRY_NOTE = 0x20;
inline constexpr std::uint8_t ENTRY_VOLUME = 0x40;
inline constexpr std::uint8_t ENTRY_EFFECT = 0x80;

// One channel of one row. Each part is present or absent as a whole, as the
// packed format stores it.
struct Cell {
  bool has_note = false;  // note and instrument bytes
  std::uint8_t note = NOTE_NONE;
  std::uint8_t instrument = 0;
  bool has_volume = false;
  std::uint8_t volume = 0;
  bool has_effect = false;
  std::uint8_t command = 0;  // 1 = A .. 26 = Z
  std::uint8_t info = 0;

  bool empty() const { return !has_note && !has_volume && !has_effect; }
  bool operator==(const Cell&) const = default;
};

using Row = std::array<Cell, CHANNEL_SLOTS>;

struct Pattern {
  std::array<Row, ROWS_PER_PATTERN> rows{};
};

enum class InstrumentType : std::uint8_t { empty = 0, sample = 1 };

struct Instrument {
  InstrumentType type = InstrumentType::empty;
  std::string name;       // up to 28 characters
  std::string file_name;  // up to 12 characters
  std::vector<std::uint8_t> data;  // 8-bit unsigned mono samples
  bool loop = false;
  std::uint32_t loop_begin = 0;
  std::uint32_t loop_end = 0;  // exclusive
  std::uint8_t volume = 64;
  std::uint32_t c2spd = 8363;  // rate at which note C-4 plays the sample
  bool sixteen_bit = false;    // stored as 16-bit in the file (held here as 8-bit)
  // Its own vibrato on every note (XM's), in the image's terms (module_format.h,
  // auto-vibrato); depth or rate 0: none.
  struct AutoVibrato {
    std::uint8_t waveform = 0, sweep = 0, depth = 0, rate = 0;
    bool operator==(const AutoVibrato&) const = default;
  } auto_vibrato;
};

enum class EffectMeaning : std::uint8_t { s3m, mod, xm };

struct Module {
  std::string title;  // up to 28 characters
  std::uint8_t global_volume = 64;
  std::uint8_t initial_speed = 6;
  std::uint8_t initial_tempo = 125;
  std::uint8_t master_volume = 48;  // without the stereo bit
  bool stereo = true;
  std::array<std::uint8_t, CHANNEL_SLOTS> channel_settings{};
  std::optional<std::array<std::uint8_t, CHANNEL_SLOTS>> pan_table;  // raw bytes
  std::vector<std::uint8_t> orders;  // as stored, markers included
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  // The C2Spd at which the tracker's slide units are our periods' (its
  // periods scale with a sample's C2Spd against it): S3M's 8363; a MOD's
  // Amiga periods follow the finetune alone, against the Amiga's 8287.
  double period_c2spd = 8363;
  // Volumes already chosen for their level on the card (XM's): the player's
  // volume table makes no difference to them.
  bool card_levels = false;
  // Whose arpeggio, vibrato and tremolo the effects mean (the image's
  // flags, player/module_format.h).
  EffectMeaning effect_meaning = EffectMeaning::s3m;
  // How near in cents the converter brings the notes' pitch on the card,
  // storing samples at a multiple of their rate, where the image then
  // fits without lowering any; failing that, the usual 5.
  double pitch_tolerance_cents = 5.0;
};

// Command letter for a command number 1..26 ('?' otherwise).
inline char command_letter(unsigned command) {
  return command >= 1 && command <= 26 ? static_cast<char>('A' + command - 1) : '?';
}

}  // namespace s3m
