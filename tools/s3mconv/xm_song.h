// An XM module as its file holds it, before it is put in the S3M terms of
// the one module model: patterns of any length, instruments with a map from
// note to sample and envelopes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m::xm {

struct Cell {
  std::uint8_t note = 0;        // 0 none, 1..96, 97 key off
  std::uint8_t instrument = 0;  // 0 none
  std::uint8_t volume = 0;      // the volume column, 0 none
  std::uint8_t effect = 0, param = 0;
};

struct Pattern {
  unsigned rows = 64;
  unsigned channels = 0;
  std::vector<Cell> cells;  // rows x channels
  const Cell& at(unsigned row, unsigned channel) const { return cells[row * channels + channel]; }
};

struct EnvelopePoint {
  unsigned tick = 0, value = 0;  // value 0..64
};

struct Envelope {
  bool on = false, sustain = false, loop = false;
  std::vector<EnvelopePoint> points;
  unsigned sustain_point = 0, loop_start = 0, loop_end = 0;
};

struct Sample {
  std::string name;
  std::vector<std::uint8_t> data;  // 8-bit unsigned mono, as the module model holds them
  bool sixteen_bit = false;
  bool loop = false, pingpong = false;
  std::uint32_t loop_begin = 0, loop_end = 0;  // in sample frames, end exclusive
  unsigned volume = 64;                        // 0..64
  int finetune = 0;                            // 1/128 semitone
  int relative_note = 0;                       // semitones
  unsigned pan = 128;                          // 0..255
};

struct Instrument {
  std::string name;
  std::array<std::uint8_t, 96> keymap{};  // note - 1 -> sample index
  std::vector<Sample> samples;
  Envelope volume_envelope, pan_envelope;
  unsigned fadeout = 0;
  // Its own vibrato: waveform (0 sine, 1 square, 2 ramp down, 3 ramp up),
  // ticks to full depth, depth in 1/64 semitones (linear) or periods, position step a tick.
  unsigned vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct Song {
  std::string title;
  bool linear = true;  // frequency table: linear, else Amiga periods
  unsigned channels = 0;
  unsigned speed = 6, tempo = 125;
  unsigned restart = 0;
  std::vector<unsigned> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
};

}  // namespace s3m::xm
