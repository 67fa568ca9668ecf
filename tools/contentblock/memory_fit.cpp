/*
 * Adds up what the program has to place in memory and compares it with the room measured for it.
 * memory_need makes the sum and the verdict, with the module rounded to 16 bytes here and the
 * other pieces expected already rounded. memory_note turns that result into a sentence.
 */
#include "memory_fit.h"

#include <algorithm>

#include "module_room.h"
#include "tools/fileio/thousands.h"

namespace contentblock {

namespace {
std::uint32_t round16(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + 15) / 16 * 16); }
}  // namespace

MemoryNeed memory_need(std::uint32_t module_bytes, std::uint32_t other_bytes) {
  // The frame buffers take the module image's place once the player has started.
  const std::uint64_t module_place = std::max<std::uint64_t>(round16(module_bytes), intro_memory::FRAMES_BYTES);
  // Summed in 64 bits and then capped at 0xFFFFFFFF, so that the addition itself cannot wrap to a
  // small total that seems to fit.
  const std::uint64_t content = module_place + intro_memory::PATTERN_AREA_BYTES + other_bytes;
  const auto bytes = static_cast<std::uint32_t>(content > 0xFFFFFFFFu ? 0xFFFFFFFFu : content);
  return {bytes <= intro_memory::SPARE_BYTES ? MemoryFit::conventional : MemoryFit::extended_only, bytes,
          intro_memory::SPARE_BYTES};
}

MemoryNeed memory_need(std::uint32_t module_bytes) {
  return memory_need(module_bytes, intro_memory::OUR_OTHER_CONTENT_BYTES);
}

std::string memory_note(const MemoryNeed& need) {
  using fileio::thousands;
  if (need.fit == MemoryFit::conventional) {
    return "INTRO.EXE: plays on any PC (its content and buffers take " + thousands(need.content_bytes) + " of the " +
           thousands(need.room) + " bytes conventional memory has for them)";
  }
  // extended_only means content_bytes is over room, so the unsigned subtraction cannot go below
  // zero.
  return "INTRO.EXE: needs extended memory (XMS or a memory manager): its content and buffers take " +
         thousands(need.content_bytes) + " bytes, " + thousands(need.content_bytes - need.room) +
         " more than conventional memory has for them (" + thousands(need.room) + ")";
}

}  // namespace contentblock
