// Port I/O, the interrupt flag and the protected-mode vectors (INT E1h/E2h)
// of the DOS build.
#include "platform/platform.h"

namespace platform {

std::uint8_t in8(std::uint16_t port) {
  std::uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

std::uint16_t in16(std::uint16_t port) {
  std::uint16_t value;
  asm volatile("inw %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void out8(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

void out16(std::uint16_t port, std::uint16_t value) { asm volatile("outw %0, %1" : : "a"(value), "Nd"(port)); }

// One REP OUTSB: the processor's cheapest way to send a block to one port.
void out8_string(std::uint16_t port, const std::uint8_t* data, std::size_t count) {
  asm volatile("rep outsb" : "+S"(data), "+c"(count) : "d"(port) : "memory");
}

void disable_interrupts() { asm volatile("cli" : : : "memory"); }

void enable_interrupts() { asm volatile("sti" : : : "memory"); }

bool interrupts_enabled() {
  std::uint32_t flags;
  asm volatile("pushfl; popl %0" : "=r"(flags));
  return (flags & 0x200) != 0;
}

FarPointer get_vector(std::uint8_t vector) {
  std::uint32_t selector, offset;
  asm volatile("int $0xE2" : "=b"(selector), "=d"(offset) : "a"(vector) : "memory");
  return {static_cast<std::uint16_t>(selector), offset};
}

void set_vector(std::uint8_t vector, FarPointer handler) {
  asm volatile("int $0xE1" : : "a"(vector), "b"(std::uint32_t{handler.selector}), "d"(handler.offset) : "memory");
}

}  // namespace platform
