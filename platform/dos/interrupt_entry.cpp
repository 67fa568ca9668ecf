// platform::interrupt_entry and set_fault_cleanup for the DOS build: the asm
// entries (interrupts.asm) call the handler and the clean-up stored here.
#include "platform/platform.h"
#include "runtime_layout.h"

extern "C" {
extern platform::InterruptHandler isr_handler;
extern platform::FaultCleanup fault_cleanup;
void isr_entry();
}

namespace platform {

FarPointer interrupt_entry(InterruptHandler handler) {
  isr_handler = handler;
  return {runtime_layout::sel_program_code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&isr_entry))};
}

void set_fault_cleanup(FaultCleanup cleanup) { fault_cleanup = cleanup; }

}  // namespace platform
