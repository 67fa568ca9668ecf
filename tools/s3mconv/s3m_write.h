// Writes a Module as a standard S3M file (unsigned 8-bit samples, pan table).
#pragma once

#include <cstdint>
#include <vector>

#include "s3m_model.h"

namespace s3m {

// Layout: header and tables, instrument headers, patterns, then sample data,
// each part on a 16-byte boundary so that parapointers can reach it.
std::vector<std::uint8_t> write_s3m(const Module& module);

}  // namespace s3m
