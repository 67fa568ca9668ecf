// Whole-file reads and writes for the picture tools. Writes go to a
// temporary file beside the target that is renamed into place, so a failed
// run never leaves a half-written output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace picture {

// Throws PictureError naming the file when it cannot be read.
std::vector<std::uint8_t> read_file(const std::string& path);

void write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Calls write(temporary_path), which throws on failure, then renames the
// temporary file to path; the temporary file is removed on any failure.
void replace_file(const std::string& path, const std::function<void(const std::string&)>& write);

}  // namespace picture
