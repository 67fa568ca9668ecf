// DOS-build extras beyond platform.h, for the runtime check programs: the
// entry state, the raw INT E0h call, the DOS transfer buffer below 64 KB,
// descriptor inspection. The program (player, gus, intro) does not use them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace dos {

// What the runtime handed over at offset 0Ch, recorded before the entry
// switched selectors.
struct EntryState {
  std::uint16_t cs, ds, es, fs, gs, ss;
  std::uint32_t eflags;
  std::uint32_t esp;
  std::uint8_t header[12];  // the ProgramSegmentHeader as read through FS
};
const EntryState& entry_state();

// INT E0h with `function` (0 far call, 1 interrupt call, 2 leave) to
// segment:offset. regs.eflags is also the input: the target starts with it.
void real_mode_call(platform::Registers& regs, std::uint16_t function, std::uint16_t segment,
                    std::uint16_t offset);

// The data selector of the program (base = program segment x 16, 4 GB).
std::uint16_t program_data_selector();

// A buffer in the program's first 64 KB: real-mode code sees it at
// program segment : low_buffer_offset().
struct LowBuffer {
  char* data;
  std::uint16_t offset;
  std::size_t size;
};
LowBuffer low_buffer();

// Near pointer for a linear address (the program's DS base is subtracted).
void* linear_pointer(std::uint32_t linear);

// LSL / LAR of a selector; valid = the instruction set ZF.
struct SegmentInfo {
  bool valid;
  std::uint32_t limit;
  std::uint32_t access;  // LAR result: access byte in bits 8-15, flags in 20-23
};
SegmentInfo inspect_selector(std::uint16_t selector);

// The runtime's original gates 00h-0Fh, saved before the program's exception
// entries replaced them.
platform::FarPointer runtime_fault_vector(std::uint8_t vector);

// Writes text to DOS standard output (function 40h through the low buffer).
void print(const char* text);

}  // namespace dos
