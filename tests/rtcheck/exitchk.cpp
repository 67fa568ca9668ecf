// EXITCHK.EXE: the plain program. Leaves protected mode at once through
// INT E0h function 2 to the runtime's exit_realmode, which prints
// "realmode" and ends the process with exit code 0.
#include "platform/platform.h"

extern "C" void program_main() {
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
