// An instrument's own vibrato: a pitch swing every note of the instrument
// carries from its start, apart from the pattern's effects. Only images with
// the auto-vibrato flag have any; for the others each tick costs one test.
#pragma once

#include <cstdint>

namespace player {

// The image's auto-vibrato entries into the instrument slots (none without the flag).
void load_auto_vibrato(const std::uint8_t* body);

// One tick on every channel: after the effects, before the voices are updated.
void run_auto_vibrato();

}  // namespace player
