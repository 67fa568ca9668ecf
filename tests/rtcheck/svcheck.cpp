// SVCHECK.EXE: checks the runtime's services INT E3h-E7h from inside: the
// system information, descriptor allocation to exhaustion, the DMA page and
// page-table changes seen through the page tables and through memory. Prints
// an "info" line for the end-to-end harness, which knows the host, then
// leaves through exit_realmode.
#include <cstdint>

#include "platform/dos/dos_runtime.h"
#include "platform/platform.h"
#include "report.h"
#include "runtime_layout.h"

namespace {

using check::expect;
using check::SystemInfo;
using check::system_info;
using check::Text;

constexpr std::uint32_t FLAG_HOST = 0x03, FLAG_ALWAYS = 0x04, FLAG_DMA = 0x08, FLAG_FREE_SLOT = 0x10,
                        FLAG_FPU = 0x80;
constexpr std::uint32_t PAGE = 4096;

// Takes the base in ESI, the limit in ECX and the type in EAX, and gets the selector back in AX,
// or 0 when no slot is left. EBX and EDI are declared as changed so that the compiler keeps
// nothing there.
std::uint16_t alloc_descriptor(std::uint32_t base, std::uint32_t limit, std::uint8_t type) {
  std::uint32_t eax = type;
  asm volatile("int $0xE4" : "+a"(eax) : "S"(base), "c"(limit) : "ebx", "edi", "memory");
  return static_cast<std::uint16_t>(eax);
}

void set_page_flags(std::uint32_t linear, std::uint8_t flags) {
  asm volatile("int $0xE6" : : "S"(linear), "a"(std::uint32_t{flags}) : "memory");
}

// The memory clobber matters here: a mapping change alters what an address reads, so the compiler
// must not carry values across it.
void map_pages(std::uint32_t linear, std::uint32_t physical, std::uint16_t count) {
  asm volatile("int $0xE7" : : "S"(linear), "D"(physical), "c"(std::uint32_t{count}) : "memory");
}

std::uint32_t flat_read32(std::uint32_t linear) {
  return platform::flat_read16(linear) | (std::uint32_t{platform::flat_read16(linear + 2)} << 16);
}

// An entry is four bytes per 4096-byte page, hence the division by 1024: linear 110000h has its
// entry at offset 440h. The address must be page-aligned, or the result falls inside or beyond the
// right entry.
std::uint32_t page_entry(const SystemInfo& info, std::uint32_t linear) {
  return flat_read32(info.page_tables + linear / 1024);
}

SystemInfo check_info() {
  const SystemInfo info = system_info();
  Text line;
  line << "info host=" << Text().dec(info.flags & FLAG_HOST).c_str() << " heap_base=" << Text().hex(info.heap_base).c_str()
       << " heap_limit=" << Text().hex(info.heap_limit).c_str() << " free=" << Text().dec(info.free_slots).c_str()
       << " page_tables=" << Text().hex(info.page_tables).c_str() << " flags=" << Text().hex(info.flags, 2).c_str();
  check::line(line);
  expect("e3_version_2274", info.version == 0x2274, Text().hex(info.version, 4));
  // The free-slot bit has to agree with the count; check_descriptors follows the same pair down to
  // zero.
  expect("e3_flags_byte",
         (info.flags & ~0xFFu) == 0 && (info.flags & FLAG_ALWAYS) != 0 && (info.flags & FLAG_HOST) != 2 &&
             ((info.flags & FLAG_FREE_SLOT) != 0) == (info.free_slots != 0),
         Text().hex(info.flags));
  // The program's entry took the first slot for its data selector.
  expect("e3_free_slots_after_entry", info.free_slots == 15, Text().dec(info.free_slots));
  const platform::Memory heap = platform::heap();
  // heap_limit is the last valid offset, so FFFFFh means 100000h bytes, or 256 pages. A limit of 0
  // stands for no heap at all and not for one byte.
  expect("e3_heap_matches_platform_heap",
         info.heap_base % PAGE == 0 && (info.heap_limit == 0 ? heap.size == 0 : heap.size == info.heap_limit + 1) &&
             (info.heap_limit == 0 || (info.heap_limit + 1) % PAGE == 0),
         Text() << "base " << Text().hex(info.heap_base).c_str() << " limit " << Text().hex(info.heap_limit).c_str());
  expect("e3_page_tables_aligned", info.page_tables % PAGE == 0 && info.page_tables < 0xA0000,
         Text().hex(info.page_tables));
  return info;
}

// Descriptors as the builder writes them, read back from the GDT, then
// allocation up to exhaustion.
void check_descriptors(const SystemInfo& start) {
  struct Case {
    std::uint32_t base, limit;
    std::uint8_t type;
    std::uint16_t stored_limit;  // limit 15:0 as stored
    std::uint8_t access, flags;  // access byte; flags byte with limit 19:16
    std::uint32_t lsl;           // the limit the processor applies
  };
  // A page-granular limit is stored shifted right by 12 and applied with the low 12 bits set.
  // 1FFFFFh comes back exactly, but 100000h is stored as 100h and applied as 100FFFh, almost a
  // page more than requested.
  constexpr Case cases[] = {
      {0x00123000, 0x1FFFFF, 0, 0x01FF, 0x93, 0x90, 0x1FFFFF},    // 2 MB: page-granular, 1FFh
      {0x00080000, 0x7FFFF, 0, 0xFFFF, 0x93, 0x17, 0x7FFFF},      // 512 KB: byte-granular
      {0x00100000, 0x100000, 0, 0x0100, 0x93, 0x90, 0x100FFF},    // exactly 1 MB: granular
      {0x00010000, 0xFFFF, 1, 0xFFFF, 0x9B, 0x10, 0xFFFF},        // 16-bit code
      {0x00020000, 0xFFFFF, 2, 0xFFFF, 0x9B, 0x5F, 0xFFFFF},      // 32-bit code, D bit
      {0x00030000, 0x67, 3, 0x0067, 0x89, 0x10, 0x67},            // task state segment
  };
  const std::uint32_t gdt_linear = platform::program_header().runtime_linear + runtime_layout::gdt;
  // The program's own data selector is already counted: with 15 slots free this starts at 1.
  std::uint32_t used = 16 - start.free_slots;
  for (const Case& c : cases) {
    const std::uint16_t selector = alloc_descriptor(c.base, c.limit, c.type);
    ++used;
    // With table bit and privilege level both 0, a selector is also the byte offset of its
    // descriptor in the GDT.
    const std::uint32_t at = gdt_linear + selector;
    const std::uint16_t stored = platform::flat_read16(at);
    // A descriptor splits the base: bits 0 to 15 are in bytes 2 and 3, bits 16 to 23 in byte 4 and
    // bits 24 to 31 in byte 7.
    const std::uint32_t base = platform::flat_read16(at + 2) | (std::uint32_t{platform::flat_read8(at + 4)} << 16) |
                               (std::uint32_t{platform::flat_read8(at + 7)} << 24);
    const std::uint8_t access = platform::flat_read8(at + 5), flags = platform::flat_read8(at + 6);
    const dos::SegmentInfo seg = dos::inspect_selector(selector);
    Text name;
    name << "e4_descriptor_type" << Text().dec(c.type).c_str() << "_limit_" << Text().hex(c.limit).c_str();
    // Slots must be handed out in order from 68h, so the first one here, the second overall, has
    // to be 70h.
    expect(name.c_str(),
           selector == 0x68 + 8 * (used - 1) && stored == c.stored_limit && base == c.base && access == c.access &&
               flags == c.flags && seg.valid && seg.limit == c.lsl,
           Text() << "selector " << Text().hex(selector, 4).c_str() << " stored " << Text().hex(stored, 4).c_str()
                  << " base " << Text().hex(base).c_str() << " access " << Text().hex(access, 2).c_str() << " flags "
                  << Text().hex(flags, 2).c_str() << " lsl " << Text().hex(seg.limit).c_str());
  }
  // Up to the 16th slot the free-slot bit follows the count; the 17th fails.
  bool flag_follows = true;
  Text detail;
  // The six cases leave 7 slots used, so nine more allocations follow; the last one must return
  // E0h.
  while (used < 16) {
    const std::uint16_t selector = alloc_descriptor(0, 0xFFF, 0);
    ++used;
    const SystemInfo info = system_info();
    const bool free_bit = (info.flags & FLAG_FREE_SLOT) != 0;
    // The bit must stay set through allocation 15 and clear exactly at the 16th, no earlier and no
    // later.
    if (selector != 0x68 + 8 * (used - 1) || info.free_slots != 16 - used || free_bit != (used < 16)) {
      if (flag_follows) detail << "at allocation " << Text().dec(used).c_str() << " selector " << Text().hex(selector, 4).c_str();
      flag_follows = false;
    }
  }
  expect("e4_sixteen_slots_then_flag_clear", flag_follows && (system_info().flags & FLAG_FREE_SLOT) == 0, detail);
  const std::uint16_t seventeenth = alloc_descriptor(0, 0xFFF, 0);
  expect("e4_seventeenth_returns_zero", seventeenth == 0 && system_info().free_slots == 0,
         Text().hex(seventeenth, 4));
}

void check_dma_page(const SystemInfo& info) {
  std::uint32_t linear, physical;
  asm volatile("int $0xE5" : "=S"(linear), "=D"(physical) : : "memory");
  const std::uint32_t entry = page_entry(info, linear);
  // Only with host value 3 may the linear address differ from the physical one; in the other cases
  // both must be equal.
  const bool direct = (info.flags & FLAG_HOST) != 3;
  Text d;
  d << "linear " << Text().hex(linear).c_str() << " physical " << Text().hex(physical).c_str() << " entry "
    << Text().hex(entry).c_str();
  // Bits 18h of the entry are write-through and cache disable. Without paging tricks by the host,
  // the page lies 64 KB above the page tables.
  expect("e5_dma_page",
         physical != 0 && physical < 0x100000 && physical % PAGE == 0 && linear % PAGE == 0 &&
             (entry & 0xFFFFF000) == physical && (entry & 0x18) == 0x18 && (info.flags & FLAG_DMA) != 0 &&
             (!direct || (linear == physical && linear == info.page_tables + 0x10000)),
         d);
}

void check_page_services(const SystemInfo& info) {
  const platform::Memory heap = platform::heap();
  if (heap.size < 2 * PAGE) {
    // No extended memory (or XMS refusing its lock) is a legitimate start.
    const Text reason = Text() << "heap of " << Text().dec(heap.size).c_str() << " bytes";
    const char* const names[] = {"e6_set_page_flags", "e7_map_pages_visible_at_once", "e7_count_zero_maps_nothing"};
    for (const char* name : names) check::skip(name, reason);
    return;
  }
  // Each page has two addresses here: a pointer for the program's own access and a linear address
  // for the services and the page tables. Volatile forces a real memory access each time.
  volatile std::uint32_t* page0 = reinterpret_cast<volatile std::uint32_t*>(heap.base);
  volatile std::uint32_t* page1 = reinterpret_cast<volatile std::uint32_t*>(heap.base + PAGE);
  const std::uint32_t linear0 = info.heap_base, linear1 = info.heap_base + PAGE;
  const std::uint32_t entry1 = page_entry(info, linear1);

  // INT E6h: the low byte changes and nothing else; memory stays usable.
  set_page_flags(linear1, 0x1F);
  // Read before the page is touched again, since the processor sets the accessed and dirty bits
  // itself and the low byte would no longer be exactly 1Fh.
  const std::uint32_t changed = page_entry(info, linear1);
  *page1 = 0xC0FFEE01;
  const bool usable = *page1 == 0xC0FFEE01;
  set_page_flags(linear1, static_cast<std::uint8_t>(entry1));
  const std::uint32_t restored = page_entry(info, linear1);
  // After the restore only the low five bits are compared, because the write in between may have
  // set the accessed and dirty bits.
  expect("e6_set_page_flags",
         (changed & 0xFF) == 0x1F && (changed & ~0xFFu) == (entry1 & ~0xFFu) && (restored & 0x1F) == (entry1 & 0x1F) &&
             usable,
         Text() << "entry " << Text().hex(entry1).c_str() << " -> " << Text().hex(changed).c_str() << " -> "
                << Text().hex(restored).c_str());

  // INT E7h: linear page 1 onto page 0's frame and back. Both pages are in
  // the TLB before each change, so a missing flush would show old data.
  const std::uint32_t frame0 = page_entry(info, linear0) & 0xFFFFF000;
  const std::uint32_t frame1 = page_entry(info, linear1) & 0xFFFFF000;
  *page0 = 0xAAAA0000;
  *page1 = 0xBBBB1111;
  const bool primed = *page0 == 0xAAAA0000 && *page1 == 0xBBBB1111;
  map_pages(linear1, frame0, 1);
  // Must show page 0's AAAA0000h now; BBBB1111h would be the old translation.
  const std::uint32_t alias = *page1;
  *page1 = 0xCCCC2222;
  const std::uint32_t through0 = *page0;
  const std::uint32_t aliased_entry = page_entry(info, linear1);
  // Undone before the function returns, or two pages of the heap would go on sharing one frame.
  map_pages(linear1, frame1, 1);
  // Page 1 must still hold its old value, since the write made through the alias went to page 0's
  // frame.
  const std::uint32_t back1 = *page1, back0 = *page0;
  expect("e7_map_pages_visible_at_once",
         primed && alias == 0xAAAA0000 && through0 == 0xCCCC2222 && (aliased_entry & 0xFFFFF000) == frame0 &&
             (aliased_entry & 0x1F) == (entry1 & 0x1F) && back1 == 0xBBBB1111 && back0 == 0xCCCC2222,
         Text() << "alias " << Text().hex(alias).c_str() << " through0 " << Text().hex(through0).c_str() << " back "
                << Text().hex(back1).c_str() << "/" << Text().hex(back0).c_str());

  // Passes page 0's frame on purpose: a service that took 0 as one page or more would visibly
  // change the entry.
  map_pages(linear1, frame0, 0);
  expect("e7_count_zero_maps_nothing", (page_entry(info, linear1) & 0xFFFFF01F) == (entry1 & 0xFFFFF01F) && *page1 == 0xBBBB1111,
         Text().hex(page_entry(info, linear1)));
}

}  // namespace

// check_descriptors comes last because it uses up every descriptor slot and gives none back; the
// other checks work from the information read at the start.
extern "C" void program_main() {
  const SystemInfo info = check_info();
  check_dma_page(info);
  check_page_services(info);
  check_descriptors(info);
  Text summary;
  summary << "checks done, " << Text().dec(static_cast<std::uint32_t>(check::failures())).c_str() << " failed";
  check::line(summary);
  platform::leave_protected_mode(platform::program_header().runtime_segment, platform::exit_realmode_offset());
}
