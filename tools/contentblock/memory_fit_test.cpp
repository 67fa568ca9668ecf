// Where a release's content fits in INTRO.EXE, at the edges of the room the
// DOS build measured: the frame buffers share the song's place, so a small
// song costs as much as they do.
#include <gtest/gtest.h>

#include "memory_fit.h"
#include "module_room.h"

namespace contentblock {
namespace {

TEST(MemoryFit, SongsFitConventionalMemoryUpToTheMeasuredRoom) {
  using namespace intro_memory;
  const std::uint32_t room = MODULE_IMAGE_ROOM;
  const struct {
    const char* name;
    std::uint32_t module, other;
    MemoryFit fit;
    std::uint32_t content;
  } cases[] = {
      {"ours", 167'621, OUR_OTHER_CONTENT_BYTES, MemoryFit::conventional,
       167'632 + PATTERN_AREA_BYTES + OUR_OTHER_CONTENT_BYTES},
      {"a small song takes the frame buffers' place", 1'000, 0, MemoryFit::conventional,
       FRAMES_BYTES + PATTERN_AREA_BYTES},
      {"the room exactly", room, OUR_OTHER_CONTENT_BYTES, MemoryFit::conventional, SPARE_BYTES},
      {"a byte more", room + 1, OUR_OTHER_CONTENT_BYTES, MemoryFit::extended_only, SPARE_BYTES + 16},
      {"the room beside a larger picture", room, OUR_OTHER_CONTENT_BYTES + 16, MemoryFit::extended_only,
       SPARE_BYTES + 16},
      {"a song of the card's 1 MB", 1 << 20, OUR_OTHER_CONTENT_BYTES, MemoryFit::extended_only,
       (1 << 20) + PATTERN_AREA_BYTES + OUR_OTHER_CONTENT_BYTES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryNeed need = memory_need(c.module, c.other);
    EXPECT_EQ(need.fit, c.fit);
    EXPECT_EQ(need.content_bytes, c.content);
    EXPECT_EQ(need.room, SPARE_BYTES);
    EXPECT_NE(memory_note(need).find(c.fit == MemoryFit::conventional ? "plays on any PC" : "needs extended memory"),
              std::string::npos)
        << memory_note(need);
  }
  EXPECT_EQ(memory_need(room).fit, MemoryFit::conventional) << "ours beside it by default";
  EXPECT_EQ(memory_need(room + 16).fit, MemoryFit::extended_only);
}

}  // namespace
}  // namespace contentblock
