#include "mod_read.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "byte_io.h"
#include "card_memory.h"
#include "mod_effects.h"
#include "mod_layout.h"
#include "mod_loops.h"
#include "mod_periods.h"

namespace s3m {
namespace {

constexpr double AMIGA_CLOCK_HZ = 3546895;    // PAL: a period of p plays at this / p Hz
constexpr double C4_AMIGA_PERIOD = 428;       // the Amiga's C-2, S3M's C-4 at the sample's C2Spd
constexpr double BASE_C2SPD = AMIGA_CLOCK_HZ / C4_AMIGA_PERIOD;  // finetune 0: 8287 Hz
constexpr int C4_NOTE = 4 * 12;
constexpr unsigned MAX_NOTE = 8 * 12 - 1;
constexpr unsigned PATTERN_ROWS = ROWS_PER_PATTERN;
constexpr unsigned LEFT_PAN = 3, RIGHT_PAN = 12;
constexpr std::size_t MAX_SAMPLE_BYTES = 65534;

unsigned be16(const ByteReader& in, std::size_t at, const std::string& what) {
  return static_cast<unsigned>(in.u8(at, what) << 8 | in.u8(at + 1, what));
}

struct SampleHeader {
  std::string name;
  std::size_t length = 0, loop_start = 0, loop_length = 0;  // bytes
  int finetune = 0;                                          // eighths of a semitone, -8..7
  unsigned volume = 0;
};

SampleHeader read_sample_header(const ByteReader& in, unsigned index) {
  const std::size_t at = mod::SAMPLES + index * mod::SAMPLE_SIZE;
  const std::string what = "sample " + std::to_string(index + 1) + " header";
  SampleHeader h;
  h.name = in.text(at, mod::SAM_NAME_SIZE, what);
  h.length = 2u * be16(in, at + mod::SAM_LENGTH, what);
  const unsigned tune = in.u8(at + mod::SAM_FINETUNE, what) & 0xF;
  h.finetune = tune < 8 ? static_cast<int>(tune) : static_cast<int>(tune) - 16;
  h.volume = std::min(in.u8(at + mod::SAM_VOLUME, what), std::uint8_t{64});
  h.loop_start = 2u * be16(in, at + mod::SAM_LOOP_START, what);
  h.loop_length = 2u * be16(in, at + mod::SAM_LOOP_LENGTH, what);
  return h;
}

// Periods are stored without the finetune; the note is the nearest one.
std::uint8_t note_of_period(unsigned period, WarningTally& tally, const Place& where) {
  const long index = C4_NOTE + std::lround(12 * std::log2(C4_AMIGA_PERIOD / period));
  if (index < 0 || index > static_cast<long>(MAX_NOTE)) {
    tally.add("MOD notes outside the player's eight octaves dropped", where,
              {"A note outside the player's eight octaves is left out", "Move the note into a nearer octave"});
    return NOTE_NONE;
  }
  return static_cast<std::uint8_t>((index / 12) << 4 | index % 12);
}

Instrument instrument_of(const SampleHeader& h, std::span<const std::uint8_t> data, unsigned index,
                         Warnings& warnings) {
  Instrument ins;
  ins.name = h.name;
  if (h.length == 0) return ins;  // an empty slot
  ins.type = InstrumentType::sample;
  ins.volume = static_cast<std::uint8_t>(card::volume_for_level(h.volume / 64.0));
  ins.c2spd = static_cast<std::uint32_t>(std::lround(BASE_C2SPD * std::exp2(h.finetune / 96.0)));
  ins.data.resize(data.size());
  // MOD samples are signed; the model holds them unsigned.
  std::transform(data.begin(), data.end(), ins.data.begin(), [](std::uint8_t b) { return b ^ 0x80; });
  std::size_t ins_scale = 1;
  // The image stores at most 65,534 bytes a sample; the Amiga tracker's go
  // to 131,070. A longer one is kept at half its rate (pairs averaged).
  if (ins.data.size() > MAX_SAMPLE_BYTES) {
    std::vector<std::uint8_t> half(std::min(ins.data.size() / 2, MAX_SAMPLE_BYTES));
    for (std::size_t k = 0; k < half.size(); ++k) {
      half[k] = static_cast<std::uint8_t>((ins.data[2 * k] + ins.data[2 * k + 1] + 1) / 2);
    }
    warnings.add("sample " + std::to_string(index + 1) + ": " + std::to_string(ins.data.size()) +
                 " bytes, more than the image's 65,534: kept at half its rate (its highest tones lost)");
    ins.data = std::move(half);
    ins.c2spd = (ins.c2spd + 1) / 2;
    ins_scale = 2;
  }
  // A loop of one word is the tracker's mark for none. A loop past the
  // sample's end plays to the end.
  if (h.loop_length > 2 && h.loop_start < data.size()) {
    ins.loop = true;
    ins.loop_begin = static_cast<std::uint32_t>(h.loop_start / ins_scale);
    ins.loop_end = static_cast<std::uint32_t>(std::min(h.loop_start + h.loop_length, data.size()) / ins_scale);
    ins.loop_end = std::min<std::uint32_t>(ins.loop_end, static_cast<std::uint32_t>(ins.data.size()));
    if (h.loop_start + h.loop_length > h.length) {
      warnings.add("sample " + std::to_string(index + 1) + ": loop runs past the sample's end; it ends there");
    }
  }
  return ins;
}

}  // namespace

Module read_mod(std::span<const std::uint8_t> file, unsigned samples, Warnings& warnings) {
  const ByteReader in(file);
  const bool soundtracker = samples == 15;
  in.require(0, mod::patterns_at(samples), "header");
  unsigned channels = soundtracker ? 4 : mod::channels_of_signature(file);
  if (channels == 0 && mod::plausible_layout(file, samples)) channels = 4;  // a signature we do not know
  if (channels == 0) throw ConvertError("header: no MOD signature at offset 1080");
  const bool paired = !soundtracker && mod::paired_patterns(file);

  Module m;
  m.title = in.text(mod::TITLE, mod::TITLE_SIZE, "header");
  m.initial_speed = 6;
  m.initial_tempo = 125;
  m.global_volume = 64;
  m.stereo = true;
  m.period_c2spd = BASE_C2SPD;
  m.effect_meaning = EffectMeaning::mod;
  // MOD songs are small and their samples at low rates: room for the
  // multiples that play them within a cent, where it is there.
  m.pitch_tolerance_cents = 1.0;
  m.card_levels = true;

  // The Amiga's four voices: 1 and 4 on the left, 2 and 3 on the right, the
  // same again for every further four. The reference plays them a quarter
  // in from the edges (3:1 in level), as the card's positions 3 and 12 do.
  m.channel_settings.fill(CHANNEL_UNUSED);
  std::array<std::uint8_t, CHANNEL_SLOTS> pans{};
  unsigned lefts = 0, rights = 0;
  for (unsigned c = 0; c < channels; ++c) {
    const bool left = c % 4 == 0 || c % 4 == 3;
    m.channel_settings[c] = static_cast<std::uint8_t>(left ? lefts++ % 8 : 8 + rights++ % 8);
    pans[c] = static_cast<std::uint8_t>(0x20 | (left ? LEFT_PAN : RIGHT_PAN));
  }
  m.pan_table = pans;

  const unsigned song_length = in.u8(mod::song_length_at(samples), "header");
  if (song_length == 0 || song_length > mod::ORDER_COUNT) {
    throw ConvertError("header: song length " + std::to_string(song_length) + ", not 1..128");
  }
  const auto stored_orders = in.span(mod::orders_at(samples), mod::ORDER_COUNT, "header");
  std::vector<std::uint8_t> orders(stored_orders.begin(), stored_orders.begin() + song_length);
  // FLT8's entries name the first of each pair, so they are even; a file
  // with an odd one counts pairs instead.
  const bool halved = paired && std::all_of(orders.begin(), orders.end(), [](std::uint8_t o) { return o % 2 == 0; });
  if (halved) {
    for (std::uint8_t& o : orders) o = static_cast<std::uint8_t>(o >> 1);
  }

  std::vector<SampleHeader> headers;
  std::size_t sample_bytes = 0;
  for (unsigned i = 0; i < samples; ++i) {
    headers.push_back(read_sample_header(in, i));
    SampleHeader& h = headers.back();
    // The first Soundtrackers gave the loop start in bytes, and files made
    // from theirs keep it so: where words would run past the sample and
    // bytes fit, it is bytes.
    if (h.loop_start + h.loop_length > h.length && h.loop_start / 2 + h.loop_length <= h.length) {
      h.loop_start /= 2;
    }
    sample_bytes += h.length;
  }

  // The tracker stores as many patterns as the highest in all 128 entries
  // names; files whose entries past the song hold junk have fewer, which
  // the file's size tells.
  const std::size_t pattern_bytes = PATTERN_ROWS * (paired ? 4 : channels) * mod::ROW_BYTES_PER_CHANNEL;
  const unsigned per_pattern = paired ? 2 : 1;
  const auto highest = [&](std::size_t count) {
    unsigned h = 0;
    for (std::size_t i = 0; i < count; ++i) h = std::max<unsigned>(h, halved ? stored_orders[i] >> 1 : stored_orders[i]);
    return h;
  };
  unsigned pattern_count = highest(mod::ORDER_COUNT) + 1;
  if (mod::patterns_at(samples) + pattern_count * per_pattern * pattern_bytes + sample_bytes > file.size()) {
    pattern_count = highest(song_length) + 1;
  }

  WarningTally tally;
  std::vector<mod::EffectMemory> memory(channels);
  // Only 4-channel songs come from the Amiga tracker, whose limits hold.
  const bool amiga_limits = channels == 4 && !paired;
  std::vector<mod::PeriodTrack> periods(channels);
  unsigned speed = m.initial_speed;
  m.patterns.resize(pattern_count);
  const auto read_pattern = [&](unsigned p) {
    const std::string name = "pattern " + std::to_string(p);
    for (unsigned half = 0; half < per_pattern; ++half) {
      const std::size_t at = mod::patterns_at(samples) + (p * per_pattern + half) * pattern_bytes;
      const auto bytes = in.span(at, pattern_bytes, name);
      const unsigned width = paired ? 4 : channels;
      for (unsigned r = 0; r < PATTERN_ROWS; ++r) {
        for (unsigned k = 0; k < width; ++k) {  // the row's speed before its slides
          const auto e = bytes.subspan((r * width + k) * mod::ROW_BYTES_PER_CHANNEL, mod::ROW_BYTES_PER_CHANNEL);
          if ((e[2] & 0x0F) == 0xF && e[3] != 0 && e[3] < 0x20) speed = e[3];
        }
        for (unsigned k = 0; k < width; ++k) {
          const unsigned c = half * 4 + k;
          const auto e = bytes.subspan((r * width + k) * mod::ROW_BYTES_PER_CHANNEL, mod::ROW_BYTES_PER_CHANNEL);
          const unsigned sample = (e[0] & 0xF0) | e[2] >> 4;
          const unsigned period = (e[0] & 0x0F) << 8 | e[1];
          const Place where{-1, static_cast<int>(p), static_cast<int>(r), static_cast<int>(c + 1),
                            sample != 0 ? static_cast<int>(sample) : -1};
          Cell& cell = m.patterns[p].rows[r][c];
          if (period != 0 || sample != 0) {
            cell.has_note = true;
            cell.note = period != 0 ? note_of_period(period, tally, where) : NOTE_NONE;
            cell.instrument = static_cast<std::uint8_t>(sample);
            if (cell.note == NOTE_NONE && sample == 0) cell.has_note = false;
          }
          mod::translate_effect(e[2] & 0x0F, e[3], song_length, memory[c], cell, tally, where);
          if (amiga_limits) {
            mod::hold_slides_within_limits(period, e[2] & 0x0F, e[3], speed, periods[c], cell);
          }
        }
      }
    }
  };
  // Patterns in the order the song plays them first, so that what an
  // effect remembers comes from the rows before it.
  std::vector<bool> done(pattern_count);
  for (std::uint8_t o : orders) {
    if (o < pattern_count && !done[o]) {
      read_pattern(o);
      done[o] = true;
    }
  }
  for (unsigned p = 0; p < pattern_count; ++p) {
    if (!done[p]) read_pattern(p);
  }

  m.orders = orders;
  mod::unroll_pattern_loops(m, tally);
  m.orders.push_back(ORDER_END);

  std::size_t at = mod::patterns_at(samples) + pattern_count * per_pattern * pattern_bytes;
  for (unsigned i = 0; i < samples; ++i) {
    const SampleHeader& h = headers[i];
    std::size_t length = h.length;
    if (at + length > file.size()) {
      if (length != 0 && at >= file.size()) {
        throw ConvertError("sample " + std::to_string(i + 1) + ": its " + std::to_string(length) +
                           " bytes start past the end of the file (truncated?)");
      }
      length = file.size() - std::min(at, file.size());
      warnings.add("sample " + std::to_string(i + 1) + ": the file ends " + std::to_string(h.length - length) +
                   " bytes into its data; taken as far as it goes");
    }
    m.instruments.push_back(instrument_of(h, file.subspan(at, length), i, warnings));
    at += length;
  }
  tally.flush(warnings);
  return m;
}

}  // namespace s3m
