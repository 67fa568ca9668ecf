/*
 * Lays a Module out as S3M bytes: header and tables, instrument headers, patterns, then sample
 * data. Pointers come before their targets, so they are first written as zeros and patched when
 * the target's offset is known. The options vary how patterns and the pan table are stored.
 */
#include "s3m_write.h"

#include <stdexcept>

#include "byte_io.h"
#include "s3m_layout.h"

namespace s3m {
namespace {

namespace L = layout;

void write_packed_pattern(ByteWriter& out, const Pattern& pattern, const WriteOptions& options) {
  const std::size_t length_at = out.size();
  out.u16(0);
  // stored_rows must not exceed 64, the size of the row array.
  for (int r = 0; r < options.stored_rows; ++r) {
    const Row& row = pattern.rows[static_cast<std::size_t>(r)];
    for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
      const Cell& cell = row[c];
      // An empty cell on channel 0 would give flag 0, which ends the row.
      if (cell.empty()) continue;
      // The channel fills the low five bits, leaving the flag bits free: channel 3 with note and
      // volume is 0x63.
      std::uint8_t flag = static_cast<std::uint8_t>(c);
      if (cell.has_note) flag |= ENTRY_NOTE;
      if (cell.has_volume) flag |= ENTRY_VOLUME;
      if (cell.has_effect) flag |= ENTRY_EFFECT;
      out.u8(flag);
      if (cell.has_note) {
        out.u8(cell.note);
        out.u8(cell.instrument);
      }
      if (cell.has_volume) out.u8(cell.volume);
      if (cell.has_effect) {
        out.u8(cell.command);
        out.u8(cell.info);
      }
    }
    out.u8(0);
  }
  out.append(options.after_rows);
  // By default the length counts its own word, so 64 empty rows give 66, or 64 with rows only.
  // after_rows is counted in it; after_length is not.
  const std::size_t length = out.size() - length_at - (options.length_counts_rows_only ? 2 : 0);
  out.patch_u16(length_at, static_cast<unsigned>(length));
  out.append(options.after_length);
}

// The offset must already be padded to a paragraph; an offset that is not, or is beyond 0xFFFF
// paragraphs, throws.
unsigned parapointer(std::size_t offset) {
  if (offset % L::PARAGRAPH != 0 || offset / L::PARAGRAPH > 0xFFFF) {
    throw std::length_error("S3M too large for 16-bit parapointers");
  }
  return static_cast<unsigned>(offset / L::PARAGRAPH);
}

}  // namespace

std::vector<std::uint8_t> write_s3m(const Module& m, const WriteOptions& options) {
  std::vector<std::uint8_t> orders = m.orders;
  if (orders.size() % 2 != 0) orders.push_back(ORDER_END);  // trackers keep it even
  ByteWriter out;
  out.text(m.title, L::TITLE_LENGTH);
  out.u8(0x1A);
  out.u8(16);
  out.u16(0);
  out.u16(static_cast<unsigned>(orders.size()));
  out.u16(static_cast<unsigned>(m.instruments.size()));
  out.u16(static_cast<unsigned>(m.patterns.size()));
  out.u16(0);       // flags
  out.u16(0x1320);  // created with: tracker version 3.20
  out.u16(L::SAMPLE_FORMAT_UNSIGNED);
  out.text("SCRM", 4);
  out.u8(m.global_volume);
  out.u8(m.initial_speed);
  out.u8(m.initial_tempo);
  out.u8(static_cast<unsigned>(m.master_volume & 0x7F) | (m.stereo ? L::STEREO_BIT : 0u));
  out.u8(16);  // ultra-click removal
  out.u8(m.pan_table ? L::PAN_TABLE_PRESENT : 0);
  while (out.size() < L::CHANNEL_SETTINGS) out.u8(0);
  for (std::uint8_t setting : m.channel_settings) out.u8(setting);
  out.append(orders);
  const std::size_t instrument_pointers = out.size();
  for (std::size_t i = 0; i < m.instruments.size(); ++i) out.u16(0);
  const std::size_t pattern_pointers = out.size();
  for (std::size_t i = 0; i < m.patterns.size(); ++i) out.u16(0);
  if (m.pan_table) {
    const std::size_t pan_at = out.size();
    out.append(*m.pan_table);
    if (options.first_instrument_over_pan_table) {
      // Cuts the table at the next paragraph, where the first header then lands: from 0x68 to
      // 0x70, 8 pan bytes survive. A table that starts on a paragraph is dropped whole.
      out.bytes().resize((pan_at + L::PARAGRAPH - 1) / L::PARAGRAPH * L::PARAGRAPH);
    }
  }

  std::vector<std::size_t> memseg_at;
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    const Instrument& ins = m.instruments[i];
    out.pad_to(L::PARAGRAPH);
    const std::size_t at = out.size();
    out.patch_u16(instrument_pointers + 2 * i, parapointer(at));
    const bool sample = ins.type == InstrumentType::sample;
    out.u8(sample ? 1 : 0);
    out.text(ins.file_name, L::INS_FILE_NAME_LENGTH);
    // Recorded for every instrument, with or without data, so the index matches in the last loop.
    memseg_at.push_back(at + L::INS_MEMSEG_HIGH);
    out.u8(0);
    out.u16(0);
    // One byte per sample, as the data is 8-bit mono, so the size is also the sample count.
    out.u32(static_cast<std::uint32_t>(ins.data.size()));
    out.u32(ins.loop ? ins.loop_begin : 0);
    out.u32(ins.loop ? ins.loop_end : 0);
    out.u8(ins.volume);
    out.u8(0);
    out.u8(0);  // unpacked
    out.u8(ins.loop ? L::INS_FLAG_LOOP : 0);
    out.u32(ins.c2spd);
    while (out.size() < at + L::INS_NAME) out.u8(0);
    out.text(ins.name, L::INS_NAME_LENGTH);
    out.text(sample ? "SCRS" : "", 4);
  }
  for (std::size_t i = 0; i < m.patterns.size(); ++i) {
    out.pad_to(L::PARAGRAPH);
    out.patch_u16(pattern_pointers + 2 * i, parapointer(out.size()));
    write_packed_pattern(out, m.patterns[i], options);
  }
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    const Instrument& ins = m.instruments[i];
    // Its pointer and length both stay 0, and the reader ignores the pointer when the length is 0.
    if (ins.data.empty()) continue;
    out.pad_to(L::PARAGRAPH);
    const std::size_t segment = out.size() / L::PARAGRAPH;
    if (segment > 0xFFFFFF) throw std::length_error("S3M too large for sample pointers");
    // High byte first, then the low word, as the reader joins them.
    out.bytes()[memseg_at[i]] = static_cast<std::uint8_t>(segment >> 16);
    out.patch_u16(memseg_at[i] + 1, static_cast<unsigned>(segment & 0xFFFF));
    out.append(ins.data);
  }
  return std::move(out.bytes());
}

}  // namespace s3m
