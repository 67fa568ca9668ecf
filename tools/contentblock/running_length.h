// A release's running length as its settings carry it: the tick_count at
// which the frame loop ends or its fade-out starts, and the fade-out's
// length, for the program's only clock (timer interrupts: 32 a tracker tick,
// tempo x 12.8 a second).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "intro/content_block.h"

namespace contentblock {

inline constexpr double MAX_SONG_SECONDS = 600;  // a song's length is cut at 10 minutes
inline constexpr double FADE_OUT_SECONDS = 3;

// Sets `settings`' length_kind, end_tick and fade_out_ticks for `module` (a
// ModuleImage that passed core::check_module_image):
//   intro:   today's timeline (END_TICK), no fade-out;
//   song:    to the song's end or first repeat (as the page's play time
//            measures it), at most 10 minutes, then about 3 s of fade-out;
//   seconds: `seconds` of the song as the player plays it on (a song that
//            ends sooner starts over), then the fade-out.
// The fade-out's length is 3 s at the tempo the song has when it begins.
void set_running_length(intro::block::Settings& settings, std::span<const std::uint8_t> module,
                        intro::block::LengthKind kind, double seconds = 0);

// The number of seconds `text` is as a whole (as std::stod reads it: NaN
// and infinities too, for the caller's bounds to refuse), or none.
std::optional<double> seconds_in(const std::string& text);

// How long a release with `settings` and `module` runs, in seconds: to
// end_tick as the song's tempo sets the program's clock, then the fade-out.
double running_seconds(const intro::block::Settings& settings, std::span<const std::uint8_t> module);

}  // namespace contentblock
