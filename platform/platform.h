// The single boundary through which the program (player, card driver, intro)
// reaches the machine. Two implementations: platform/dos (the real runtime,
// freestanding i386) and platform/host (our emulated PC, pc/).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// --- Port I/O. Every access is one ISA bus cycle of the given width. ---
std::uint8_t in8(std::uint16_t port);
std::uint16_t in16(std::uint16_t port);
void out8(std::uint16_t port, std::uint8_t value);
void out16(std::uint16_t port, std::uint16_t value);
// `count` byte writes of data[0], data[1], ... to one port, in order.
void out8_string(std::uint16_t port, const std::uint8_t* data, std::size_t count);

// --- The processor's interrupt flag. ---
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// --- Protected-mode interrupt vectors: runtime services INT E1h / INT E2h. ---
struct FarPointer {
  std::uint16_t selector;
  std::uint32_t offset;
  friend bool operator==(const FarPointer&, const FarPointer&) = default;
};
FarPointer get_vector(std::uint8_t vector);
// Where the runtime maps the hardware interrupts: IRQ 0-7 at F0h-F7h, IRQ 8-15 at F8h-FFh.
inline constexpr std::uint8_t MASTER_IRQ_VECTOR = 0xF0;
inline constexpr std::uint8_t SLAVE_IRQ_VECTOR = 0xF8;
void set_vector(std::uint8_t vector, FarPointer handler);

// The address of an interrupt entry that saves the interrupted state, runs
// `handler` with interrupts disabled and returns with IRETD. The handler sends
// its own end of interrupt. One hardware handler is supported at a time.
using InterruptHandler = void (*)();
FarPointer interrupt_entry(InterruptHandler handler);

// One byte to one port.
struct PortWrite {
  std::uint16_t port;
  std::uint8_t value;
};
struct PortWriteList {
  const PortWrite* writes = nullptr;
  std::size_t count = 0;
};

// A processor exception ends the program with the runtime's fatal report
// (DOS build). `cleanup` runs first, once, with interrupts disabled, and puts
// back the hardware the program changed (timer rate, sound card); nullptr:
// nothing to put back.
// On a way out where no protected-mode code can run any more (the VCPI server
// refuses the switch back from a real-mode call) the runtime makes `writes`
// instead, in order, from real mode, before its error report: what port
// writes alone can put back (the card held silent). The list lies in the
// program's own static data and stays unchanged while it is registered.
// The host build has no fatal report: it only keeps both
// (platform::host::fault_cleanup, fault_port_writes).
using FaultCleanup = void (*)();
void set_fault_cleanup(FaultCleanup cleanup, PortWriteList writes = {});

// --- Software interrupts reflected to the real-mode DOS and BIOS. ---
struct Registers {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint32_t eflags = 0;  // out: the flags the real-mode handler returned
};
inline constexpr std::uint32_t FLAG_CARRY = 0x0001;
void int10(Registers& regs);  // video BIOS
void int21(Registers& regs);  // DOS

// Memory a reflected DOS call reaches as DS:offset (DS = the program
// segment): where file names and file data pass to and from DOS.
struct DosBuffer {
  std::uint8_t* data;
  std::uint16_t offset;
  std::uint32_t size;
};
DosBuffer dos_buffer();

// --- The runtime's header at offset 0 of the program segment. ---
struct ProgramSegmentHeader {
  std::uint16_t runtime_segment;
  std::uint16_t program_segment;
  std::uint32_t runtime_linear;
  std::uint32_t program_linear;
};
ProgramSegmentHeader program_header();

// Offset of the runtime's real-mode routine that prints "realmode" and ends
// the process with exit code 0 (fixed when runtime and program are built).
std::uint16_t exit_realmode_offset();

// INT E0h function 2: leave protected mode for good and continue at the
// real-mode routine segment:offset. Never returns.
[[noreturn]] void leave_protected_mode(std::uint16_t segment, std::uint16_t offset);

// Prints `message` through DOS and ends the process with `exit_code`: the
// program's own end with its exit line (0), or a machine or file the program
// cannot run with (not 0: a batch file sees the failure). Never returns.
[[noreturn]] void exit_with_message(const char* message, std::uint8_t exit_code);

// --- Memory outside the program. ---
std::uint8_t flat_read8(std::uint32_t linear);
std::uint16_t flat_read16(std::uint32_t linear);

// Copies `dwords` 32-bit units to video memory at A0000h.
void copy_to_video(const std::uint32_t* source, std::size_t dwords);

// The heap (the extended memory the host gave), as memory the program can
// address directly; size 0 when the host gave none.
struct Memory {
  std::uint8_t* base;
  std::uint32_t size;
};
Memory heap();

// Conventional memory of the process behind the program's own data, up to
// the end of the block DOS gave it (the executable asks for all that is
// free); size 0 when nothing is left.
Memory spare_memory();

// --- Floating point for the caption and the blobs (x87 on DOS). ---
double sin(double radians);
double cos(double radians);
// Nearest integer, an exact half going to the even neighbour.
std::int32_t round_half_even(double value);

}  // namespace platform
