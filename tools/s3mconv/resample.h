// Low-rate samples stored at an integer multiple of their rate: the card's
// frequency control is an integer quotient, so a sample whose notes give a
// small quotient plays them flat; the same sample at k times the rate (C2Spd
// times k) plays at the same pitch with a quotient k times larger.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "s3m_model.h"

namespace s3m {

inline constexpr double PITCH_TOLERANCE_CENTS = 5.0;
inline constexpr unsigned MAX_RESAMPLE_FACTOR = 16;

using NoteSet = std::bitset<96>;  // PeriodTable note indices, octave x 12 + semitone

// Notes each instrument plays, in the patterns of the order list: a note
// without an instrument plays the channel's last one (in order-list order).
std::vector<NoteSet> notes_by_instrument(const Module& module, const std::vector<int>& orders,
                                         const std::array<bool, CHANNEL_SLOTS>& played, unsigned instrument_count);

struct PitchPlan {
  unsigned factor = 1;
  double worst_cents = 0;  // the error of largest size over the notes, signed
  int worst_note = -1;     // its note index; -1 when the instrument plays no note
};

// The error of the notes when the sample is stored at `factor` times its rate.
PitchPlan pitch_at(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, unsigned factor);

// The smallest factor up to max_factor that brings every note within the
// tolerance; failing that, the one with the least error.
PitchPlan choose_factor(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, unsigned max_factor,
                        double tolerance = PITCH_TOLERANCE_CENTS);

// For notes that stay out of tune at the stored rate: the quotient
// truncates, so the rounded dividend plays every note flat; a larger one
// spreads the error to both sides. Returns the dividend (from `rounded` up
// to 100 cents above, within the card's frequency control) whose worst note
// is least far off, with that error.
PitchPlan tune_dividend(std::uint32_t c2spd, unsigned channels, const NoteSet& notes, std::uint32_t rounded,
                        std::uint32_t& dividend);

// The samples at `factor` times the rate, linearly interpolated as the card
// plays them; `next` is the value after the last one (where a loop resumes,
// or silence).
std::vector<std::uint8_t> upsample(std::span<const std::uint8_t> samples, std::uint8_t next, unsigned factor);

// "A-1" for note index 21; "-38.6 cents", "silent" for -infinity.
std::string note_name(int note);
std::string cents_text(double cents);

}  // namespace s3m
