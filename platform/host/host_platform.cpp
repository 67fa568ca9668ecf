// The platform boundary over our emulated PC.
#include "platform/host/host_platform.h"

#include <cmath>
#include <stdexcept>

#include "platform/platform.h"

namespace platform::host {

namespace {
// The boundary's functions take no machine argument, so they find it here. The pointer does not
// own the machine, which must outlive its binding.
pc::Machine* bound_machine = nullptr;
// Kept for whoever asks through the two getters; nothing here calls the clean-up. Both values are
// global rather than per machine, and stay set when a binding ends.
FaultCleanup registered_fault_cleanup = nullptr;
PortWriteList registered_port_writes;

pc::Machine& current() {
  if (!bound_machine) throw std::logic_error("platform call without a machine bound");
  return *bound_machine;
}
}  // namespace

pc::Machine* machine() { return bound_machine; }

FaultCleanup fault_cleanup() { return registered_fault_cleanup; }
PortWriteList fault_port_writes() { return registered_port_writes; }

// Bindings nest: with A bound, binding B saves A and its destructor puts A back. They must
// therefore end in the reverse order of their making.
MachineBinding::MachineBinding(pc::Machine& m) : previous_(bound_machine) { bound_machine = &m; }
MachineBinding::~MachineBinding() { bound_machine = previous_; }

// The program leaves by a ProgramExit exception that unwinds its frames up to here and carries the
// exit code. Any other exception passes on to the caller, and the binding is undone on every path.
int run_program(pc::Machine& m, void (*entry)()) {
  MachineBinding binding(m);
  try {
    entry();
  } catch (const pc::ProgramExit& exit) {
    return exit.exit_code;
  }
  throw std::logic_error("the program's entry returned instead of leaving protected mode");
}

}  // namespace platform::host

namespace platform {

using host::current;

std::uint8_t in8(std::uint16_t port) { return current().in8(port); }
std::uint16_t in16(std::uint16_t port) { return current().in16(port); }
void out8(std::uint16_t port, std::uint8_t value) { current().out8(port, value); }
void out16(std::uint16_t port, std::uint16_t value) { current().out16(port, value); }
// Each byte is a port access of its own, so time moves on and interrupts may be delivered between
// two bytes of a block.
void out8_string(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
  pc::Machine& m = current();
  for (std::size_t k = 0; k < count; ++k) m.out8(port, data[k]);
}

void disable_interrupts() { current().set_interrupt_flag(false); }
void enable_interrupts() { current().set_interrupt_flag(true); }
bool interrupts_enabled() { return current().interrupt_flag(); }

FarPointer get_vector(std::uint8_t vector) { return current().get_vector(vector); }
void set_vector(std::uint8_t vector, FarPointer handler) { current().set_vector(vector, handler); }
FarPointer interrupt_entry(InterruptHandler handler) { return current().interrupt_entry(handler); }
// Only the list's descriptor is stored, so the writes it points to must stay in place as long as
// they may be read.
void set_fault_cleanup(FaultCleanup cleanup, PortWriteList writes) {
  host::registered_fault_cleanup = cleanup;
  host::registered_port_writes = writes;
}

void int10(Registers& regs) { current().int10(regs); }
void int21(Registers& regs) { current().int21(regs); }
DosBuffer dos_buffer() {
  // Linear 0800h x 16 + 0100h = 8100h; real-mode code reaches the same byte at 0800h:0100h.
  return {current().memory() + std::uint32_t{pc::PROGRAM_SEGMENT} * 16 + pc::DOS_BUFFER_OFFSET, pc::DOS_BUFFER_OFFSET,
          pc::DOS_BUFFER_BYTES};
}

ProgramSegmentHeader program_header() { return current().program_header(); }
std::uint16_t exit_realmode_offset() { return pc::EXIT_REALMODE_OFFSET; }
void leave_protected_mode(std::uint16_t segment, std::uint16_t offset) {
  current().leave_protected_mode(segment, offset);
}
void exit_with_message(const char* message, std::uint8_t exit_code) {
  current().exit_with_message(message, exit_code);
}

std::uint8_t flat_read8(std::uint32_t linear) {
  pc::Machine& m = current();
  // An address past the machine's memory reads as FFh instead of touching host memory.
  return linear < m.memory_size() ? m.memory()[linear] : 0xFF;
}
std::uint16_t flat_read16(std::uint32_t linear) {
  // Low byte first, each byte checked by itself: a word starting at the last byte of memory,
  // holding 34h, reads as FF34h.
  return static_cast<std::uint16_t>(flat_read8(linear) | flat_read8(linear + 1) << 8);
}

void copy_to_video(const std::uint32_t* source, std::size_t dwords) { current().copy_to_video(source, dwords); }

Memory heap() { return current().heap(); }
Memory spare_memory() { return current().spare_memory(); }

// Pure arithmetic: usable without a machine (tests of the drawing code).
double sin(double radians) { return std::sin(radians); }
double cos(double radians) { return std::cos(radians); }
// 2.5 gives 2 and 3.5 gives 4, as FISTP does in the DOS build. The rounded value must fit 32 bits,
// since the cast is undefined beyond them.
std::int32_t round_half_even(double value) {
  // The default floating-point environment rounds to nearest, ties to even.
  return static_cast<std::int32_t>(std::nearbyint(value));
}

}  // namespace platform
