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

TEST(MemoryPlan, PlacesEachPieceInTheFirstRegionWithRoomAndThePictureCopiesBehindThem) {
  constexpr std::uint32_t COPIES = PICTURE_COPIES_BYTES;
  const struct {
    const char* name;
    std::uint32_t heap, spare;
    Where pieces[PLACED_COUNT];  // module, pattern area, picture, glyph sheet, blob sprite
    Where copies;
    std::uint32_t shortfall;
  } cases[] = {
      {"heap for everything", ALL, 0, {HEAP, HEAP, HEAP, HEAP, HEAP}, NONE, 0},
      {"no heap", 0, ALL, {SPARE, SPARE, SPARE, SPARE, SPARE}, NONE, 0},
      {"heap one byte short of the song: the rest goes there", SONG - 1, SONG, {SPARE, HEAP, HEAP, HEAP, HEAP}, NONE,
       0},
      {"heap for the song only", SONG, PATTERNS + OTHER, {HEAP, SPARE, SPARE, SPARE, SPARE}, NONE, 0},
      {"nothing anywhere", 0, 0, {NONE, NONE, NONE, NONE, NONE}, NONE, ALL},
      {"spare one paragraph short: the last piece finds no room", 0, ALL - 16, {SPARE, SPARE, SPARE, SPARE, NONE},
       NONE, 16},
      {"heap for module, buffers and copies", ALL + COPIES + 16, 0, {HEAP, HEAP, HEAP, HEAP, HEAP}, HEAP, 0},
      {"heap for the pieces, the copies behind the program", ALL, COPIES + 16, {HEAP, HEAP, HEAP, HEAP, HEAP}, SPARE,
       0},
      {"the copies one byte short", ALL, COPIES - 1, {HEAP, HEAP, HEAP, HEAP, HEAP}, NONE, 0},
      {"the song missing: no copies either", 0, COPIES + 16, {NONE, SPARE, SPARE, SPARE, SPARE}, NONE,
       SONG - (COPIES + 16 - PATTERNS - OTHER)},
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
    auto where = [&](const std::uint8_t* p, std::uint32_t bytes) {
      if (!p) return NONE;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
      if (p >= heap_memory.base && p + bytes <= heap_memory.base + heap_memory.size) return HEAP;
      if (p >= spare_memory.base && p + bytes <= spare_memory.base + spare_memory.size) return SPARE;
      ADD_FAILURE() << "placed outside both regions";
      return NONE;
    };
    for (int k = 0; k < PLACED_COUNT; ++k) EXPECT_EQ(where(plan.at[k], BYTES[k]), c.pieces[k]) << "piece " << k;
    for (int a = 0; a < PLACED_COUNT; ++a) {
      for (int b = a + 1; b < PLACED_COUNT; ++b) {
        if (!plan.at[a] || !plan.at[b]) continue;
        EXPECT_TRUE(plan.at[a] + BYTES[a] <= plan.at[b] || plan.at[b] + BYTES[b] <= plan.at[a]) << a << " and " << b;
      }
    }
    // The copies: all three or none, one behind the other in one region,
    // behind every piece there.
    EXPECT_EQ(where(plan.picture_copy, PICTURE_COPY_BYTES), c.copies);
    if (c.copies == NONE) {
      EXPECT_EQ(plan.colour_0_mask, nullptr);
      EXPECT_EQ(plan.letter_images, nullptr);
      continue;
    }
    ASSERT_NE(plan.colour_0_mask, nullptr);
    ASSERT_NE(plan.letter_images, nullptr);
    EXPECT_GE(plan.colour_0_mask, plan.picture_copy + PICTURE_COPY_BYTES);
    EXPECT_GE(plan.letter_images, plan.colour_0_mask + COLOUR_0_MASK_BYTES);
    EXPECT_EQ(where(plan.letter_images, LETTER_IMAGES_BYTES), c.copies);
    const platform::Memory& region = c.copies == HEAP ? heap_memory : spare_memory;
    for (const std::uint8_t* p : plan.at) {
      if (p != nullptr && p >= region.base && p < region.base + region.size) {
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
