// Parses a MOD file (31 samples with a channel signature, or 15 samples
// without one) into the Module the converter takes, in S3M terms.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

// `samples`: 31, or 15 for a Soundtracker file. Throws ConvertError naming
// the offending part for truncated or inconsistent files; a last sample cut
// short by the file's end is taken as far as it goes, with a warning.
Module read_mod(std::span<const std::uint8_t> file, unsigned samples, Warnings& warnings);

}  // namespace s3m
