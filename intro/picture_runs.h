// The picture decoder's bulk: every code up to a known stop point, with no
// bounds checks and no end test after literals. The host build runs the C++
// of picture_runs_reference.h; the DOS build has its own assembly of the same
// steps (picture_runs_i386.asm), a jump through a 256-entry table per code.
#pragma once

#include <cstdint>

extern "C" {

// Decodes the codes at `codes` into `out` until the first run after which the
// output position is at or past `stop`; returns the code after that run.
// A run of length L is stored as (L + 3) / 4 32-bit units, so up to three
// bytes past its end are written too (the following codes overwrite them).
// The caller guarantees that such a run comes, that every code before it is
// within the picture, and that no run before it starts past 64 bytes before
// the end of `out`.
const std::uint8_t* decode_runs(const std::uint8_t* codes, std::uint8_t* out, const std::uint8_t* stop);

// As decode_runs, with every pixel of colour 0 (literal or run) taking the
// byte of `layer` at the same offset as in `out`; a colour-0 run copies the
// layer in 32-bit units just as a run is filled.
const std::uint8_t* decode_runs_over(const std::uint8_t* codes, std::uint8_t* out, const std::uint8_t* stop,
                                     const std::uint8_t* layer);
}
