// A release's running length from make-intro's --length, and its words for
// a summary.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "intro/content_block.h"

namespace makeintro {

// `settings` with the running length `length` gives for `module`: "song" (to
// its end and a fade-out), "intro" (our timeline) or seconds (above 0, at
// most 600, then the fade-out); empty: "song" for a song of one's own
// (`own_song`), else "intro". Throws std::invalid_argument naming --length.
intro::block::Settings running_length(const std::string& length, bool own_song, intro::block::Settings settings,
                                      std::span<const std::uint8_t> module);

// "to the song's end (1:57), then a 3 s fade-out: 2:00 in all", from the
// song's own length and the release's running time.
std::string length_words(const intro::block::Settings& settings, double song_seconds, double running_seconds);

}  // namespace makeintro
