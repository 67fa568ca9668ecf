/*
 * Shares out two memory regions, the heap first and the spare memory second, by handing pieces off
 * their fronts; nothing is ever given back. The planning step only computes addresses and a
 * shortfall, so it can run on any pair of regions. The placing step feeds it the machine's real
 * regions, ends the process if the plan does not fit, and otherwise publishes the results through
 * the shared buffer pointers that the frame code draws with.
 */
#include "intro/memory_plan.h"

#include "intro/message.h"

namespace intro {

namespace {

constexpr std::uint32_t ALIGNMENT = 16;
constexpr std::uint8_t EXIT_NOT_ENOUGH_MEMORY = 8;

// Bump allocation from the front of one region.
struct Region {
  std::uint8_t* next;
  std::uint32_t left;

  // A refused request leaves the region unchanged, so a smaller piece asked for later can still
  // fit.
  std::uint8_t* take(std::uint32_t bytes) {
    if (bytes > left) return nullptr;
    std::uint8_t* at = next;
    next += bytes;
    left -= bytes;
    return at;
  }
};

Region region_of(platform::Memory memory) {
  if (memory.size == 0) return {nullptr, 0};
  // Both regions start 16-aligned on the machines we know; keep it so.
  const auto address = reinterpret_cast<std::uintptr_t>(memory.base);
  // The outer remainder turns a skip of 16 into 0 for an aligned base; an address ending in 5h
  // skips 11 bytes.
  const std::uint32_t skip = static_cast<std::uint32_t>((ALIGNMENT - address % ALIGNMENT) % ALIGNMENT);
  if (skip >= memory.size) return {nullptr, 0};
  return {memory.base + skip, memory.size - skip};
}

std::uint32_t round_up(std::uint32_t bytes) {
  return static_cast<std::uint32_t>((std::uint64_t{bytes} + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT);
}

}  // namespace

MemoryPlan plan_memory(platform::Memory heap, platform::Memory spare, const std::uint32_t (&bytes)[PLACED_COUNT]) {
  MemoryPlan plan{true, 0, {}, nullptr, nullptr, nullptr};
  Region in_heap = region_of(heap);
  Region in_spare = region_of(spare);
  std::uint64_t missing = 0;
  for (int k = 0; k < PLACED_COUNT; ++k) {
    plan.at[k] = nullptr;
    if (bytes[k] == 0) continue;
    const std::uint32_t rounded = round_up(bytes[k]);
    std::uint8_t* at = in_heap.take(rounded);
    if (!at) at = in_spare.take(rounded);
    // The loop goes on after a failure, so the shortfall covers all the pieces that found no
    // place.
    if (!at) missing += rounded;
    plan.at[k] = at;
  }
  // The picture's copies only behind every buffer: both or neither, in one
  // region, the heap first.
  Region* regions[] = {&in_heap, &in_spare};
  for (Region* region : regions) {
    // The whole sum is tested before the first take, so a region too small for the set loses
    // nothing to it.
    if (missing != 0 || region->left < PICTURE_COPIES_BYTES) continue;
    plan.picture_copy = region->take(round_up(PICTURE_COPY_BYTES));
    plan.colour_0_mask = region->take(COLOUR_0_MASK_SPACE);
    plan.letter_images = region->take(LETTER_IMAGES_BYTES);
    break;
  }
  if (missing != 0) {
    // A piece that did not fit was larger than what the spare memory had
    // left, so this is positive: what would have to be added there.
    plan.fits = false;
    // With 48 bytes unplaced and 16 left in the spare memory, 32 are short.
    const std::uint64_t short_by = missing - in_spare.left;
    plan.shortfall = short_by > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(short_by);
  }
  return plan;
}

MemoryPlan place_memory(const std::uint32_t (&content_bytes)[CONTENT_PIECES]) {
  const std::uint32_t module_bytes = content_bytes[0];
  // The larger of the two sizes, because the frames reuse this place; even a module of 0 bytes
  // leaves room for them.
  const std::uint32_t bytes[PLACED_COUNT] = {module_bytes > FRAMES_BYTES ? module_bytes : FRAMES_BYTES,
                                             player::PATTERN_AREA_BYTES, content_bytes[1], content_bytes[2],
                                             content_bytes[3]};
  const platform::Memory heap = platform::heap();
  const MemoryPlan plan = plan_memory(heap, platform::spare_memory(), bytes);
  if (!plan.fits) {
    Message message;
    // Rounded up to whole KB: 1025 bytes short prints 2.
    message.text("not enough memory: the intro needs ").decimal((plan.shortfall + 1023) / 1024);
    message.text(" KB more of extended or conventional memory");
    if (heap.size == 0 && module_bytes != 0) {
      message.text(" (there is no extended memory; its song alone takes ").decimal((module_bytes + 1023) / 1024);
      message.text(" KB)");
    }
    message.text("\r\n");
    platform::exit_with_message(message.c_str(), EXIT_NOT_ENOUGH_MEMORY);
  }
  __builtin_memset(plan.at[PATTERN_AREA], 0, player::PATTERN_AREA_BYTES);
  frame_buffer = plan.at[MODULE];
  blob_layer = plan.at[MODULE] + FRAME_BUFFER_SPACE;
  // These three may be nullptr; prepare_picture_copies checks the first two and then makes
  // nothing.
  picture_copy = plan.picture_copy;
  colour_0_mask = plan.colour_0_mask;
  letter_images = plan.letter_images;
  return plan;
}

}  // namespace intro
