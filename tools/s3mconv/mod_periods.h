// The Amiga tracker holds a 4-channel song's periods to its three octaves
// (113..856, B-3..C-1) and so does the reference; our player slides on to
// its own wider span. The reader follows each channel's period in the order
// the song first plays its patterns and cuts a slide that would pass a limit
// to the step that stops at it.
#pragma once

#include <cstdint>

#include "s3m_model.h"

namespace s3m::mod {

inline constexpr unsigned PERIOD_HIGHEST = 113, PERIOD_LOWEST = 856;

struct PeriodTrack {
  unsigned period = 0;  // the channel's Amiga period, 0 before a note
  unsigned target = 0;  // tone portamento's
  unsigned glide = 0;   // tone portamento's speed, remembered
};

// `cell`: the row's cell as translated; `note_period`, `effect`, `param`:
// the MOD's own; `speed`: ticks per row.
void hold_slides_within_limits(unsigned note_period, unsigned effect, std::uint8_t param, unsigned speed,
                               PeriodTrack& track, Cell& cell);

}  // namespace s3m::mod
