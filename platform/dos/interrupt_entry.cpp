// platform::interrupt_entry for the DOS build: the asm entry (interrupts.asm)
// saves the interrupted state, switches to its own stack and calls the
// handler stored here.
#include "platform/platform.h"

extern "C" {
extern platform::InterruptHandler isr_handler;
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

}  // namespace platform
