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

}  // namespace s3m
