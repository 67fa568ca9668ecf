// The program entry: runs the intro, then leaves protected mode for good
// through the runtime's exit routine, which prints "realmode" and ends the
// process with exit code 0.
#include "intro/program_main.h"

#include "intro/run_intro.h"
#include "platform/platform.h"

extern "C" void program_main() {
  intro::run_intro();
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
