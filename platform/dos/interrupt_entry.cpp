// platform::interrupt_entry and set_fault_cleanup for the DOS build: the asm
// entries (interrupts.asm) call the handler and the clean-up stored here; the
// port writes go to the runtime's record, for its real-mode way out.
#include <cstddef>

#include "platform/dos/dos_runtime.h"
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
// The runtime reads the list with the layout of runtime/layout.inc.
static_assert(sizeof(platform::PortWrite) == runtime_layout::port_write_size);
static_assert(offsetof(platform::PortWrite, port) == runtime_layout::port_write_port);
static_assert(offsetof(platform::PortWrite, value) == runtime_layout::port_write_value);

namespace platform {

FarPointer interrupt_entry(InterruptHandler handler) {
  isr_handler = handler;
  return {runtime_layout::sel_program_code, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&isr_entry))};
}

void set_fault_cleanup(FaultCleanup cleanup, PortWriteList writes) {
  fault_cleanup = cleanup;
  // The runtime's fields: the count, and the list as a real-mode far pointer
  // (offset, segment). The count is 0 while the pointer changes.
  const ProgramSegmentHeader header = program_header();
  auto* count = static_cast<volatile std::uint16_t*>(
      dos::linear_pointer(header.runtime_linear + runtime_layout::cleanup_write_count));
  auto* where = static_cast<volatile std::uint16_t*>(
      dos::linear_pointer(header.runtime_linear + runtime_layout::cleanup_writes));
  const std::uint32_t linear =
      header.program_linear + static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(writes.writes));
  *count = 0;
  where[0] = static_cast<std::uint16_t>(linear & 0xF);
  where[1] = static_cast<std::uint16_t>(linear >> 4);
  *count = static_cast<std::uint16_t>(writes.count);
}

}  // namespace platform
