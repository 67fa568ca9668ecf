// Where the intro's buffers go: the module copy only at the heap's start and
// only with the buffers behind it, each buffer in the heap's rest, else behind
// the program, and the shortfall when neither has room.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/memory_plan.h"

namespace intro {
namespace {

constexpr std::uint32_t BODY = 200'000;  // a multiple of 16, larger than the buffers together
constexpr std::uint32_t PATTERNS = player::PATTERN_AREA_BYTES;
constexpr std::uint32_t FRAME = SCREEN_PIXELS;
constexpr std::uint32_t LAYER = BLOB_LAYER_BYTES;

enum Where { NONE, HEAP, SPARE };

TEST(MemoryPlan, PlacesEachBufferInTheFirstRegionWithRoom) {
  const struct {
    const char* name;
    std::uint32_t heap, spare;
    bool copied;
    Where patterns, frame, layer;
    std::uint32_t shortfall;
  } cases[] = {
      {"heap for everything", BODY + PLACED_BYTES, 0, true, HEAP, HEAP, HEAP, 0},
      {"no heap", 0, PLACED_BYTES, false, SPARE, SPARE, SPARE, 0},
      {"heap one byte short of the module: the buffers go there", BODY - 1, PLACED_BYTES, false, HEAP, HEAP, HEAP, 0},
      {"heap one paragraph short of module and buffers", BODY + PLACED_BYTES - 16, 0, false, HEAP, HEAP, HEAP, 0},
      {"heap for the patterns and the frame only", PATTERNS + FRAME, LAYER, false, HEAP, HEAP, SPARE, 0},
      {"nothing anywhere", 0, 0, false, NONE, NONE, NONE, PLACED_BYTES},
      {"spare one paragraph short", 0, PLACED_BYTES - 16, false, SPARE, SPARE, NONE, 16},
      {"heap and spare too small", PATTERNS + FRAME, LAYER - 16, false, HEAP, HEAP, NONE, 16},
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
    const MemoryPlan plan = plan_memory(heap_memory, spare_memory, BODY);
    EXPECT_EQ(plan.fits, c.shortfall == 0);
    EXPECT_EQ(plan.shortfall, c.shortfall);
    EXPECT_EQ(plan.module_scratch, c.copied ? heap_memory.base : nullptr);
    auto where = [&](const std::uint8_t* p, std::uint32_t bytes) {
      if (!p) return NONE;
      if (p >= heap_memory.base && p + bytes <= heap_memory.base + heap_memory.size) return HEAP;
      if (p >= spare_memory.base && p + bytes <= spare_memory.base + spare_memory.size) return SPARE;
      ADD_FAILURE() << "a buffer outside both regions";
      return NONE;
    };
    EXPECT_EQ(where(plan.pattern_area, PATTERNS), c.patterns);
    EXPECT_EQ(where(plan.frame_buffer, FRAME), c.frame);
    EXPECT_EQ(where(plan.blob_layer, LAYER), c.layer);
    // No two pieces overlap: each starts at or behind the previous one's end in its region.
    const std::uint8_t* pieces[] = {plan.module_scratch, plan.pattern_area, plan.frame_buffer, plan.blob_layer};
    const std::uint32_t sizes[] = {BODY, PATTERNS, FRAME, LAYER};
    for (int a = 0; a < 4; ++a) {
      for (int b = a + 1; b < 4; ++b) {
        if (!pieces[a] || !pieces[b]) continue;
        EXPECT_TRUE(pieces[a] + sizes[a] <= pieces[b] || pieces[b] + sizes[b] <= pieces[a]) << a << " and " << b;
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
      {"heap for module, buffers and copies", BODY + PLACED_BYTES + PICTURE_COPIES_BYTES + 16, 0, HEAP},
      {"heap for the buffers, the copies behind the program", PLACED_BYTES, PICTURE_COPIES_BYTES + 16, SPARE},
      {"the copies one byte short", PLACED_BYTES, PICTURE_COPIES_BYTES - 1, NONE},
      {"a buffer missing: no copies either", 0, PICTURE_COPIES_BYTES + 16, NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> heap(c.heap + 16), spare(c.spare + 16);
    auto aligned = [](std::vector<std::uint8_t>& v) {
      return v.data() + (16 - reinterpret_cast<std::uintptr_t>(v.data()) % 16) % 16;
    };
    const platform::Memory heap_memory{c.heap ? aligned(heap) : nullptr, c.heap};
    const platform::Memory spare_memory{c.spare ? aligned(spare) : nullptr, c.spare};
    const MemoryPlan plan = plan_memory(heap_memory, spare_memory, BODY);
    const std::uint8_t* base = c.copies == HEAP ? heap_memory.base : spare_memory.base;
    const std::uint32_t size = c.copies == HEAP ? heap_memory.size : spare_memory.size;
    if (c.copies == NONE) {
      EXPECT_EQ(plan.picture_copy, nullptr);
      EXPECT_EQ(plan.colour_0_mask, nullptr);
      continue;
    }
    ASSERT_NE(plan.picture_copy, nullptr);
    ASSERT_NE(plan.colour_0_mask, nullptr);
    EXPECT_TRUE(plan.picture_copy >= base && plan.colour_0_mask + COLOUR_0_MASK_BYTES <= base + size);
    EXPECT_GE(plan.colour_0_mask, plan.picture_copy + PICTURE_COPY_BYTES);
    // Behind every buffer of the same region.
    for (const std::uint8_t* p : {plan.pattern_area, plan.frame_buffer, plan.blob_layer}) {
      if (p >= base && p < base + size) {
        EXPECT_LT(p, plan.picture_copy);
      }
    }
  }
}

}  // namespace
}  // namespace intro
