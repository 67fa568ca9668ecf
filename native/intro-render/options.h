// intro-render's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace render {

// A bad command line; the message names the option and what is wrong.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class FrameSelection { none, all, at_ticks };

struct Options {
  bool help = false;
  std::optional<std::string> out_dir;
  FrameSelection frames = FrameSelection::none;
  std::vector<std::uint32_t> frame_ticks;  // at_ticks: ascending, no repeats
  std::optional<std::string> wav_path;
  std::optional<std::string> trace_path;
  std::optional<std::string> module_path;
  pc::MachineConfig machine;  // keys, card, environment
};

Options parse_options(int argc, char** argv);

extern const char* const USAGE;

// Numbers as the options take them: hex with a 0x prefix or an h suffix, or
// decimal. Throws UsageError mentioning `what`.
std::uint64_t parse_number(const std::string& text, const std::string& what, std::uint64_t max);
// Plain hex (a 0x prefix or h suffix is accepted too).
std::uint64_t parse_hex(const std::string& text, const std::string& what, std::uint64_t max);

}  // namespace render
