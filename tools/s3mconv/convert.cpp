#include "convert.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "byte_io.h"
#include "card_memory.h"
#include "design_differences.h"
#include "pattern_convert.h"
#include "resample.h"
#include "player/module_format.h"
#include "sample_records.h"
#include "tracker_meaning.h"

namespace s3m {
namespace {

constexpr unsigned MAX_INSTRUMENTS_WITH_NOTE_CUT = player::NOTE_CUT_INSTRUMENT - 1;  // note cut plays instrument 100

// Channel slots with a note or an effect in a pattern of the order list:
// volumes and instruments alone never sound.
std::array<bool, CHANNEL_SLOTS> slots_with_entries(const Module& m, const std::vector<int>& orders) {
  std::array<bool, CHANNEL_SLOTS> out{};
  for (int o : orders) {
    if (o == ORDER_END || o == ORDER_SKIP) continue;
    for (const Row& row : m.patterns[static_cast<std::size_t>(o)].rows) {
      for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
        out[c] = out[c] || (row[c].has_note && row[c].note != NOTE_NONE) || row[c].has_effect;
      }
    }
  }
  return out;
}

// Sample channels (settings 0..15) play, in order of channel slot; disabled,
// unused and AdLib channels do not, nor enabled ones on which the song
// plays no note and gives no effect (while another does): every channel costs the card a voice,
// and the card mixes more slowly the more voices it runs.
void plan_channels(const Module& m, const std::vector<int>& orders, ConvertedModule& out, Warnings& warnings) {
  const std::array<bool, CHANNEL_SLOTS> used = slots_with_entries(m, orders);
  bool any_used = false;
  for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
    any_used = any_used || (used[c] && !(m.channel_settings[c] & CHANNEL_DISABLED_BIT) && m.channel_settings[c] <= 15);
  }
  unsigned next_record = 0, enabled = 0;
  for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
    const std::uint8_t setting = m.channel_settings[c];
    ChannelSetting& ch = out.channels[c];
    ch.pan = 7;
    if (setting & CHANNEL_DISABLED_BIT || setting > 15) continue;
    if (any_used && !used[c]) {
      out.silent[c] = true;
      continue;
    }
    if (++enabled > player::MAX_CHANNELS) continue;
    ch.record = static_cast<std::uint8_t>(next_record++);
    if (m.pan_table && ((*m.pan_table)[c] & 0x20)) {
      ch.pan = (*m.pan_table)[c] & 0x0F;
    } else if (m.stereo) {
      ch.pan = setting < 8 ? 3 : 12;
    }
  }
  if (next_record == 0) warnings.problem("channel settings: no enabled sample channel");
  if (enabled > player::MAX_CHANNELS) {
    warnings.problem("channel settings: " + std::to_string(enabled) + " channels, at most 32 play");
  }
  out.channel_count = static_cast<std::uint8_t>(next_record);
}

// S3M order bytes become pattern references and markers; trailing end
// markers fold into the one end marker that closes the list.
std::vector<int> plan_orders(const Module& m, Warnings& warnings) {
  std::vector<int> orders(m.orders.begin(), m.orders.end());
  while (!orders.empty() && orders.back() == ORDER_END) orders.pop_back();
  bool any_pattern = false;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const int o = orders[i];
    // Play goes on at entry 0 after an end marker: one before any pattern leaves nothing to play.
    if (o == ORDER_END && !any_pattern) {
      warnings.problem("order list: entry " + std::to_string(i) + " is the end marker (255), before any pattern");
    }
    if (o == ORDER_END || o == ORDER_SKIP) continue;
    if (static_cast<std::size_t>(o) >= m.patterns.size()) {
      warnings.problem("order list: entry " + std::to_string(i) + " names pattern " + std::to_string(o) +
                       ", but the module has " + std::to_string(m.patterns.size()) + " patterns");
      // Turning the bad reference into a skip keeps the positions of the other entries and lets
      // later code index the pattern list with any value that is not a marker.
      orders[i] = ORDER_SKIP;
      continue;
    }
    any_pattern = true;
  }
  if (!any_pattern) warnings.problem("order list: the module references no pattern");
  orders.push_back(ORDER_END);
  // The limit includes the end marker. Cutting the list drops that marker, so the last kept entry
  // is overwritten with it; the count also has to fit the single byte that serialise writes.
  if (orders.size() > player::MAX_ORDERS) {
    warnings.problem("order list: " + std::to_string(orders.size()) + " entries with the end marker, at most 255");
    orders.resize(player::MAX_ORDERS);
    orders.back() = ORDER_END;
  }
  return orders;
}

// Instruments up to the last one that has a sample or is used by a pattern.
unsigned count_instruments(const Module& m, Warnings& warnings) {
  unsigned count = 0;
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    if (m.instruments[i].type == InstrumentType::sample) count = static_cast<unsigned>(i + 1);
  }
  // Patterns outside the order list are scanned too. A note can name an instrument without a
  // sample, which still needs a record: with samples in 1 to 4 and a note on 7, the count is 7.
  // Numbers beyond the instrument list are ignored, and 0 leaves the maximum as it was.
  for (const Pattern& p : m.patterns) {
    for (const Row& row : p.rows) {
      for (const Cell& cell : row) {
        if (cell.has_note && cell.note != NOTE_CUT && cell.instrument <= m.instruments.size()) {
          count = std::max<unsigned>(count, cell.instrument);
        }
      }
    }
  }
  if (count == 0) warnings.problem("instruments: the module has no sample instrument");
  if (count > player::INSTRUMENT_SLOTS) {
    warnings.problem("instruments: " + std::to_string(count) + " instruments, at most 128");
    count = player::INSTRUMENT_SLOTS;
  }
  return count;
}

std::uint8_t header_value(unsigned value, unsigned fallback, bool valid, const std::string& what,
                          Warnings& warnings) {
  if (valid) return static_cast<std::uint8_t>(value);
  warnings.add("header: " + what + " " + std::to_string(value) + " is not usable; " +
                   std::to_string(fallback) + " taken instead",
               {"the song starts at " + what + " " + std::to_string(fallback) + ", its own " +
                    std::to_string(value) + " being none a player can use",
                "Set the song's " + what + " in your tracker."});
  return static_cast<std::uint8_t>(fallback);
}

std::uint8_t image_flags(const ConvertedModule& cm) {
  std::uint8_t flags = cm.pan_lock ? player::flag::PAN_LOCK : 0;
  if (cm.effect_meaning != EffectMeaning::s3m) flags |= player::flag::MOD_EFFECTS;
  if (cm.effect_meaning == EffectMeaning::xm) flags |= player::flag::XM_EFFECTS;
  if (!cm.auto_vibrato.empty()) flags |= player::flag::AUTO_VIBRATO;
  return flags;
}

std::vector<std::uint8_t> serialise(const ConvertedModule& cm) {
  ByteWriter body;
  body.u8(cm.dram_needed);
  body.u8(cm.channel_count);
  body.u8(static_cast<unsigned>(cm.instruments.size()));
  body.u8(static_cast<unsigned>(cm.orders.size()));
  body.u8(cm.initial_tempo);
  body.u8(cm.initial_speed);
  body.u8(cm.initial_global_volume);
  body.u8(image_flags(cm));
  for (const ChannelSetting& ch : cm.channels) body.u16(ch.pan | (ch.record << 8));
  for (const InstrumentRecord& r : cm.instruments) {
    body.u32(r.sample_offset);
    body.u32(r.rate_constant);
    body.u32(r.sample_start);
    body.u32(r.loop_start);
    body.u32(r.loop_end);
    body.u16(static_cast<unsigned>(r.stored.size()));
    body.u8(r.volume | (r.loop ? player::instrument::LOOP_BIT : 0));
  }
  for (const OrderEntry& o : cm.orders) body.u32(o.value);
  for (const Instrument::AutoVibrato& v : cm.auto_vibrato) {
    body.u8(v.waveform);
    body.u8(v.sweep);
    body.u8(v.depth);
    body.u8(v.rate);
  }
  for (const InstrumentRecord& r : cm.instruments) body.append(r.stored);
  for (const ConvertedPattern& p : cm.patterns) {
    body.u16(static_cast<unsigned>(p.packed.size()));
    body.append(p.packed);
  }
  ByteWriter image_out;
  image_out.text(cm.title, player::prefix::TITLE_BYTES);
  image_out.u32(static_cast<std::uint32_t>(body.size()));
  image_out.append(body.bytes());
  return std::move(image_out.bytes());
}

// The instruments' own vibratos for the image: one entry per record where
// any instrument has one, none otherwise (the image then stays as without them).
std::vector<Instrument::AutoVibrato> auto_vibrato_entries(const Module& m, unsigned instrument_count) {
  std::vector<Instrument::AutoVibrato> out(instrument_count);
  bool any = false;
  for (unsigned i = 0; i < instrument_count && i < m.instruments.size(); ++i) {
    const Instrument::AutoVibrato& v = m.instruments[i].auto_vibrato;
    if (v.depth == 0 || v.rate == 0) continue;
    out[i] = v;
    any = true;
  }
  if (!any) out.clear();
  return out;
}

// The bytes between the instrument records and the samples: order list and auto-vibrato entries.
std::size_t list_bytes(unsigned instrument_count, std::size_t order_count, bool auto_vibrato) {
  return 4 * order_count + (auto_vibrato ? player::auto_vibrato::ENTRY_BYTES * instrument_count : 0);
}

// The image's bytes besides the samples: prefix, header, instrument records,
// order list, auto-vibrato entries and patterns.
std::size_t fixed_image_bytes(unsigned instrument_count, std::size_t order_count, bool auto_vibrato,
                              const std::vector<ConvertedPattern>& patterns) {
  std::size_t bytes = player::MODULE_PREFIX_BYTES + player::body::INSTRUMENTS +
                      player::instrument::RECORD_BYTES * instrument_count +
                      list_bytes(instrument_count, order_count, auto_vibrato);
  for (const ConvertedPattern& p : patterns) bytes += 2 + p.packed.size();
  return bytes;
}

// The patterns the order list plays, converted once each in order of first
// reference; an entry that plays its pattern in another state gets that
// pattern's version for it, as long as the pattern area and the room (with
// every sample at its own rate) still hold it; else it plays the first one.
struct PatternLayout {
  std::vector<ConvertedPattern> patterns;
  std::size_t pattern_bytes = 0;
  std::vector<int> first_version;  // per S3M pattern: its first version, -1 where not played
  std::vector<int> entry_version;  // per order entry: its own version, -1 for the first
  PatternUsage usage;
  WarningTally tally;               // the walk's warnings and the patterns'
};

PatternLayout lay_patterns(const Module& m, const std::vector<int>& orders, const TrackerMeaning& meaning,
                           const PatternLimits& limits, unsigned channel_count, std::size_t room,
                           WarningTally walk_tally, Warnings& warnings) {
  PatternLayout out;
  out.tally = std::move(walk_tally);
  out.usage.warnings = &warnings;
  out.first_version.assign(m.patterns.size(), -1);
  for (int o : orders) {
    if (o == ORDER_END || o == ORDER_SKIP || out.first_version[static_cast<std::size_t>(o)] >= 0) continue;
    out.first_version[static_cast<std::size_t>(o)] = static_cast<int>(out.patterns.size());
    ConvertedPattern p;
    p.index = static_cast<unsigned>(o);
    p.packed = convert_pattern(meaning.patterns[static_cast<std::size_t>(o)], p.index, limits, out.tally, out.usage);
    out.pattern_bytes += p.packed.size();
    out.patterns.push_back(std::move(p));
  }
  out.entry_version.assign(orders.size(), -1);
  std::size_t bytes = fixed_image_bytes(limits.instrument_count, orders.size(), limits.auto_vibrato, out.patterns);
  Warnings quiet;
  quiet.collect_problems = true;
  for (const InstrumentRecord& r : make_instrument_records(m, limits.instrument_count, channel_count, {}, quiet)) {
    bytes += r.stored.size();
  }
  WarningTally again;  // its rows' warnings were given for the first version
  PatternUsage again_usage;
  again_usage.warnings = &quiet;
  for (const Replay& replay : meaning.replays) {
    const int o = orders[replay.position];
    const Place where{.order = static_cast<int>(replay.position), .pattern = o};
    std::vector<std::uint8_t> packed = convert_pattern(replay.pattern, static_cast<unsigned>(o), limits, again, again_usage);
    int same = -1;
    for (std::size_t k = 0; k < out.patterns.size(); ++k) {
      if (out.patterns[k].index == static_cast<unsigned>(o) && out.patterns[k].packed == packed) same = int(k);
    }
    if (same < 0 && (out.pattern_bytes + packed.size() > player::PATTERN_AREA_BYTES ||
                     bytes + 2 + packed.size() > room)) {
      out.tally.add("pattern played again after other rows, where the tracker's memories or instruments differ: "
                    "played as the first time (no room for another version)",
                    where,
                    {"a pattern played again can sound as it did the first time where the tracker's effect "
                     "memories differ (an effect with 00 recalls the value of that first play)",
                     "Give those effects their values instead of 00, or make the song smaller so that there "
                     "is room for a second version."});
      continue;
    }
    if (same < 0) {
      out.tally.add("pattern played again after other rows, where the tracker's memories or instruments differ: "
                    "stored again for that play",
                    where);
      same = static_cast<int>(out.patterns.size());
      ConvertedPattern p;
      p.index = static_cast<unsigned>(o);
      p.packed = std::move(packed);
      out.pattern_bytes += p.packed.size();
      bytes += 2 + p.packed.size();
      out.patterns.push_back(std::move(p));
    }
    out.entry_version[replay.position] = same;
  }
  return out;
}

// Instrument records, each sample at the least multiple of its rate (up to
// MAX_RESAMPLE_FACTOR) that plays its notes within the tolerance, as far as
// the card's memory and the room for the image allow: while they do not,
// the sample whose multiple costs the most bytes steps down.
// No sample goes above its `ceiling` (empty: none), nor so high that its
// largest O no longer fits O's byte. A module's tighter tolerance holds
// only where every sample fits at the multiple it asks for.
std::vector<InstrumentRecord> place_instruments(const Module& m, unsigned count, unsigned channels,
                                                const std::vector<NoteSet>& notes,
                                                std::span<const std::uint8_t> largest_offset,
                                                std::span<const unsigned> ceiling, std::size_t fixed_bytes,
                                                std::size_t room, std::vector<PitchPlan>& pitch, Warnings& warnings) {
  std::vector<unsigned> factors(count, 1);
  const std::vector<InstrumentRecord> base = make_instrument_records(m, count, channels, factors, warnings);
  double tolerance = std::min(m.pitch_tolerance_cents, PITCH_TOLERANCE_CENTS);
  const auto choose_factors = [&] {
    pitch.assign(count, PitchPlan{});
    for (unsigned i = 0; i < count; ++i) {
      const InstrumentRecord& r = base[i];
      if (r.stored.empty()) continue;
      unsigned most = MAX_RESAMPLE_FACTOR;
      while (most > 1 && (r.end_offset * most + 1 > player::MAX_SAMPLE_LENGTH ||
                          card::beyond_frequency_control(std::uint64_t{r.c2spd} * most, channels))) {
        --most;
      }
      if (i < ceiling.size()) most = std::min(most, ceiling[i]);
      if (largest_offset[i] > 0) most = std::clamp(0xFFu / largest_offset[i], 1u, most);
      pitch[i] = choose_factor(r.c2spd, channels, notes[i], most, tolerance);
      factors[i] = pitch[i].factor;
    }
  };
  choose_factors();
  std::vector<InstrumentRecord> records;
  for (;;) {
    Warnings again;  // the same warnings and problems as for the base records
    again.collect_problems = true;
    const bool resampled = std::any_of(factors.begin(), factors.end(), [](unsigned f) { return f > 1; });
    records = resampled ? make_instrument_records(m, count, channels, factors, again) : base;
    std::vector<std::uint32_t> sizes;
    std::size_t bytes = fixed_bytes;
    for (const InstrumentRecord& r : records) {
      if (!r.stored.empty()) sizes.push_back(static_cast<std::uint32_t>(r.stored.size()));
      bytes += r.stored.size();
    }
    if (bytes <= room && card::place_samples(sizes).addresses.size() == sizes.size()) break;
    if (tolerance < PITCH_TOLERANCE_CENTS) {
      tolerance = PITCH_TOLERANCE_CENTS;
      choose_factors();
      continue;
    }
    std::size_t costliest = count;
    std::size_t cost = 0;
    for (unsigned i = 0; i < count; ++i) {
      const std::size_t extra = (factors[i] - 1) * base[i].stored.size();
      if (extra > cost) {
        cost = extra;
        costliest = i;
      }
    }
    if (costliest == count) break;  // at their own rates: the checks that follow refuse it
    pitch[costliest] = choose_factor(base[costliest].c2spd, channels, notes[costliest], factors[costliest] - 1);
    factors[costliest] = pitch[costliest].factor;
  }
  for (unsigned i = 0; i < count; ++i) {
    InstrumentRecord& r = records[i];
    if (pitch[i].worst_note >= 0 && std::fabs(pitch[i].worst_cents) > tolerance) {
      const unsigned factor = pitch[i].factor;
      pitch[i] = tune_dividend(r.c2spd, channels, notes[i], r.rate_constant, r.rate_constant);
      pitch[i].factor = factor;
    }
    r.worst_cents = pitch[i].worst_cents;
    r.worst_note = pitch[i].worst_note;
    if (pitch[i].worst_note >= 0 && std::fabs(pitch[i].worst_cents) > PITCH_TOLERANCE_CENTS) {
      warnings.add("instrument " + std::to_string(i + 1) + ": the card plays its notes up to " +
                   cents_text(pitch[i].worst_cents) + " off (" + note_name(pitch[i].worst_note) + ", C2Spd " +
                   std::to_string(base[i].c2spd) + ")" +
                       (r.resample_factor > 1 ? " even at " + std::to_string(r.resample_factor) + " times its rate" : ""),
                   {instrument_label(i + 1, m.instruments[i].name) + " plays up to " +
                        cents_text(pitch[i].worst_cents) + " out of tune (" + note_name(pitch[i].worst_note) + ")",
                    r.resample_factor > 1
                        ? "Resample it in your tracker to a higher rate (C2Spd " +
                              std::to_string(base[i].c2spd * (r.resample_factor + 1)) + " or more)."
                        : "Resample it in your tracker to twice its rate or more (C2Spd " +
                              std::to_string(2 * base[i].c2spd) +
                              "), or leave the converter room to do it (fewer or shorter samples)."});
    }
  }
  return records;
}

}  // namespace

ConvertedModule convert_module(const Module& m, Warnings& warnings, const ConvertOptions& options) {
  ConvertedModule cm;
  cm.title = m.title.substr(0, std::min<std::size_t>(m.title.size(), player::prefix::TITLE_BYTES));
  cm.initial_tempo = header_value(m.initial_tempo, 125, m.initial_tempo >= 0x20, "initial tempo", warnings);
  cm.initial_speed = header_value(m.initial_speed, 6, m.initial_speed != 0 && m.initial_speed != 255,
                                  "initial speed", warnings);
  cm.initial_global_volume = m.global_volume;
  cm.effect_meaning = m.effect_meaning;
  if (m.global_volume > player::MAX_VOLUME) {
    warnings.add("header: global volume " + std::to_string(m.global_volume) + " clamped to 64");
    cm.initial_global_volume = player::MAX_VOLUME;
  }

  const std::vector<int> orders = plan_orders(m, warnings);
  plan_channels(m, orders, cm, warnings);
  const unsigned instrument_count = count_instruments(m, warnings);

  PatternLimits limits;
  for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) limits.played[c] = cm.channels[c].record != player::NOT_PLAYED;
  limits.silent = cm.silent;
  limits.instrument_count = instrument_count;
  limits.order_count = static_cast<unsigned>(orders.size());
  cm.auto_vibrato = auto_vibrato_entries(m, instrument_count);
  limits.auto_vibrato = !cm.auto_vibrato.empty();
  limits.first_order.assign(m.patterns.size(), -1);
  for (std::size_t i = orders.size(); i-- > 0;) {
    if (orders[i] != ORDER_END && orders[i] != ORDER_SKIP) limits.first_order[static_cast<std::size_t>(orders[i])] = int(i);
  }

  // O depends on the multiple of its rate a sample is stored at, and that
  // on the room the patterns leave: where a song gives O to such a sample,
  // the song is walked again with the multiples found, each of them at most
  // what it was, until they stay as they are.
  auto walk = [&](std::span<const unsigned> factors) {
    WarningTally tally;
    TrackerMeaning meaning = carry_tracker_meaning(m, orders, limits.played, instrument_count, factors, tally);
    return std::pair{std::move(meaning), std::move(tally)};
  };
  auto [meaning, walk_tally] = walk({});
  std::vector<NoteSet> notes = notes_by_instrument(m, orders, limits.played, instrument_count);
  for (unsigned i = 0; i < instrument_count; ++i) notes[i] |= meaning.slide_notes[i];  // where slides take them
  PatternLayout layout =
      lay_patterns(m, orders, meaning, limits, cm.channel_count, options.image_room, std::move(walk_tally), warnings);
  std::vector<unsigned> factors;  // those the last walk scaled O by (empty: 1 each)
  const bool offsets = std::any_of(meaning.largest_offset.begin(), meaning.largest_offset.end(),
                                   [](std::uint8_t v) { return v > 0; });
  std::vector<PitchPlan> pitch;
  while (offsets) {
    Warnings scratch;  // given once, by the placement that is kept
    scratch.collect_problems = true;
    const std::vector<InstrumentRecord> trial = place_instruments(
        m, instrument_count, cm.channel_count, notes, meaning.largest_offset, factors,
        fixed_image_bytes(instrument_count, orders.size(), limits.auto_vibrato, layout.patterns), options.image_room,
        pitch, scratch);
    std::vector<unsigned> found;
    bool moved = false;  // a sample given O is stored at another multiple than the walk scaled it by
    for (unsigned i = 0; i < instrument_count; ++i) {
      found.push_back(trial[i].resample_factor);
      moved = moved || (meaning.largest_offset[i] > 0 && found[i] != (factors.empty() ? 1 : factors[i]));
    }
    if (!moved) break;
    factors = std::move(found);
    auto [again, again_tally] = walk(factors);
    meaning = std::move(again);
    layout = lay_patterns(m, orders, meaning, limits, cm.channel_count, options.image_room, std::move(again_tally),
                          warnings);
  }
  for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
    if (cm.channels[c].record != player::NOT_PLAYED) cm.slides_inexact[c] = meaning.slides_inexact[c];
  }
  PatternUsage& usage = layout.usage;
  cm.patterns = std::move(layout.patterns);
  cm.pattern_bytes = layout.pattern_bytes;
  const std::vector<int>& converted_index = layout.first_version;
  const std::vector<int>& entry_index = layout.entry_version;
  WarningTally& tally = layout.tally;
  tally.flush(warnings);
  usage.problems.flush_problems(warnings);
  if (usage.notes == 0) warnings.problem("patterns: no playable note is left in the patterns the order list plays");
  cm.effects_used = usage.effects;
  cm.design_differences = design_differences(m, orders, cm.channel_count);
  cm.note_cut_used = usage.note_cut;
  if (usage.note_cut && instrument_count > MAX_INSTRUMENTS_WITH_NOTE_CUT) {
    warnings.problem("instruments: " + std::to_string(instrument_count) +
                     " instruments and note cut is used; note cut needs at most 99 (it plays instrument 100)");
  }
  if (cm.pattern_bytes > player::PATTERN_AREA_BYTES) {
    warnings.problem("patterns: the distinct patterns take " + std::to_string(cm.pattern_bytes) +
                     " bytes packed; the player's pattern area holds 65,536");
  }

  const std::size_t fixed_bytes = fixed_image_bytes(instrument_count, orders.size(), limits.auto_vibrato, cm.patterns);
  cm.instruments = place_instruments(m, instrument_count, cm.channel_count, notes, meaning.largest_offset, factors,
                                     fixed_bytes, options.image_room, pitch, warnings);
  std::vector<std::uint32_t> sizes;
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < cm.instruments.size(); ++i) {
    if (cm.instruments[i].stored.empty()) continue;
    sizes.push_back(static_cast<std::uint32_t>(cm.instruments[i].stored.size()));
    placed.push_back(i);
  }
  const card::Placement placement = card::place_samples(sizes);
  if (placement.addresses.size() != sizes.size()) {
    warnings.problem("samples: they do not fit into the card's 1 MB without crossing a 256 KB boundary" +
                     options.card_detail);
  }
  for (std::size_t k = 0; k < placement.addresses.size(); ++k) {
    locate_record(cm.instruments[placed[k]], placement.addresses[k]);
  }
  cm.dram_needed = static_cast<std::uint8_t>(std::max(1u, placement.banks));

  // Body layout: header, records, order list, samples, patterns.
  std::uint32_t offset = static_cast<std::uint32_t>(player::body::INSTRUMENTS + player::instrument::RECORD_BYTES * instrument_count +
                                                    list_bytes(instrument_count, orders.size(), limits.auto_vibrato));
  for (InstrumentRecord& r : cm.instruments) {
    r.sample_offset = offset;
    offset += static_cast<std::uint32_t>(r.stored.size());
  }
  for (ConvertedPattern& p : cm.patterns) {
    p.offset = offset;
    offset += static_cast<std::uint32_t>(2 + p.packed.size());
  }
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const int o = orders[i];
    OrderEntry e;
    if (o == ORDER_END) {
      e.value = player::ORDER_END;
    } else if (o == ORDER_SKIP) {
      e.value = player::ORDER_SKIP;
    } else {
      e.pattern = o;
      const int k = entry_index[i] >= 0 ? entry_index[i] : converted_index[static_cast<std::size_t>(o)];
      e.value = cm.patterns[static_cast<std::size_t>(k)].offset;
    }
    cm.orders.push_back(e);
  }
  cm.image = serialise(cm);
  if (cm.image.size() > options.image_room) {
    warnings.problem("image: " + std::to_string(cm.image.size()) + " bytes, but there is room for " +
                     std::to_string(options.image_room) + options.room_detail);
  }
  return cm;
}

}  // namespace s3m
