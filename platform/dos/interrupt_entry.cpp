// platform::interrupt_entry and set_fault_cleanup for the DOS build: the asm
// entries (interrupts.asm) call the handler and the clean-up stored here.
#include "platform/platform.h"
#include "runtime_layout.h"

extern "C" {
extern platform::InterruptHandler isr_handler;
extern platform::FaultCleanup fault_cleanup;
void isr_entry();
}

// The hardware vectors the program hooks are where the runtime maps the IRQs.
static_assert(platform::MASTER_IRQ_VECTOR == runtime_layout::vec_first_irq);
static_assert(platform::SLAVE_IRQ_VECTOR == runtime_layout::vec_first_irq + 8);

namespace platform {

FarPointer interrupt_entry(InterruptHandler handler) {
  isr_handler = handler;
  return {runtime_layout::sel_program_code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&isr_entry))};
}

void set_fault_cleanup(FaultCleanup cleanup) { fault_cleanup = cleanup; }

}  // namespace platform
