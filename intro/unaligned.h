// Four pixels at a time: 32-bit loads and stores at any byte address (the
// compiler makes each one a single move).
#pragma once

#include <cstdint>

namespace intro {

inline std::uint32_t load32(const std::uint8_t* p) {
  std::uint32_t v;
  __builtin_memcpy(&v, p, 4);
  return v;
}

inline void store32(std::uint8_t* p, std::uint32_t v) { __builtin_memcpy(p, &v, 4); }

}  // namespace intro
