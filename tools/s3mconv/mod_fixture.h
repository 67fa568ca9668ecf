// Small MOD files for the reader's tests, built in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace s3m::mod_fixture {

struct Sample {
  unsigned length_words = 0, loop_start_words = 0, loop_length_words = 1;
  std::uint8_t finetune = 0, volume = 64;
};

struct Entry {
  unsigned pattern, row, channel;
  unsigned period;  // 0: none
  unsigned sample;  // 0: none
  unsigned effect;  // 0..15
  std::uint8_t param;
};

struct Song {
  std::string signature = "M.K.";  // "" for a 15-sample file
  unsigned channels = 4;           // stored per pattern (FLT8: 4, two patterns per order)
  unsigned patterns = 1;           // stored
  std::vector<std::uint8_t> orders = {0};
  std::vector<Sample> samples = {Sample{16, 2, 4, 0, 40}, Sample{8, 0, 1, 0xF, 64}};
  std::vector<Entry> entries;
};

// The file's bytes; sample data is a ramp of signed values from -8 up.
std::vector<std::uint8_t> write(const Song& song);

// Where a stored pattern's cell sits in what write() gives.
std::size_t cell_offset(const Song& song, unsigned pattern, unsigned row, unsigned channel);

}  // namespace s3m::mod_fixture
