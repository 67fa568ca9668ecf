// intro-play's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "command_line.h"
#include "picture_scaler.h"

namespace play {

using realtime::Aspect;

struct Options {
  bool help = false;
  Aspect aspect = Aspect::square_pixels;
  int scale = 3;  // the window's first size in multiples of 320 x 200
  bool fullscreen = false;
  core::MachineOptions machine;
  // For tests and benchmarks.
  bool show_tick = false;
  std::optional<std::uint32_t> freeze_at;
  std::optional<std::string> mix_path, keys_path;
  bool stats = false;
};

// Throws core::UsageError.
Options parse_options(int argc, char** argv);

extern const std::string USAGE;

}  // namespace play
