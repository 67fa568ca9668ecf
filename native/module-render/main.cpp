// module-render: plays a ModuleImage through the player and the emulated card
// for a given span of machine time and writes the card's mix as a WAV file.
// Nothing but the music runs: no intro, no frames, so any length can be heard
// (the intro itself stops after about 32 s).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "module_file.h"
#include "pc/machine.h"
#include "platform/host/host_platform.h"
#include "player/player.h"
#include "tools/fileio/files.h"
#include "tools/fileio/temporaries.h"
#include "rate_converter.h"
#include "tools/fileio/quoted.h"
#include "wav_file.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr unsigned MAX_SECONDS = 3600;

const char* const USAGE = R"(usage: module-render [--seconds N] [--rate HZ] MODULE.bin OUT.wav

Starts the player on MODULE.bin (a module image: 28-byte prefix and body, as
s3mconv writes it) on the emulated PC with a card at 240h with 1 MB, lets N
seconds of machine time pass with the timer interrupt driving the player, and
writes the card's stereo 16-bit mix to OUT.wav: a regular file (or a link to
one), as its header's sizes are written last; a device or a FIFO is refused.

  --seconds N   whole seconds of machine time, 1..3600 (default 32)
  --rate HZ     the WAV's sample rate, 22050..192000 (default 44100, the
                card's mix as it is; other rates are converted)
  --help        this text
)";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  unsigned seconds = 32;
  std::uint32_t rate_hz = render::MIX_RATE_HZ;
  std::string module_path, wav_path;
};

unsigned parse_seconds(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    throw UsageError("--seconds: " + fileio::quoted(text) + " is not a whole number of seconds");
  }
  const auto first_digit = std::min(text.find_first_not_of('0'), text.size() - 1);
  if (text.size() - first_digit > 4) throw UsageError("--seconds: " + fileio::quoted(text) + " is outside 1..3600");
  const unsigned value = static_cast<unsigned>(std::stoul(text));
  if (value < 1 || value > MAX_SECONDS) throw UsageError("--seconds: " + fileio::quoted(text) + " is outside 1..3600");
  return value;
}

Options parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--seconds") {
      if (i + 1 == argc) throw UsageError("--seconds needs a value");
      options.seconds = parse_seconds(argv[++i]);
    } else if (arg.rfind("--seconds=", 0) == 0) {
      options.seconds = parse_seconds(arg.substr(10));
    } else if (arg == "--rate" || arg.rfind("--rate=", 0) == 0) {
      if (arg == "--rate" && i + 1 == argc) throw UsageError("--rate needs a value");
      try {
        options.rate_hz = render::parse_output_rate(arg == "--rate" ? argv[++i] : arg.substr(7));
      } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError("unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (options.help) return options;
  if (files.size() != 2) throw UsageError("give a module image and an output WAV file (see --help)");
  options.module_path = files[0];
  options.wav_path = files[1];
  return options;
}

int run(const Options& options) {
  fileio::refuse_output_over_input(options.module_path, options.wav_path);
  const std::vector<std::uint8_t> image = core::read_module_image(options.module_path);
  std::vector<std::uint8_t> scratch(image.size());
  std::vector<std::uint8_t> pattern_area(player::PATTERN_AREA_BYTES);

  pc::MachineConfig config;
  config.heap_kb = 0;  // the player needs no heap here: its scratch and pattern areas are ours
  auto machine = std::make_unique<pc::Machine>(config);
  platform::host::MachineBinding binding(*machine);
  // player_start hooks the timer and enables interrupts; from then on only
  // the passing of machine time drives the music.
  player::player_start(image.data(), static_cast<std::uint32_t>(image.size()), scratch.data(), pattern_area.data());
  // The WAV starts where the music does: the loader's upload takes machine
  // time too, and its silence is left out.
  machine->take_audio();
  // Machine time passes a second at a time, to absolute times (an interrupt
  // may carry it past a step's end), and each second's mix goes straight to
  // the file: memory stays flat whatever the length.
  render::WavWriter wav(options.wav_path, options.rate_hz);
  render::RateConverter converter(options.rate_hz);
  const pc::Clocks start = machine->now();
  std::uint64_t left = std::uint64_t{options.seconds} * render::MIX_RATE_HZ * render::WAV_CHANNELS;
  for (unsigned second = 1; second <= options.seconds; ++second) {
    const pc::Clocks until = start + pc::Clocks{second} * pc::INPUT_CLOCK_HZ;
    if (machine->now() < until) machine->advance(until - machine->now());
    const std::span<const std::int16_t> fresh = machine->take_audio();
    const std::size_t used = static_cast<std::size_t>(std::min<std::uint64_t>(fresh.size(), left));
    left -= used;
    wav.add(converter.convert(fresh.first(used)));
  }
  wav.add(converter.finish());
  wav.finish();
  player::player_stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parse_options(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "module-render: %s\n", e.what());
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  // Interrupted, the run leaves no temporary file behind.
  fileio::remove_temporaries_on_signals();
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "module-render: %s\n", e.what());
    return EXIT_FAILED;
  }
}
