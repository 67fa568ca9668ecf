// Whole-file reading and all-or-nothing writing for the command-line tools.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace s3m {

// Throws std::runtime_error naming the file when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);

// Writes to a temporary file beside the target and renames it over the
// target, so a failure never leaves a half-written file. Throws
// std::runtime_error naming the file on failure.
void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace s3m
