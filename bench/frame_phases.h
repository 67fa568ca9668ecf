// The timeline phases the benchmarks build frames in, one tick_count each.
#pragma once

#include <cstdint>

namespace bench {

struct Phase {
  const char* name;
  std::uint32_t tick;
};

inline constexpr Phase PHASES[] = {
    {"full_picture", 0x1000},
    {"fade_in", 0x4800},
    {"full_picture_again", 0x5800},
    {"blob_spiral", 0x8000},
};

}  // namespace bench
