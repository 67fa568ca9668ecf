// EXITCHK.EXE: the plain program. Unmasks every line of both interrupt
// controllers, as a real 8259A's initialisation sequence does (DOSBox keeps
// the masks across it), then leaves at once through INT E0h function 2 to the
// runtime's exit_realmode, which prints "realmode" and ends the process with
// exit code 0. DOS must find its own masks again: the end-to-end harness
// compares them before and after.
#include "hardware/pic.h"
#include "platform/platform.h"

extern "C" void program_main() {
  platform::out8(hardware::PORT_PIC1_DATA, 0x00);
  platform::out8(hardware::PORT_PIC2_DATA, 0x00);
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
