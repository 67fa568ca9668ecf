// A ModuleImage read from a file for --module: checked against everything
// the player's loader reads blindly, so a broken file gives an error message
// instead of a crash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace core {

// Reads and checks `path`; throws std::runtime_error naming the file and the
// offending field.
std::vector<std::uint8_t> read_module_image(const std::string& path);

// The same checks on bytes already in memory; `name` is used in messages.
void check_module_image(const std::vector<std::uint8_t>& image, const std::string& name);

}  // namespace core
