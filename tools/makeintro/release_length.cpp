/*
 * Turns a --length value into the running length held in a block's settings, and words that choice
 * for a summary. running_length tries the value as a keyword before reading it as seconds, and
 * leaves the change to contentblock::set_running_length. length_words works from the finished
 * settings, whose length_kind picks the phrase.
 */
#include "release_length.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "tools/contentblock/running_length.h"

namespace makeintro {

namespace {

std::string minutes(double seconds) {
  // Rounded before the split, so 119.6 s gives 2:00 and not 1:60.
  const long s = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

}  // namespace

intro::block::Settings running_length(const std::string& given, bool own_song, intro::block::Settings settings,
                                      std::span<const std::uint8_t> module) {
  using intro::block::LengthKind;
  const std::string length = !given.empty() ? given : own_song ? "song" : "intro";
  if (length == "intro" || length == "song") {
    contentblock::set_running_length(settings, module, length == "song" ? LengthKind::song : LengthKind::intro);
    return settings;
  }
  const std::optional<double> seconds = contentblock::seconds_in(length);
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!seconds || !(*seconds > 0 && *seconds <= contentblock::MAX_SONG_SECONDS)) {
    throw std::invalid_argument("--length " + length + ": song, intro or a number of seconds above 0 and at most 600");
  }
  contentblock::set_running_length(settings, module, LengthKind::seconds, *seconds);
  return settings;
}

std::string length_words(const intro::block::Settings& s, double song_seconds, double running) {
  using intro::block::LengthKind;
  const std::string fade = s.fade_out_ticks == 0 ? "" : ", then a 3 s fade-out";
  const std::string in_all = fade + ": " + minutes(running) + " in all";
  switch (s.length_kind) {
    case LengthKind::intro: return "our timeline, " + minutes(running) + " with this song";
    case LengthKind::song:
      return "to the song's end (" + minutes(std::min(song_seconds, contentblock::MAX_SONG_SECONDS)) + ")" +
             (song_seconds > contentblock::MAX_SONG_SECONDS ? ", cut at 10 minutes" : "") + in_all;
    case LengthKind::seconds: break;
  }
  // The running time includes the fade: 63 s with a 3 s fade is 1:00 of the song.
  const double played = running - contentblock::FADE_OUT_SECONDS;
  return minutes(played) + " of the song" + (played > song_seconds ? " (played again from its start)" : "") + in_all;
}

}  // namespace makeintro
