// Parsing and validating intro-render's options.
#include "options.h"

#include <algorithm>

namespace render {

const std::string USAGE = std::string(R"(usage: intro-render [options]

Runs the whole intro, from the program's entry to its exit, on the emulated PC
and writes what it showed and played. The exit code is the program's.

  --out DIR           directory for the frames and console.txt (created if needed)
  --frames all|T,T,.. which frames to write as DIR/frame_XXXXX.png: every frame
                      shown, or for each hex tick T the first frame shown whose
                      tick_count (read at the start of the frame) is at or past T.
                      XXXXX is that tick_count in five upper-case hex digits.
                      Needs --out. Without --frames no PNG is made.
  --wav FILE          the card's stereo 44.1 kHz 16-bit mix as a WAV file
  --trace FILE        every port access: <time> <in|out> <port> <value> <b|w>
)") + core::MACHINE_OPTIONS_USAGE +
                          R"(  --help              this text

Numbers: TIME and CODE are decimal, or hex with a 0x prefix or an h suffix
(0x1F, 1Fh, 31). Frame ticks and the card's BASE are hex (4000, 0x4000, 4000h).
Options take their value as the next argument or after '=' (--out=DIR).
)";

namespace {

void parse_frames(const std::string& value, Options& options) {
  if (value == "all") {
    options.frames = FrameSelection::all;
    return;
  }
  options.frames = FrameSelection::at_ticks;
  for (const std::string& part : core::split(value, ',')) {
    options.frame_ticks.push_back(static_cast<std::uint32_t>(core::parse_hex(part, "--frames", 0xFFFFFFFF)));
  }
  std::sort(options.frame_ticks.begin(), options.frame_ticks.end());
  options.frame_ticks.erase(std::unique(options.frame_ticks.begin(), options.frame_ticks.end()),
                            options.frame_ticks.end());
}

void set_once(std::optional<std::string>& slot, const std::string& name, const std::string& value) {
  if (slot) throw UsageError(name + " given twice");
  if (value.empty()) throw UsageError(name + " needs a file name");
  slot = value;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options options;
  bool frames_given = false;
  for (const core::Argument& a : core::split_arguments(argc, argv, {"--out", "--frames", "--wav", "--trace"},
                                                        {"--help"})) {
    if (a.name == "--help") {
      options.help = true;
    } else if (a.name == "--out") {
      set_once(options.out_dir, a.name, a.value);
    } else if (a.name == "--frames") {
      if (frames_given) throw UsageError("--frames given twice");
      frames_given = true;
      parse_frames(a.value, options);
    } else if (a.name == "--wav") {
      set_once(options.wav_path, a.name, a.value);
    } else if (a.name == "--trace") {
      set_once(options.trace_path, a.name, a.value);
    } else {
      core::parse_machine_option(a.name, a.value, options.machine);
    }
  }
  if (options.frames != FrameSelection::none && !options.out_dir) {
    throw UsageError("--frames needs --out DIR for the PNG files");
  }
  return options;
}

}  // namespace render
