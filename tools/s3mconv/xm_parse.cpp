/*
 * Reads an XM module from memory into a Song. After the header, one running offset goes through
 * the patterns and then the instruments, and each reader leaves it at the start of the next part,
 * so they must run in file order. Damage that makes the layout unreadable throws ConvertError
 * naming the place; values merely out of range are clamped, defaulted or dropped. Orders without a
 * stored pattern and samples reduced to 8 bits are reported as warnings.
 */
#include "xm_parse.h"

#include <algorithm>
#include <string>

#include "byte_io.h"
#include "xm_layout.h"

namespace s3m::xm {
namespace {

// The most the tracker writes.
constexpr unsigned MAX_CHANNELS = 32, MAX_PATTERNS = 256, MAX_INSTRUMENTS = 128, MAX_ROWS = 256,
                   MAX_SAMPLES = 16, MAX_ORDERS = 256;

std::string number(std::size_t n) { return std::to_string(n); }

// The tracker pads names with spaces.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void check_count(unsigned value, unsigned low, unsigned high, const std::string& what) {
  if (value < low || value > high) {
    throw ConvertError("header: " + what + " " + number(value) + ", not " + number(low) + ".." + number(high));
  }
}

// Moves `at` past the pattern by its declared header length and data size, whatever the cells use,
// so a longer header or spare bytes after the last cell do not upset the next pattern.
Pattern read_pattern(const ByteReader& in, std::size_t& at, unsigned index, unsigned channels) {
  const std::string what = "pattern " + number(index);
  const std::uint32_t header = in.u32(at + PAT_HEADER_LENGTH, what + " header");
  if (header < PAT_HEADER_MIN) throw ConvertError(what + ": header length " + number(header) + ", below 9");
  Pattern p;
  p.rows = in.u16(at + PAT_ROWS, what + " header");
  if (p.rows == 0 || p.rows > MAX_ROWS) throw ConvertError(what + ": " + number(p.rows) + " rows, not 1..256");
  const std::size_t size = in.u16(at + PAT_DATA_SIZE, what + " header");
  const std::size_t data_at = at + header;
  const auto data = in.span(data_at, size, what + " data");
  at = data_at + size;
  p.channels = channels;
  p.cells.resize(std::size_t{p.rows} * channels);
  if (size == 0) return p;  // stored empty
  std::size_t k = 0;
  // Bounds each read by the pattern's own data size, so short data throws instead of taking bytes
  // from the next pattern.
  const auto next = [&] {
    if (k >= data.size()) throw ConvertError(what + ": packed cells run past its " + number(size) + " bytes");
    return data[k++];
  };
  for (Cell& c : p.cells) {
    const std::uint8_t first = next();
    // A first byte of 0x83 brings a note and an instrument only. A first byte of 0x31 has no
    // packed bit: the mask becomes all five fields and 0x31 is read again as the note.
    const unsigned mask = first & PACKED ? first : 0x1F;
    if (!(first & PACKED)) --k;  // an unpacked cell: the byte was its note
    if (mask & PACK_NOTE) c.note = next();
    if (mask & PACK_INSTRUMENT) c.instrument = next();
    if (mask & PACK_VOLUME) c.volume = next();
    if (mask & PACK_EFFECT) c.effect = next();
    if (mask & PACK_PARAM) c.param = next();
    if (c.note > NOTE_KEY_OFF) c.note = 0;
  }
  return p;
}

Envelope read_envelope(const ByteReader& in, std::size_t at, unsigned points, unsigned sustain, unsigned loop_start,
                       unsigned loop_end, unsigned type, const std::string& what) {
  Envelope e;
  e.on = (type & ENVELOPE_ON) && points > 0;
  if (!e.on) return e;
  // The table has room for 12 points; a larger count would read the fields behind it as points.
  points = std::min(points, ENVELOPE_POINTS);
  for (unsigned i = 0; i < points; ++i) {
    EnvelopePoint p{in.u16(at + 4 * i, what), std::min<unsigned>(in.u16(at + 4 * i + 2, what), 64)};
    // Ticks run forward; a point before its neighbour is taken at it.
    if (!e.points.empty()) p.tick = std::max(p.tick, e.points.back().tick);
    e.points.push_back(p);
  }
  // The indexes are stored as read, even when out of range. The flags are set only when they fall
  // inside the points kept, so an index may be used only after checking its flag, as envelope_step
  // does.
  e.sustain = (type & ENVELOPE_SUSTAIN) && sustain < points;
  e.sustain_point = sustain;
  e.loop = (type & ENVELOPE_LOOP) && loop_start <= loop_end && loop_end < points;
  e.loop_start = loop_start;
  e.loop_end = loop_end;
  return e;
}

// Delta-coded sample data into the model's 8-bit unsigned form.
std::vector<std::uint8_t> decode(std::span<const std::uint8_t> bytes, bool sixteen_bit) {
  std::vector<std::uint8_t> out;
  if (sixteen_bit) {
    out.reserve(bytes.size() / 2);
    std::int16_t v = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      // The running sum wraps at 16 bits, which the delta coding relies on. An odd last byte is
      // left out by the loop's bound.
      v = static_cast<std::int16_t>(v + static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
      // Rounds to the nearest 8-bit step: 300 gives 428 >> 8 = 1, stored as 129. The cap is for
      // the top of the range, where 32767 would round to 128 and overflow the byte.
      const int rounded = std::min((v + 0x80) >> 8, 127);
      out.push_back(static_cast<std::uint8_t>(rounded + 128));
    }
  } else {
    out.reserve(bytes.size());
    std::int8_t v = 0;
    for (std::uint8_t b : bytes) {
      // Wraps at 8 bits: deltas 100 and 56 give 100 and then -100, stored as 228 and 28.
      v = static_cast<std::int8_t>(v + static_cast<std::int8_t>(b));
      out.push_back(static_cast<std::uint8_t>(v + 128));
    }
  }
  return out;
}

// What the data pass still needs from a sample's header once `at` has moved on. Lengths and loop
// points are in bytes here, also for 16-bit samples.
struct SampleHeader {
  std::size_t length = 0, loop_start = 0, loop_length = 0;
  unsigned type = 0;
};

Instrument read_instrument(const ByteReader& in, std::size_t& at, unsigned index, WarningTally& sixteen_bit) {
  const std::string what = "instrument " + number(index + 1);
  const std::uint32_t size = in.u32(at + INS_SIZE, what + " header");
  // 29 bytes reach just past the sample count, the last field an instrument without samples must
  // have.
  if (size < INS_SAMPLES + 2) throw ConvertError(what + ": header size " + number(size) + ", below 29");
  in.require(at, size, what + " header");
  Instrument ins;
  ins.name = trimmed(in.text(at + INS_NAME, INS_NAME_SIZE, what));
  const unsigned count = in.u16(at + INS_SAMPLES, what);
  if (count > MAX_SAMPLES) throw ConvertError(what + ": " + number(count) + " samples, not 0..16");
  // The fields below are read from `base`, because `at` already moves on to the first sample
  // header.
  const std::size_t base = at;
  at += size;
  if (count == 0) return ins;
  if (size < INS_FIELDS_END) {
    throw ConvertError(what + ": header size " + number(size) + " leaves out the sample map and envelopes");
  }
  const std::uint32_t sample_header = in.u32(base + INS_SAMPLE_HEADER_SIZE, what);
  if (sample_header < SAM_FIELDS_END) {
    throw ConvertError(what + ": sample header size " + number(sample_header) + ", below 40");
  }
  for (unsigned n = 0; n < KEYMAP_NOTES; ++n) ins.keymap[n] = in.u8(base + INS_KEYMAP + n, what);
  const auto u8 = [&](std::size_t field) { return in.u8(base + field, what); };
  ins.volume_envelope = read_envelope(in, base + INS_VOLUME_ENVELOPE, u8(INS_VOLUME_POINTS), u8(INS_VOLUME_SUSTAIN),
                                      u8(INS_VOLUME_LOOP_START), u8(INS_VOLUME_LOOP_END), u8(INS_VOLUME_TYPE), what);
  ins.pan_envelope = read_envelope(in, base + INS_PAN_ENVELOPE, u8(INS_PAN_POINTS), u8(INS_PAN_SUSTAIN),
                                   u8(INS_PAN_LOOP_START), u8(INS_PAN_LOOP_END), u8(INS_PAN_TYPE), what);
  ins.vibrato_type = u8(INS_VIBRATO_TYPE);
  ins.vibrato_sweep = u8(INS_VIBRATO_SWEEP);
  ins.vibrato_depth = u8(INS_VIBRATO_DEPTH);
  ins.vibrato_rate = u8(INS_VIBRATO_RATE);
  ins.fadeout = in.u16(base + INS_FADEOUT, what);

  // Two passes: all the sample headers come first, then all the data in the same order, so the
  // lengths have to be kept until the second.
  std::vector<SampleHeader> headers(count);
  ins.samples.resize(count);
  for (unsigned s = 0; s < count; ++s) {
    const std::string sw = "sample " + number(s + 1) + " of " + what;
    in.require(at, sample_header, sw + " header");
    SampleHeader& h = headers[s];
    Sample& sample = ins.samples[s];
    h.length = in.u32(at + SAM_LENGTH, sw);
    h.loop_start = in.u32(at + SAM_LOOP_START, sw);
    h.loop_length = in.u32(at + SAM_LOOP_LENGTH, sw);
    h.type = in.u8(at + SAM_TYPE, sw);
    sample.volume = std::min<unsigned>(in.u8(at + SAM_VOLUME, sw), 64);
    sample.finetune = static_cast<std::int8_t>(in.u8(at + SAM_FINETUNE, sw));
    sample.pan = in.u8(at + SAM_PAN, sw);
    sample.relative_note = static_cast<std::int8_t>(in.u8(at + SAM_RELATIVE_NOTE, sw));
    sample.name = trimmed(in.text(at + SAM_NAME, SAM_NAME_SIZE, sw));
    // Steps by the size the file declares, not by the 40 bytes read, so longer sample headers work
    // too.
    at += sample_header;
  }
  for (unsigned s = 0; s < count; ++s) {
    const std::string sw = "sample " + number(s + 1) + " of " + what;
    const SampleHeader& h = headers[s];
    Sample& sample = ins.samples[s];
    // Compares with the bytes left rather than adding to `at`. The min keeps the subtraction from
    // wrapping: an offset past the end leaves 0 bytes.
    if (h.length > in.size() - std::min(at, in.size())) {
      throw ConvertError(sw + ": " + number(h.length) + " bytes of data at " + number(at) +
                         " run past the end of the file (" + number(in.size()) + " bytes; truncated?)");
    }
    sample.sixteen_bit = (h.type & SAM_16BIT) != 0;
    if (sample.sixteen_bit) {
      sixteen_bit.add("XM 16-bit samples converted to 8 bits", Place{.instrument = static_cast<int>(index + 1)},
                      {"A 16-bit sample plays as an 8-bit one: its quietest parts hiss a little",
                       "Nothing needs changing; an 8-bit sample you made yourself (normalised, dithered) can sound "
                       "cleaner."});
    }
    sample.data = decode(in.span(at, h.length, sw), sample.sixteen_bit);
    at += h.length;
    const unsigned width = sample.sixteen_bit ? 2 : 1;
    // From bytes to frames: a 16-bit loop at byte 100 of length 50 covers frames 50 to 75, the end
    // not included.
    const std::size_t begin = h.loop_start / width, end = begin + h.loop_length / width;
    const unsigned loop = h.type & SAM_LOOP_MASK;
    // A loop that is empty or starts past the data is dropped. One that runs over is cut at the
    // last frame, so a kept loop has loop_begin < loop_end <= data size. Type 3 counts as a
    // forward loop.
    if (loop != 0 && h.loop_length / width > 0 && begin < sample.data.size()) {
      sample.loop = true;
      sample.pingpong = loop == SAM_LOOP_PINGPONG;
      sample.loop_begin = static_cast<std::uint32_t>(begin);
      sample.loop_end = static_cast<std::uint32_t>(std::min(end, sample.data.size()));
    }
  }
  return ins;
}

}  // namespace

Song parse(std::span<const std::uint8_t> file, Warnings& warnings) {
  const ByteReader in(file);
  in.require(0, HEADER_SIZE + 4, "header");
  if (in.text(0, SIGNATURE_SIZE, "header") != SIGNATURE) {
    throw ConvertError("header: no \"Extended Module: \" signature at offset 0: not an XM module");
  }
  const std::uint32_t header_size = in.u32(HEADER_SIZE, "header");
  // The size counts from its own field at 60, so 20 bytes reach the order table at 80. This also
  // keeps the order_room subtraction below from going under 0.
  if (header_size < HEADER_FIELDS_END - HEADER_SIZE) {
    throw ConvertError("header: header size " + number(header_size) + ", below 20");
  }
  in.require(HEADER_SIZE, header_size, "header");
  Song song;
  song.title = trimmed(in.text(TITLE, TITLE_SIZE, "header"));
  const unsigned length = in.u16(SONG_LENGTH, "header");
  song.restart = in.u16(RESTART, "header");
  song.channels = in.u16(CHANNELS, "header");
  const unsigned patterns = in.u16(PATTERNS, "header");
  const unsigned instruments = in.u16(INSTRUMENTS, "header");
  song.linear = (in.u16(FLAGS, "header") & FLAG_LINEAR) != 0;
  song.speed = in.u16(SPEED, "header");
  song.tempo = in.u16(TEMPO, "header");
  check_count(length, 1, MAX_ORDERS, "song length");
  check_count(song.channels, 1, MAX_CHANNELS, "channel count");
  check_count(patterns, 0, MAX_PATTERNS, "pattern count");
  check_count(instruments, 0, MAX_INSTRUMENTS, "instrument count");
  if (song.speed == 0 || song.speed > 31) song.speed = 6;
  if (song.tempo < 32 || song.tempo > 255) song.tempo = 125;
  // The order table ends with the header: a size of 276 leaves room for 256 orders, a size of 30
  // only 10.
  const std::size_t order_room = std::min<std::size_t>(ORDER_SLOTS, HEADER_SIZE + header_size - ORDERS);
  if (length > order_room) throw ConvertError("header: song length " + number(length) + " past its order table");
  for (unsigned i = 0; i < length; ++i) song.orders.push_back(in.u8(ORDERS + i, "header"));
  if (song.restart >= length) song.restart = 0;

  std::size_t at = HEADER_SIZE + header_size;
  for (unsigned p = 0; p < patterns; ++p) song.patterns.push_back(read_pattern(in, at, p, song.channels));
  // Runs after all patterns are loaded and rewrites the order in place: with 4 patterns stored,
  // order 9 becomes 4, the index of the empty pattern appended for it.
  for (unsigned& o : song.orders) {
    // An order naming a pattern the file lacks plays an empty one of 64 rows.
    if (o >= song.patterns.size()) {
      warnings.add("order list: pattern " + number(o) + " is not stored; an empty pattern plays");
      Pattern empty;
      empty.channels = song.channels;
      empty.cells.resize(64u * song.channels);
      o = static_cast<unsigned>(song.patterns.size());
      song.patterns.push_back(std::move(empty));
    }
  }
  WarningTally sixteen_bit;
  for (unsigned i = 0; i < instruments; ++i) song.instruments.push_back(read_instrument(in, at, i, sixteen_bit));
  // Flushed once, after the last instrument, because the tally gathers over all of them.
  sixteen_bit.flush(warnings);
  return song;
}

}  // namespace s3m::xm
