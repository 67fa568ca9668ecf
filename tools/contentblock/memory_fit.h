// Where a release's content fits in INTRO.EXE: in conventional memory on any
// PC, or only where the host gives extended memory (a song up to the card's
// memory), as the DOS build measured the program (module_room.h). For
// s3mconv's summary, make-intro, the page and the block writer's report.
#pragma once

#include <cstdint>
#include <string>

namespace contentblock {

enum class MemoryFit { conventional, extended_only };

struct MemoryNeed {
  MemoryFit fit;
  std::uint32_t content_bytes;  // the pieces and buffers INTRO.EXE places, each rounded to 16 bytes
  std::uint32_t room;           // what conventional memory has for them without extended memory
};

// For a module image of `module_bytes` beside other pieces (picture, glyph
// sheet, blob sprite) of `other_bytes` together; ours by default.
MemoryNeed memory_need(std::uint32_t module_bytes, std::uint32_t other_bytes);
MemoryNeed memory_need(std::uint32_t module_bytes);

// One line for a summary: "INTRO.EXE: ..." with the numbers.
std::string memory_note(const MemoryNeed& need);

}  // namespace contentblock
