// make-intro's own build folder: the content files, a CMake build of the
// tree configured to embed them, and the programs it runs there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace makeintro {

// Writes `bytes` to `path` only when the file holds something else, so that
// unchanged content keeps its time and the build does not redo its part.
void write_if_changed(const std::string& path, const std::vector<std::uint8_t>& bytes);

struct MeasuredRoom {
  std::uint32_t dos_block = 0;
  std::uint32_t besides_module = 0;
  std::uint32_t module_room = 0;
  std::uint32_t placed = 0;  // placed at run time: in the heap when there is one
};

// Reads the constants of a module_room.h the DOS build wrote; throws
// fileio::FileError when one is missing.
MeasuredRoom read_room_header(const std::string& path);

}  // namespace makeintro
