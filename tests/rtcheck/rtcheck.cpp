// RTCHECK.EXE: checks the runtime's program interface from inside, on the
// real machine (DOSBox in the end-to-end tests). One line per check, then
// the expected fatal report, then a divide error that must produce it.
#include <cstdint>

#include "platform/dos/dos_runtime.h"
#include "platform/platform.h"
#include "report.h"
#include "runtime_layout.h"

extern "C" {
void rtcheck_int(std::uint32_t vector);
void flag_recorder();
void rtcheck_divide_error();
void rtcheck_divide_insn();
void rm_far_target();
void rm_int_target();
extern volatile std::uint32_t gate_seen_flags;
// Order and widths are a contract with the code that fills rm_seen: eight dwords at offsets 0 to
// 1Ch, then six words from 20h to 2Ah.
struct RealModeSeen {
  std::uint32_t eax, ebx, ecx, edx, esi, edi, ebp, eflags;
  std::uint16_t ds, es, fs, gs, ss, image;
};
extern volatile RealModeSeen rm_seen;
}

namespace {

using check::expect;
using check::SystemInfo;
using check::system_info;
using check::Text;
using platform::FarPointer;
using platform::Registers;

// The selectors as runtime/layout.inc defines them.
constexpr std::uint16_t SEL_PROGRAM_CODE = runtime_layout::sel_program_code, SEL_HEAP = runtime_layout::sel_heap,
                        SEL_PROGRAM_DATA = runtime_layout::sel_program_data, SEL_FLAT = runtime_layout::sel_flat,
                        SEL_STACK = runtime_layout::sel_stack, SEL_RUNTIME_CODE = runtime_layout::sel_runtime_code;
constexpr std::uint32_t FLAG_IF = 0x200, FLAG_DF = 0x400;
// In bits: 800h OF, 80h SF, 40h ZF, 10h AF, 4 PF and 1 CF.
constexpr std::uint32_t ARITHMETIC_FLAGS = 0x8D5;  // OF SF ZF AF PF CF
constexpr std::uint32_t PIT_HZ_PERIOD_WRAPS = 4;   // about 0.22 s at 18.2 Hz

// Joins two 16-bit reads, low word first. They are not one atomic access, so a value that an
// interrupt changes must be read with interrupts off, as check_timer does with the BIOS tick.
std::uint32_t flat_read32(std::uint32_t linear) {
  return platform::flat_read16(linear) | (std::uint32_t{platform::flat_read16(linear + 2)} << 16);
}

struct Selectors {
  std::uint16_t ds, es, fs, gs, ss;
};
Selectors current_selectors() {
  Selectors s;
  asm volatile("movw %%ds, %0; movw %%es, %1; movw %%fs, %2; movw %%gs, %3; movw %%ss, %4"
               : "=m"(s.ds), "=m"(s.es), "=m"(s.fs), "=m"(s.gs), "=m"(s.ss));
  return s;
}

// Takes EFLAGS through the stack, as no instruction moves it directly to a general register.
std::uint32_t current_flags() {
  std::uint32_t flags;
  asm volatile("pushfl; popl %0" : "=r"(flags));
  return flags;
}

// Works on the state recorded at entry, not on the current registers, which compiled code may have
// changed since.
void check_entry_state() {
  const dos::EntryState& e = dos::entry_state();
  Text sel;
  sel << "CS=";
  sel.hex(e.cs, 4) << " DS=";
  sel.hex(e.ds, 4) << " ES=";
  sel.hex(e.es, 4) << " FS=";
  sel.hex(e.fs, 4) << " GS=";
  sel.hex(e.gs, 4) << " SS=";
  sel.hex(e.ss, 4);
  expect("entry_selectors",
         e.cs == SEL_PROGRAM_CODE && e.ds == SEL_HEAP && e.es == SEL_HEAP && e.fs == SEL_PROGRAM_DATA &&
             e.gs == SEL_FLAT && e.ss == SEL_STACK,
         sel);
  expect("entry_interrupts_disabled", (e.eflags & FLAG_IF) == 0, Text().hex(e.eflags));
  // The stack segment is 8 KB, so an empty stack has ESP = 2000h, one past the limit 1FFFh. The
  // upper half must be zero because a 32-bit use of ESP would otherwise leave the segment.
  expect("entry_stack_pointer_16bit", (e.esp >> 16) == 0 && e.esp <= 0x2000, Text().hex(e.esp));

  // The header as the entry read it through FS, and as the program reads it.
  const auto word = [&](int at) { return static_cast<std::uint32_t>(e.header[at] | (e.header[at + 1] << 8)); };
  // Little-endian, built from two words. The header has the runtime's segment at 0, the program's
  // at 2, and their linear addresses at 4 and 8.
  const auto dword = [&](int at) { return word(at) | (word(at + 2) << 16); };
  const platform::ProgramSegmentHeader h = platform::program_header();
  Text hd;
  hd << "runtime ";
  hd.hex(word(0), 4) << "/";
  hd.hex(dword(4)) << " program ";
  hd.hex(word(2), 4) << "/";
  hd.hex(dword(8));
  // Each linear address must be its segment times 16, so segment 1234h goes with 12340h, and both
  // ways of reading the header must agree.
  expect("header_through_fs",
         dword(4) == word(0) * 16 && dword(8) == word(2) * 16 && h.runtime_segment == word(0) &&
             h.program_segment == word(2) && h.program_linear == dword(8) && h.runtime_linear == dword(4),
         hd);
  // DOS may load the image anywhere, but the distance between the two segments is fixed when the
  // image is laid out.
  expect("header_image_layout",
         word(2) - word(0) == runtime_layout::img_seg_program - runtime_layout::img_seg_runtime, hd);
}

// Returns the PSP segment, which check_limits and check_real_mode_calls need. The two DOS calls
// cover both outcomes: one that must succeed with carry clear and one that must fail with it set.
std::uint16_t check_psp_and_carry() {
  Registers psp;
  psp.eax = 0x6200;
  platform::int21(psp);
  const std::uint16_t segment = static_cast<std::uint16_t>(psp.ebx);
  // The load image starts 10h paragraphs after the PSP; the runtime 200h later.
  const std::uint32_t expected = platform::program_header().runtime_segment - 0x200u - 0x10u;
  // With the runtime at segment 0A10h, for example, the PSP must be at 0800h.
  expect("int21_get_psp", segment == expected && (psp.eflags & platform::FLAG_CARRY) == 0,
         Text().hex(segment, 4) << " expected " << Text().hex(expected, 4).c_str());

  Registers bad;
  bad.eax = 0x3E00;  // close a handle that is not open
  bad.ebx = 0xFFFF;
  platform::int21(bad);
  expect("int21_failure_sets_carry", (bad.eflags & platform::FLAG_CARRY) != 0,
         Text() << "eflags " << Text().hex(bad.eflags).c_str() << " ax " << Text().hex(bad.eax & 0xFFFF, 4).c_str());
  return segment;
}

void check_limits(std::uint16_t psp) {
  // The word at offset 2 of the PSP is the segment just past the memory DOS gave the program.
  const std::uint32_t top = platform::flat_read16(psp * 16u + 2);
  // A limit is the last valid offset, hence the -1: a top of 9FFFh and a program at 1000h give
  // 8FFF0h bytes and the limit 8FFEFh.
  const std::uint32_t program_limit = (top - platform::program_header().program_segment) * 16 - 1;
  struct Case {
    const char* name;
    std::uint16_t selector;
    std::uint32_t limit;
  };
  const Case cases[] = {{"limit_program_code_to_top_of_memory", SEL_PROGRAM_CODE, program_limit},
                        {"limit_program_data_to_top_of_memory", SEL_PROGRAM_DATA, program_limit},
                        {"limit_flat_4gb", SEL_FLAT, 0xFFFFFFFF},
                        {"limit_stack_8kb", SEL_STACK, 0x1FFF},
                        {"limit_program_model_data_4gb", dos::program_data_selector(), 0xFFFFFFFF}};
  for (const Case& c : cases) {
    const dos::SegmentInfo info = dos::inspect_selector(c.selector);
    expect(c.name, info.valid && info.limit == c.limit,
           Text() << "selector " << Text().hex(c.selector, 4).c_str() << " limit " << Text().hex(info.limit).c_str()
                  << " expected " << Text().hex(c.limit).c_str());
  }
  // Selector 68h is entry 13 of the GDT, at eight bytes an entry.
  expect("program_model_selector_first_free_slot", dos::program_data_selector() == 0x68,
         Text().hex(dos::program_data_selector(), 4));

  const SystemInfo info = system_info();
  const dos::SegmentInfo heap = dos::inspect_selector(SEL_HEAP);
  // The granularity bit of the descriptor's upper dword. A descriptor has only 20 bits of limit,
  // so in bytes it reaches FFFFFh; from 100000h on it has to count in 4 KB pages.
  const bool page_granular = (heap.access & 0x00800000) != 0;
  // Access byte 93h is a present, ring 0, writable data segment with its accessed bit set.
  expect("heap_descriptor_granularity",
         heap.valid && heap.limit == info.heap_limit && page_granular == (info.heap_limit >= 0x100000) &&
             ((heap.access >> 8) & 0xFF) == 0x93 && (heap.access & 0x00100000) != 0,
         Text() << "limit " << Text().hex(heap.limit).c_str() << " access " << Text().hex(heap.access).c_str()
                << " heap_limit " << Text().hex(info.heap_limit).c_str());
}

// Every gate: F0h-FFh must enter with IF clear, the others keep the caller's
// IF. Hardware lines are masked meanwhile so that only our INTs arrive.
void check_gate_kinds() {
  // The gate types are read from the IDT's memory, because get_vector returns only selector and
  // offset.
  const std::uint32_t idt_linear = platform::program_header().runtime_linear + runtime_layout::idt;
  const FarPointer recorder{SEL_PROGRAM_CODE, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&flag_recorder))};
  // Kept so that both controllers can get their masks back after the loop.
  const std::uint8_t master_mask = platform::in8(0x21), slave_mask = platform::in8(0xA1);
  platform::out8(0x21, 0xFF);
  platform::out8(0xA1, 0xFF);
  int wrong_behaviour = 0, wrong_type = 0;
  Text detail;
  for (std::uint32_t v = 0; v < 256; ++v) {
    const bool hardware = v >= 0xF0;
    // Byte 5 of an eight-byte gate holds its type. 8Eh is an interrupt gate, which clears IF on
    // entry; 8Fh is a trap gate, which leaves it alone.
    const std::uint8_t type = platform::flat_read8(idt_linear + v * 8 + 5);
    if (type != (hardware ? 0x8E : 0x8F)) {
      // Only the first deviation is described, so the detail stays short even if all 256 gates are
      // wrong; the counter still records the rest.
      if (wrong_type++ == 0) detail << "type of " << Text().hex(v, 2).c_str() << " is " << Text().hex(type, 2).c_str() << " ";
    }
    if (v == 0xE1) continue;  // set_vector itself: it could not be put back
    const FarPointer saved = platform::get_vector(static_cast<std::uint8_t>(v));
    platform::set_vector(static_cast<std::uint8_t>(v), recorder);
    // Cleared so that the flags of the vector before can't pass for this one's. If the recorder
    // does not run, a vector below F0h reads as IF clear and is counted as wrong.
    gate_seen_flags = 0;
    // IF has to be set before the INT, or a gate that clears it would look the same as one that
    // keeps it.
    platform::enable_interrupts();
    rtcheck_int(v);
    platform::disable_interrupts();
    // Put back before the next round, so that only one vector at a time points to the recorder.
    platform::set_vector(static_cast<std::uint8_t>(v), saved);
    const bool if_seen = (gate_seen_flags & FLAG_IF) != 0;
    // Equality is the failure here: a hardware vector must see IF clear and every other one must
    // see it set.
    if (if_seen == hardware) {
      if (wrong_behaviour++ == 0) detail << "vector " << Text().hex(v, 2).c_str() << " entered with IF " << (if_seen ? "set" : "clear");
    }
  }
  // Unmasked only now, with the runtime's own handlers back in all the vectors.
  platform::out8(0x21, master_mask);
  platform::out8(0xA1, slave_mask);
  expect("gates_f0_ff_clear_if_others_keep_it", wrong_behaviour == 0 && wrong_type == 0, detail);
}

void check_vectors() {
  int wrong = 0;
  Text detail;
  for (std::uint32_t v = 0xF0; v < 0x100; ++v) {
    const FarPointer p = platform::get_vector(static_cast<std::uint8_t>(v));
    const std::uint32_t expected = v < 0xF8 ? runtime_layout::default_irq_master : runtime_layout::default_irq_slave;
    if (p.selector != SEL_RUNTIME_CODE || p.offset != expected) {
      if (wrong++ == 0) detail << "vector " << Text().hex(v, 2).c_str() << " -> " << Text().hex(p.selector, 4).c_str() << ":" << Text().hex(p.offset).c_str();
    }
  }
  expect("get_vector_default_hardware_handlers", wrong == 0, detail);

  wrong = 0;
  Text fatal;
  for (std::uint8_t v = 0; v < 16; ++v) {
    // The entries lie at equal distances, so vector 3 must point three entry sizes past
    // fatal_entries.
    const FarPointer p = dos::runtime_fault_vector(v);
    if (p.selector != SEL_RUNTIME_CODE ||
        p.offset != runtime_layout::fatal_entries + std::uint32_t{v} * runtime_layout::fatal_entry_size) {
      if (wrong++ == 0) fatal << "vector " << Text().hex(v, 2).c_str() << " -> " << Text().hex(p.offset).c_str();
    }
  }
  expect("runtime_fatal_report_on_00_0f", wrong == 0, fatal);

  // A full 32-bit offset and another selector come back exactly; the gate
  // stays an interrupt gate.
  const FarPointer saved = platform::get_vector(0xF3);
  // The offset is a test pattern and not a handler, so INT F3h must not occur until the saved
  // vector is back; only get_vector runs in between.
  const FarPointer probe{0x0018, 0x89ABCDEF};
  platform::set_vector(0xF3, probe);
  const FarPointer back = platform::get_vector(0xF3);
  platform::set_vector(0xF3, saved);
  const std::uint32_t idt_linear = platform::program_header().runtime_linear + runtime_layout::idt;
  expect("set_get_vector_32bit_offset",
         back == probe && platform::get_vector(0xF3) == saved && platform::flat_read8(idt_linear + 0xF3 * 8 + 5) == 0x8E,
         Text() << "read back " << Text().hex(back.selector, 4).c_str() << ":" << Text().hex(back.offset).c_str());
}

// INT E0h far call (0) and interrupt call (1) to our real-mode targets.
void check_real_mode_calls(std::uint16_t psp) {
  const std::uint16_t program_segment = platform::program_header().program_segment;
  // Real-mode code is expected to run on a stack in the segment 10h paragraphs above the PSP,
  // where the load image begins.
  const std::uint16_t stack_segment = static_cast<std::uint16_t>(psp + 0x10);
  struct Case {
    const char* name;
    std::uint16_t function;
    void (*target)();
  };
  const Case cases[] = {{"real_mode_far_call", 0, &rm_far_target}, {"real_mode_interrupt_call", 1, &rm_int_target}};
  for (const Case& c : cases) {
    // Starts from the live flags so that IF and the system bits keep their real values. Three
    // arithmetic flags are set (800h + 40h + 1) and SF, AF and PF are clear, so lost and invented
    // bits both show.
    const std::uint32_t in_flags = (current_flags() & ~ARITHMETIC_FLAGS) | 0x0841;  // OF ZF CF
    Registers r;
    // Every register gets its own pattern, so two that are swapped on the way show up as well as
    // one that is lost.
    r.eax = 0x11111111;
    r.ebx = 0x22222222;
    r.ecx = 0x33333333;
    r.edx = 0x44444444;
    r.esi = 0x55555555;
    r.edi = 0x66666666;
    r.ebp = 0x77777777;
    r.eflags = in_flags;
    const Selectors before = current_selectors();
    // Cleared so that the interrupt call can't pass on an image left from an earlier call.
    rm_seen.image = 0;
    // The target is cut to a 16-bit offset in the program's segment, so both targets must lie in
    // the first 64 KB of the program.
    dos::real_mode_call(r, c.function, program_segment,
                        static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(c.target)));
    // Read straight after the call, before other code can change DF.
    const std::uint32_t flags_after = current_flags();
    const Selectors after = current_selectors();
    Text d;
    const bool in_ok = rm_seen.eax == 0x11111111 && rm_seen.ebx == 0x22222222 && rm_seen.ecx == 0x33333333 &&
                       rm_seen.edx == 0x44444444 && rm_seen.esi == 0x55555555 && rm_seen.edi == 0x66666666 &&
                       rm_seen.ebp == 0x77777777;
    if (!in_ok) d << "registers in differ; ";
    if ((rm_seen.eflags & (ARITHMETIC_FLAGS | FLAG_IF)) != (in_flags & (ARITHMETIC_FLAGS | FLAG_IF)))
      d << "target flags " << Text().hex(rm_seen.eflags).c_str() << " ";
    if (rm_seen.ds != program_segment || rm_seen.es != program_segment || rm_seen.fs != program_segment ||
        rm_seen.gs != program_segment || rm_seen.ss != stack_segment)
      d << "target segments ds " << Text().hex(rm_seen.ds, 4).c_str() << " ss " << Text().hex(rm_seen.ss, 4).c_str() << " ";
    // Only an interrupt call pushes FLAGS for its target to return with; a far call has no such
    // image to compare.
    if (c.function == 1 && rm_seen.image != (in_flags & 0xFFFF))
      d << "FLAGS image " << Text().hex(rm_seen.image, 4).c_str() << " ";
    // The changes expected from the target: EAX inverted, EBX plus 1, ECX XORed to 69696969h, ESI
    // minus 1, EDI plus 2, EBP replaced and EDX untouched. Returning the inputs unchanged
    // therefore fails.
    const bool out_ok = r.eax == ~0x11111111u && r.ebx == 0x22222223 && r.ecx == (0x33333333u ^ 0x5A5A5A5Au) &&
                        r.edx == 0x44444444 && r.esi == 0x55555554 && r.edi == 0x66666668 && r.ebp == 0x1234ABCD;
    if (!out_ok) d << "registers out " << Text().hex(r.eax).c_str() << " " << Text().hex(r.ebp).c_str() << " ";
    // 81h is SF and CF, which differs from the flags passed in, so an echo of the input is caught.
    if ((r.eflags & ARITHMETIC_FLAGS) != 0x81) d << "flags out " << Text().hex(r.eflags).c_str() << " ";
    // The target returns with DF set; compiled code must get it clear.
    if ((r.eflags | flags_after) & FLAG_DF) d << "DF set after the return " << Text().hex(flags_after).c_str() << " ";
    if (after.ds != before.ds || after.es != before.es || after.fs != before.fs || after.gs != before.gs)
      d << "caller selectors not restored ";
    // The detail is also the verdict: every mismatch above adds text, so an empty string means
    // that all of them passed.
    expect(c.name, d.c_str()[0] == '\0', d);
  }
}

// INT 15h AH=88h called with carry set: the answer comes with carry clear
// (set means "unsupported"). The raw host's filter answers 0; DOSBox's BIOS
// also answers 0 while its XMS driver holds extended memory.
void check_int15_extended_size() {
  // Entry 15h of the real-mode vector table, at linear 54h: the offset in the low word, the
  // segment in the high word.
  const std::uint32_t vector = flat_read32(0x15 * 4);
  Registers r;
  r.eax = 0x8800;
  // Carry is set on purpose: finding it clear afterwards shows that the handler cleared it, not
  // that it was clear all along.
  r.eflags = current_flags() | platform::FLAG_CARRY;
  dos::real_mode_call(r, runtime_layout::rmc_interrupt_call, static_cast<std::uint16_t>(vector >> 16), static_cast<std::uint16_t>(vector));
  expect("int15_88_answers_with_carry_clear", (r.eflags & platform::FLAG_CARRY) == 0 && (r.eax & 0xFFFF) == 0,
         Text() << "ax " << Text().hex(r.eax & 0xFFFF, 4).c_str() << " eflags " << Text().hex(r.eflags).c_str());
}

// Waits for `wraps` periods of timer channel 0 (programmed here as a 16-bit
// mode 2 counter of 65536, the BIOS rate) by polling its latched count.
void wait_timer_periods(std::uint32_t wraps) {
  // The latch freezes the count so that its two bytes belong together. Both must be read, low byte
  // first, or the next read starts with the wrong half.
  auto read = [] {
    platform::out8(0x43, 0x00);  // latch channel 0
    const std::uint8_t lo = platform::in8(0x40);
    return static_cast<std::uint16_t>(lo | (platform::in8(0x40) << 8));
  };
  // The first period is usually partly over, so a wait for 4 wraps lasts between 3 and 4 full
  // periods.
  std::uint16_t previous = read();
  while (wraps > 0) {
    const std::uint16_t now = read();
    // A step from 3 to 65530 is a reload, for example. The loop has to read at least once per
    // period of about 55 ms, or it misses one.
    if (now > previous) --wraps;  // counting down: a rise is a reload
    previous = now;
  }
}

// Volatile because the interrupt handler changes it while check_timer waits.
volatile std::uint32_t own_ticks = 0;
void count_tick() {
  own_ticks = own_ticks + 1;
  // End of interrupt to the master controller; without it the timer line stays in service and no
  // second tick arrives.
  platform::out8(0x20, 0x20);
}

// Lets the timer run twice, first into the runtime's default handler and then into count_tick.
// Interrupts are on only during the two waits, so the vector and the counters are handled with
// them off.
void check_timer() {
  platform::out8(0x43, 0x34);  // channel 0, low/high byte, mode 2
  // A count of 0 stands for 65536. The low byte goes first and the high byte second, as the
  // control word 34h announces.
  platform::out8(0x40, 0x00);
  platform::out8(0x40, 0x00);
  // The BIOS tick count at 0040:006C. It stands still if the default handler does not pass the
  // interrupt on to the BIOS.
  const std::uint32_t before = flat_read32(0x46C);
  platform::enable_interrupts();
  wait_timer_periods(PIT_HZ_PERIOD_WRAPS);
  platform::disable_interrupts();
  const std::uint32_t after = flat_read32(0x46C);
  platform::out8(0x20, 0x0B);  // OCW3: read the in-service register
  const std::uint8_t in_service = platform::in8(0x20);
  // An in-service register of 0 shows that the default handler acknowledged the interrupts that it
  // dropped.
  expect("timer_dropped_by_default_handler", after == before && in_service == 0,
         Text() << "BIOS tick " << Text().hex(before).c_str() << " -> " << Text().hex(after).c_str() << " ISR "
                << Text().hex(in_service, 2).c_str());

  const FarPointer saved = platform::get_vector(0xF0);
  platform::set_vector(0xF0, platform::interrupt_entry(&count_tick));
  own_ticks = 0;
  platform::enable_interrupts();
  wait_timer_periods(PIT_HZ_PERIOD_WRAPS);
  platform::disable_interrupts();
  platform::set_vector(0xF0, saved);
  // Allows 3 to 5 ticks: one may already be pending when interrupts come on, and the last may
  // still be waiting when they go off.
  expect("timer_reaches_own_handler", own_ticks >= PIT_HZ_PERIOD_WRAPS - 1 && own_ticks <= PIT_HZ_PERIOD_WRAPS + 1,
         Text() << "ticks " << Text().dec(own_ticks).c_str());
}

// The x87 functions of the platform: FNINIT's round-to-nearest-even and
// sin/cos of exact arguments.
void check_floating_point() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  // Bits 10 and 11 of the control word choose the rounding; both clear means to nearest, with ties
  // to even.
  expect("fpu_rounds_to_nearest", (control & 0x0C00) == 0, Text().hex(control, 4));
  struct Rounding {
    double value;
    std::int32_t expected;
  };
  // Mostly ties, where the rounding modes differ: 2.5 must give 2 and 3.5 must give 4. The values
  // 2.4999 and 2.5001 check that only an exact tie goes to the even side.
  constexpr Rounding roundings[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                    {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.75, -8}, {100000.5, 100000}};
  Text wrong;
  for (const Rounding& r : roundings) {
    // The expected value prints as unsigned, so -2 appears as 4294967294.
    const std::int32_t got = platform::round_half_even(r.value);
    if (got != r.expected) wrong << Text().dec(static_cast<std::uint32_t>(r.expected)).c_str() << "? got " << Text().hex(static_cast<std::uint32_t>(got)).c_str() << "; ";
  }
  expect("round_half_even", wrong.c_str()[0] == '\0', wrong);
  // sin(pi/6) = 0.5 and cos(pi/3) = 0.5 to within the x87's accuracy;
  // sin(0) and cos(0) exactly.
  constexpr double PI = 3.14159265358979323846;
  const double s = platform::sin(PI / 6), c = platform::cos(PI / 3);
  const bool close = s > 0.4999999999 && s < 0.5000000001 && c > 0.4999999999 && c < 0.5000000001;
  // The text builder has no floating-point output, so the detail shows the sine scaled to an
  // integer, close to 500000000 when it is right.
  expect("sin_cos_x87", close && platform::sin(0.0) == 0.0 && platform::cos(0.0) == 1.0 &&
                            platform::round_half_even(platform::sin(PI / 2) * 1000.0) == 1000,
         Text() << "sin(pi/6)*1e9 " << Text().dec(static_cast<std::uint32_t>(platform::round_half_even(s * 1e9))).c_str());
}

}  // namespace

// The entry state comes first, and the PSP found by the second check feeds two later ones. The
// divide error has to be last, because the fatal report ends the program.
extern "C" void program_main() {
  check_entry_state();
  const std::uint16_t psp = check_psp_and_carry();
  check_limits(psp);
  check_vectors();
  check_gate_kinds();
  check_real_mode_calls(psp);
  check_int15_extended_size();
  check_timer();
  check_floating_point();
  Text summary;
  summary << "checks done, " << Text().dec(static_cast<std::uint32_t>(check::failures())).c_str() << " failed";
  check::line(summary);
  // Printed before the fault, because nothing can be printed after it. The address is that of the
  // divide instruction itself, which a divide error reports as its return address.
  Text fault;
  fault << "expect !! KESTO ERROR : UNEXPECTED INTERRUPT #0 AT 0008:"
        << Text().hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&rtcheck_divide_insn))).c_str()
        << " - EXECUTION ABORTED !!";
  check::line(fault);
  rtcheck_divide_error();
}
