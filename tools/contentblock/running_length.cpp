/*
 * Converts between a release's length in seconds and the timer interrupts its settings store.
 * set_running_length walks the module for its tracker ticks and last tempo and turns them into
 * end_tick and fade_out_ticks; running_seconds goes the other way, searching for the time that
 * gives end_tick. Both carry on at the last tempo where the end lies beyond the song's own, so the
 * two must change together.
 */
#include "running_length.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "song_length.h"

namespace contentblock {

namespace {

constexpr double INTERRUPTS_PER_TRACKER_TICK = 32;
// At tempo 128 that is 51.2 tracker ticks, or 1,638.4 interrupts, a second.
constexpr double TRACKER_TICKS_PER_SECOND_PER_TEMPO = 1 / 2.5;  // a tracker tick lasts 2.5 / tempo s
constexpr std::uint32_t OUR_END_TICK = 0xCA80;

std::uint32_t interrupts(double tracker_ticks) {
  const double n = tracker_ticks * INTERRUPTS_PER_TRACKER_TICK;
  // Rounds to the nearest and caps below the 32-bit limit, as converting a double too large for
  // the type would be undefined.
  return n >= 4e9 ? 4'000'000'000u : static_cast<std::uint32_t>(n + 0.5);
}

}  // namespace

std::optional<double> seconds_in(const std::string& text) {
  std::size_t used = 0;
  double seconds = 0;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // For "12s" stod stops after 2 of 3 characters, so the text is refused as a whole.
  if (used == 0 || used != text.size()) return std::nullopt;
  return seconds;
}

void set_running_length(intro::block::Settings& settings, std::span<const std::uint8_t> module,
                        intro::block::LengthKind kind, double seconds) {
  using intro::block::LengthKind;
  settings.length_kind = kind;
  if (kind == LengthKind::intro) {
    settings.end_tick = OUR_END_TICK;
    settings.fade_out_ticks = 0;
    return;
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (kind == LengthKind::seconds && !(seconds > 0 && seconds <= MAX_SONG_SECONDS)) {
    throw std::invalid_argument("a running length of " + std::to_string(seconds) + " s; it may be 0 to 600");
  }
  const double wanted = kind == LengthKind::song ? MAX_SONG_SECONDS : seconds;
  const s3m::SongTiming walked = s3m::song_timing(module, wanted);
  double ticks = static_cast<double>(walked.tracker_ticks);
  // Past the song's end it starts over: the rest at the tempo it ended with.
  if (kind == LengthKind::seconds && walked.seconds < wanted) {
    ticks += (wanted - walked.seconds) * walked.tempo * TRACKER_TICKS_PER_SECOND_PER_TEMPO;
  }
  settings.end_tick = std::max<std::uint32_t>(1, interrupts(ticks));
  settings.fade_out_ticks = interrupts(FADE_OUT_SECONDS * walked.tempo * TRACKER_TICKS_PER_SECOND_PER_TEMPO);
}

double running_seconds(const intro::block::Settings& settings, std::span<const std::uint8_t> module) {
  const double end = settings.end_tick / INTERRUPTS_PER_TRACKER_TICK;
  const s3m::SongTiming whole = s3m::song_timing(module, MAX_SONG_SECONDS);
  const auto per_second = [](int tempo) { return tempo * TRACKER_TICKS_PER_SECOND_PER_TEMPO; };
  double seconds = 0;
  int tempo = whole.tempo;
  if (static_cast<double>(whole.tracker_ticks) <= end) {
    // Past the song's end it starts over: the rest at the tempo it ended with.
    seconds = whole.seconds + (end - static_cast<double>(whole.tracker_ticks)) / per_second(whole.tempo);
  } else {
    // The first row the clock reaches end_tick in, to a hundredth of a second.
    double low = 0, high = whole.seconds;
    // Bisection: high stays a time at which the song has reached end_tick, and each step walks the
    // module again. From 100 s it takes 14 halvings to get under 0.01.
    while (high - low > 0.01) {
      const double mid = (low + high) / 2;
      (static_cast<double>(s3m::song_timing(module, mid).tracker_ticks) < end ? low : high) = mid;
    }
    seconds = high;
    tempo = s3m::song_timing(module, high).tempo;
  }
  return seconds + settings.fade_out_ticks / INTERRUPTS_PER_TRACKER_TICK / per_second(tempo);
}

}  // namespace contentblock
