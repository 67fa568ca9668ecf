// How long a song plays before it ends or comes back to a row it played.
#pragma once

#include "s3m_model.h"

namespace makeintro {

// Seconds from the first row to the end of the order list or the first jump
// back to a row already played, following speed (A), tempo (T), order jumps
// (B), pattern breaks (C) and row delays (SEx); pattern loops (SBx) are not
// followed.
double song_seconds(const s3m::Module& module);

}  // namespace makeintro
