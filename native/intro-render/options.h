// intro-render's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace render {

using core::UsageError;

enum class FrameSelection { none, all, at_ticks };

struct Options {
  bool help = false;
  std::optional<std::string> out_dir;
  FrameSelection frames = FrameSelection::none;
  std::vector<std::uint32_t> frame_ticks;  // at_ticks: ascending, no repeats
  std::optional<std::string> wav_path;
  std::optional<std::string> trace_path;
  std::optional<std::string> video_path;
  bool upload_video = false;      // --video-format upload (else native)
  int scale_x = 4, scale_y = 4;  // --scale N: N x N; --aspect 4:3: 5 x 6
  int crf = 20;
  std::uint32_t rate_hz = 44'100;  // the WAV's and the video's sound
  core::MachineOptions machine;  // keys, card, environment, module
};

Options parse_options(int argc, char** argv);

extern const std::string USAGE;

}  // namespace render
