// How long a ModuleImage plays before it ends or comes back to a row it has
// played: the one measure of a song's length for every tool and front end.
#pragma once

#include <cstdint>
#include <span>

namespace s3m {

// Seconds from the first row to the end of the order list or the first repeat,
// by the player's rules for what moves the position and how long a row lasts:
// A (speed), T (tempo: a tick lasts 2.5 / tempo seconds), B (order jump), C
// (pattern break, two decimal digits) and SEx (row delay). The image holds
// only what the player plays, so effects it drops (pattern loops among them)
// do not count. `image` must have passed core::check_module_image.
double song_seconds(std::span<const std::uint8_t> image);

// The same walk with the tracker ticks it took (the player's clock runs 32
// timer interrupts a tick, so about 32 x tracker_ticks of the intro's
// tick_count) and the tempo it ended at; it stops early at the first row
// that starts at or past `stop_at` seconds.
struct SongTiming {
  double seconds;
  std::uint64_t tracker_ticks;
  int tempo;
};
SongTiming song_timing(std::span<const std::uint8_t> image, double stop_at = 1e300);

}  // namespace s3m
