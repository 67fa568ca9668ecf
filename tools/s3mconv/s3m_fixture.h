// Small S3M modules for the converter's tests, built in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "s3m_model.h"

namespace s3m::fixture {

// Two stereo sample channels (left, right; pan table 2 and 13), speed 3,
// tempo 130, global volume 50; instrument 1 loops (bytes 4..20 of 32,
// C2Spd 8363, volume 40), instrument 2 plays once (10 bytes, C2Spd 22050);
// one pattern whose row 0 has a note on each channel, order list 0, end.
Module small_module();

// An effect put into a cell: `letter` A..Z, its info byte.
struct Effect {
  int pattern, row, channel;
  char letter;
  std::uint8_t info;
};

// small_module with two empty patterns (0, 1) in `orders` and `effects` in them.
Module two_patterns(const std::vector<Effect>& effects, std::vector<std::uint8_t> orders = {0, 1, ORDER_END});

// One channel part by part: a note byte (-1: no note part), instrument,
// volume (-1: none) and effect letter (0: none) with its parameter.
Cell entry(int note, int instrument = 0, int volume = -1, char letter = 0, int info = 0);
Cell effect(char letter, int info);

// A sample of `length` bytes whose values differ from byte to byte.
std::vector<std::uint8_t> ramp(std::size_t length, std::uint8_t first = 0x80);

// Offset in an S3M written by write_s3m of the first instrument parapointer.
std::size_t instrument_pointer_offset(const Module& module);

std::uint16_t read_u16(const std::vector<std::uint8_t>& bytes, std::size_t at);
std::uint32_t read_u32(const std::vector<std::uint8_t>& bytes, std::size_t at);
void write_u16(std::vector<std::uint8_t>& bytes, std::size_t at, unsigned value);
void write_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);

// What reading a song file of any format and converting it refuses it with;
// "" where both take it.
std::string conversion_refusal(const std::vector<std::uint8_t>& file);

}  // namespace s3m::fixture
