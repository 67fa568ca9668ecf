// Real-mode services of the DOS build: reflected INT 10h/21h, INT E0h calls
// and the leave, all through the thunks that run them on the runtime's stack.
#include <cstddef>

#include "platform/dos/dos_runtime.h"
#include "platform/platform.h"
#include "runtime_layout.h"

extern "C" {
void dos_soft_int_10(platform::Registers* regs);
void dos_soft_int_21(platform::Registers* regs);
void dos_real_mode_call(platform::Registers* regs, std::uint32_t function, std::uint32_t segment,
                        std::uint32_t offset);
[[noreturn]] void dos_leave_to_exit_realmode();
}

// The thunks address the record by the offsets of runtime/layout.inc.
using platform::Registers;
static_assert(sizeof(Registers) == runtime_layout::registers_size);
static_assert(offsetof(Registers, eax) == runtime_layout::reg_eax && offsetof(Registers, ebx) == runtime_layout::reg_ebx);
static_assert(offsetof(Registers, ecx) == runtime_layout::reg_ecx && offsetof(Registers, edx) == runtime_layout::reg_edx);
static_assert(offsetof(Registers, esi) == runtime_layout::reg_esi && offsetof(Registers, edi) == runtime_layout::reg_edi);
static_assert(offsetof(Registers, ebp) == runtime_layout::reg_ebp &&
              offsetof(Registers, eflags) == runtime_layout::reg_eflags);

namespace {

// The thunks' target starts with the eflags in its register record, so the two ways out below fill
// that field from here and carry the present interrupt flag across.
std::uint32_t current_flags() {
  std::uint32_t flags;
  asm volatile("pushfl; popl %0" : "=r"(flags));
  return flags;
}
}  // namespace

namespace platform {

void int10(Registers& regs) { dos_soft_int_10(&regs); }

void int21(Registers& regs) { dos_soft_int_21(&regs); }

// This is the same low buffer that dos::print copies its text through, so printing overwrites
// whatever the program still keeps there.
DosBuffer dos_buffer() {
  const dos::LowBuffer low = dos::low_buffer();
  return {reinterpret_cast<std::uint8_t*>(low.data), low.offset, static_cast<std::uint32_t>(low.size)};
}

std::uint16_t exit_realmode_offset() { return runtime_layout::exit_realmode; }

void leave_protected_mode(std::uint16_t segment, std::uint16_t offset) {
  Registers regs;
  regs.eflags = current_flags();
  dos_real_mode_call(&regs, runtime_layout::rmc_leave, segment, offset);
  // The leave call does not come back. This tells the compiler so, as a [[noreturn]] function must
  // not run off its end.
  __builtin_unreachable();
}

void exit_with_message(const char* message, std::uint8_t exit_code) {
  // The text goes out through INT 21h while the program still runs in protected mode; after the
  // leave below there is no way back to print it.
  dos::print(message);
  Registers regs;
  regs.eax = exit_code;
  regs.eflags = current_flags();
  dos_real_mode_call(&regs, runtime_layout::rmc_leave, program_header().runtime_segment, runtime_layout::exit_status);
  __builtin_unreachable();
}

}  // namespace platform

namespace dos {

// The selector-sized arguments widen to 32 bits here, the form in which the asm thunk takes them.
void real_mode_call(platform::Registers& regs, std::uint16_t function, std::uint16_t segment,
                    std::uint16_t offset) {
  dos_real_mode_call(&regs, function, segment, offset);
}

// Sends the text in pieces no longer than the low buffer: with 512 bytes, 600 characters go out as
// 512 and then 88. An empty text makes no DOS call. The buffer size must not be 0, or the text
// would never advance.
void print(const char* text) {
  const LowBuffer buffer = low_buffer();
  while (*text != '\0') {
    std::size_t length = 0;
    while (text[length] != '\0' && length < buffer.size) {
      buffer.data[length] = text[length];
      ++length;
    }
    platform::Registers regs;
    regs.eax = 0x4000;  // write to handle
    regs.ebx = 1;       // standard output
    regs.ecx = static_cast<std::uint32_t>(length);
    // DOS gets a 16-bit offset into the program segment, which is why the text is first copied
    // below 64 KB.
    regs.edx = buffer.offset;
    platform::int21(regs);
    text += length;
  }
}

}  // namespace dos

// The entry's fallback when program_main returns.
extern "C" void dos_leave_to_exit_realmode() {
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
