// platform::interrupt_entry and set_fault_cleanup for the DOS build: the asm
// entries (interrupts.asm) call the handler and the clean-up stored here.
#include "platform/platform.h"

extern "C" {
extern platform::InterruptHandler isr_handler;
extern platform::FaultCleanup fault_cleanup;
void isr_entry();
}

namespace {
constexpr std::uint16_t SEL_PROGRAM_CODE = 0x08;
}

namespace platform {

FarPointer interrupt_entry(InterruptHandler handler) {
  isr_handler = handler;
  return {SEL_PROGRAM_CODE, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&isr_entry))};
}

void set_fault_cleanup(FaultCleanup cleanup) { fault_cleanup = cleanup; }

}  // namespace platform
