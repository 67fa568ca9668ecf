/*
 * Builds the bytes of an XM module in memory from a song description: header, then patterns, then
 * instruments, each instrument followed by its sample headers and sample data. The parts carry
 * lengths rather than positions, so a reader finds each one only by passing those before it, and
 * the writing order is fixed.
 */
#include "xm_fixture.h"

#include "byte_io.h"

namespace s3m::xm_fixture {

std::vector<std::uint8_t> write(const Song& song) {
  ByteWriter w;
  w.text("Extended Module: ", 17);
  w.text("xm fixture", 20);
  w.u8(0x1A);
  w.text("fixture", 20);
  w.u16(0x0104);
  // Counted from this field itself: 20 bytes of fields and 256 of order table, so the first
  // pattern starts at 60 + 276 = 336.
  w.u32(276);
  w.u16(static_cast<unsigned>(song.orders.size()));
  w.u16(0);
  w.u16(song.channels);
  w.u16(static_cast<unsigned>(song.patterns.size()));
  w.u16(static_cast<unsigned>(song.instruments.size()));
  w.u16(song.linear ? 1 : 0);
  w.u16(song.speed);
  w.u16(song.tempo);
  for (unsigned i = 0; i < 256; ++i) w.u8(i < song.orders.size() ? song.orders[i] : 0);

  for (const Pattern& p : song.patterns) {
    std::vector<std::uint8_t> data;
    for (unsigned r = 0; r < p.rows; ++r) {
      for (unsigned c = 0; c < song.channels; ++c) {
        const Entry* e = nullptr;
        for (const Entry& x : p.entries) {
          // No break here: where two entries name the same cell, the last one wins.
          if (x.row == r && x.channel == c) e = &x;
        }
        if (!e) {
          data.push_back(0x80);
          continue;
        }
        const std::uint8_t parts[5] = {e->note, e->instrument, e->volume, e->effect, e->param};
        std::uint8_t mask = 0x80;
        // Zero fields are left out and read back as 0: note 49 with instrument 1 and nothing else
        // becomes 0x83, 49, 1.
        for (unsigned k = 0; k < 5; ++k) mask = static_cast<std::uint8_t>(mask | (parts[k] ? 1u << k : 0u));
        data.push_back(mask);
        for (unsigned k = 0; k < 5; ++k) {
          if (parts[k]) data.push_back(parts[k]);
        }
      }
    }
    w.u32(9);
    w.u8(0);
    w.u16(p.rows);
    w.u16(static_cast<unsigned>(data.size()));
    w.append(data);
  }

  for (const Instrument& ins : song.instruments) {
    w.u32(263);
    w.text("fixture instrument", 22);
    w.u8(0);
    w.u16(static_cast<unsigned>(ins.samples.size()));
    w.u32(40);
    for (unsigned n = 0; n < 96; ++n) w.u8(ins.keymap[n]);
    for (unsigned i = 0; i < 12; ++i) {
      w.u16(i < ins.volume_envelope.size() ? ins.volume_envelope[i].tick : 0);
      w.u16(i < ins.volume_envelope.size() ? ins.volume_envelope[i].value : 0);
    }
    for (unsigned i = 0; i < 12; ++i) w.u32(0);
    w.u8(static_cast<unsigned>(ins.volume_envelope.size()));
    w.u8(0);
    w.u8(ins.sustain < 0 ? 0 : static_cast<unsigned>(ins.sustain));
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(0);
    w.u8(ins.volume_envelope.empty() ? 0 : 1 | (ins.sustain >= 0 ? 2 : 0));
    w.u8(0);
    for (unsigned v : ins.auto_vibrato) w.u8(v);
    w.u16(ins.fadeout);
    // Fills the header from the end of its fields at 241 up to the 263 bytes declared above.
    for (unsigned i = 241; i < 263; ++i) w.u8(0);
    for (const Sample& s : ins.samples) {
      const unsigned width = s.sixteen_bit ? 2 : 1;
      w.u32(static_cast<std::uint32_t>(s.frames.size() * width));
      w.u32(s.loop_start * width);
      w.u32(s.loop_length * width);
      w.u8(s.volume);
      w.u8(static_cast<std::uint8_t>(s.finetune));
      w.u8(s.loop_type | (s.sixteen_bit ? 16 : 0));
      w.u8(s.pan);
      w.u8(static_cast<std::uint8_t>(s.relative_note));
      w.u8(0);
      w.text("fixture sample", 22);
    }
    // A second pass, since the data of an instrument's samples follows all of their headers.
    for (const Sample& s : ins.samples) {
      int previous = 0;
      for (std::int16_t v : s.frames) {
        // The cast keeps only the low bits, and the reader's wrapping sum undoes it: in 8 bits,
        // 100 to -100 is -200, stored as 56, and 100 + 56 wraps back to -100.
        const int delta = v - previous;
        previous = v;
        if (s.sixteen_bit) {
          w.u16(static_cast<std::uint16_t>(delta));
        } else {
          w.u8(static_cast<std::uint8_t>(delta));
        }
      }
    }
  }
  return std::move(w.bytes());
}

}  // namespace s3m::xm_fixture
