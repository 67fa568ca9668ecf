/*
 * Reads an S3M file into a Module, checking offsets and sizes before following them. read_s3m
 * takes the fixed header first, then the order list and all parapointers, then the pan table,
 * instruments and patterns they lead to. A header that cannot be used throws ConvertError; damage
 * in a single instrument or pattern goes to Warnings::problem, and if that returns, the object is
 * kept with what was read so far. Patterns share one tally, flushed at the end.
 */
#include "s3m_read.h"

#include <algorithm>
#include <string>

#include "byte_io.h"
#include "s3m_layout.h"

namespace s3m {
namespace {

namespace L = layout;

// Messages number instruments from 1, as pattern cells do (0 there means no instrument), but
// patterns from 0, as the order list does.
std::string instrument_name(std::size_t index) { return "instrument " + std::to_string(index + 1); }

std::string pattern_name(std::size_t index) { return "pattern " + std::to_string(index); }

// Offset of a parapointer target; 0 is returned as 0 (meaning "none").
std::size_t paragraph_offset(std::uint16_t parapointer) {
  // At most 65,535 x 16 = 1,048,560, so this fits a 32-bit size_t.
  return static_cast<std::size_t>(parapointer) * L::PARAGRAPH;
}

// Bytes of a sample's data: computed in 64 bits, which its fields cannot
// overflow, so a 32-bit build refuses what a 64-bit one does.
std::uint64_t sample_bytes(std::uint32_t length, bool is16, bool stereo) {
  return std::uint64_t{length} * (is16 ? 2 : 1) * (stereo ? 2 : 1);
}

// Turns one stored sample, known to lie inside the file, into 8-bit unsigned mono.
std::vector<std::uint8_t> decode_sample_data(const ByteReader& in, std::size_t offset,
                                             std::uint32_t length, bool is16, bool stereo,
                                             bool is_signed, const std::string& what) {
  const std::size_t width = is16 ? 2 : 1;
  // A stereo sample holds the whole of one side and then the whole of the other, not alternating
  // values; a plane is the bytes of one side.
  const std::size_t plane = static_cast<std::size_t>(length) * width;
  auto bytes = in.span(offset, static_cast<std::size_t>(sample_bytes(length, is16, stereo)), what + " sample data");
  // One sample of one plane as a signed value scaled to 16 bits.
  auto value = [&](std::size_t plane_index, std::size_t i) -> int {
    std::size_t at = plane_index * plane + i * width;
    // 8-bit values move to the high byte so that both widths share the arithmetic below.
    int v = is16 ? (bytes[at] | (bytes[at + 1] << 8)) : (bytes[at] << 8);
    // Flipping the top bit turns unsigned into signed: the unsigned middle, 80h, becomes 8000h and
    // then 0.
    if (!is_signed) v ^= 0x8000;
    // Reads the 16 bits as two's complement: FF00h becomes -256.
    return v >= 0x8000 ? v - 0x10000 : v;
  };
  std::vector<std::uint8_t> out(length);
  for (std::size_t i = 0; i < length; ++i) {
    int v = value(0, i);
    // The sum of two 16-bit values fits an int, so a loud passage on both sides cannot overflow.
    if (stereo) v = (v + value(1, i)) / 2;
    // Round to 8 bits, keeping the result in range.
    int s8 = is16 ? (v + 128) >> 8 : v >> 8;
    // Rounding can pass the top: 32767 + 128 shifted down gives 128, which would wrap to 0 below
    // and turn a peak into the lowest value. The bottom needs no such check, as -32768 gives -128.
    if (s8 > 127) s8 = 127;
    out[i] = static_cast<std::uint8_t>((s8 + 128) & 0xFF);
  }
  return out;
}

// Fills the instrument step by step, so the point of return decides what the caller gets. Up to
// the type checks it is an empty instrument, with names once they are read; after them it is a
// sample, whose data stays empty if it is packed or lies outside the file.
Instrument read_instrument(const ByteReader& in, std::size_t index, std::uint16_t parapointer,
                           std::size_t tables_end, bool signed_samples, Warnings& warnings) {
  const std::string what = instrument_name(index);
  const std::size_t at = paragraph_offset(parapointer);
  Instrument ins;
  // Parapointer 0 ends up here as well: unlike a pattern, an instrument must have a header. The
  // limit is where the pan table starts, so a header lying over that table is accepted.
  if (at < tables_end) {
    warnings.problem(what + ": bad parapointer " + std::to_string(parapointer) + " (offset " +
                     std::to_string(at) + " lies inside the song header, which ends at " +
                     std::to_string(tables_end) + ")");
    return ins;
  }
  // Must come before the field reads below, which all lie within this header.
  if (at + L::INSTRUMENT_HEADER_SIZE > in.size()) {
    warnings.problem(what + ": bad parapointer " + std::to_string(parapointer) +
                     ": its 80-byte header at offset " + std::to_string(at) +
                     " runs past the end of the file (" + std::to_string(in.size()) + " bytes)");
    return ins;
  }
  const std::uint8_t type = in.u8(at + L::INS_TYPE, what);
  ins.file_name = in.text(at + L::INS_FILE_NAME, L::INS_FILE_NAME_LENGTH, what);
  ins.name = in.text(at + L::INS_NAME, L::INS_NAME_LENGTH, what);
  // An empty instrument keeps its names and its place in the list, so the numbers in the patterns
  // still match.
  if (type == 0) return ins;
  if (type != 1) {
    warnings.add(what + " is an AdLib instrument (type " + std::to_string(type) +
                     "); it is kept as an empty, silent instrument",
                 {instrument_label(index + 1, ins.name) + " is an AdLib (FM) instrument: its notes are silent",
                  "Replace it with a sampled instrument."});
    return ins;
  }
  if (in.text(at + L::INS_SIGNATURE, 4, what) != "SCRS") {
    warnings.add(what + ": header lacks the SCRS signature; read as a sample anyway");
  }
  ins.type = InstrumentType::sample;
  const std::uint32_t length = in.u32(at + L::INS_LENGTH, what);
  const std::uint8_t pack = in.u8(at + L::INS_PACK, what);
  const std::uint8_t flags = in.u8(at + L::INS_FLAGS, what);
  if (pack != 0) {
    warnings.problem(what + ": packed sample data (pack byte " + std::to_string(pack) +
                     ") is not supported; only unpacked samples");
    return ins;
  }
  const bool is16 = (flags & L::INS_FLAG_16BIT) != 0;
  const bool stereo = (flags & L::INS_FLAG_STEREO) != 0;
  if (is16) {
    warnings.add(what + ": 16-bit sample converted to 8 bits",
                 {instrument_label(index + 1, ins.name) + " plays as an 8-bit sample: its quietest parts hiss a little",
                  "Nothing needs changing; an 8-bit sample you made yourself (normalised, dithered) can sound cleaner."});
  }
  ins.sixteen_bit = is16;
  if (stereo) {
    warnings.add(what + ": stereo sample mixed down to mono",
                 {instrument_label(index + 1, ins.name) + " plays in mono, its two sides mixed into one",
                  "Use a mono sample, and pan its channel for the side you want."});
  }
  ins.loop = (flags & L::INS_FLAG_LOOP) != 0;
  // Taken as stored: the loop points are not compared with the sample's length here.
  ins.loop_begin = in.u32(at + L::INS_LOOP_BEGIN, what);
  ins.loop_end = in.u32(at + L::INS_LOOP_END, what);
  ins.volume = in.u8(at + L::INS_VOLUME, what);
  ins.c2spd = in.u32(at + L::INS_C2SPD, what);
  // The data's paragraph number has 24 bits, split into a high byte and a low word: 01h and 0010h
  // make 010010h, offset 100100h.
  const std::size_t memseg = (static_cast<std::size_t>(in.u8(at + L::INS_MEMSEG_HIGH, what)) << 16) |
                             in.u16(at + L::INS_MEMSEG_LOW, what);
  const std::size_t data_at = memseg * L::PARAGRAPH;
  // A sample without length skips the bounds check, so its data offset may hold anything.
  if (length > 0) {
    const std::uint64_t bytes = sample_bytes(length, is16, stereo);
    // The order matters: the subtraction is reached only when data_at is within the file, as it
    // would wrap otherwise. In a file of 4,096 bytes, 200 bytes at offset 4,000 are refused
    // because 96 are left.
    if (data_at < tables_end || data_at > in.size() || bytes > in.size() - data_at) {
      warnings.problem(what + ": sample data at offset " + std::to_string(data_at) + ", " +
                       std::to_string(bytes) + " bytes, lies outside the file (" + std::to_string(in.size()) +
                       " bytes): bad parapointer or truncated file");
      return ins;
    }
    ins.data = decode_sample_data(in, data_at, length, is16, stereo, signed_samples, what);
  }
  return ins;
}

// Reads the rows of one pattern starting at pos, stopping after 64 rows or
// where the next row would cross `end`. Returns the position after the last
// row read and the number of rows read; a row that crosses `end` is not kept.
struct RowsRead {
  // Stays at the start of a row that was cut, so it can be compared exactly with an expected end.
  std::size_t end = 0;
  int rows = 0;
  bool cut = false;  // a row ran past the bound
};

// Decodes rows into the given pattern; rows it does not reach keep what they held. Running out of
// bytes between two rows is not a cut, so callers have to look at the row count as well.
RowsRead read_rows(const ByteReader& in, std::size_t pos, std::size_t end, Pattern& pattern) {
  RowsRead read;
  for (int r = 0; r < ROWS_PER_PATTERN && pos < end; ++r) {
    // Built apart and copied into the pattern only once its closing 0 is found, so a cut row
    // leaves no half-read entries behind.
    Row row{};
    std::size_t p = pos;
    bool complete = false;
    while (p < end) {
      const std::uint8_t flag = in.bytes()[p++];
      if (flag == 0) {
        complete = true;
        break;
      }
      // If a channel appears twice in a row, the later entry replaces just the parts it carries.
      Cell& cell = row[flag & ENTRY_CHANNEL_MASK];
      // Bytes that follow the flag: 2 for 21h (note on channel slot 1), 5 for E0h (all three
      // parts), none for a flag with just a channel number.
      const std::size_t size = (flag & ENTRY_NOTE ? 2 : 0) + (flag & ENTRY_VOLUME ? 1 : 0) + (flag & ENTRY_EFFECT ? 2 : 0);
      // p never exceeds end, so the subtraction cannot wrap. Leaving here without the closing 0
      // marks the row as cut.
      if (size > end - p) break;
      if (flag & ENTRY_NOTE) {
        cell.has_note = true;
        cell.note = in.bytes()[p];
        cell.instrument = in.bytes()[p + 1];
        p += 2;
      }
      if (flag & ENTRY_VOLUME) {
        cell.has_volume = true;
        cell.volume = in.bytes()[p++];
      }
      if (flag & ENTRY_EFFECT) {
        cell.has_effect = true;
        cell.command = in.bytes()[p];
        cell.info = in.bytes()[p + 1];
        p += 2;
      }
    }
    if (!complete) {
      read.cut = true;
      break;
    }
    pattern.rows[static_cast<std::size_t>(r)] = row;
    pos = p;
    read.rows = r + 1;
  }
  read.end = pos;
  return read;
}

// Trackers disagree on what the length word counts: most include the word
// itself, some count the packed rows only; and many end a pattern early,
// leaving its last rows unstored (empty). Rows are read within the stored
// length; 64 rows that end exactly two bytes past it are the second
// convention. Bytes after the 64th row are not read.
Pattern read_pattern(const ByteReader& in, std::size_t index, std::uint16_t parapointer,
                     std::size_t tables_end, WarningTally& tally, Warnings& warnings) {
  Pattern pattern;
  if (parapointer == 0) return pattern;  // no data stored: 64 empty rows
  const std::string what = pattern_name(index);
  const std::size_t at = paragraph_offset(parapointer);
  if (at < tables_end) {
    warnings.problem(what + ": bad parapointer " + std::to_string(parapointer) + " (offset " +
                     std::to_string(at) + " lies inside the song header, which ends at " +
                     std::to_string(tables_end) + ")");
    return pattern;
  }
  if (at + 2 > in.size()) {
    warnings.problem(what + ": starts at offset " + std::to_string(at) + ", past the end of the file (" +
                     std::to_string(in.size()) + " bytes)");
    return pattern;
  }
  const std::size_t stored_length = in.u16(at, what);
  const std::size_t data = at + 2;
  // A length that counts itself is at least 2, so a smaller one says nothing about where the
  // pattern ends.
  if (stored_length < 2) {
    // No usable length: 64 rows up to the end of the file at most.
    const RowsRead read = read_rows(in, data, in.size(), pattern);
    // With no length to explain missing rows, fewer than 64 mean a truncated file, even if the
    // last one is closed properly.
    if (read.rows < ROWS_PER_PATTERN) {
      warnings.problem(what + " row " + std::to_string(read.rows) + ": runs past the end of the file (" +
                       std::to_string(in.size()) + " bytes)");
    }
    return pattern;
  }
  const std::size_t rows_only_end = data + stored_length;
  if (rows_only_end <= in.size()) {
    // The trial goes into a pattern of its own, so a failed one leaves nothing in the result.
    Pattern rows_only;
    const RowsRead read = read_rows(in, data, rows_only_end, rows_only);
    // Both conditions are needed. For 64 empty rows a stored length of 64 ends exactly here and is
    // accepted. A length of 66 that counts itself also yields 64 rows, but they end two bytes
    // early, so the reading below takes over.
    if (read.rows == ROWS_PER_PATTERN && read.end == rows_only_end) return rows_only;
  }
  // The stored length counts from the length word itself, hence at and not data; it may also reach
  // past the end of the file.
  const std::size_t end = std::min(at + stored_length, in.size());
  const RowsRead read = read_rows(in, data, end, pattern);
  // A row cut by the end of the file means lost data and is a problem. One cut by the stored
  // length alone is only tallied, and a pattern that stops between rows gets no message.
  if (read.cut && end == in.size()) {
    warnings.problem(what + " row " + std::to_string(read.rows) + ": runs past the end of the file (" +
                     std::to_string(in.size()) + " bytes)");
  } else if (read.cut) {
    tally.add("a pattern row that runs past its pattern's stored length ends the pattern (its rows from there on "
              "are empty)",
              Place{.pattern = static_cast<int>(index), .row = read.rows});
  }
  return pattern;
}

// The default-pan table follows the parapointers, but some trackers place
// the first instrument header (or a pattern) over it. Such an object is read
// as it stands, and the pan bytes it covers count as "no pan given".
std::array<std::uint8_t, CHANNEL_SLOTS> read_pan_table(const ByteReader& in, std::size_t pan_at,
                                                      const std::vector<std::uint16_t>& instruments,
                                                      const std::vector<std::uint16_t>& patterns,
                                                      Warnings& warnings) {
  std::size_t end = pan_at + CHANNEL_SLOTS;
  std::string over;
  // Pulls the table's end back to the start of an object inside it. As end only shrinks, the
  // object nearest the table's start wins, whatever the order of the calls. Parapointer 0 leads
  // nowhere and is passed over.
  auto clip = [&](std::uint16_t parapointer, const std::string& what) {
    const std::size_t at = paragraph_offset(parapointer);
    if (parapointer != 0 && at >= pan_at && at < end) {
      end = at;
      over = what;
    }
  };
  for (std::size_t i = 0; i < instruments.size(); ++i) clip(instruments[i], instrument_name(i) + "'s header");
  for (std::size_t i = 0; i < patterns.size(); ++i) clip(patterns[i], pattern_name(i));
  // Covered entries stay 0. With the table at 70h and a header at 80h, 16 bytes are read and
  // channels 17 to 32 are left without a pan.
  std::array<std::uint8_t, CHANNEL_SLOTS> pans{};
  const std::size_t stored = end - pan_at;
  for (std::size_t i = 0; i < stored; ++i) pans[i] = in.u8(pan_at + i, "pan table");
  if (stored < CHANNEL_SLOTS) {
    warnings.add("pan table: " + over + " starts at offset " + std::to_string(end) + ", inside the table; channels " +
                     std::to_string(stored + 1) + "..32 take their default pan",
                 {"channels " + std::to_string(stored + 1) + " to 32 play at their default pan, not at the pan the "
                  "song gives them",
                  "Save the song again in your tracker, which writes the pan table whole."});
  }
  return pans;
}

}  // namespace

// A file of exactly the largest size passes.
void check_song_size(std::size_t bytes) {
  if (bytes > SONG_FILE_BYTES) {
    throw ConvertError("is larger than " + std::to_string(SONG_FILE_BYTES >> 20) + " MB, the most " + SONG_FILE +
                       " can be");
  }
}

// Throws where the header is unusable, and otherwise returns a module with as many instruments and
// patterns as the header counts, damaged ones included, so that the numbers in orders and cells
// keep their meaning.
Module read_s3m(std::span<const std::uint8_t> file, Warnings& warnings) {
  check_song_size(file.size());
  ByteReader in(file);
  // The fixed header ends where the order list begins, so this one check covers the header fields
  // read below.
  if (in.size() < L::ORDERS) {
    throw ConvertError("header: truncated: the file has " + std::to_string(in.size()) +
                       " bytes, an S3M header needs " + std::to_string(L::ORDERS));
  }
  if (in.text(L::SIGNATURE, 4, "header") != "SCRM") {
    throw ConvertError("header: no SCRM signature at offset 2Ch: not an S3M module");
  }
  Module m;
  m.title = in.text(L::TITLE, L::TITLE_LENGTH, "header");
  const std::uint16_t order_count = in.u16(L::ORDER_COUNT, "header");
  const std::uint16_t instrument_count = in.u16(L::INSTRUMENT_COUNT, "header");
  const std::uint16_t pattern_count = in.u16(L::PATTERN_COUNT, "header");
  const std::uint16_t sample_format = in.u16(L::SAMPLE_FORMAT, "header");
  if (sample_format != L::SAMPLE_FORMAT_SIGNED && sample_format != L::SAMPLE_FORMAT_UNSIGNED) {
    warnings.problem("header: sample format " + std::to_string(sample_format) +
                     " at offset 2Ah is neither 1 (signed) nor 2 (unsigned)");
  }
  // Checked before the counts size any table or loop.
  if (order_count > 256 || instrument_count > 256 || pattern_count > 256) {
    throw ConvertError("header: inconsistent counts (orders " + std::to_string(order_count) +
                       ", instruments " + std::to_string(instrument_count) + ", patterns " +
                       std::to_string(pattern_count) + "; each is at most 256)");
  }
  m.global_volume = in.u8(L::GLOBAL_VOLUME, "header");
  m.initial_speed = in.u8(L::INITIAL_SPEED, "header");
  m.initial_tempo = in.u8(L::INITIAL_TEMPO, "header");
  const std::uint8_t master = in.u8(L::MASTER_VOLUME, "header");
  // The byte carries two things: the low seven bits are the volume, the top bit selects stereo.
  m.master_volume = master & 0x7F;
  m.stereo = (master & L::STEREO_BIT) != 0;
  const bool has_pan_table = in.u8(L::DEFAULT_PAN, "header") == L::PAN_TABLE_PRESENT;
  for (std::size_t i = 0; i < CHANNEL_SLOTS; ++i) {
    m.channel_settings[i] = in.u8(L::CHANNEL_SETTINGS + i, "header");
  }

  // The tables follow one another without gaps. Two orders, two instruments and one pattern put
  // them at 62h and 66h, with the pan table at 68h.
  const std::size_t instrument_pointers = L::ORDERS + order_count;
  const std::size_t pattern_pointers = instrument_pointers + 2u * instrument_count;
  const std::size_t pan_at = pattern_pointers + 2u * pattern_count;
  // Covers the tables only up to the pan table, which has to be present only if the header
  // announces it.
  in.require(0, pan_at, "header (order list and parapointers)");

  auto orders = in.span(L::ORDERS, order_count, "order list");
  m.orders.assign(orders.begin(), orders.end());
  // All parapointers are collected before anything is followed, because the pan table is cut short
  // by whichever object lies over it.
  std::vector<std::uint16_t> instrument_parapointers(instrument_count), pattern_parapointers(pattern_count);
  for (std::size_t i = 0; i < instrument_count; ++i) {
    instrument_parapointers[i] = in.u16(instrument_pointers + 2 * i, "instrument parapointers");
  }
  for (std::size_t i = 0; i < pattern_count; ++i) {
    pattern_parapointers[i] = in.u16(pattern_pointers + 2 * i, "pattern parapointers");
  }
  if (has_pan_table) m.pan_table = read_pan_table(in, pan_at, instrument_parapointers, pattern_parapointers, warnings);

  // If an unknown format was reported above without throwing, the samples are read as unsigned.
  const bool signed_samples = sample_format == L::SAMPLE_FORMAT_SIGNED;
  for (std::size_t i = 0; i < instrument_count; ++i) {
    // pan_at serves as the end of the tables: anything that starts before it would overlap the
    // header.
    m.instruments.push_back(read_instrument(in, i, instrument_parapointers[i], pan_at, signed_samples, warnings));
  }
  WarningTally tally;
  for (std::size_t i = 0; i < pattern_count; ++i) {
    m.patterns.push_back(read_pattern(in, i, pattern_parapointers[i], pan_at, tally, warnings));
  }
  // Cut rows from all patterns are reported together here; without the flush they would go
  // unmentioned.
  tally.flush(warnings);
  return m;
}

}  // namespace s3m
