// What the intro places at run time in the heap or behind its zero-filled
// data (intro/memory_plan.h), for the trailer that mzpack reads: the room a
// module has must leave space for these on a machine without a heap.
#include <cstdint>

#include "intro/memory_plan.h"

[[gnu::used, gnu::section(".placed_bytes")]] extern const std::uint32_t placed_bytes = intro::PLACED_BYTES;
