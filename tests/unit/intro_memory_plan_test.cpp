// Where the intro's pieces go: each, in order (the song's place first, which
// the frame buffers share, then the pattern area and the other content), in
// the heap while it has room, else behind the program, and the shortfall when
// neither has room.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/memory_plan.h"

namespace intro {
namespace {

constexpr std::uint32_t SONG = 200'000;  // a multiple of 16, larger than the buffers together
constexpr std::uint32_t PICTURE_BYTES = 8'200, GLYPHS = 19'690, SPRITE = 1'024;  // PICTURE rounds to 8,208
constexpr std::uint32_t OTHER = 8'208 + 19'696 + SPRITE;
constexpr std::uint32_t PATTERNS = player::PATTERN_AREA_BYTES;
constexpr std::uint32_t BYTES[PLACED_COUNT] = {SONG, PATTERNS, PICTURE_BYTES, GLYPHS, SPRITE};
constexpr std::uint32_t ALL = SONG + PATTERNS + OTHER;

enum Where { NONE, HEAP, SPARE };

TEST(MemoryPlan, PlacesEachPieceInTheFirstRegionWithRoom) {
  const struct {
    const char* name;
    std::uint32_t heap, spare;
    Where song, patterns, other;
    std::uint32_t shortfall;
  } cases[] = {
      {"heap for everything", ALL, 0, HEAP, HEAP, HEAP, 0},
      {"no heap", 0, ALL, SPARE, SPARE, SPARE, 0},
      {"heap one byte short of the song: the rest goes there", SONG - 1, SONG, SPARE, HEAP, HEAP, 0},
      {"heap for the song only", SONG, PATTERNS + OTHER, HEAP, SPARE, SPARE, 0},
      {"nothing anywhere", 0, 0, NONE, NONE, NONE, ALL},
      {"spare one paragraph short", 0, ALL - 16, SPARE, SPARE, SPARE, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> heap(c.heap + 16), spare(c.spare + 16);
    // 16-aligned starts, as the runtime's heap and the program's data end are.
    auto aligned = [](std::vector<std::uint8_t>& v) {
      return v.data() + (16 - reinterpret_cast<std::uintptr_t>(v.data()) % 16) % 16;
    };
    const platform::Memory heap_memory{c.heap ? aligned(heap) : nullptr, c.heap};
    const platform::Memory spare_memory{c.spare ? aligned(spare) : nullptr, c.spare};
    const MemoryPlan plan = plan_memory(heap_memory, spare_memory, BYTES);
    EXPECT_EQ(plan.fits, c.shortfall == 0);
    EXPECT_EQ(plan.shortfall, c.shortfall);
    auto where = [&](int k) {
      const std::uint8_t* p = plan.at[k];
      if (!p) return NONE;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << k;
      if (p >= heap_memory.base && p + BYTES[k] <= heap_memory.base + heap_memory.size) return HEAP;
      if (p >= spare_memory.base && p + BYTES[k] <= spare_memory.base + spare_memory.size) return SPARE;
      ADD_FAILURE() << "piece " << k << " outside both regions";
      return NONE;
    };
    EXPECT_EQ(where(MODULE), c.song);
    EXPECT_EQ(where(PATTERN_AREA), c.patterns);
    if (c.shortfall != 16) {
      for (int k : {PICTURE, GLYPH_SHEET, BLOB_SPRITE}) EXPECT_EQ(where(k), c.other) << k;
    } else {
      EXPECT_EQ(where(BLOB_SPRITE), NONE) << "the last piece finds no room";
    }
    for (int a = 0; a < PLACED_COUNT; ++a) {
      for (int b = a + 1; b < PLACED_COUNT; ++b) {
        if (!plan.at[a] || !plan.at[b]) continue;
        EXPECT_TRUE(plan.at[a] + BYTES[a] <= plan.at[b] || plan.at[b] + BYTES[b] <= plan.at[a]) << a << " and " << b;
      }
    }
  }
}

TEST(MemoryPlan, PlacesThePictureCopiesBehindEveryBufferWhereRoomIsLeft) {
  const struct {
    const char* name;
    std::uint32_t heap, spare;
    Where copies;
  } cases[] = {
      {"heap for module, buffers and copies", ALL + PICTURE_COPIES_BYTES + 16, 0, HEAP},
      {"heap for the pieces, the copies behind the program", ALL, PICTURE_COPIES_BYTES + 16, SPARE},
      {"the copies one byte short", ALL, PICTURE_COPIES_BYTES - 1, NONE},
      {"a piece missing: no copies either", 0, PICTURE_COPIES_BYTES + 16, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> heap(c.heap + 16), spare(c.spare + 16);
    auto aligned = [](std::vector<std::uint8_t>& v) {
      return v.data() + (16 - reinterpret_cast<std::uintptr_t>(v.data()) % 16) % 16;
    };
    const platform::Memory heap_memory{c.heap ? aligned(heap) : nullptr, c.heap};
    const platform::Memory spare_memory{c.spare ? aligned(spare) : nullptr, c.spare};
    const MemoryPlan plan = plan_memory(heap_memory, spare_memory, BYTES);
    const std::uint8_t* base = c.copies == HEAP ? heap_memory.base : spare_memory.base;
    const std::uint32_t size = c.copies == HEAP ? heap_memory.size : spare_memory.size;
    if (c.copies == NONE) {
      EXPECT_EQ(plan.picture_copy, nullptr);
      EXPECT_EQ(plan.colour_0_mask, nullptr);
      continue;
    }
    ASSERT_NE(plan.picture_copy, nullptr);
    ASSERT_NE(plan.colour_0_mask, nullptr);
    ASSERT_NE(plan.letter_images, nullptr);
    EXPECT_TRUE(plan.picture_copy >= base && plan.letter_images + LETTER_IMAGES_BYTES <= base + size);
    EXPECT_GE(plan.letter_images, plan.colour_0_mask + COLOUR_0_MASK_BYTES);
    EXPECT_GE(plan.colour_0_mask, plan.picture_copy + PICTURE_COPY_BYTES);
    // Behind every piece of the same region.
    for (const std::uint8_t* p : plan.at) {
      if (p != nullptr && p >= base && p < base + size) {
        EXPECT_LT(p, plan.picture_copy);
      }
    }
  }
}


TEST(MemoryPlan, PiecesOfNoBytesAreNotPlaced) {
  std::vector<std::uint8_t> heap(PLACED_BYTES + 64);
  const std::uint32_t bytes[PLACED_COUNT] = {FRAMES_BYTES, PATTERNS, 0, 0, 0};
  const MemoryPlan plan = plan_memory({heap.data(), static_cast<std::uint32_t>(heap.size())}, {nullptr, 0}, bytes);
  EXPECT_TRUE(plan.fits);
  for (int k : {PICTURE, GLYPH_SHEET, BLOB_SPRITE}) EXPECT_EQ(plan.at[k], nullptr) << k;
  EXPECT_NE(plan.at[PATTERN_AREA], nullptr);
}

}  // namespace
}  // namespace intro
