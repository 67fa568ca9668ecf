#include "intro/memory_plan.h"

namespace intro {

namespace {

constexpr std::uint32_t ALIGNMENT = 16;
constexpr std::uint8_t EXIT_NOT_ENOUGH_MEMORY = 8;

// Bump allocation from the front of one region.
struct Region {
  std::uint8_t* next;
  std::uint32_t left;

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
  const std::uint32_t skip = static_cast<std::uint32_t>((ALIGNMENT - address % ALIGNMENT) % ALIGNMENT);
  if (skip >= memory.size) return {nullptr, 0};
  return {memory.base + skip, memory.size - skip};
}

std::uint32_t round_up(std::uint32_t bytes) {
  return static_cast<std::uint32_t>((std::uint64_t{bytes} + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT);
}

// Decimal digits of `value` at `out`; returns the end.
char* put_decimal(char* out, std::uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

}  // namespace

MemoryPlan plan_memory(platform::Memory heap, platform::Memory spare, std::uint32_t body_bytes) {
  MemoryPlan plan{true, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  Region in_heap = region_of(heap);
  Region in_spare = region_of(spare);
  // The copy is a convenience (the player can read the image in place), the
  // buffers are not: the copy takes heap only where the buffers fit behind it.
  const std::uint64_t with_copy = std::uint64_t{round_up(body_bytes)} + PLACED_BYTES;
  if (body_bytes <= in_heap.left && with_copy <= in_heap.left) plan.module_scratch = in_heap.take(round_up(body_bytes));
  std::uint8_t** targets[] = {&plan.pattern_area, &plan.frame_buffer, &plan.blob_layer};
  std::uint32_t missing = 0;
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t bytes = PLACED_BUFFER_BYTES[k];
    std::uint8_t* at = in_heap.take(bytes);
    if (!at) at = in_spare.take(bytes);
    if (!at) missing += bytes;
    *targets[k] = at;
  }
  // The picture's copies only behind every buffer: both or neither, in one
  // region, the heap first.
  Region* regions[] = {&in_heap, &in_spare};
  for (Region* region : regions) {
    if (missing != 0 || region->left < round_up(PICTURE_COPY_BYTES) + COLOUR_0_MASK_BYTES) continue;
    plan.picture_copy = region->take(round_up(PICTURE_COPY_BYTES));
    plan.colour_0_mask = region->take(COLOUR_0_MASK_BYTES);
    break;
  }
  if (missing != 0) {
    // A buffer that did not fit was larger than what the spare memory had
    // left, so this is positive: what would have to be added there.
    plan.fits = false;
    plan.shortfall = missing - in_spare.left;
  }
  return plan;
}

MemoryPlan place_buffers(std::uint32_t image_length) {
  const std::uint32_t body = image_length > player::MODULE_PREFIX_BYTES ? image_length - player::MODULE_PREFIX_BYTES : 0;
  const MemoryPlan plan = plan_memory(platform::heap(), platform::spare_memory(), body);
  if (!plan.fits) {
    char message[120];
    char* end = put_text(message, "not enough memory: the intro needs ");
    end = put_decimal(end, (plan.shortfall + 1023) / 1024);
    end = put_text(end, " KB more of extended or conventional memory\r\n");
    *end = '\0';
    platform::exit_with_message(message, EXIT_NOT_ENOUGH_MEMORY);
  }
  __builtin_memset(plan.pattern_area, 0, player::PATTERN_AREA_BYTES);
  __builtin_memset(plan.frame_buffer, 0, SCREEN_PIXELS);
  __builtin_memset(plan.blob_layer, 0, BLOB_LAYER_BYTES);
  frame_buffer = plan.frame_buffer;
  blob_layer = plan.blob_layer;
  picture_copy = plan.picture_copy;
  colour_0_mask = plan.colour_0_mask;
  return plan;
}

}  // namespace intro
