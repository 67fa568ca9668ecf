/*
 * Builds small modules and cells for tests, and edits written songs at byte level. small_module is
 * the common base: two_patterns extends it with effects, and the byte helpers reach into the file
 * made from such a module. conversion_refusal runs a file through reading and conversion and turns
 * a refusal into text that a test can compare.
 */
#include "s3m_fixture.h"

#include "convert.h"
#include "song_read.h"

namespace s3m::fixture {

// Reading and conversion share one Warnings object. Only ConvertError counts as a refusal; any
// other exception passes through to the test.
std::string conversion_refusal(const std::vector<std::uint8_t>& file) {
  try {
    Warnings w;
    convert_module(read_song(file, w), w);
  } catch (const ConvertError& e) {
    return e.what();
  }
  return "";
}

std::vector<std::uint8_t> ramp(std::size_t length, std::uint8_t first) {
  std::vector<std::uint8_t> data(length);
  // Steps of 7 modulo 256: from 10h the bytes run 10h, 17h, 1Eh. As 7 is odd, values repeat only
  // after 256 bytes.
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(first + 7 * i);
  return data;
}

Module small_module() {
  Module m;
  m.title = "fixture";
  m.initial_speed = 3;
  m.initial_tempo = 130;
  m.global_volume = 50;
  m.channel_settings.fill(CHANNEL_UNUSED);
  m.channel_settings[0] = 0;  // left 1
  m.channel_settings[1] = 8;  // right 1
  std::array<std::uint8_t, CHANNEL_SLOTS> pans{};
  pans[0] = 0x20 | 2;
  pans[1] = 0x20 | 13;
  m.pan_table = pans;

  Instrument looped;
  looped.type = InstrumentType::sample;
  looped.name = "looped";
  looped.data = ramp(32);
  looped.loop = true;
  looped.loop_begin = 4;
  looped.loop_end = 20;
  looped.volume = 40;
  looped.c2spd = 8363;
  Instrument once;
  once.type = InstrumentType::sample;
  once.name = "once";
  once.data = ramp(10, 0x10);
  once.c2spd = 22050;
  m.instruments = {looped, once};

  Pattern p;
  Cell& a = p.rows[0][0];
  a.has_note = true;
  // The high digit is the octave, the low one the semitone.
  a.note = 0x40;  // C-4
  a.instrument = 1;
  Cell& b = p.rows[0][1];
  b.has_note = true;
  b.note = 0x52;  // D-5
  b.instrument = 2;
  b.has_volume = true;
  b.volume = 30;
  m.patterns = {p};
  m.orders = {0, ORDER_END};
  return m;
}

Module two_patterns(const std::vector<Effect>& effects, std::vector<std::uint8_t> orders) {
  Module m = small_module();
  // Pattern 0 keeps small_module's two notes in row 0; the pattern added here is empty.
  m.patterns.resize(2);
  m.orders = std::move(orders);
  for (const Effect& e : effects) {
    Cell& cell = m.patterns[e.pattern].rows[e.row][e.channel];
    // Sets the effect part alone, so a note already in the cell stays. A second effect for the
    // same cell replaces the first.
    cell.has_effect = true;
    cell.command = static_cast<std::uint8_t>(e.letter - 'A' + 1);
    cell.info = e.info;
  }
  return m;
}

std::size_t instrument_pointer_offset(const Module& m) {
  // An odd order list is followed by one pad byte: three orders give 60h + 3 + 1 = 64h.
  return 0x60 + m.orders.size() + (m.orders.size() % 2);
}

std::uint16_t read_u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Low byte first; at() throws std::out_of_range for an offset past the end.
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t read_u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return read_u16(b, at) | (static_cast<std::uint32_t>(read_u16(b, at + 2)) << 16);
}
void write_u16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(at + 1) = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void write_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  write_u16(b, at, v & 0xFFFF);
  write_u16(b, at + 2, v >> 16);
}

// Parts given as absent keep Cell's defaults. The instrument is stored only along with a note, and
// note 0 is a real note (C-0), which is why -1 stands for none.
Cell entry(int note, int instrument, int volume, char letter, int info) {
  Cell c;
  if (note >= 0) {
    c.has_note = true;
    c.note = static_cast<std::uint8_t>(note);
    c.instrument = static_cast<std::uint8_t>(instrument);
  }
  if (volume >= 0) {
    c.has_volume = true;
    c.volume = static_cast<std::uint8_t>(volume);
  }
  if (letter != 0) {
    c.has_effect = true;
    c.command = static_cast<std::uint8_t>(letter - 'A' + 1);
    c.info = static_cast<std::uint8_t>(info);
  }
  return c;
}

Cell effect(char letter, int info) { return entry(-1, 0, -1, letter, info); }

}  // namespace s3m::fixture
