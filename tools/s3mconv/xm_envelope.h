// An XM envelope followed tick by tick, as the tracker steps it: a value
// between its points, held at the sustain point while the key is down,
// looping from its loop end back to its loop start.
#pragma once

#include "xm_song.h"

namespace s3m::xm {

// The value (0..64) at `tick`; the last point's past the end.
unsigned envelope_value(const Envelope& e, unsigned tick);

// The position after one more tick from `tick`.
unsigned envelope_step(const Envelope& e, unsigned tick, bool key_down);

}  // namespace s3m::xm
