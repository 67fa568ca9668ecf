// Writes a Module as a standard S3M file (unsigned 8-bit samples, pan table).
#pragma once

#include <cstdint>
#include <vector>

#include "s3m_model.h"

namespace s3m {

// How trackers have differed in writing the same module; the defaults are
// the common form.
struct WriteOptions {
  bool length_counts_rows_only = false;   // length word without its own 2 bytes
  int stored_rows = ROWS_PER_PATTERN;     // rows stored per pattern; the rest are left out
  std::vector<std::uint8_t> after_rows;   // bytes after each pattern's rows, counted in its length
  std::vector<std::uint8_t> after_length;  // bytes after that, outside the length
  bool first_instrument_over_pan_table = false;  // header at the first paragraph inside the table
};

// Layout: header and tables, instrument headers, patterns, then sample data,
// each part on a 16-byte boundary so that parapointers can reach it.
std::vector<std::uint8_t> write_s3m(const Module& module, const WriteOptions& options = {});

}  // namespace s3m
