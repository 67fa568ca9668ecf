/*
 * Gathers the notes that instruments play, measures how far off pitch they come out, and searches
 * for a storage rate or dividend with less error. The searches all rest on worst_at, which reduces
 * a note set to its largest error for one dividend. choose_factor raises the rate through
 * pitch_at, while tune_dividend keeps the rate and moves the dividend. upsample makes the samples
 * for a chosen factor, and the last functions put results into words.
 */
#include "resample.h"

#include <cmath>
#include <cstdio>

#include "card_memory.h"

namespace s3m {

std::vector<NoteSet> notes_by_instrument(const Module& m, const std::vector<int>& orders,
                                         const std::array<bool, CHANNEL_SLOTS>& played, unsigned count) {
  std::vector<NoteSet> notes(count);
  // Kept across patterns, since a channel's instrument carries over; 0 means none named so far.
  // End markers are skipped like skip markers, so patterns listed after one count too.
  std::array<unsigned, CHANNEL_SLOTS> last{};
  for (int o : orders) {
    if (o == ORDER_END || o == ORDER_SKIP) continue;
    for (const Row& row : m.patterns[static_cast<std::size_t>(o)].rows) {
      for (std::size_t c = 0; c < CHANNEL_SLOTS; ++c) {
        const Cell& cell = row[c];
        if (!played[c] || !cell.has_note || cell.note == NOTE_CUT) continue;
        // Done before the note is checked: an entry with an instrument but no playable note still
        // sets it for later notes.
        if (cell.instrument != 0) last[c] = cell.instrument;
        const unsigned octave = cell.note >> 4, semitone = cell.note & 0xF;
        if (cell.note == NOTE_NONE || octave > 7 || semitone > 11 || last[c] == 0 || last[c] > count) continue;
        notes[last[c] - 1].set(octave * 12 + semitone);
      }
    }
  }
  return notes;
}

namespace {

PitchPlan worst_at(std::uint32_t dividend, std::uint32_t c2spd, unsigned channels, const NoteSet& notes) {
  PitchPlan plan;
  for (unsigned n = 0; n < notes.size(); ++n) {
    if (!notes[n]) continue;
    const double cents = card::pitch_error_cents(dividend, c2spd, channels, n);
    // A silent note has infinite error, so nothing can displace it. With no notes the plan stays
    // at 0 cents and note -1.
    if (plan.worst_note < 0 || std::fabs(cents) > std::fabs(plan.worst_cents)) {
      plan.worst_cents = cents;
      plan.worst_note = static_cast<int>(n);
    }
  }
  return plan;
}

}  // namespace

PitchPlan pitch_at(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, unsigned factor) {
  PitchPlan plan = worst_at(card::rate_constant(c2spd * factor, channels), c2spd * factor, channels, notes);
  plan.factor = factor;
  return plan;
}

PitchPlan choose_factor(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, unsigned max_factor,
                        double tolerance) {
  PitchPlan best = pitch_at(c2spd, channels, notes, 1);
  // Ends at the first factor within tolerance. The strict comparison below keeps the smaller
  // factor on a tie.
  for (unsigned k = 2; k <= max_factor && std::fabs(best.worst_cents) > tolerance; ++k) {
    const PitchPlan p = pitch_at(c2spd, channels, notes, k);
    if (std::fabs(p.worst_cents) < std::fabs(best.worst_cents)) best = p;
  }
  return best;
}

PitchPlan tune_dividend(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, std::uint32_t rounded,
                        std::uint32_t& dividend) {
  dividend = rounded;
  PitchPlan best = worst_at(rounded, c2spd, channels, notes);
  const double top = std::min(rounded * std::pow(2.0, 100.0 / 1200.0),
                              double(card::MAX_FREQUENCY_CONTROL) * card::MIN_PERIOD);
  // The worst error changes only where a note's (even) quotient steps up.
  for (unsigned n = 0; n < notes.size(); ++n) {
    if (!notes[n]) continue;
    const std::uint32_t p = card::period(n);
    // Starts at the next even quotient above the present one: 7 and 6 both give 8, and 8 gives 10.
    // q * p is the least dividend that reaches it. Comparing in double keeps the product from
    // wrapping before the bound is tested.
    for (std::uint32_t q = (rounded / p + 2) & ~1u; double(q) * p <= top; q += 2) {
      const PitchPlan plan = worst_at(q * p, c2spd, channels, notes);
      if (std::fabs(plan.worst_cents) < std::fabs(best.worst_cents)) {
        best = plan;
        dividend = q * p;
      }
    }
  }
  return best;
}

std::vector<std::uint8_t> upsample(std::span<const std::uint8_t> samples, std::uint8_t next, unsigned factor) {
  std::vector<std::uint8_t> out;
  out.reserve(samples.size() * factor);
  const int k = static_cast<int>(factor);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const int a = samples[i];
    const int b = i + 1 < samples.size() ? samples[i + 1] : next;
    // With a = 100, b = 200 and k = 4 this gives 100, 125, 150, 175; k / 2 rounds to nearest.
    for (int j = 0; j < k; ++j) out.push_back(static_cast<std::uint8_t>((a * (k - j) + b * j + k / 2) / k));
  }
  return out;
}

std::string note_name(int note) {
  static constexpr const char* NAMES[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  // The note must not be negative, so a plan's worst_note of -1 has to be caught before this call.
  return NAMES[note % 12] + std::to_string(note / 12);
}

std::string cents_text(double cents) {
  if (std::isinf(cents)) return "silent (frequency control 0)";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f cents", cents);
  return text;
}

}  // namespace s3m
