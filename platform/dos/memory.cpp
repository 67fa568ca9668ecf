// Memory outside the program in the DOS build: the header, flat reads
// through GS (20h), the heap and video memory as near pointers, and the
// selector inspection used by the checks.
#include <cstddef>

#include "hardware/vga.h"
#include "platform/dos/dos_runtime.h"
#include "platform/platform.h"
#include "runtime_layout.h"

extern "C" {
// Volatile, because the runtime fills the header behind the compiler's back.
extern volatile platform::ProgramSegmentHeader program_segment_header;
extern const dos::EntryState entry_state;
extern const std::uint16_t program_data_selector;
extern char dos_low_buffer[], dos_low_buffer_end[];  // entry.asm
extern const std::uint8_t runtime_fault_vectors[];
extern std::uint8_t __bss_end[];  // program.ld: the end of the zero-filled data
}

// The runtime writes the header; its layout comes from the runtime build.
static_assert(sizeof(platform::ProgramSegmentHeader) == runtime_layout::psh_size);
static_assert(offsetof(platform::ProgramSegmentHeader, runtime_segment) == runtime_layout::psh_runtime_segment);
static_assert(offsetof(platform::ProgramSegmentHeader, program_segment) == runtime_layout::psh_program_segment);
static_assert(offsetof(platform::ProgramSegmentHeader, runtime_linear) == runtime_layout::psh_runtime_linear);
static_assert(offsetof(platform::ProgramSegmentHeader, program_linear) == runtime_layout::psh_program_linear);
static_assert(runtime_layout::program_entry_offset == runtime_layout::psh_size);
// Six 16-bit selectors, two 32-bit values and 12 header bytes make 32, so there is no padding.
static_assert(sizeof(dos::EntryState) == 32);

namespace platform {

ProgramSegmentHeader program_header() {
  // Copied field by field, since the implicit copy constructor does not accept a volatile source.
  return {program_segment_header.runtime_segment, program_segment_header.program_segment,
          program_segment_header.runtime_linear, program_segment_header.program_linear};
}

std::uint8_t flat_read8(std::uint32_t linear) {
  std::uint8_t value;
  // The q constraint asks for a register with an addressable low byte, which ESI and EDI lack on
  // the i386.
  asm volatile("movb %%gs:(%1), %0" : "=q"(value) : "r"(linear) : "memory");
  return value;
}

std::uint16_t flat_read16(std::uint32_t linear) {
  std::uint16_t value;
  asm volatile("movw %%gs:(%1), %0" : "=r"(value) : "r"(linear) : "memory");
  return value;
}

// The count is in 32-bit units: 16,000 of them fill the 320 x 200 screen. The string move needs
// the direction flag clear.
void copy_to_video(const std::uint32_t* source, std::size_t dwords) {
  void* destination = dos::linear_pointer(hardware::VIDEO_MEMORY);
  asm volatile("rep movsl" : "+D"(destination), "+S"(source), "+c"(dwords) : : "memory");
}

Memory heap() {
  std::uint32_t base, limit;
  asm volatile("int $0xE3" : "=b"(base), "=c"(limit) : : "eax", "edx", "esi", "edi", "memory");
  // The service returns a limit, the last valid offset, so the size is one more: FFFFFh means
  // 100000h bytes. A limit of 0 is taken as no heap.
  if (limit == 0) return {nullptr, 0};
  return {static_cast<std::uint8_t*>(dos::linear_pointer(base)), limit + 1};
}

Memory spare_memory() {
  // Selector 18h ends where DOS's block for the process ends.
  const dos::SegmentInfo program = dos::inspect_selector(runtime_layout::sel_program_data);
  const std::uint32_t start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(__bss_end));
  // The limit is inclusive too. With the data ending at 8000h and a limit of 9FFFh, 2000h bytes
  // are left; a limit of 7FFFh leaves nothing, and the test keeps the subtraction from wrapping.
  if (!program.valid || program.limit < start) return {nullptr, 0};
  return {__bss_end, program.limit - start + 1};
}

}  // namespace platform

namespace dos {

const EntryState& entry_state() { return ::entry_state; }

std::uint16_t program_data_selector() { return ::program_data_selector; }

LowBuffer low_buffer() {
  // Near pointers count from the program segment's base, so the low 16 bits of the address are the
  // real-mode offset, as long as the buffer stays in the first 64 KB.
  return {dos_low_buffer, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(dos_low_buffer)),
          static_cast<std::size_t>(dos_low_buffer_end - dos_low_buffer)};
}

void* linear_pointer(std::uint32_t linear) {
  // With the program at 20000h, A0000h becomes near address 80000h. An address below the base
  // wraps modulo 4 GB, which the 4 GB data segment undoes.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(linear - program_segment_header.program_linear));
}

SegmentInfo inspect_selector(std::uint16_t selector) {
  std::uint32_t limit = 0, access = 0;
  std::uint8_t limit_ok, access_ok;
  // SETZ must follow at once, while ZF still tells whether the selector could be inspected.
  asm volatile("lsll %k2, %0; setz %1" : "=r"(limit), "=q"(limit_ok) : "r"(std::uint32_t{selector}));
  asm volatile("larl %k2, %0; setz %1" : "=r"(access), "=q"(access_ok) : "r"(std::uint32_t{selector}));
  return {limit_ok != 0 && access_ok != 0, limit, access};
}

platform::FarPointer runtime_fault_vector(std::uint8_t vector) {
  // Each saved entry takes 8 bytes, a little-endian offset and then the selector, so vector 0Eh
  // starts at byte 112. The vector must lie in 00h-0Fh, the range that was saved.
  const std::uint8_t* entry = runtime_fault_vectors + vector * 8u;
  const std::uint32_t offset = entry[0] | (entry[1] << 8) | (entry[2] << 16) | (std::uint32_t{entry[3]} << 24);
  return {static_cast<std::uint16_t>(entry[4] | (entry[5] << 8)), offset};
}

}  // namespace dos
