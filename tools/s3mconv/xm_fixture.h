// Small XM files for the reader's tests, built in code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m::xm_fixture {

struct Sample {
  std::vector<std::int16_t> frames = {0, 8, 16, 24, 32, 40, 48, 56};  // 8-bit values unless sixteen_bit
  bool sixteen_bit = false;
  unsigned loop_type = 0, loop_start = 0, loop_length = 0;  // in frames
  std::uint8_t volume = 48, pan = 128;
  std::int8_t finetune = 0, relative_note = 0;
};

struct Point {
  unsigned tick, value;
};

struct Instrument {
  std::vector<Sample> samples = {Sample{}};
  std::vector<std::uint8_t> keymap = std::vector<std::uint8_t>(96, 0);
  std::vector<Point> volume_envelope;  // none when empty
  int sustain = -1;
  unsigned fadeout = 0;
  std::array<std::uint8_t, 4> auto_vibrato{};  // type, sweep, depth, rate
};

struct Entry {
  unsigned row, channel;
  std::uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
};

struct Pattern {
  unsigned rows = 64;
  std::vector<Entry> entries;
};

struct Song {
  unsigned channels = 4;
  bool linear = true;
  unsigned speed = 6, tempo = 125;
  std::vector<std::uint8_t> orders = {0};
  std::vector<Pattern> patterns = {Pattern{}};
  std::vector<Instrument> instruments = {Instrument{}};
};

// The file's bytes: packed cells, delta-coded samples.
std::vector<std::uint8_t> write(const Song& song);

// Offsets in what write() gives, for the bad-file cases.
inline constexpr std::size_t HEADER_SIZE_AT = 60, CHANNELS_AT = 68, FIRST_PATTERN_AT = 60 + 276;

}  // namespace s3m::xm_fixture
