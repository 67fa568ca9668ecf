// The release archive through libzip: the named files, deflated, under their
// names as given (8.3, upper case).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makeintro {

struct ZipEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Writes `path` whole (libzip writes a temporary file and renames it on
// close); throws fileio::FileError naming the archive and libzip's reason.
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries);

// The names and contents of the archive at `path`, in order (for checks).
std::vector<ZipEntry> read_zip(const std::string& path);

}  // namespace makeintro
