// Parses an S3M file into a Module, refusing what is malformed.
#pragma once

#include <cstdint>
#include <span>

#include "diagnostics.h"
#include "s3m_model.h"

namespace s3m {

// Throws ConvertError naming the offending part for truncated or inconsistent
// files, bad parapointers, patterns past the end of the file, packed samples
// and sample data past the end. 16-bit samples become 8-bit and stereo ones
// mono, each with a warning.
Module read_s3m(std::span<const std::uint8_t> file, Warnings& warnings);

}  // namespace s3m
