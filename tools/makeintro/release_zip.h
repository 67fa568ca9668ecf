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
// close), with `comment` as the archive's comment (a release's FILE_ID.DIZ,
// which archive listings show); throws fileio::FileError naming the archive
// and libzip's reason.
void write_zip(const std::string& path, const std::vector<ZipEntry>& entries, const std::string& comment = {});

// The names and contents of the archive at `path`, in order (for checks).
std::vector<ZipEntry> read_zip(const std::string& path);
std::string read_zip_comment(const std::string& path);

}  // namespace makeintro
