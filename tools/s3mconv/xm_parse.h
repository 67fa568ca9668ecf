// Parses an XM file into its own terms (xm::Song), refusing what is malformed.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "xm_song.h"

namespace s3m::xm {

// Throws ConvertError naming the part (header, pattern n, instrument n,
// sample n of instrument m) for a truncated file, lengths past its end and
// counts beyond what the tracker writes.
Song parse(std::span<const std::uint8_t> file, Warnings& warnings);

}  // namespace s3m::xm
