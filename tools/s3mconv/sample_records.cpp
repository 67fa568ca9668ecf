/*
 * Turns a module's instruments into records whose sample bytes are trimmed, upsampled and
 * delta-coded for the card. Each instrument first gets a loop plan, then passes the length and
 * frequency checks; one that has no sample data or fails a check becomes a silent record instead
 * of being dropped. Offsets are kept relative to the sample's start, because its place in card
 * memory is not known yet. Once an address has been chosen, locate_record turns those offsets into
 * voice addresses.
 */
#include "sample_records.h"

#include <algorithm>
#include <string>

#include "card_memory.h"
#include "resample.h"
#include "player/module_format.h"

namespace s3m {
namespace {

constexpr std::uint32_t REST_AREA = 32;
constexpr std::uint8_t SILENCE = 0x80;  // unsigned 8-bit zero level
constexpr std::uint32_t DEFAULT_C2SPD = 8363;

// Loop length on the card is end - start, so the loop's end is placed at the
// loop's exclusive end and its start at the loop's first byte.
struct LoopPlan {
  bool loop = false;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;  // exclusive; also the count of bytes played
};

LoopPlan plan_loop(const Instrument& ins, const std::string& what, Warnings& warnings) {
  LoopPlan plan;
  const auto length = static_cast<std::uint32_t>(ins.data.size());
  plan.end = length;
  if (!ins.loop) return plan;
  std::uint32_t end = ins.loop_end;
  if (end > length) {
    warnings.add(what + ": loop end " + std::to_string(end) + " past the sample's " + std::to_string(length) +
                 " bytes; loop ends at the sample's end");
    end = length;
  }
  // Tested after clamping, so a loop lying wholly past the data counts as empty too: with 100
  // bytes and loop 120..150, end becomes 100, 120 >= 100 holds, and all 100 bytes play once.
  if (ins.loop_begin >= end) {
    warnings.add(what + ": loop " + std::to_string(ins.loop_begin) + ".." + std::to_string(ins.loop_end) +
                 " is empty; the sample plays once");
    return plan;
  }
  plan.loop = true;
  plan.begin = ins.loop_begin;
  plan.end = end;
  return plan;
}

}  // namespace

// Each output byte is the difference from the previous sample, modulo 256, starting from 0: 80 82
// 7F (hex) becomes 80 02 FD. A running 8-bit sum restores the input.
std::vector<std::uint8_t> delta_code(const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> out(samples.size());
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(samples[i] - previous);
    previous = samples[i];
  }
  return out;
}

// Every path pushes exactly one record, so record i always belongs to instrument i. The count must
// not exceed the number of instruments in the module.
std::vector<InstrumentRecord> make_instrument_records(const Module& m, unsigned count, unsigned channel_count,
                                                      std::span<const unsigned> factors, Warnings& warnings) {
  std::vector<InstrumentRecord> records;
  for (unsigned i = 0; i < count; ++i) {
    const Instrument& ins = m.instruments[i];
    const std::string what = "instrument " + std::to_string(i + 1);
    InstrumentRecord r;
    r.name = ins.name;
    r.volume = static_cast<std::uint8_t>(std::min<unsigned>(ins.volume, player::MAX_VOLUME));
    if (ins.volume > player::MAX_VOLUME) {
      warnings.add(what + ": default volume " + std::to_string(ins.volume) + " clamped to 64");
    }
    // No stored bytes: the player's silent default addresses (rest area).
    auto silent = [&] {
      r.stored.clear();
      r.dram_address = REST_AREA;
      r.sample_start = r.loop_start = card::voice_address(REST_AREA);
      r.loop_end = card::voice_address(REST_AREA, 15) | 0x1F;
      // This moves r away, so each caller must continue with the next instrument straight
      // afterwards.
      records.push_back(std::move(r));
    };
    if (ins.type != InstrumentType::sample || ins.data.empty()) {
      silent();
      continue;
    }
    const LoopPlan loop = plan_loop(ins, what, warnings);
    if (loop.end + 1u > player::MAX_SAMPLE_LENGTH) {
      warnings.problem(what + ": " + std::to_string(loop.end) +
                       " sample bytes to play; the format stores at most 65,534 plus one guard byte");
      silent();
      continue;
    }
    const unsigned factor = i < factors.size() ? factors[i] : 1;
    // The byte heard after the last one played: the loop's first byte, or silence for a one-shot.
    // It serves both as upsample's right-hand neighbour and as the stored guard byte.
    const std::uint8_t next = loop.loop ? ins.data[loop.begin] : SILENCE;
    std::vector<std::uint8_t> card =
        upsample(std::span<const std::uint8_t>(ins.data).first(loop.end), next, factor);
    if (card.size() + 1u > player::MAX_SAMPLE_LENGTH) {
      warnings.problem(what + ": " + std::to_string(card.size()) + " sample bytes at " + std::to_string(factor) +
                       " times the rate; the format stores at most 65,534 plus one guard byte");
      silent();
      continue;
    }
    card.push_back(next);
    r.stored = delta_code(card);
    r.loop = loop.loop;
    r.resample_factor = factor;
    std::uint32_t c2spd = ins.c2spd;
    if (c2spd == 0) {
      warnings.add(what + ": C2Spd 0; 8363 taken instead",
                   {instrument_label(i + 1, ins.name) + " has no tuning (C2Spd 0): it plays at 8363, the usual one",
                    "Set its C2Spd in your tracker."});
      c2spd = DEFAULT_C2SPD;
    }
    // Multiplied in 64 bits so that the product cannot wrap before the frequency check; it is
    // narrowed only after passing.
    const std::uint64_t scaled = std::uint64_t{c2spd} * factor;
    if (card::beyond_frequency_control(scaled, channel_count)) {
      warnings.problem(what + ": C2Spd " + std::to_string(scaled) +
                       " is too high: its highest notes exceed the card's frequency control");
      silent();
      continue;
    }
    r.c2spd = static_cast<std::uint32_t>(scaled);
    r.rate_constant = card::rate_constant(r.c2spd, channel_count);
    // Offsets scale with the resampling: loop 20..60 at factor 2 gives 40 and 120, so end_offset
    // indexes the guard byte.
    r.loop_offset = loop.loop ? loop.begin * factor : 0;
    r.end_offset = loop.end * factor;
    records.push_back(std::move(r));
  }
  return records;
}

// Overwrites all four addresses, including the rest-area ones a silent record carries.
void locate_record(InstrumentRecord& r, std::uint32_t address) {
  r.dram_address = address;
  r.sample_start = card::voice_address(address);
  r.loop_start = card::voice_address(address + r.loop_offset);
  r.loop_end = card::voice_address(address + r.end_offset);
}

}  // namespace s3m
