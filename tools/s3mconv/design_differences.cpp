/*
 * Builds the lines that say what the image will play differently by design, as plain text in a
 * fixed order: volume, pan, arpeggio, tempo, mixing rate, 16-bit samples. One pass over the
 * ordered patterns gathers the tempos and any arpeggio; the other lines depend on module flags,
 * the instruments or the channel count. The pan and tempo lines are given for every module.
 */
#include "design_differences.h"

#include <cstdio>
#include <set>

#include "card_memory.h"
#include "hardware/pit.h"

namespace s3m {
namespace {

constexpr unsigned CMD_J = 10, CMD_T = 20;
constexpr unsigned MIN_TEMPO = 0x20;  // T below 20h is dropped
// The player's clock: 32 timer interrupts to a tracker tick, each of
// (input clock x 5 / 64) / tempo whole counts. Trackers: 2.5 / tempo s.
constexpr unsigned INTERRUPTS_PER_TICK = 32;
constexpr std::uint32_t TIMER_DIVIDEND = hardware::PIT_INPUT_CLOCK_HZ * 5 / 64;

std::string tempo_text(unsigned tempo) {
  // The division is done in whole numbers before the cast because the timer can only count whole
  // steps; dividing as double would hide the very error reported. With an input clock of 1193182
  // Hz the dividend is 93217, and tempo 125 gives 745 counts, so it reads "125 at 125.12 (+0.10
  // %)". The tempo must not be zero, which the caller's MIN_TEMPO filter ensures.
  const double tick = INTERRUPTS_PER_TICK * static_cast<double>(TIMER_DIVIDEND / tempo) / hardware::PIT_INPUT_CLOCK_HZ;
  const double played = 2.5 / tick;
  char text[64];
  std::snprintf(text, sizeof text, "%u at %.2f (%+.2f %%)", tempo, played, 100 * (played / tempo - 1));
  return text;
}

}  // namespace

std::vector<std::string> design_differences(const Module& m, const std::vector<int>& orders,
                                             unsigned channel_count) {
  std::vector<std::string> out;
  if (!m.card_levels) {
    out.push_back("volume: the player's volume table has its own curve: quieter notes sound louder than in the "
                  "tracker (measured against the reference player: volume 32 +0.8 dB, 16 +1.8 dB, 4 +3.1 dB, "
                  "2 +4 dB), volume 1 is silent");
  }
  out.push_back("pan: the card has 16 pan positions: header pans 0..15 play as they are, X00..X80 at the nearest "
                "of them; its balance law keeps the near side at full level, so a channel panned to a side plays "
                "5.7 dB below a centred one in the sum of both sides, where the tracker's sum is the same at "
                "every pan (measured against the reference player)");
  // Starting with the initial tempo, or 125 if that is below 20h, keeps the set from being empty.
  // It also sorts the tempos and drops repeats.
  std::set<unsigned> tempos{m.initial_tempo >= MIN_TEMPO ? m.initial_tempo : 125u};
  bool arpeggio = false;
  for (int o : orders) {
    // Markers are not pattern indices and must be skipped before the lookup below. Patterns that
    // no order names are not looked at.
    if (o == ORDER_END || o == ORDER_SKIP) continue;
    for (const Row& row : m.patterns[static_cast<std::size_t>(o)].rows) {
      for (const Cell& c : row) {
        if (c.has_effect && c.command == CMD_T && c.info >= MIN_TEMPO) tempos.insert(c.info);
        arpeggio = arpeggio || (c.has_effect && c.command == CMD_J);
      }
    }
  }
  if (arpeggio && m.effect_meaning == EffectMeaning::s3m) {
    out.push_back("arpeggio: J plays the note + x on the row's first tick, where the tracker plays the note "
                  "itself: the same three pitches a tick early (measured against the reference player)");
  }
  std::string tempo = "tempo: the timer's whole counts play tempo";
  // The smallest tempo follows a space, the later ones a comma.
  for (unsigned t : tempos) tempo += (t == *tempos.begin() ? " " : ", ") + tempo_text(t);
  out.push_back(tempo);
  if (channel_count > card::MIN_VOICES) {
    const std::uint32_t rate = card::mixing_rate_hz(channel_count);
    // Half the mixing rate is the highest frequency that samples at that rate can carry.
    out.push_back("mixing: the card runs a voice for each of the " + std::to_string(channel_count) +
                  " channels and mixes them at " + std::to_string(rate) + " Hz, not 44100 (14 voices or fewer): " +
                  "nothing above " + std::to_string(rate / 2) + " Hz, samples read between their points at that rate");
  }
  std::string wide;
  for (std::size_t i = 0; i < m.instruments.size(); ++i) {
    // Instruments are numbered from 1 here, as a tracker shows them, so index 0 is reported as 1.
    if (m.instruments[i].sixteen_bit) wide += (wide.empty() ? " " : ", ") + std::to_string(i + 1);
  }
  if (!wide.empty()) out.push_back("16-bit samples stored as 8-bit (the card's 8-bit voices): instruments" + wide);
  return out;
}

}  // namespace s3m
