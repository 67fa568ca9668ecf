// The Amiga tracker's pattern loops (E60 marks the start, E6x plays the rows
// from there x times more) written out as plain order entries, since the
// player has no loop of its own: the pattern up to the loop's end breaking
// into the loop's first row of the next entry, x times, then the pattern
// from there on.
#pragma once

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m::mod {

// `module`: read from a MOD, loops as SBx/SB0 (its orders without the end
// marker). Loops it cannot write out (two loop ends in a pattern, a loop end
// on a row that also jumps, an order list past the player's 255 entries)
// stay as they are, tallied.
void unroll_pattern_loops(Module& module, WarningTally& tally);

}  // namespace s3m::mod
