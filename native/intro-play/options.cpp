/*
 * Holds the help text and turns the command line into an Options. parse_options() goes through the
 * split arguments in order, handles the names of the window, the sound and the tests itself and
 * passes the remaining ones to the shared machine options. Bad input leaves as core::UsageError,
 * so a caller gets either a complete Options or none.
 */
#include "options.h"

namespace play {

// The shared machine options' text is inserted between this program's ordinary options and those
// for tests.
const std::string USAGE = std::string(R"(usage: intro-play [options]

Plays the intro in a window with its sound, in real time, on the emulated PC:
the same program, frames and mix as intro-render, paced by the audio device
(by the wall clock, silently, when no audio device opens).
ESC ends the intro (hold it for a moment: the intro reads the keyboard once a
frame); F11 or Alt+Enter toggles fullscreen; closing the window ends the run
at once. The exit code is the program's, or 0 when the window was closed.

  --aspect 1:1|4:3    square pixels (default), or the picture as a 4:3 VGA
                      monitor shows it, rows 1.2 times as tall as wide
  --scale N           the window's first size: N times the picture (1..8, default 3)
  --fullscreen        start in fullscreen
)") + core::MACHINE_OPTIONS_USAGE +
                          R"(  --help              this text

For tests and benchmarks:
  --show-tick         the window title carries the tick of the frame on screen
  --freeze-at TICK    keep showing the first frame at or past hex TICK; the run
                      goes on
  --write-mix FILE    the mix as the audio device took it, as a WAV file
  --write-keys FILE   the scan codes that reached port 60h and when, as a
                      --keys list (intro-render --keys replays the run)
  --stats             figures at the end on stderr: frames, underruns,
                      latency, CPU time

SDL's environment variables apply (SDL_AUDIODRIVER=dummy, SDL_VIDEODRIVER, ...).
)";

namespace {
// An optional already set means the option came before. Refusing a repeat avoids silently dropping
// the first file name, and an empty name is caught here rather than when the file is opened.
void set_path(std::optional<std::string>& slot, const core::Argument& a) {
  if (slot) throw core::UsageError(a.name + " given twice");
  if (a.value.empty()) throw core::UsageError(a.name + " needs a file name");
  slot = a.value;
}
}  // namespace

Options parse_options(int argc, char** argv) {
  Options options;
  for (const core::Argument& a :
       core::split_arguments(argc, argv, {"--aspect", "--scale", "--freeze-at", "--write-mix", "--write-keys"},
                             {"--help", "--fullscreen", "--show-tick", "--stats"})) {
    if (a.name == "--help") {
      // Parsing goes on, so a mistake in another argument is still reported instead of the help.
      options.help = true;
    } else if (a.name == "--aspect") {
      // A repeated --aspect or --scale simply replaces the earlier value, unlike --freeze-at and
      // the file names.
      if (a.value == "4:3") {
        options.aspect = Aspect::four_by_three;
      } else if (a.value == "1:1") {
        options.aspect = Aspect::square_pixels;
      } else {
        throw core::UsageError("--aspect: '" + a.value + "' is neither 1:1 nor 4:3");
      }
    } else if (a.name == "--scale") {
      const std::uint64_t scale = core::parse_number(a.value, "--scale", 0xFFFF);
      // Zero would give a window without size. After this check the value also fits an int.
      if (scale < 1 || scale > 8) throw core::UsageError("--scale: give 1 to 8");
      options.scale = static_cast<int>(scale);
    } else if (a.name == "--fullscreen") {
      options.fullscreen = true;
    } else if (a.name == "--show-tick") {
      options.show_tick = true;
    } else if (a.name == "--freeze-at") {
      if (options.freeze_at) throw core::UsageError("--freeze-at given twice");
      // Read as hex, like the ticks in the window title: 1A0 means tick 416. The bound is the
      // largest value the 32-bit field can hold.
      options.freeze_at = static_cast<std::uint32_t>(core::parse_hex(a.value, "--freeze-at", 0xFFFFFFFF));
    } else if (a.name == "--write-mix") {
      set_path(options.mix_path, a);
    } else if (a.name == "--write-keys") {
      set_path(options.keys_path, a);
    } else if (a.name == "--stats") {
      options.stats = true;
    } else {
      // Any name not matched above lands here, so a new option of this program needs its own
      // branch before this one.
      core::parse_machine_option(a.name, a.value, options.machine);
    }
  }
  return options;
}

}  // namespace play
